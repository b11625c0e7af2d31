// The scene a simulated sensor looks at: light over the day, and the automatic day/night switch.
#pragma once

#include "sim/SimProfile.h"

// Values of the day/night mode (command 144).
enum sim_dn_mode_e {
    SIM_DN_MODE_AUTO = 0,   // by the measured light, thresholds, hysteresis and delay
    SIM_DN_MODE_DAY = 1,    // forced day
    SIM_DN_MODE_NIGHT = 2,  // forced night
    SIM_DN_MODE_TIMED = 3,  // night between the switch times of commands 149 to 152
};

// Day/night states the sensor reports (command 153).
#define SIM_DN_DAY 0
#define SIM_DN_NIGHT 1

// Seconds of a day of the simulated clock.
#define SIM_SECONDS_PER_DAY 86400

// Lux of the scene at a second of the day: the curve (linear between its points, across
// midnight from the last to the first), dimmed by the clouds of that moment.
double sceneLux(const SimLight& light, int secondOfDay);
// The sensor's measure of lux, 0 to 100 on a logarithmic scale up to the full-scale lux.
double lightLevel(const SimLight& light, double lux);

// What the day/night control reads from the commands the library sent.
struct SimDayNightSettings {
    int nMode = SIM_DN_MODE_AUTO;
    int nDayToNight = 0;    // level below which day turns to night (command 145)
    int nNightToDay = 0;    // level above which night turns to day (command 146)
    int nSensitivity = 0;   // command 154
    int nDelaySeconds = 0;  // command 147: how long a crossing must hold
    int nNightFrom = 0;     // timed mode, second of the day (commands 149, 150)
    int nDayFrom = 0;       // timed mode, second of the day (commands 151, 152)
};

// Sensitivity at which the measured level is the light level itself; each step above or below
// makes the sensor see the scene this many level points brighter or darker.
#define SIM_DN_NEUTRAL_SENSITIVITY 5
#define SIM_DN_LEVEL_PER_SENSITIVITY 2

// The automatic IR-cut control of one channel, advanced one second at a time.
class SimDayNight {
public:
    // Starts as a camera that has long been running: the state the light stands for, no delay.
    void start(int secondOfDay, double level, const SimDayNightSettings& settings);
    // One second of the clock with the level measured in it; true when the state flipped.
    bool step(int secondOfDay, double level, const SimDayNightSettings& settings);
    // Forced and timed modes act at once when they are set, automatic waits for its delay.
    bool apply(int secondOfDay, const SimDayNightSettings& settings);
    // True when, in automatic mode, this level pulls the state nowhere and no delay is running.
    bool settled(double level, const SimDayNightSettings& settings) const;
    int state() const { return m_nState; }
    bool started() const { return m_bStarted; }

private:
    bool setState(int state);

    bool m_bStarted = false;
    int m_nState = SIM_DN_DAY;
    int m_nPendingSeconds = 0;  // seconds the crossing has held so far
};

// The level the channel's sensor measures: the scene's plus its sensitivity and lit lamps.
double measuredLevel(double sceneLevel, const SimDayNightSettings& settings, int lampLevel);
