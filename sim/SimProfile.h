// Sensor profile of the simulated image-algorithm library: what the fitted sensors allow.
#pragma once

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interfaces/ia_ioctrl.h"

// A motorised lens axis: sets of upCmd/downCmd move the position stored under positionCmd by
// nStep, a set of positionCmd moves it there; nSpeed positions per second (0: at once).
struct SimAxis {
    int nPositionCmd;
    int nUpCmd;
    int nDownCmd;
    int nStep;
    int nMinPos;
    int nMaxPos;
    int nSpeed = 0;
};

// A run of the autofocus: a set of nCmd drives the focus axis nAxisCmd to nSharpPos, arriving
// nDelaySeconds later.
struct SimAutofocus {
    int nCmd = 0;
    int nAxisCmd = 0;
    int nSharpPos = 0;
    int nDelaySeconds = 0;
};

// A lamp of the camera: while the light of command nCmd is on, the sensor measures nLevel more.
// The command's values: 0 off, 1 on (lit at night while the light type, command 224, is one of
// vecAutoLightTypes), as the library switches them.
struct SimIlluminator {
    int nCmd = 0;
    int nLevel = 0;
    std::vector<int> vecAutoLightTypes;
};

// One point of the light curve: lux at a second of the day.
struct SimLightPoint {
    int nSecondOfDay;
    int nLux;
};

// Light of the scene and the sensor's measure of it.
struct SimLight {
    std::vector<SimLightPoint> vecCurve;  // by time of day; empty: a constant nConstantLux
    int nConstantLux = 10000;
    int nFullScaleLux = 10000;  // lux that measures level 100
    // Clouds: every nCloudPeriod seconds a new cover of up to nCloudDepth percent (0: clear sky).
    unsigned nCloudSeed = 0;
    int nCloudDepth = 0;
    int nCloudPeriod = 0;
};

// Range records carry param_type 0 for lists and this for min/max ranges.
#define SIM_PARAM_TYPE_RANGE 1

// What one channel's sensor allows and answers.
struct SimChannelProfile {
    std::string strVersion;
    std::vector<int> vecDynamicCmds;
    std::map<int, ia_dynamic_params_attr_st> mapRanges;
    std::map<int, int> mapValues;
    std::vector<SimAxis> vecAxes;
    std::set<int> setAccepted;  // commands known without a value or range of their own
    std::vector<SimIlluminator> vecIlluminators;
    std::vector<SimAutofocus> vecAutofocus;
    SimLight stLight;
    int nSensorCheckResult = 0;

    // What a get of cmd answers where it was never set.
    int defaultOf(int cmd) const;
    const ia_dynamic_params_attr_st* rangeOf(int cmd) const;
    // The axis moved by cmd's up or down set, or nullptr.
    const SimAxis* axisMovedBy(int cmd) const;
    // The axis whose position cmd is, or nullptr.
    const SimAxis* axisAt(int cmd) const;
    const SimAutofocus* autofocusOf(int cmd) const;
    // True when the sensor knows cmd (profile or built-in).
    bool knows(int cmd) const;
    // True when value is one the sensor takes for cmd: in its list, range or travel.
    bool allows(int cmd, int value) const;
};

// A whole profile: one description per channel (the library's channel 0 first).
struct SimProfile {
    std::vector<SimChannelProfile> vecChannels;

    int channelCount() const { return static_cast<int>(vecChannels.size()); }
};

// Parses a profile (format in sim/profiles/README.md); on failure error names line and problem.
bool parseSimProfile(std::istream& in, SimProfile& profile, std::string& error);
bool loadSimProfile(const std::string& path, SimProfile& profile, std::string& error);

// The allowed value nearest to value: nearest list item or clamped into the range.
int correctToRange(const ia_dynamic_params_attr_st& range, int value);
// Commands every simulated sensor knows, whatever its profile says.
bool isBuiltInCommand(int cmd);
