// Control of the simulated image-algorithm library for tests and the PC tools.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/ia_ioctrl.h"

// Failure codes of the simulated library (injected results are passed through as given).
enum sim_ia_err_e {
    SIM_IA_ERR_CHANNEL = -1,   // negative channel, or one beyond the profile's channels
    SIM_IA_ERR_ARGUMENT = -2,  // null pointer
    SIM_IA_ERR_OPTION = -3,    // option unknown, or not served for this command
    SIM_IA_ERR_NO_RANGE = -4,  // range request for a command the profile gives no range
    SIM_IA_ERR_COMMAND = -5,   // a command the channel's sensor does not know
    SIM_IA_ERR_VALUE = -6,     // a value outside the command's list, range or lens travel
};

// Words of the opaque IR LED record (command 178) that the simulator reads and logs; callers
// pass a record of at least this many 32-bit words.
#define SIM_IA_IR_LED_WORDS 4

// One call that reached ia_ioctrl_v2. value is the first 32-bit word at p for sets and
// corrections (after the call for corrections: correctedValue), words the whole record for
// record commands (day/night thresholds and times, sensor check).
// Further: for corrections words holds the value before the call; for gets value is what was
// answered (0 when the call failed); for a range request value is default_val and words
// param_type, default_val, min_val, max_val, items_cnt and the items; for the command list
// value is cmd_cnt and words the commands; for exec status value is the status answered.
struct SimIaCall {
    int channel;
    int cmd;
    int opt;
    int value;
    int result;
    std::vector<int> words;
};

// A flip of the day/night state, as the sensor made it on the simulated clock.
struct SimDayNightFlip {
    int channel;
    int secondOfDay;
    long long elapsed;  // simulated seconds since the simulator's clock started
    int state;          // 0 day, 1 night
    int level;          // the measured level that made it flip (0 for forced and timed modes)
};

// What a channel's sensor sees now.
struct SimSceneReading {
    int secondOfDay;
    double lux;    // of the scene
    double level;  // as measured: scene, sensitivity and lit lamps
    int state;     // 0 day, 1 night
};

namespace sim {

// Forgets every stored value, call, injected result and override, and reloads the profile
// last loaded (the bundled default when none was). The trace output stays as it was.
void reset();
// Loads a sensor profile (format in sim/profiles/README.md); false when it cannot be read.
bool loadProfile(const std::string& path);
const std::string& profilePath();
// Why the last loadProfile failed (line and problem); empty after a success.
std::string profileError();

// Makes every call of cmd with opt answer result (0 clears the injection); opt -1: any option,
// cmd -1: any command. An injected failure does nothing else: no value stored or written.
void injectResult(int cmd, int opt, int result);
// As injectResult, but only for the n-th such call from now (1-based) and once.
void injectResultOnce(int cmd, int opt, int result, int nthCall = 1);
void clearInjections();

std::vector<SimIaCall> calls();
void clearCalls();
// Prints every call, and every day/night flip, to out as it happens (nullptr: off).
void setTrace(FILE* out);

// The value a get of cmd answers on channel (as if the sensor had it).
void setValue(int channel, int cmd, int value);
// True and the value when cmd was set on channel (or set with setValue).
bool getStoredValue(int channel, int cmd, int& value);

// Live readings: day/night state (command 153), temperature (1607), heating (1606).
// setDayNight holds the state whatever the light and mode until clearDayNight (as does a set
// of 153 by the library); without it the state follows the scene (see sim/profiles/README.md).
void setDayNight(int channel, int state);
void clearDayNight(int channel);
void setTemperature(int channel, int celsius);
void setHeating(int channel, bool heating);
void setExecStatus(int channel, int cmd, int status);
// Overrides the profile's answer to IA_CMD_DYNAMIC_PARAMS_CMDS_GET / a range request.
void setCommandList(const std::vector<int>& cmds);
void setRange(int cmd, const ia_dynamic_params_attr_st& range);
// Makes the command list answer this cmd_cnt whatever it lists, as a faulty library might
// (-1: the real count again). The list itself never exceeds IA_DYNAMIC_CMD_MAX entries.
void setCommandCount(int count);
void setVersionText(const std::string& text);
// Result word the sensor check (2816) get fills.
void setSensorCheckResult(int result);
// Makes every channel's sensor see this many lux, whatever the light curve; takes precedence
// over the environment variable SENSOR_SIM_LUX. clearLux: the variable, then the curve again.
void setLux(int lux);
void clearLux();

// The scene as the channel's sensor sees it now (the clock advanced to now first); false for
// a channel the profile does not have.
bool sceneReading(int channel, SimSceneReading& reading);
// Every day/night flip since the last reset or clearDayNightFlips, oldest first.
std::vector<SimDayNightFlip> dayNightFlips();
void clearDayNightFlips();
// Channels the profile describes.
int channelCount();

}  // namespace sim
