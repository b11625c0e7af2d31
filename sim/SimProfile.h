// Sensor profile of the simulated image-algorithm library: what the fitted sensor allows.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

#include "interfaces/ia_ioctrl.h"

// A motorised lens axis: sets of upCmd/downCmd move the position stored under positionCmd.
struct SimAxis {
    int nPositionCmd;
    int nUpCmd;
    int nDownCmd;
    int nStep;
    int nMinPos;
    int nMaxPos;
};

// Range records carry param_type 0 for lists and this for min/max ranges.
#define SIM_PARAM_TYPE_RANGE 1

struct SimProfile {
    std::string strVersion;
    std::vector<int> vecDynamicCmds;
    std::map<int, ia_dynamic_params_attr_st> mapRanges;
    std::map<int, int> mapValues;
    std::vector<SimAxis> vecAxes;
    int nSensorCheckResult = 0;

    // What a get of cmd answers where it was never set.
    int defaultOf(int cmd) const;
    const ia_dynamic_params_attr_st* rangeOf(int cmd) const;
    // The axis moved by cmd, or nullptr.
    const SimAxis* axisMovedBy(int cmd) const;
};

// Parses a profile (format in sim/profiles/README.md); on failure error names line and problem.
bool parseSimProfile(std::istream& in, SimProfile& profile, std::string& error);
bool loadSimProfile(const std::string& path, SimProfile& profile, std::string& error);

// The allowed value nearest to value: nearest list item or clamped into the range.
int correctToRange(const ia_dynamic_params_attr_st& range, int value);
