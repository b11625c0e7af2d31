// sensorctl's command table, the reading of command words and the runner that gives each
// channel command its channel.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/SensorCtlSession.h"

namespace sensorctl {

class Channel;
struct CommandSpec;

// One command as given: its table row and its words after the name.
struct Invocation {
    const CommandSpec* pSpec = nullptr;
    std::vector<std::string> vecArgs;
    // The arguments read as numbers, where the command takes a number (else 0).
    std::vector<int> vecNumbers;

    bool hasArg(size_t p_nIndex) const { return p_nIndex < vecArgs.size(); }
    const char* name() const;
};

// How a command ended: it did its work, it failed on the way, or it refused its arguments
// before sending anything (a value the channel does not allow, an unknown key).
enum class Outcome { Ok, Failed, Refused };

// What a command argument must look like; it is checked before anything runs.
enum class ArgKind {
    Number,       // a whole decimal number
    Count,        // a whole decimal number from 0
    Switch,       // 0 or 1
    Pairs,        // (key,value) groups, keys as decode prints them (negative ones too)
    Assignments,  // NAME=VALUE words or (key,value) groups, one or more words
    Keys,         // key names, numbers or (key,key,...) lists, one or more words
    Key,          // one key name or number
    NumberList,   // (a,b,c): the sensor-check record
    Word,         // any word: a file name, a detail text
    Command,      // a command name
    Rest,         // every word to the end of the line (a command that reads its own options)
};

struct ArgSpec {
    ArgKind eKind;
    const char* szName;
    bool bOptional;
};

// A channel command's work on the session's running channel, which the runner brought up.
typedef Outcome (*ChannelHandler)(Session& p_objSession, Channel& p_objChannel,
                                  const Invocation& p_stCall);
// An offline command's work: files and documents, no channel.
typedef Outcome (*OfflineHandler)(Session& p_objSession, const Invocation& p_stCall);

// Room for a command's arguments; merge takes the most.
#define SENSORCTL_MAX_ARGS 3

struct CommandSpec {
    const char* szName;
    ArgSpec astArgs[SENSORCTL_MAX_ARGS];
    size_t nArgs;
    const char* szHelp;              // one line for the command list
    const char* szDetail;            // more for "help COMMAND", "" when the line says it all
    ChannelHandler pChannelHandler;  // exactly one of the two is set
    OfflineHandler pOfflineHandler;

    bool needsChannel() const { return pChannelHandler != nullptr; }
};

// The table, in the order --help lists it.
const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const std::string& p_strName);
// "set ASSIGNMENT...": the command and its arguments as help shows them.
std::string usageOf(const CommandSpec& p_stSpec);

// Reads words into invocations; false after a one-line error naming the bad word.
bool readCommands(const std::vector<std::string>& p_vecWords, std::vector<Invocation>& p_vecCalls);
// Runs the commands in order; "-" reads further commands from standard input.
void runCommands(Session& p_objSession, const std::vector<Invocation>& p_vecCalls);
// Runs one command: brings up the channel for a channel command, checks what the library
// reported meanwhile, and notes the outcome in the session.
Outcome runCommand(Session& p_objSession, const Invocation& p_stCall);

class StyleModel;
// The key-value records of an Assignments argument: names resolved, and a value that is no
// number read as the label of one of the style's choices (any case). False with the reason
// (unknown key with the nearest names, no such choice, not a number).
bool readAssignments(const std::vector<std::string>& p_vecWords, const StyleModel* p_pStyle,
                     std::vector<KeyVal>& p_vecPairs, std::string& p_strWhy);
// The value of the choice of p_nKey whose label is p_strLabel (any case); false for none.
bool choiceByLabel(const StyleModel* p_pStyle, u32 p_nKey, const std::string& p_strLabel,
                   int& p_nValue);
// The keys of a Keys argument (names resolved); false after an error.
bool readKeyWords(const std::vector<std::string>& p_vecWords, std::vector<u32>& p_vecKeys);

// Help texts (SensorCtlHelp.cpp).
void printHelp(FILE* p_pOut);
void printCommandHelp(FILE* p_pOut, const CommandSpec& p_stSpec);
void printVersion(FILE* p_pOut);
// --help: the overview, or under --json {"help": TEXT}.
void printHelpOutput(FILE* p_pOut);
// The sample cameras and where they were found, for --camera list.
void printCameras(FILE* p_pOut);

// Handlers, by the file that holds them.
// SensorCtlChannelCommands.cpp
Outcome cmdStatus(Session&, Channel&, const Invocation&);
Outcome cmdList(Session&, Channel&, const Invocation&);
Outcome cmdSet(Session&, Channel&, const Invocation&);
Outcome cmdGet(Session&, Channel&, const Invocation&);
Outcome cmdAll(Session&, Channel&, const Invocation&);
Outcome cmdStyle(Session&, Channel&, const Invocation&);
Outcome cmdDefaults(Session&, Channel&, const Invocation&);
Outcome cmdScheme(Session&, Channel&, const Invocation&);
Outcome cmdMode(Session&, Channel&, const Invocation&);
Outcome cmdRestore(Session&, Channel&, const Invocation&);
Outcome cmdRestoreAe(Session&, Channel&, const Invocation&);
Outcome cmdLast(Session&, Channel&, const Invocation&);
Outcome cmdReset(Session&, Channel&, const Invocation&);
Outcome cmdRange(Session&, Channel&, const Invocation&);
Outcome cmdCheck(Session&, Channel&, const Invocation&);
Outcome cmdWait(Session&, Channel&, const Invocation&);
// SensorCtlDay.cpp
Outcome cmdDay(Session&, Channel&, const Invocation&);
// SensorCtlLensCommands.cpp
Outcome cmdLensAction(Session&, Channel&, const Invocation&);
Outcome cmdLensValue(Session&, Channel&, const Invocation&);
Outcome cmdZoom(Session&, Channel&, const Invocation&);
Outcome cmdTemperature(Session&, Channel&, const Invocation&);
Outcome cmdVersion(Session&, Channel&, const Invocation&);
// SensorCtlParamFiles.cpp
Outcome cmdFlush(Session&, Channel&, const Invocation&);
Outcome cmdDecode(Session&, const Invocation&);
Outcome cmdEncode(Session&, const Invocation&);
// SensorCtlOfflineCommands.cpp
Outcome cmdKeys(Session&, const Invocation&);
Outcome cmdMerge(Session&, const Invocation&);
Outcome cmdAdapt(Session&, const Invocation&);
// SensorCtlHelp.cpp
Outcome cmdHelp(Session&, const Invocation&);
// SensorCtlServe.cpp
Outcome cmdServe(Session&, Channel&, const Invocation&);

}  // namespace sensorctl
