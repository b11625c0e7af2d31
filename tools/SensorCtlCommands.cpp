// The command table of sensorctl, the reading of command words and the run loop.
#include "tools/SensorCtlCommands.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlServe.h"

namespace sensorctl {

namespace {

// The word that reads further commands from standard input.
const char* const kStdinWord = "-";
// The word that ends reading standard input before its end.
const char* const kQuitWord = "quit";
const char* const kPrompt = "sensorctl> ";
const char kCommentMark = '#';

#define ARG(kind, name) ArgSpec{ArgKind::kind, name, false}
#define OPT(kind, name) ArgSpec{ArgKind::kind, name, true}
#define NO_ARG ArgSpec{ArgKind::Word, nullptr, false}
#define CHANNEL CommandScope::Channel
#define OFFLINE CommandScope::Offline

const std::vector<CommandSpec> kCommands = {
    {"status", CHANNEL, {NO_ARG}, 0, "channel, device, scheme, rule and display flags", cmdStatus},
    {"list", CHANNEL, {NO_ARG}, 0, "every key of the current scheme with its value and the style's choices or range", cmdList},
    {"set", CHANNEL, {ARG(Pairs, "TEXT")}, 1, "apply and store (key,value) groups in the current scheme", cmdSet},
    {"get", CHANNEL, {ARG(KeyList, "KEYLIST")}, 1, "read keys, e.g. (34,2337)", cmdGet},
    {"all", CHANNEL, {NO_ARG}, 0, "the whole current parameter set", cmdAll},
    {"style", CHANNEL, {OPT(Word, "FILE")}, 1, "the adapted style of the web page (to FILE)", cmdStyle},
    {"defaults", CHANNEL, {NO_ARG}, 0, "the factory table read out of the adapted style", cmdDefaults},
    {"flush", CHANNEL, {NO_ARG}, 0, "write the current scheme to its parameter file", cmdFlush},
    {"scheme", CHANNEL, {OPT(Number, "N")}, 1, "show, or switch to, scheme N", cmdScheme},
    {"mode", CHANNEL, {OPT(Switch, "N")}, 1, "show or set the parameter mode (0: the host chooses the scheme)", cmdMode},
    {"restore", CHANNEL, {ARG(Number, "KEY")}, 1, "apply the stored value of KEY again", cmdRestore},
    {"restore-ae", CHANNEL, {NO_ARG}, 0, "apply the stored focus and exposure modes again", cmdRestoreAe},
    {"last", CHANNEL, {NO_ARG}, 0, "return to the values of the current scheme's file", cmdLast},
    {"reset", CHANNEL, {NO_ARG}, 0, "factory reset of the channel (files removed, channel restarted)", cmdReset},
    {"range", CHANNEL, {ARG(Number, "CMD")}, 1, "the values the sensor allows for CMD", cmdRange},
    {"check", CHANNEL, {ARG(NumberList, "TEXT")}, 1, "sensor check request, e.g. (1,2,3)", cmdCheck},
    {"zoom", CHANNEL, {OPT(Number, "POS")}, 1, "show the zoom position and ratio, or move to POS", cmdZoom},
    {"zoom-in", CHANNEL, {NO_ARG}, 0, "one zoom step in", cmdLensAction},
    {"zoom-out", CHANNEL, {NO_ARG}, 0, "one zoom step out", cmdLensAction},
    {"focus", CHANNEL, {OPT(Number, "POS")}, 1, "show or set the focus position", cmdLensValue},
    {"focus-far", CHANNEL, {NO_ARG}, 0, "one focus step far", cmdLensAction},
    {"focus-near", CHANNEL, {NO_ARG}, 0, "one focus step near", cmdLensAction},
    {"focus-mode", CHANNEL, {OPT(Number, "N")}, 1, "show or set the focus mode", cmdLensValue},
    {"iris", CHANNEL, {OPT(Number, "VALUE")}, 1, "show or set the iris position", cmdLensValue},
    {"iris-up", CHANNEL, {NO_ARG}, 0, "open the iris one step", cmdLensAction},
    {"iris-down", CHANNEL, {NO_ARG}, 0, "close the iris one step", cmdLensAction},
    {"shutter", CHANNEL, {OPT(Number, "INDEX")}, 1, "show or set the longest shutter by its index in the sensor's list", cmdLensValue},
    {"shutter-up", CHANNEL, {NO_ARG}, 0, "the next longest-shutter value", cmdLensAction},
    {"shutter-down", CHANNEL, {NO_ARG}, 0, "the previous longest-shutter value", cmdLensAction},
    {"ir", CHANNEL, {OPT(Number, "ON")}, 1, "show or switch the infrared light (switching it on turns white light off)", cmdLensValue},
    {"white", CHANNEL, {OPT(Number, "ON")}, 1, "show or switch the white light (switching it on turns infrared off)", cmdLensValue},
    {"white-mode", CHANNEL, {OPT(Number, "N")}, 1, "show or set the white-light mode", cmdLensValue},
    {"light-type", CHANNEL, {OPT(Number, "N")}, 1, "show or set the light type (0 to 3)", cmdLensValue},
    {"day-night", CHANNEL, {OPT(Number, "N")}, 1, "show or set the sensor's day/night state (1: night)", cmdLensValue},
    {"temperature", CHANNEL, {NO_ARG}, 0, "the sensor's temperature and heating", cmdTemperature},
    {"version", CHANNEL, {NO_ARG}, 0, "the image-algorithm library's version text", cmdVersion},
    {"wait", CHANNEL, {ARG(Count, "SECONDS")}, 1, "let the sensor thread run (the --time clock moves along)", cmdWait},
    {"decode", OFFLINE, {ARG(Word, "FILE")}, 1, "a binary parameter file as (key,value) lines with names", cmdDecode},
    {"encode", OFFLINE, {ARG(Pairs, "TEXT"), ARG(Word, "FILE")}, 2, "write (key,value) groups as a binary parameter file", cmdEncode},
    {"merge", OFFLINE, {ARG(Word, "DETAIL"), ARG(Word, "STYLE"), ARG(Word, "DIVERSITY")}, 3, "merge a style with a diversity document for a detail text", cmdMerge},
    {"adapt", OFFLINE, {ARG(Word, "STYLE")}, 1, "a style adapted to the sensor profile, with its factory rows", cmdAdapt},
};

#undef ARG
#undef OPT
#undef NO_ARG
#undef CHANNEL
#undef OFFLINE

bool isStdinWord(const std::string& p_strWord)
{
    return p_strWord == kStdinWord;
}

// True when the word is the argument's, not the next command's.
bool takesWord(const ArgSpec& p_stArg, const std::string& p_strWord)
{
    if (!p_stArg.bOptional)
        return true;
    // A word that is no command is the argument, so that a mistyped number is named as such.
    return findCommand(p_strWord) == nullptr && !isStdinWord(p_strWord);
}

bool argumentValid(const ArgSpec& p_stArg, const std::string& p_strWord, int& p_nNumber)
{
    std::vector<KeyVal> vecPairs;
    std::vector<int> vecNumbers;
    switch (p_stArg.eKind) {
    case ArgKind::Number:
        return readInt(p_strWord, p_nNumber);
    case ArgKind::Count:
        return readInt(p_strWord, p_nNumber) && p_nNumber >= 0;
    case ArgKind::Switch:
        return readInt(p_strWord, p_nNumber) && (p_nNumber == 0 || p_nNumber == 1);
    case ArgKind::Pairs:
        return readPairs(p_strWord, vecPairs);
    case ArgKind::KeyList:
        return readKeyList(p_strWord, vecNumbers);
    case ArgKind::NumberList:
        return readNumberList(p_strWord, 3, vecNumbers);
    case ArgKind::Word:
        return !p_strWord.empty();
    }
    return false;
}

const char* expectedForm(ArgKind p_eKind)
{
    switch (p_eKind) {
    case ArgKind::Number:
        return "a whole number";
    case ArgKind::Count:
        return "a whole number from 0";
    case ArgKind::Switch:
        return "0 or 1";
    case ArgKind::Pairs:
        return "(key,value) groups such as (34,50)(2353,60)";
    case ArgKind::KeyList:
        return "a key list such as (34,2337)";
    case ArgKind::NumberList:
        return "three or more numbers such as (1,2,3)";
    case ArgKind::Word:
        return "a word";
    }
    return "";
}

std::string usageOf(const CommandSpec& p_stSpec)
{
    std::string strUsage = p_stSpec.szName;
    for (size_t i = 0; i < p_stSpec.nArgs; ++i) {
        const ArgSpec& stArg = p_stSpec.astArgs[i];
        strUsage += stArg.bOptional ? std::string(" [") + stArg.szName + "]"
                                    : std::string(" ") + stArg.szName;
    }
    return strUsage;
}

// Reads one command and its arguments starting at p_nIndex; p_nIndex ends behind them.
bool readOne(const std::vector<std::string>& p_vecWords, size_t& p_nIndex, Invocation& p_stCall)
{
    const std::string& strName = p_vecWords[p_nIndex++];
    p_stCall.pSpec = findCommand(strName);
    if (p_stCall.pSpec == nullptr) {
        error(strName, "unknown command (see --help)");
        return false;
    }
    const CommandSpec& stSpec = *p_stCall.pSpec;
    for (size_t i = 0; i < stSpec.nArgs; ++i) {
        const ArgSpec& stArg = stSpec.astArgs[i];
        if (p_nIndex >= p_vecWords.size() || !takesWord(stArg, p_vecWords[p_nIndex])) {
            if (stArg.bOptional)
                break;
            error(strName, "missing %s (usage: %s)", stArg.szName, usageOf(stSpec).c_str());
            return false;
        }
        const std::string& strWord = p_vecWords[p_nIndex++];
        int nNumber = 0;
        if (!argumentValid(stArg, strWord, nNumber)) {
            error(strName, "bad %s '%s': expected %s", stArg.szName, strWord.c_str(),
                  expectedForm(stArg.eKind));
            return false;
        }
        p_stCall.vecArgs.push_back(strWord);
        p_stCall.vecNumbers.push_back(nNumber);
    }
    return true;
}

std::vector<std::string> splitWords(const std::string& p_strLine)
{
    std::istringstream objIn(p_strLine);
    std::vector<std::string> vecWords;
    std::string strWord;
    while (objIn >> strWord)
        vecWords.push_back(strWord);
    return vecWords;
}

void runOne(Session& p_objSession, const Invocation& p_stCall)
{
    if (!p_stCall.pSpec->pHandler(p_objSession, p_stCall))
        p_objSession.noteFailure();
}

// Commands one line at a time; a bad line is an error of that line only.
void runStandardInput(Session& p_objSession)
{
    bool bInteractive = isatty(STDIN_FILENO) != 0;
    std::string strLine;
    while (true) {
        if (bInteractive) {
            std::fflush(resultStream());
            std::fputs(kPrompt, stderr);
        }
        if (!std::getline(std::cin, strLine))
            break;
        std::vector<std::string> vecWords = splitWords(strLine);
        if (vecWords.empty() || vecWords[0][0] == kCommentMark)
            continue;
        if (vecWords[0] == kQuitWord)
            break;
        std::vector<Invocation> vecCalls;
        if (isStdinWord(vecWords[0]) || !readCommands(vecWords, vecCalls)) {
            if (isStdinWord(vecWords[0]))
                error("-", "standard input is already being read");
            p_objSession.noteFailure();
            continue;
        }
        for (const Invocation& stCall : vecCalls)
            runOne(p_objSession, stCall);
    }
}

}  // namespace

const std::vector<CommandSpec>& commandTable()
{
    return kCommands;
}

const CommandSpec* findCommand(const std::string& p_strName)
{
    for (const CommandSpec& stSpec : kCommands) {
        if (p_strName == stSpec.szName)
            return &stSpec;
    }
    return nullptr;
}

bool readCommands(const std::vector<std::string>& p_vecWords, std::vector<Invocation>& p_vecCalls)
{
    size_t nIndex = 0;
    while (nIndex < p_vecWords.size()) {
        Invocation stCall;
        if (isStdinWord(p_vecWords[nIndex])) {
            ++nIndex;
            p_vecCalls.push_back(stCall);  // no table row: read standard input here
            continue;
        }
        if (!readOne(p_vecWords, nIndex, stCall))
            return false;
        p_vecCalls.push_back(stCall);
    }
    return true;
}

void runCommands(Session& p_objSession, const std::vector<Invocation>& p_vecCalls)
{
    for (const Invocation& stCall : p_vecCalls) {
        if (stCall.pSpec == nullptr)
            runStandardInput(p_objSession);
        else
            runOne(p_objSession, stCall);
    }
}

void printHelp(FILE* p_pOut)
{
    std::fprintf(p_pOut,
        "usage: sensorctl [OPTIONS] COMMAND [ARGS]... [COMMAND [ARGS]...]...\n"
        "\n"
        "Runs a camera channel of the sensor parameter library on a PC (simulated image\n"
        "pipeline and video module) and offers the tools around its files and styles.\n"
        "Commands run in order in one process; the channel is brought up with init before\n"
        "the first channel command and taken down with uinit after the last.\n"
        "\n"
        "options:\n"
        "  --root DIR      work on this camera tree as it stands (default: a fresh scratch copy\n"
        "                  of a bundled sample camera, whose path is printed)\n"
        "  --camera NAME   the sample camera to copy (default %s; samples: %s)\n"
        "  --channel N     the channel to bring up (default 1)\n"
        "  --profile FILE  sensor profile of the simulated image-algorithm library\n"
        "  --time HH:MM    fix the clock at this time of day; 'wait' moves it on\n"
        "  --night         the simulated sensor reports night (day/night state 1)\n"
        "  --trace         print every call reaching the image pipeline and the video module\n"
        "  --quiet         leave out the library's console reports (its error log keeps them)\n"
        "  --help          this text\n"
        "\n"
        "channel commands:\n",
        SENSORCTL_DEFAULT_CAMERA, sampleCameraNames().c_str());
    // The help column starts after the longest usage, so no usage runs into its text.
    size_t nLongest = 0;
    for (const CommandSpec& stSpec : kCommands)
        nLongest = std::max(nLongest, usageOf(stSpec).size());
    const int nUsageColumn = static_cast<int>(nLongest) + 2;
    for (const CommandSpec& stSpec : kCommands) {
        if (stSpec.eScope == CommandScope::Offline)
            continue;
        std::fprintf(p_pOut, "  %-*s%s\n", nUsageColumn, usageOf(stSpec).c_str(), stSpec.szHelp);
    }
    std::fputs(serveHelp(), p_pOut);
    std::fprintf(p_pOut, "\noffline commands (no channel):\n");
    for (const CommandSpec& stSpec : kCommands) {
        if (stSpec.eScope == CommandScope::Channel)
            continue;
        std::fprintf(p_pOut, "  %-*s%s\n", nUsageColumn, usageOf(stSpec).c_str(), stSpec.szHelp);
    }
    std::fprintf(p_pOut,
        "  %-*s%s\n"
        "\n"
        "exit status: 0 when every command succeeded, 1 when one failed, 2 for a bad command\n"
        "line or camera root (then nothing runs).\n",
        nUsageColumn, "-", "read commands from standard input, one per line ('quit' ends)");
}

}  // namespace sensorctl
