// sensorctl's options and the strict readers of the words given on its command line.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// The sample camera a run without --root works on.
#define SENSORCTL_DEFAULT_CAMERA "ipc-zoom"

struct Options {
    std::string strRoot;      // --root: a camera tree as it stands; empty: a scratch copy
    std::string strCamera = SENSORCTL_DEFAULT_CAMERA;  // --camera: the sample to copy
    bool bCameraGiven = false;
    int nChannel = 1;         // --channel
    std::string strProfile;   // --profile: the simulated sensor's profile
    int nClockMinutes = -1;   // --time as minutes of the day; -1: the real clock
    bool bNight = false;      // --night
    bool bTrace = false;      // --trace
    bool bQuiet = false;      // --quiet: the library's console output is dropped
    bool bHelp = false;       // --help
    std::vector<std::string> vecCommandWords;  // everything after the options
};

// Reads the options; false (after a one-line error) on a bad option or value.
bool parseOptions(int argc, char** argv, Options& p_stOptions);

// A whole decimal int: optional sign, digits, nothing else, within int's range.
bool readInt(const std::string& p_strWord, int& p_nValue);
// "HH:MM" with hour 0-23 and minute 0-59, as minutes of the day.
bool readClock(const std::string& p_strWord, int& p_nMinutes);
// One or more "(key,value)" groups with nothing between or around them; the records.
bool readPairs(const std::string& p_strWord, std::vector<KeyVal>& p_vecPairs);
// "(k1,k2,...)": keys as whole non-negative numbers.
bool readKeyList(const std::string& p_strWord, std::vector<int>& p_vecKeys);
// "(a,b,c...)": at least p_nMin whole numbers.
bool readNumberList(const std::string& p_strWord, size_t p_nMin, std::vector<int>& p_vecNumbers);

}  // namespace sensorctl
