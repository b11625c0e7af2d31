// The command table of sensorctl, the reading of command words and the runner.
#include "tools/SensorCtlCommands.h"

#include <algorithm>
#include <cstdlib>
#include <editline/readline.h>
#include <iostream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlServe.h"
#include "tools/SensorCtlStyle.h"

namespace sensorctl {

namespace {

// The word that reads further commands from standard input.
const char* const kStdinWord = "-";
// The word that ends reading standard input before its end.
const char* const kQuitWord = "quit";
// Only the interactive branch shows this prompt. Piped input is read without it.
const char* const kPrompt = "sensorctl> ";
// Tested against the first character of a line's first word, so '#note' and '# note' are both
// skipped. A '#' later in a line is read as an ordinary word.
const char kCommentMark = '#';
// Interactive history, kept in the user's home between runs.
const char* const kHistoryFile = ".sensorctl_history";
// Upper bound on the entries held in memory, and so on what is written back to the history file
// when the session ends.
const int kHistoryLength = 500;

// A required argument: readOne hands it whatever word comes next and reports an error when there
// is none.
#define ARG(kind, name)            \
    ArgSpec                        \
    {                              \
        ArgKind::kind, name, false \
    }
// An optional argument has to stand last in its row, because readOne stops looking at further
// arguments as soon as an optional one is absent.
#define OPT(kind, name)           \
    ArgSpec                       \
    {                             \
        ArgKind::kind, name, true \
    }
// Fills the argument slot of a row whose nArgs is 0. Its name is null, so the slot must not be
// counted: usageOf would build a string from that null pointer.
#define NO_ARG                        \
    ArgSpec                           \
    {                                 \
        ArgKind::Word, nullptr, false \
    }
// Expands to two initialisers, one for each handler pointer at the end of CommandSpec, in the
// order of the fields. Using one of these two macros per row keeps exactly one pointer set, and
// needsChannel() relies on that.
#define ON_CHANNEL(handler) handler, nullptr
#define OFFLINE(handler) nullptr, handler

// The initialisers follow the field order of CommandSpec, and nArgs must equal the number of ARG
// and OPT entries, since the loops trust it. Names must be unique because findCommand returns the
// first match. A new name also changes how lines are read: optional and repeated arguments stop at
// a word that names a command, so a key spelled like a command can no longer follow another key in
// one get. Some handlers serve several rows and receive the Invocation, whose name() tells which
// was typed.
const std::vector<CommandSpec> kCommands = {
    {"status",
     {NO_ARG},
     0,
     "channel, device, scheme, rule, display flags and start-up reports",
     "Also lists the reports the library gave while the channel came up (a fresh camera always\n"
     "gives some); they do not fail the run.",
     ON_CHANNEL(cmdStatus)},
    {"list",
     {NO_ARG},
     0,
     "the controls of the current scheme under the style's tabs and sections",
     "Each control: name, key, type, range or choices, factory and current value. '*' marks the\n"
     "current choice, '!' a stored value outside the range or choices. Layout placeholders are\n"
     "left out unless --all is given.",
     ON_CHANNEL(cmdList)},
    {"set",
     {ARG(Assignments, "ASSIGNMENT...")},
     1,
     "check, apply and store values in the current scheme",
     "ASSIGNMENT: NAME=VALUE (brightness=60, KEY_BRIGHTNESS=60, 34=60) or (key,value) groups.\n"
     "Every value is checked first against the channel's adapted style (range, choices) and the\n"
     "sensor's list; a refused value sends nothing and exits 2 (--force sends it anyway).\n"
     "A set while the factory table is current is refused: that table is not stored.",
     ON_CHANNEL(cmdSet)},
    {"get",
     {ARG(Keys, "KEY...")},
     1,
     "read keys by name or number, e.g. get brightness contrast",
     "KEY: a short name (brightness), a map name (KEY_BRIGHTNESS), a number, or a list (34,2337).",
     ON_CHANNEL(cmdGet)},
    {"get-ctrl",
     {ARG(Keys, "KEY...")},
     1,
     "read keys as 'name: value' lines, a choice with its label (what -C NAME,... runs)",
     "KEY: as for get. A choice shows its label and value: mirror: Both (3).",
     ON_CHANNEL(cmdGet)},
    {"all", {NO_ARG}, 0, "the whole current parameter set", "", ON_CHANNEL(cmdAll)},
    {"keys",
     {NO_ARG},
     0,
     "the key-command map: number, name, command, handler, stored or not",
     "Needs no channel.",
     OFFLINE(cmdKeys)},
    {"style",
     {OPT(Word, "FILE")},
     1,
     "the adapted style of the web page (to FILE)",
     "",
     ON_CHANNEL(cmdStyle)},
    {"defaults",
     {NO_ARG},
     0,
     "the factory table read out of the adapted style",
     "",
     ON_CHANNEL(cmdDefaults)},
    {"flush",
     {NO_ARG},
     0,
     "write the current scheme to its parameter file",
     "",
     ON_CHANNEL(cmdFlush)},
    {"scheme", {OPT(Number, "N")}, 1, "show, or switch to, scheme N", "", ON_CHANNEL(cmdScheme)},
    {"mode",
     {OPT(Switch, "N")},
     1,
     "show or set the parameter mode (0: the host chooses the scheme)",
     "",
     ON_CHANNEL(cmdMode)},
    {"restore",
     {ARG(Key, "KEY")},
     1,
     "apply the stored value of KEY again",
     "",
     ON_CHANNEL(cmdRestore)},
    {"restore-ae",
     {NO_ARG},
     0,
     "apply the stored focus and exposure modes again",
     "",
     ON_CHANNEL(cmdRestoreAe)},
    {"last",
     {NO_ARG},
     0,
     "return to the values of the current scheme's file",
     "",
     ON_CHANNEL(cmdLast)},
    {"reset",
     {NO_ARG},
     0,
     "factory reset of the channel (files removed, channel restarted)",
     "",
     ON_CHANNEL(cmdReset)},
    {"range",
     {ARG(Number, "CMD")},
     1,
     "the values the sensor allows for CMD (list, or min/max)",
     "",
     ON_CHANNEL(cmdRange)},
    {"check",
     {ARG(NumberList, "TEXT")},
     1,
     "sensor check request, e.g. (1,2,3)",
     "",
     ON_CHANNEL(cmdCheck)},
    {"zoom",
     {OPT(Number, "POS")},
     1,
     "show the zoom position and ratio, or move to POS",
     "POS must lie within the lens's travel as the style gives it.",
     ON_CHANNEL(cmdZoom)},
    {"zoom-in", {NO_ARG}, 0, "one zoom step in", "", ON_CHANNEL(cmdLensAction)},
    {"zoom-out", {NO_ARG}, 0, "one zoom step out", "", ON_CHANNEL(cmdLensAction)},
    {"focus",
     {OPT(Number, "POS")},
     1,
     "show or set the focus position (within the travel)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"focus-far", {NO_ARG}, 0, "one focus step far", "", ON_CHANNEL(cmdLensAction)},
    {"focus-near", {NO_ARG}, 0, "one focus step near", "", ON_CHANNEL(cmdLensAction)},
    {"focus-mode",
     {OPT(Number, "N")},
     1,
     "show or set the focus mode (the style's choices)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"iris",
     {OPT(Number, "VALUE")},
     1,
     "show or set the iris position",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"iris-up", {NO_ARG}, 0, "open the iris one step", "", ON_CHANNEL(cmdLensAction)},
    {"iris-down", {NO_ARG}, 0, "close the iris one step", "", ON_CHANNEL(cmdLensAction)},
    {"shutter",
     {OPT(Number, "INDEX")},
     1,
     "show or set the longest shutter by its index in the sensor's list",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"shutter-up", {NO_ARG}, 0, "the next longest-shutter value", "", ON_CHANNEL(cmdLensAction)},
    {"shutter-down",
     {NO_ARG},
     0,
     "the previous longest-shutter value",
     "",
     ON_CHANNEL(cmdLensAction)},
    {"ir",
     {OPT(Number, "ON")},
     1,
     "show or switch the infrared light (switching it on turns white light off)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"white",
     {OPT(Number, "ON")},
     1,
     "show or switch the white light (switching it on turns infrared off)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"white-mode",
     {OPT(Number, "N")},
     1,
     "show or set the white-light mode",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"light-type",
     {OPT(Number, "N")},
     1,
     "show or set the light type (0 to 3)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"day-night",
     {OPT(Number, "N")},
     1,
     "show or set the sensor's day/night state (0 day, 1 night)",
     "",
     ON_CHANNEL(cmdLensValue)},
    {"temperature",
     {NO_ARG},
     0,
     "the sensor's temperature and heating",
     "",
     ON_CHANNEL(cmdTemperature)},
    {"version",
     {NO_ARG},
     0,
     "the image-algorithm library's version text (sensorctl's own: --version)",
     "",
     ON_CHANNEL(cmdVersion)},
    {"wait",
     {ARG(Count, "SECONDS")},
     1,
     "let the sensor thread run (the --time clock moves along)",
     "",
     ON_CHANNEL(cmdWait)},
    {"day",
     {OPT(Count, "SECONDS")},
     1,
     "run a simulated day (or SECONDS) on the --time clock, telling what happens",
     "Each second is one pass of the sensor thread. Prints every day/night flip of the simulated\n"
     "sensor, every scheme switch and the commands it sent, each with its time.",
     ON_CHANNEL(cmdDay)},
    {"serve",
     {ARG(Rest, "[OPTIONS]")},
     1,
     "the image-settings page and its JSON API on http://127.0.0.1:8765/ (Ctrl-C stops)",
     "It reads the rest of the line: --port N (default 8765; 0: any free port), --listen ADDR\n"
     "(a numeric address of this machine, default 127.0.0.1), --open (print the page's URL on\n"
     "standard output). Requests must name the listening address as their Host; every value is\n"
     "checked as set checks it. See docs/serve.md.",
     ON_CHANNEL(cmdServe)},
    {"decode",
     {ARG(Word, "FILE")},
     1,
     "a binary parameter file as (key,value) lines with names",
     "Ends with the number of records; warns about more records than a table holds and about keys\n"
     "the map does not know.",
     OFFLINE(cmdDecode)},
    {"encode",
     {ARG(Word, "TEXT"), ARG(Word, "FILE")},
     2,
     "write (key,value) groups as a binary parameter file",
     "TEXT: (key,value) groups, or a file holding what decode printed (its (key,value) lines).",
     OFFLINE(cmdEncode)},
    {"merge",
     {ARG(Word, "DETAIL"), ARG(Word, "STYLE"), ARG(Word, "DIVERSITY")},
     3,
     "merge a style with a diversity document for a detail text",
     "Fails when the diversity document is empty, no XML or cut short.",
     OFFLINE(cmdMerge)},
    {"adapt",
     {ARG(Word, "STYLE")},
     1,
     "a style adapted to the sensor profile, with its factory rows",
     "Fails when the document is not a style (its root must be SensorStyle).",
     OFFLINE(cmdAdapt)},
    {"help",
     {OPT(Command, "COMMAND")},
     1,
     "this overview, or what one command does",
     "",
     OFFLINE(cmdHelp)},
};

#undef ARG
#undef OPT
#undef NO_ARG
#undef ON_CHANNEL
#undef OFFLINE

// Both the reader and the argument rules ask this, so '-' ends an optional or repeated argument
// instead of being swallowed by it.
bool isStdinWord(const std::string& p_strWord)
{
    return p_strWord == kStdinWord;
}

// Checks the form and the key name only. Whether the value is a number, a known label or within
// range is not settled here, as no style is available while words are being read.
bool isAssignmentWord(const std::string& p_strWord)
{
    // An opening parenthesis selects the group form, and readPairs decides alone. The pairs are
    // thrown away, because readAssignments reads the word again once the command runs.
    if (!p_strWord.empty() && p_strWord[0] == '(') {
        std::vector<KeyVal> vecPairs;
        return readPairs(p_strWord, vecPairs);
    }
    // A value that is no number may be the label of a choice: set reads it against the style.
    size_t nEquals = p_strWord.find('=');
    u32 nKey = 0;
    // There must be text on both sides of the first '='. 'brightness=60' has it at 10 in a word of
    // 13, so 11 < 13 holds; 'brightness=' gives 11 < 11 and is refused. Any later '=' belongs to
    // the value.
    return nEquals != std::string::npos && nEquals > 0 && nEquals + 1 < p_strWord.size() &&
           resolveKey(p_strWord.substr(0, nEquals), nKey);
}

// What is wrong with a word that is not an argument of its kind, when one thing can be named:
// an unknown key (with the nearest names); "" otherwise.
std::string argumentProblem(const ArgSpec& p_stArg, const std::string& p_strWord)
{
    // Guards the p_strWord[0] test below.
    if (p_strWord.empty())
        return "";
    std::vector<int> vecKeys;
    // Names the first number of the list that the catalogue lacks. A list that cannot be read at
    // all falls through, fails the name test below because of its parenthesis, and gets the
    // general 'expected' message.
    if (p_stArg.eKind == ArgKind::Keys && p_strWord[0] == '(' && readKeyList(p_strWord, vecKeys)) {
        for (int nListed : vecKeys) {
            if (findKey(static_cast<u32>(nListed)) == nullptr)
                return unknownKeyText(std::to_string(nListed));
        }
    }
    // Only a word that reads as one name is named as an unknown key.
    std::string strName = p_strWord.substr(0, p_strWord.find('='));
    // A word such as '-5' or '5.0' holds characters no name has, so calling it an unknown key
    // would mislead. The empty result makes readOne print the expected form instead.
    if (strName.empty() ||
        strName.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
        return "";
    u32 nKey = 0;
    if (p_stArg.eKind == ArgKind::Assignments) {
        // A word without '=' is not meant as an assignment, so it is not reported as a bad key
        // here. As a later word it may be a mistyped command, and readOne then leaves it to be
        // read as one.
        size_t nEquals = p_strWord.find('=');
        if (nEquals == std::string::npos)
            return "";
        if (!resolveKey(strName, nKey))
            return unknownKeyText(strName);
        // The name is known at this point, so 'brightness=' is answered with the missing value and
        // not with a list of similar names.
        if (nEquals + 1 == p_strWord.size())
            return "no value after '" + strName + "='";
        return "";
    }
    if (p_stArg.eKind == ArgKind::Keys &&
        (!resolveKey(p_strWord, nKey) || findKey(nKey) == nullptr))
        return unknownKeyText(p_strWord);
    // Key needs only resolveKey to succeed, while Keys above also wants the catalogue to know the
    // number. This mirrors argumentValid, and the two have to change together.
    if (p_stArg.eKind == ArgKind::Key && !resolveKey(p_strWord, nKey))
        return unknownKeyText(p_strWord);
    return "";
}

// A key to read: a name, or a number the catalogue knows (an unknown number is refused before
// the library is asked).
bool isKeyWord(const std::string& p_strWord)
{
    // One unknown number refuses the entire list, so a get never runs for only part of what was
    // asked.
    if (!p_strWord.empty() && p_strWord[0] == '(') {
        std::vector<int> vecKeys;
        if (!readKeyList(p_strWord, vecKeys))
            return false;
        for (int nKey : vecKeys) {
            if (findKey(static_cast<u32>(nKey)) == nullptr)
                return false;
        }
        return true;
    }
    u32 nKey = 0;
    return resolveKey(p_strWord, nKey) && findKey(nKey) != nullptr;
}

// True when the word is the argument's, not the next command's.
bool takesWord(const ArgSpec& p_stArg, const std::string& p_strWord)
{
    // A required argument claims the next word even when it is a command name or '-': 'decode
    // list' decodes a file called list.
    if (!p_stArg.bOptional)
        return true;
    // For help the rule is turned round: only a real command name is taken. In 'help foo' the word
    // is left over, and the reader then reports foo as an unknown command.
    if (p_stArg.eKind == ArgKind::Command)
        return findCommand(p_strWord) != nullptr;
    // A word that is no command is the argument, so that a mistyped number is named as such.
    return findCommand(p_strWord) == nullptr && !isStdinWord(p_strWord);
}

// p_nNumber is given a value for Number, Count, Switch and Key. The other kinds leave it as the
// caller set it, which is why readOne starts it at 0.
bool argumentValid(const ArgSpec& p_stArg, const std::string& p_strWord, int& p_nNumber)
{
    std::vector<int> vecNumbers;
    u32 nKey = 0;
    switch (p_stArg.eKind) {
    case ArgKind::Number:
        return readInt(p_strWord, p_nNumber);
    case ArgKind::Count:
        // readInt runs first, so the comparison sees a number that was really read. The same order
        // holds for Switch.
        return readInt(p_strWord, p_nNumber) && p_nNumber >= 0;
    case ArgKind::Switch:
        return readInt(p_strWord, p_nNumber) && (p_nNumber == 0 || p_nNumber == 1);
    case ArgKind::Pairs: {
        std::vector<KeyVal> vecPairs;
        return readPairs(p_strWord, vecPairs, true);
    }
    case ArgKind::Assignments:
        return isAssignmentWord(p_strWord);
    case ArgKind::Keys:
        return isKeyWord(p_strWord);
    case ArgKind::Key:
        if (!resolveKey(p_strWord, nKey))
            return false;
        // Stores the resolved key number, so the handler can take it from vecNumbers whether the
        // user typed a name or a number.
        p_nNumber = static_cast<int>(nKey);
        return true;
    case ArgKind::NumberList:
        // The 3 is the least count of numbers and matches the 'three or more' wording in
        // expectedForm.
        return readNumberList(p_strWord, 3, vecNumbers);
    case ArgKind::Word:
        return !p_strWord.empty();
    case ArgKind::Command:
        return findCommand(p_strWord) != nullptr;
    case ArgKind::Rest:
        return true;
    }
    // Every kind returns inside the switch, and there is no default label, so a compiler can warn
    // when a new ArgKind is left out here.
    return false;
}

// The text completes 'expected ...' in readOne's message. It has to describe what argumentValid
// accepts for the same kind.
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
    case ArgKind::Assignments:
        return "NAME=VALUE such as brightness=60, or (key,value) groups such as (34,50)(2353,60) "
               "(sensorctl keys lists the names)";
    case ArgKind::Keys:
        return "key names or numbers such as brightness 2353, or a key list such as (34,2337) "
               "(sensorctl keys lists the names)";
    case ArgKind::Key:
        return "a key name or number such as brightness or 34 (sensorctl keys lists the names)";
    case ArgKind::NumberList:
        return "three or more numbers such as (1,2,3)";
    case ArgKind::Word:
        return "a word";
    case ArgKind::Command:
        return "a command name (sensorctl help lists them)";
    case ArgKind::Rest:
        return "words";
    }
    return "";
}

// These kinds go on past their first word. In a table row such an argument should come last, since
// it takes every following word that fits.
bool repeated(ArgKind p_eKind)
{
    return p_eKind == ArgKind::Assignments || p_eKind == ArgKind::Keys;
}

// Reads one command and its arguments starting at p_nIndex; p_nIndex ends behind them.
bool readOne(const std::vector<std::string>& p_vecWords, size_t& p_nIndex, Invocation& p_stCall)
{
    // The index moves past the name at once, so on success it always ends at least one word
    // further on and the loop in readCommands makes progress.
    const std::string& strName = p_vecWords[p_nIndex++];
    p_stCall.pSpec = findCommand(strName);
    if (p_stCall.pSpec == nullptr) {
        error(strName, "unknown command (see --help)");
        return false;
    }
    const CommandSpec& stSpec = *p_stCall.pSpec;
    // Works through the row's arguments in order. For 'encode (34,50) out.bin' the first pass
    // stores the groups as argument 0 and the second stores the file name as argument 1.
    for (size_t i = 0; i < stSpec.nArgs; ++i) {
        const ArgSpec& stArg = stSpec.astArgs[i];
        // The command reads the rest of the line itself (the option parser left it whole).
        if (stArg.eKind == ArgKind::Rest) {
            // Nothing ends this argument early: command names and '-' after serve are its words
            // too. A 0 goes in for each word so that vecNumbers keeps the same length and indexes
            // as vecArgs.
            while (p_nIndex < p_vecWords.size()) {
                p_stCall.vecArgs.push_back(p_vecWords[p_nIndex++]);
                p_stCall.vecNumbers.push_back(0);
            }
            // A bad option of serve ends the run before the channel comes up.
            ServeOptions stServe;
            // Only the verdict is used. The parsed options are dropped with stServe, and the
            // handler gets the raw words through vecArgs.
            if (stSpec.pChannelHandler == cmdServe && !readServeOptions(p_stCall.vecArgs, stServe))
                return false;
            continue;
        }
        // An absent optional argument is no error: the row ends there, the word stays for the next
        // command, and the handler finds out through hasArg().
        if (p_nIndex >= p_vecWords.size() || !takesWord(stArg, p_vecWords[p_nIndex])) {
            if (stArg.bOptional)
                break;
            error(strName, "missing %s (usage: %s)", stArg.szName, usageOf(stSpec).c_str());
            return false;
        }
        const std::string& strWord = p_vecWords[p_nIndex++];
        int nNumber = 0;
        if (!argumentValid(stArg, strWord, nNumber)) {
            // A specific cause is preferred, such as an unknown key with similar names; the
            // general form is the fallback.
            std::string strProblem = argumentProblem(stArg, strWord);
            if (!strProblem.empty())
                error(strName, "%s", strProblem.c_str());
            else
                error(strName, "bad %s '%s': expected %s", stArg.szName, strWord.c_str(),
                      expectedForm(stArg.eKind));
            return false;
        }
        p_stCall.vecArgs.push_back(strWord);
        p_stCall.vecNumbers.push_back(nNumber);
        // A repeated argument takes every following word of its form that names no command; a
        // NAME=VALUE word is an assignment even when its name is wrong, and is refused as one.
        while (repeated(stArg.eKind) && p_nIndex < p_vecWords.size() &&
               findCommand(p_vecWords[p_nIndex]) == nullptr && !isStdinWord(p_vecWords[p_nIndex])) {
            // Not consumed yet: the index moves only once the word is accepted, so leaving the
            // loop hands this word to the next command.
            const std::string& strNext = p_vecWords[p_nIndex];
            if (!argumentValid(stArg, strNext, nNumber)) {
                std::string strProblem =
                    stArg.eKind == ArgKind::Assignments && strNext.find('=') != std::string::npos
                        ? argumentProblem(stArg, strNext)
                        : std::string();
                // In 'get brightness foo' the word foo is no key, so the list ends and foo is then
                // reported as an unknown command. In 'set brightness=60 foo=5' the '=' yields a
                // key error instead, and the whole line is refused.
                if (strProblem.empty())
                    break;
                error(strName, "%s", strProblem.c_str());
                return false;
            }
            p_stCall.vecArgs.push_back(p_vecWords[p_nIndex++]);
            p_stCall.vecNumbers.push_back(0);
        }
    }
    return true;
}

// Splits at any white space and never returns an empty word. Quotes have no special meaning, so an
// argument on a typed or piped line cannot contain a space.
std::vector<std::string> splitWords(const std::string& p_strLine)
{
    std::istringstream objIn(p_strLine);
    std::vector<std::string> vecWords;
    std::string strWord;
    while (objIn >> strWord)
        vecWords.push_back(strWord);
    return vecWords;
}

// The word that closes the command's document. A value outside the enumeration counts as failed.
const char* outcomeName(Outcome p_eOutcome)
{
    switch (p_eOutcome) {
    case Outcome::Ok:
        return "ok";
    case Outcome::Failed:
        return "failed";
    case Outcome::Refused:
        return "refused";
    }
    return "failed";
}

// A line of commands typed or piped in; a bad line is an error of that line only.
void runLine(Session& p_objSession, const std::string& p_strLine)
{
    std::vector<std::string> vecWords = splitWords(p_strLine);
    // The emptiness test must come first, as it makes the [0][0] access valid.
    if (vecWords.empty() || vecWords[0][0] == kCommentMark)
        return;
    std::vector<Invocation> vecCalls;
    if (isStdinWord(vecWords[0])) {
        error("-", "standard input is already being read");
        p_objSession.noteRefusal();
        return;
    }
    // The whole line is read before its first command runs. 'flush foo' therefore writes nothing,
    // because foo is refused while reading.
    if (!readCommands(vecWords, vecCalls)) {
        p_objSession.noteRefusal();
        return;
    }
    for (const Invocation& stCall : vecCalls)
        runCommand(p_objSession, stCall);
}

// Completion of the first word from the command table, later words from the key names.
char* completeWord(const char* p_szText, int p_nState)
{
    // The matches must outlive the call: the line editor calls with state 0 to start a new word,
    // then again for each further match until it gets null.
    static std::vector<std::string> s_vecMatches;
    static size_t s_nNext = 0;
    if (p_nState == 0) {
        s_vecMatches.clear();
        s_nNext = 0;
        std::string strText = p_szText;
        for (const CommandSpec& stSpec : kCommands) {
            // Compares only as many characters as were typed, so 'zoo' offers zoom, zoom-in and
            // zoom-out. Empty text matches everything.
            if (std::string(stSpec.szName).compare(0, strText.size(), strText) == 0)
                s_vecMatches.push_back(stSpec.szName);
        }
        // Key names are added wherever the word stands, after the matching commands.
        for (const KeyEntry& stEntry : keyEntries()) {
            if (stEntry.strShort.compare(0, strText.size(), strText) == 0)
                s_vecMatches.push_back(stEntry.strShort);
        }
    }
    if (s_nNext >= s_vecMatches.size())
        return nullptr;
    // The line editor frees each match it receives, so it needs its own heap copy and not a
    // pointer into the vector.
    return strdup(s_vecMatches[s_nNext++].c_str());
}

// Without a usable HOME the path is empty, and runInteractive then neither reads nor writes a
// history file.
std::string historyPath()
{
    const char* szHome = std::getenv("HOME");
    return szHome != nullptr && *szHome != '\0' ? std::string(szHome) + "/" + kHistoryFile
                                                : std::string();
}

// A person at a terminal: line editing, history kept between runs, completion.
void runInteractive(Session& p_objSession)
{
    // Standard output carries what the library prints; the prompt and the echo go to the
    // terminal through standard error.
    rl_instream = stdin;
    rl_outstream = stderr;
    rl_completion_entry_function = completeWord;
    using_history();
    // Set before the file is read, so that a longer file is cut down to its newest entries.
    stifle_history(kHistoryLength);
    std::string strHistory = historyPath();
    if (!strHistory.empty())
        read_history(strHistory.c_str());
    progress("type 'help' for the commands, 'help COMMAND' for one, 'quit' to end");
    while (true) {
        // Results are buffered, and without the flush the last command's output could appear below
        // the next prompt.
        std::fflush(resultStream());
        drainLibraryOutput();
        char* szLine = readline(kPrompt);
        // Null means end of input, such as Ctrl-D on an empty line. It leaves the loop like quit,
        // so the history is still saved.
        if (szLine == nullptr)
            break;
        std::string strLine = szLine;
        // The buffer belongs to the caller, and the text has been copied by now.
        std::free(szLine);
        std::vector<std::string> vecWords = splitWords(strLine);
        if (vecWords.empty())
            continue;
        // Lines are recorded before they are judged, so refused lines and quit itself can be
        // recalled; blank ones are not kept.
        add_history(strLine.c_str());
        if (vecWords[0] == kQuitWord)
            break;
        runLine(p_objSession, strLine);
    }
    if (!strHistory.empty())
        write_history(strHistory.c_str());
}

// Returns at end of input or at quit, after which runCommands goes on with whatever followed '-'
// on the command line.
void runStandardInput(Session& p_objSession)
{
    if (isatty(STDIN_FILENO) != 0) {
        runInteractive(p_objSession);
        return;
    }
    std::string strLine;
    while (std::getline(std::cin, strLine)) {
        std::vector<std::string> vecWords = splitWords(strLine);
        // Only the first word counts: 'quit now' ends the reading, while 'status quit' is refused
        // because quit is not in the table.
        if (!vecWords.empty() && vecWords[0] == kQuitWord)
            break;
        runLine(p_objSession, strLine);
    }
}

// What the library reported while a command ran: one line each, and the command fails.
bool reportLibraryChecks(const char* p_szCommand)
{
    // One report is enough to make the result false, which runCommand turns into a failed command.
    std::vector<LibraryReport> vecReports = takeLibraryReports();
    for (const LibraryReport& stReport : vecReports) {
        error(p_szCommand, "the library reported a failed check: %s (%s)",
              stReport.strCheck.c_str(), stReport.strWhere.c_str());
        document()["reports"].push_back(
            {{"check", stReport.strCheck}, {"where", stReport.strWhere}});
    }
    return vecReports.empty();
}

}  // namespace

// An invocation without a table row stands for '-', so callers get a printable name in both cases.
const char* Invocation::name() const
{
    return pSpec != nullptr ? pSpec->szName : kStdinWord;
}

const std::vector<CommandSpec>& commandTable()
{
    return kCommands;
}

// The match is exact and case-sensitive. The pointer refers into the constant table, so it stays
// valid and may be kept in an Invocation. The table is built during start-up, so initialisers of
// globals in other source files must not call this.
const CommandSpec* findCommand(const std::string& p_strName)
{
    for (const CommandSpec& stSpec : kCommands) {
        if (p_strName == stSpec.szName)
            return &stSpec;
    }
    return nullptr;
}

std::string usageOf(const CommandSpec& p_stSpec)
{
    std::string strUsage = p_stSpec.szName;
    // Gives 'merge DETAIL STYLE DIVERSITY' for required arguments and 'zoom [POS]' for an optional
    // one. The brackets of 'serve [OPTIONS]' are part of the argument's own name.
    for (size_t i = 0; i < p_stSpec.nArgs; ++i) {
        const ArgSpec& stArg = p_stSpec.astArgs[i];
        strUsage += stArg.bOptional ? std::string(" [") + stArg.szName + "]"
                                    : std::string(" ") + stArg.szName;
    }
    return strUsage;
}

// 'zoom 5 status - flush' becomes four invocations, the third without a table row. Results are
// appended, and after a false return the vector still holds the commands before the bad word, so a
// caller must not run it then.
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

Outcome runCommand(Session& p_objSession, const Invocation& p_stCall)
{
    const CommandSpec& stSpec = *p_stCall.pSpec;
    // What came before belongs to the command before.
    reportLibraryChecks("(between commands)");
    beginDocument(stSpec.szName);
    // Stays Failed when the channel cannot be had, since no handler then runs to set it.
    Outcome eOutcome = Outcome::Failed;
    if (stSpec.needsChannel()) {
        // Has to be read before channel(), because that call may be the one that tries to bring
        // the channel up and fails.
        bool bFailedBefore = p_objSession.channelFailed();
        Channel* pChannel = p_objSession.channel();
        // The first failure has named its cause; later commands only say that they cannot run.
        if (pChannel == nullptr && bFailedBefore)
            error(stSpec.szName, "channel %d is not up", p_objSession.options().nChannel);
        if (pChannel != nullptr)
            eOutcome = stSpec.pChannelHandler(p_objSession, *pChannel, p_stCall);
    } else {
        eOutcome = stSpec.pOfflineHandler(p_objSession, p_stCall);
    }
    // The report check stands on the left so that it runs for every outcome; swapped, the
    // short-circuit would skip it after a failure. Only Ok is lowered to Failed, and a refusal
    // stays a refusal.
    if (!reportLibraryChecks(stSpec.szName) && eOutcome == Outcome::Ok)
        eOutcome = Outcome::Failed;
    // Closed only now, so that the document carries the outcome after the library's reports were
    // counted.
    endDocument(outcomeName(eOutcome));
    if (eOutcome == Outcome::Failed)
        p_objSession.noteFailure();
    else if (eOutcome == Outcome::Refused)
        p_objSession.noteRefusal();
    return eOutcome;
}

// A failed or refused command does not stop the ones after it. The returned outcome is not used
// here, as runCommand has already noted it in the session.
void runCommands(Session& p_objSession, const std::vector<Invocation>& p_vecCalls)
{
    for (const Invocation& stCall : p_vecCalls) {
        if (stCall.pSpec == nullptr)
            runStandardInput(p_objSession);
        else
            runCommand(p_objSession, stCall);
    }
}

// Pairs are appended in the order given, and a key named twice appears twice. When a later word
// fails, the earlier pairs are still in the vector, so they must be ignored after a false return.
bool readAssignments(const std::vector<std::string>& p_vecWords, const StyleModel* p_pStyle,
                     std::vector<KeyVal>& p_vecPairs, std::string& p_strWhy)
{
    for (const std::string& strWord : p_vecWords) {
        if (!strWord.empty() && strWord[0] == '(') {
            // Values inside groups are left to readPairs, so choice labels work only in the
            // NAME=VALUE form.
            if (!readPairs(strWord, p_vecPairs)) {
                p_strWhy = "bad groups '" + strWord + "'";
                return false;
            }
            continue;
        }
        size_t nEquals = strWord.find('=');
        u32 nKey = 0;
        // Without '=' the position is npos, and substr(0, npos) then puts the whole word into the
        // message.
        if (nEquals == std::string::npos || !resolveKey(strWord.substr(0, nEquals), nKey)) {
            p_strWhy = unknownKeyText(strWord.substr(0, nEquals));
            return false;
        }
        std::string strValue = strWord.substr(nEquals + 1);
        int nValue = 0;
        // The number reading is tried first, so a label that is itself a number is taken as the
        // value. With a style that offers Both as 3, 'mirror=Both' fails as a number, matches the
        // label and stores 3.
        if (!readInt(strValue, nValue) && !choiceByLabel(p_pStyle, nKey, strValue, nValue)) {
            // Looked up again only to word the refusal: a control with choices lists them, while
            // any other key, or a missing style, gets 'is not a number'.
            const StyleControl* pControl = p_pStyle != nullptr ? p_pStyle->find(nKey) : nullptr;
            if (pControl != nullptr && !pControl->vecChoices.empty())
                p_strWhy = strWord + ": no choice '" + strValue +
                           "' (choices: " + pControl->allowedText() + ")";
            else
                p_strWhy = strWord + ": '" + strValue + "' is not a number";
            return false;
        }
        p_vecPairs.push_back(KeyVal{nKey, nValue});
    }
    return true;
}

bool choiceByLabel(const StyleModel* p_pStyle, u32 p_nKey, const std::string& p_strLabel,
                   int& p_nValue)
{
    // A null style is allowed and simply yields no match, so numeric assignments can be read
    // without one.
    const StyleControl* pControl = p_pStyle != nullptr ? p_pStyle->find(p_nKey) : nullptr;
    if (pControl == nullptr)
        return false;
    for (const StyleChoice& stChoice : pControl->vecChoices) {
        // The whole label must match apart from case. If two choices share a label, the first one
        // wins, and p_nValue is left alone when none fits.
        if (strcasecmp(stChoice.strLabel.c_str(), p_strLabel.c_str()) == 0) {
            p_nValue = stChoice.nValue;
            return true;
        }
    }
    return false;
}

// Flattens names and lists into one sequence: 'brightness (34,2337)' gives three keys, in that
// order and with repeats kept. The catalogue is not asked here, since isKeyWord did that while the
// words were read. After a false return the vector may hold the keys read so far.
bool readKeyWords(const std::vector<std::string>& p_vecWords, std::vector<u32>& p_vecKeys)
{
    for (const std::string& strWord : p_vecWords) {
        if (!strWord.empty() && strWord[0] == '(') {
            std::vector<int> vecKeys;
            if (!readKeyList(strWord, vecKeys))
                return false;
            for (int nKey : vecKeys)
                p_vecKeys.push_back(static_cast<u32>(nKey));
            continue;
        }
        u32 nKey = 0;
        if (!resolveKey(strWord, nKey))
            return false;
        p_vecKeys.push_back(nKey);
    }
    return true;
}

}  // namespace sensorctl
