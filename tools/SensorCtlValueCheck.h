// The check of a parameter value against what the running channel allows, before it is sent.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

class Channel;
class Session;

struct ValueCheckResult {
    bool bAllowed;
    std::string strReason;  // one line naming the allowed range or choices; empty when allowed
};

// Checks one (key, value) against the running channel's adapted style (range, choices) and,
// where the sensor reports one, its allowed list; unknown keys are refused. Brings the channel
// up when it is not yet. Sends nothing that changes a value (the sensor's list is read once
// per channel). Not thread-safe: call it where the session is used.
ValueCheckResult checkParameterValue(Session& p_objSession, u32 p_nKey, int p_nValue);

// A rule between two values that a set would break, with the value of the set it concerns.
struct RuleBreak {
    std::string strReason;  // one line naming the rule
    KeyVal stPair;          // the first group of the set that takes part in the rule
};

// The rules between two values (the day/night thresholds' hysteresis, the schedule's window
// ending by 24:00) that the records p_vecPairs break once applied to the current scheme's
// table: a rule's other value comes from the set when it holds it (its last group), else from
// the table. A rule is judged only when the set holds one of its keys and the table holds both.
// Empty when none is broken. Reads the table only; the caller holds what guards the channel.
std::vector<RuleBreak> checkValueRules(Channel& p_objChannel,
                                       const std::vector<KeyVal>& p_vecPairs);

// The records setParameters applies for p_strText, as the library's own decoder reads them, so
// that a check judges exactly what will be stored. False (with a one-line reason) for a text
// that is not plain (key,value) groups of whole decimal numbers: the decoder reads such a text
// its own way (a group it cannot read repeats the previous group's numbers, a NUL ends a
// piece), so no check of the text's intent could hold for it. Thread-safe (no shared state).
bool decodeParameterText(const std::string& p_strText, std::vector<KeyVal>& p_vecPairs,
                         std::string& p_strWhy);

// What the sensor reports for one image-algorithm command: a list of allowed values, or a
// continuous range between a minimum and a maximum.
struct SensorRange {
    bool bListed = false;      // the values are listed in vecValues
    bool bContinuous = false;  // any value from nMin to nMax
    int nDefault = 0;
    int nMin = 0;
    int nMax = 0;
    std::vector<int> vecValues;
};

// The sensor's range of a command; false when the sensor names no range for it (the command
// is not among its sensor-dependent ones). Read once per channel and kept.
bool sensorRange(Session& p_objSession, int p_nCmd, SensorRange& p_stRange);

}  // namespace sensorctl
