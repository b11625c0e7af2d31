// The picture of a simulated day: the measured light over the stretch against the two
// day/night thresholds, with each flip and scheme switch, as an SVG document.
#pragma once

#include <string>
#include <vector>

namespace sensorctl {

struct DayPlot {
    long nStartClock = 0;  // second of the day the stretch starts at
    int nSeconds = 0;      // its length
    int nDayToNight = 0;   // the level below which the sensor goes to night
    int nNightToDay = 0;   // the level above which it comes back to day
    int nDelay = 0;        // seconds a crossing must last before it counts
    struct Sample {
        int nOffset;  // seconds after the start
        double dLux;
        double dLevel;
    };
    struct Flip {
        int nOffset;
        int nState;  // 0 day, 1 night
    };
    struct Switch {
        int nOffset;
        int nFrom;
        int nTo;
    };
    std::vector<Sample> vecSamples;
    std::vector<Flip> vecFlips;
    std::vector<Switch> vecSwitches;
};

// Flips closer together than this are the settings oscillating (the lamp's own light lifting
// the level over the night-to-day threshold), and the picture warns of them.
const int kQuickFlipSeconds = 10 * 60;

// How many flips followed the one before within kQuickFlipSeconds.
int quickFlips(const DayPlot& p_stPlot);
// The warning a day with quick flips gives ("the settings oscillate: ..."), or "" for a calm day.
std::string oscillationWarning(const DayPlot& p_stPlot);
// The SVG document; only numbers and fixed words go into it.
std::string dayPlotSvg(const DayPlot& p_stPlot);

}  // namespace sensorctl
