// Option parsing and strict number and parameter-text readers of sensorctl.
#include "tools/SensorCtlArgs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "tools/SensorCtlOutput.h"

namespace sensorctl {

namespace {

// Channels a camera of this family can have; the controller counts them from 1.
const int kMaxChannel = 16;
const int kMinutesPerHour = 60;
const int kHoursPerDay = 24;
const char* const kListWord = "list";
// The word after which every word is a command's, even one that reads like an option.
const char* const kEndOfOptions = "--";
// Commands that read the rest of the line themselves, options of their own included.
const char* const kRestOfLineCommands[] = {"serve"};

// Ties one spelling to the Options flag it raises, so a new switch needs only a row in the table
// below. parseOptions compares the whole word, so "--json=1" matches no row and ends in
// readValueOption as an unknown option.
struct SwitchOption {
    const char* szName;
    bool Options::*pFlag;
};

const SwitchOption kSwitches[] = {
    {"--help", &Options::bHelp},   {"-h", &Options::bHelp},       {"--version", &Options::bVersion},
    {"--night", &Options::bNight}, {"--trace", &Options::bTrace}, {"--quiet", &Options::bQuiet},
    {"--json", &Options::bJson},   {"--force", &Options::bForce}, {"--keep", &Options::bKeep},
    {"--all", &Options::bAll},
};

// Splits "(a,b,...)" into its comma-separated pieces; false without the parentheses.
bool splitGroup(const std::string& p_strGroup, std::vector<std::string>& p_vecPieces)
{
    // At least one character must stand between the parentheses, so "()" is refused here. "(,)"
    // passes and yields two empty pieces, which readInt then refuses.
    if (p_strGroup.size() < 3 || p_strGroup.front() != '(' || p_strGroup.back() != ')')
        return false;
    std::string strInner = p_strGroup.substr(1, p_strGroup.size() - 2);
    size_t nStart = 0;
    while (true) {
        size_t nComma = strInner.find(',', nStart);
        // Without a further comma nComma is npos, and substr cuts the huge count down to the rest
        // of the text. For "(34,50)" the inner text is "34,50": the first round takes "34" and
        // moves nStart to 3, the second takes "50" and returns.
        p_vecPieces.push_back(strInner.substr(nStart, nComma - nStart));
        if (nComma == std::string::npos)
            return true;
        // After a trailing comma nStart equals the length, where substr still gives an empty
        // piece. "(1,)" therefore counts as two pieces and fails as a number list instead of
        // passing as "(1)".
        nStart = nComma + 1;
    }
}

// Appends to p_vecNumbers without clearing it. On false the vector can hold the numbers before the
// bad piece: "(1,x)" leaves 1 in it.
bool readIntList(const std::string& p_strGroup, std::vector<int>& p_vecNumbers)
{
    std::vector<std::string> vecPieces;
    if (!splitGroup(p_strGroup, vecPieces))
        return false;
    for (const std::string& strPiece : vecPieces) {
        int nValue = 0;
        if (!readInt(strPiece, nValue))
            return false;
        p_vecNumbers.push_back(nValue);
    }
    return true;
}

// The value of an option: the rest of "--name=value" or the next word.
bool optionValue(int argc, char** argv, int& p_nIndex, const std::string& p_strName,
                 std::string& p_strValue)
{
    std::string strWord = argv[p_nIndex];
    // Relies on isOption having matched the name already, so only the character after it is
    // tested. "--channel=2" has '=' at index 9 and gives "2"; "--channel=" gives an empty value
    // rather than a missing one, which readInt refuses.
    if (strWord.size() > p_strName.size() && strWord[p_strName.size()] == '=') {
        p_strValue = strWord.substr(p_strName.size() + 1);
        return true;
    }
    if (p_nIndex + 1 >= argc) {
        error(p_strName, "missing value");
        return false;
    }
    // Moves the caller's index too, so parseOptions does not read the value again as a word of its
    // own. The next word is taken whatever it looks like, even when it starts with "--".
    p_strValue = argv[++p_nIndex];
    return true;
}

// The name must be followed by the end of the word or by '='. A plain prefix test would let
// "--cameras" pass as "--camera".
bool isOption(const std::string& p_strWord, const char* p_szName)
{
    std::string strName = p_szName;
    return p_strWord == strName ||
           (p_strWord.size() > strName.size() &&
            p_strWord.compare(0, strName.size(), strName) == 0 && p_strWord[strName.size()] == '=');
}

// On true p_nIndex stands on the last word used, and the loop in parseOptions steps past it. On
// false the error line has been printed already, and p_stOptions may be partly filled.
bool readValueOption(int argc, char** argv, int& p_nIndex, Options& p_stOptions)
{
    std::string strWord = argv[p_nIndex];
    std::string strValue;
    if (isOption(strWord, "--root")) {
        if (!optionValue(argc, argv, p_nIndex, "--root", strValue))
            return false;
        p_stOptions.strRoot = strValue;
    } else if (isOption(strWord, "--camera")) {
        // Without a name (or with "list") it lists the samples instead.
        if (strWord == "--camera" && p_nIndex + 1 >= argc) {
            p_stOptions.bListCameras = true;
            return true;
        }
        if (!optionValue(argc, argv, p_nIndex, "--camera", strValue))
            return false;
        if (strValue == kListWord) {
            p_stOptions.bListCameras = true;
            return true;
        }
        p_stOptions.strCamera = strValue;
        // strCamera has a default, so its text cannot tell whether the user named a camera.
        // parseOptions needs this flag to refuse --camera together with --root.
        p_stOptions.bCameraGiven = true;
    } else if (isOption(strWord, "--profile")) {
        if (!optionValue(argc, argv, p_nIndex, "--profile", strValue))
            return false;
        p_stOptions.strProfile = strValue;
    } else if (isOption(strWord, "--channel")) {
        if (!optionValue(argc, argv, p_nIndex, "--channel", strValue))
            return false;
        if (!readInt(strValue, p_stOptions.nChannel) || p_stOptions.nChannel < 1 ||
            p_stOptions.nChannel > kMaxChannel) {
            error("--channel", "bad channel '%s': a number from 1 to %d", strValue.c_str(),
                  kMaxChannel);
            return false;
        }
    } else if (isOption(strWord, "--lux")) {
        if (!optionValue(argc, argv, p_nIndex, "--lux", strValue))
            return false;
        // Negative numbers are refused because -1 in nLux means that no brightness was given.
        if (!readInt(strValue, p_stOptions.nLux) || p_stOptions.nLux < 0) {
            error("--lux", "bad brightness '%s': a whole number of lux from 0", strValue.c_str());
            return false;
        }
    } else if (isOption(strWord, "--plot")) {
        if (!optionValue(argc, argv, p_nIndex, "--plot", strValue))
            return false;
        p_stOptions.strPlot = strValue;
    } else if (isOption(strWord, "--output")) {
        if (!optionValue(argc, argv, p_nIndex, "--output", strValue))
            return false;
        p_stOptions.strOutput = strValue;
    } else if (isOption(strWord, "--time")) {
        if (!optionValue(argc, argv, p_nIndex, "--time", strValue))
            return false;
        if (!readClock(strValue, p_stOptions.nClockMinutes)) {
            error("--time", "bad time '%s': HH:MM from 00:00 to 23:59", strValue.c_str());
            return false;
        }
    } else {
        // Also reached by a switch that was given a value, since the table of switches knows only
        // the bare words.
        error(strWord, "unknown option (see --help)");
        return false;
    }
    return true;
}

// The words of "-c a=1,b=2" or "-C a,b": one per comma.
void splitCommas(const std::string& p_strList, std::vector<std::string>& p_vecWords)
{
    // The last piece sets nComma to the length, so nStart ends one past it and the loop stops.
    // Empty pieces are dropped: "a=1,,b=2" gives two words, and an empty list gives none.
    size_t nStart = 0;
    while (nStart <= p_strList.size()) {
        size_t nComma = p_strList.find(',', nStart);
        if (nComma == std::string::npos)
            nComma = p_strList.size();
        if (nComma > nStart)
            p_vecWords.push_back(p_strList.substr(nStart, nComma - nStart));
        nStart = nComma + 1;
    }
}

// v4l2-ctl's habits, as shorthand for commands: -l and -L list the controls compactly (-L with
// every choice), -c NAME=VALUE,... is set, -C NAME,... is get-ctrl ("name: value" lines). True
// when the word was one of them (its command words added).
bool readShortOption(int argc, char** argv, int& p_nIndex, Options& p_stOptions)
{
    std::string strWord = argv[p_nIndex];
    if (strWord == "-l" || strWord == "-L") {
        p_stOptions.bCompactList = true;
        // Once -L has asked for the labels, a later -l does not take them away.
        p_stOptions.bListLabels = p_stOptions.bListLabels || strWord == "-L";
        p_stOptions.vecCommandWords.push_back("list");
        return true;
    }
    if (strWord != "-c" && strWord != "-C")
        return false;
    bool bSet = strWord == "-c";
    // The command word goes in before its arguments, so "-c a=1,b=2" becomes "set", "a=1", "b=2".
    // With no word after it, the command stands alone and no error is raised here.
    p_stOptions.vecCommandWords.push_back(bSet ? "set" : "get-ctrl");
    if (p_nIndex + 1 < argc)
        splitCommas(argv[++p_nIndex], p_stOptions.vecCommandWords);
    return true;
}

}  // namespace

bool readInt(const std::string& p_strWord, int& p_nValue)
{
    // strtol would read an empty word as 0 with nothing left over, and would skip leading blanks,
    // so both are refused before it runs.
    if (p_strWord.empty() || p_strWord.find_first_of(" \t\n") != std::string::npos)
        return false;
    // strtol sets errno on overflow but does not clear it on success. An ERANGE left by an earlier
    // call would make a good number fail.
    errno = 0;
    char* pEnd = nullptr;
    long nNumber = std::strtol(p_strWord.c_str(), &pEnd, 10);
    // Where long is wider than int, 3000000000 converts without ERANGE and only the INT_MAX test
    // stops it. p_nValue is written after all tests, so a caller's default survives a bad word.
    if (*pEnd != '\0' || errno == ERANGE || nNumber < INT_MIN || nNumber > INT_MAX)
        return false;
    p_nValue = static_cast<int>(nNumber);
    return true;
}

bool readClock(const std::string& p_strWord, int& p_nMinutes)
{
    size_t nColon = p_strWord.find(':');
    int nHour = 0;
    int nMinute = 0;
    // Signs are tested apart because readInt accepts them: "-0:30" would read as hour 0 and pass
    // the range check. readInt runs first and refuses an empty side, so the character after the
    // colon exists when it is looked at. The number of digits is free: "7:5" is 425.
    if (nColon == std::string::npos || !readInt(p_strWord.substr(0, nColon), nHour) ||
        !readInt(p_strWord.substr(nColon + 1), nMinute) || p_strWord[0] == '-' ||
        p_strWord[nColon + 1] == '-' || p_strWord[0] == '+' || p_strWord[nColon + 1] == '+')
        return false;
    if (nHour < 0 || nHour >= kHoursPerDay || nMinute < 0 || nMinute >= kMinutesPerHour)
        return false;
    // The result runs from 0 to 1439 ("23:59" is 23 * 60 + 59), so it cannot collide with the -1
    // that stands for the real clock.
    p_nMinutes = nHour * kMinutesPerHour + nMinute;
    return true;
}

bool readPairs(const std::string& p_strWord, std::vector<KeyVal>& p_vecPairs, bool p_bSignedKeys)
{
    size_t nStart = 0;
    // Each round takes the text up to the next ')' as one group. In "(34,50)(35,1)" the first ends
    // at index 6 and the next starts at 7. Anything between two groups becomes the start of the
    // next piece, which then lacks its '(' and fails.
    while (nStart < p_strWord.size()) {
        size_t nClose = p_strWord.find(')', nStart);
        if (nClose == std::string::npos)
            return false;
        std::vector<int> vecNumbers;
        if (!readIntList(p_strWord.substr(nStart, nClose - nStart + 1), vecNumbers) ||
            vecNumbers.size() != 2 || (vecNumbers[0] < 0 && !p_bSignedKeys))
            return false;
        // The cast wraps a negative key to the unsigned key with the same bits. Since readInt
        // stops at INT_MAX, a larger key can be given only in its negative form.
        p_vecPairs.push_back(KeyVal{static_cast<u32>(vecNumbers[0]), vecNumbers[1]});
        nStart = nClose + 1;
    }
    // An empty word never enters the loop and is refused here. After any refusal p_vecPairs can
    // still hold the groups read before it.
    return !p_vecPairs.empty();
}

// The sign is checked after the whole list has been read, so on false p_vecKeys may contain the
// refused keys.
bool readKeyList(const std::string& p_strWord, std::vector<int>& p_vecKeys)
{
    if (!readIntList(p_strWord, p_vecKeys))
        return false;
    for (int nKey : p_vecKeys) {
        if (nKey < 0)
            return false;
    }
    return true;
}

// The minimum is compared with the whole vector, so numbers the caller left in it would count too;
// pass it empty.
bool readNumberList(const std::string& p_strWord, size_t p_nMin, std::vector<int>& p_vecNumbers)
{
    return readIntList(p_strWord, p_vecNumbers) && p_vecNumbers.size() >= p_nMin;
}

bool parseOptions(int argc, char** argv, Options& p_stOptions)
{
    bool bOptionsEnded = false;
    for (int nIndex = 1; nIndex < argc; ++nIndex) {
        std::string strWord = argv[nIndex];
        if (bOptionsEnded) {
            p_stOptions.vecCommandWords.push_back(strWord);
            continue;
        }
        // Only the first "--" is swallowed. A second one arrives after the options have ended and
        // is kept as a command word.
        if (strWord == kEndOfOptions) {
            bOptionsEnded = true;
            continue;
        }
        if (strWord == "-o") {
            if (nIndex + 1 >= argc) {
                error("-o", "missing value");
                return false;
            }
            p_stOptions.strOutput = argv[++nIndex];
            continue;
        }
        // Must come before the test for "--", or "-l" and "-c" would be taken for command words.
        if (readShortOption(argc, argv, nIndex, p_stOptions))
            continue;
        // "-" (standard input) and negative numbers are command words.
        bool bOption = strWord.compare(0, 2, "--") == 0 || strWord == "-h";
        if (!bOption) {
            p_stOptions.vecCommandWords.push_back(strWord);
            // Ends option parsing after the command word itself, so options placed before "serve"
            // still count and those after it are passed on untouched.
            for (const char* szCommand : kRestOfLineCommands)
                bOptionsEnded = bOptionsEnded || strWord == szCommand;
            continue;
        }
        bool bSwitch = false;
        for (const SwitchOption& stSwitch : kSwitches) {
            if (strWord == stSwitch.szName) {
                p_stOptions.*stSwitch.pFlag = true;
                bSwitch = true;
            }
        }
        if (!bSwitch && !readValueOption(argc, argv, nIndex, p_stOptions))
            return false;
    }
    // Checked after the loop because the two options may come in either order. "--camera list"
    // does not set bCameraGiven, so it may stand beside --root.
    if (p_stOptions.bCameraGiven && !p_stOptions.strRoot.empty()) {
        error("--camera", "cannot be combined with --root (the root is the camera)");
        return false;
    }
    return true;
}

}  // namespace sensorctl
