// sensorctl's options and the strict readers of the words given on its command line.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// The sample camera a run without --root works on.
#define SENSORCTL_DEFAULT_CAMERA "ipc-zoom"

struct Options {
    std::string strRoot;  // --root: a camera tree as it stands; empty: a scratch copy
    std::string strCamera = SENSORCTL_DEFAULT_CAMERA;  // --camera: the sample to copy
    bool bCameraGiven = false;
    int nChannel = 1;           // --channel
    std::string strProfile;     // --profile: the simulated sensor's profile
    int nClockMinutes = -1;     // --time as minutes of the day; -1: the real clock
    bool bNight = false;        // --night
    bool bTrace = false;        // --trace
    bool bQuiet = false;        // --quiet: the library's console output is dropped
    bool bJson = false;         // --json: one JSON document per command
    bool bForce = false;        // --force: send values the check refuses, with a warning
    bool bKeep = false;         // --keep: leave the scratch copy behind
    bool bAll = false;          // --all: list shows the layout placeholders too
    int nLux = -1;              // --lux: the simulated scene's fixed brightness; -1: its own curve
    bool bHelp = false;         // -h, --help
    bool bVersion = false;      // --version
    bool bListCameras = false;  // --camera list (or --camera without a name)
    std::string strOutput;      // -o, --output: the file merge writes its style to
    std::string strPlot;        // --plot: the SVG file day draws itself into
    bool bCompactList = false;  // -l, -L: list prints one line per control
    bool bListLabels = false;   // -L: and the labels of every choice under it
    std::vector<std::string> vecCommandWords;  // every word that is no option, in order
};

// Reads the options wherever they stand on the line (before, between or after the commands);
// a word "--", or a command that reads the rest of the line itself (serve), makes every word
// after it a command word. False (after a one-line error) on a
// bad option or value.
bool parseOptions(int argc, char** argv, Options& p_stOptions);

// A whole decimal int: optional sign, digits, nothing else, within int's range.
bool readInt(const std::string& p_strWord, int& p_nValue);
// "HH:MM" with hour 0-23 and minute 0-59, as minutes of the day.
bool readClock(const std::string& p_strWord, int& p_nMinutes);
// One or more "(key,value)" groups with nothing between or around them; the records. Keys are
// non-negative unless p_bSignedKeys: then a negative key is the unsigned key decode prints so.
bool readPairs(const std::string& p_strWord, std::vector<KeyVal>& p_vecPairs,
               bool p_bSignedKeys = false);
// "(k1,k2,...)": keys as whole non-negative numbers.
bool readKeyList(const std::string& p_strWord, std::vector<int>& p_vecKeys);
// "(a,b,c...)": at least p_nMin whole numbers.
bool readNumberList(const std::string& p_strWord, size_t p_nMin, std::vector<int>& p_vecNumbers);

}  // namespace sensorctl
