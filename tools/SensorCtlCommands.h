// sensorctl's command table and the reading and running of command words.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/SensorCtlSession.h"

namespace sensorctl {

struct CommandSpec;

// One command as given: its table row and its words after the name.
struct Invocation {
    const CommandSpec* pSpec = nullptr;
    std::vector<std::string> vecArgs;
    // The arguments read as numbers, where the command takes a number (else 0).
    std::vector<int> vecNumbers;

    bool hasArg(size_t p_nIndex) const { return p_nIndex < vecArgs.size(); }
};

// What a command argument must look like; it is checked before anything runs.
enum class ArgKind {
    Number,      // a whole decimal number
    Count,       // a whole decimal number from 0
    Switch,      // 0 or 1
    Pairs,       // (key,value) groups
    KeyList,     // (key,key,...)
    NumberList,  // (a,b,c): the sensor-check record
    Word,        // any word: a file name, a detail text
};

struct ArgSpec {
    ArgKind eKind;
    const char* szName;
    bool bOptional;
};

// What a command needs: a channel brought up with init, or nothing of the controller.
enum class CommandScope { Channel, Offline };

// A command's work; false when it failed (it has printed the one-line error).
typedef bool (*CommandHandler)(Session& p_objSession, const Invocation& p_stCall);

// Room for a command's arguments; merge takes the most.
#define SENSORCTL_MAX_ARGS 3

struct CommandSpec {
    const char* szName;
    CommandScope eScope;
    ArgSpec astArgs[SENSORCTL_MAX_ARGS];
    size_t nArgs;
    const char* szHelp;
    CommandHandler pHandler;
};

// The table, in the order --help lists it.
const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(const std::string& p_strName);

// Reads words into invocations; false after a one-line error naming the bad word.
bool readCommands(const std::vector<std::string>& p_vecWords, std::vector<Invocation>& p_vecCalls);
// Runs the commands in order; "-" reads further commands from standard input.
void runCommands(Session& p_objSession, const std::vector<Invocation>& p_vecCalls);
void printHelp(FILE* p_pOut);

// Handlers, by the file that holds them.
bool cmdStatus(Session&, const Invocation&);
bool cmdList(Session&, const Invocation&);
bool cmdSet(Session&, const Invocation&);
bool cmdGet(Session&, const Invocation&);
bool cmdAll(Session&, const Invocation&);
bool cmdStyle(Session&, const Invocation&);
bool cmdDefaults(Session&, const Invocation&);
bool cmdFlush(Session&, const Invocation&);
bool cmdScheme(Session&, const Invocation&);
bool cmdMode(Session&, const Invocation&);
bool cmdRestore(Session&, const Invocation&);
bool cmdRestoreAe(Session&, const Invocation&);
bool cmdLast(Session&, const Invocation&);
bool cmdReset(Session&, const Invocation&);
bool cmdRange(Session&, const Invocation&);
bool cmdCheck(Session&, const Invocation&);
bool cmdWait(Session&, const Invocation&);
bool cmdLensAction(Session&, const Invocation&);
bool cmdLensValue(Session&, const Invocation&);
bool cmdZoom(Session&, const Invocation&);
bool cmdTemperature(Session&, const Invocation&);
bool cmdVersion(Session&, const Invocation&);
bool cmdDecode(Session&, const Invocation&);
bool cmdEncode(Session&, const Invocation&);
bool cmdMerge(Session&, const Invocation&);
bool cmdAdapt(Session&, const Invocation&);

}  // namespace sensorctl
