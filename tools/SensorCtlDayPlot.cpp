// The SVG picture of a simulated day.
#include "tools/SensorCtlDayPlot.h"

#include <algorithm>
#include <cstdio>

namespace sensorctl {

namespace {

// The drawing's size and the plot area inside it, in SVG user units.
const int kWidth = 960;
const int kHeight = 360;
const int kLeft = 56;
const int kRight = 56;
const int kTop = 40;
const int kBottom = 40;
// With these margins the plot area is 848 by 280 units, spanning x from 56 to 904 and y from 40 to
// 320.
const int kPlotWidth = kWidth - kLeft - kRight;
const int kPlotHeight = kHeight - kTop - kBottom;
// The level scale runs to at least this (the thresholds' scale).
const double kLevelScale = 100.0;
const int kSecondsPerDay = 24 * 60 * 60;
const int kSecondsPerHour = 3600;
// Time labels: every this many hours, or every hour for a stretch of less than a day.
const int kLabelHours = 3;
// Flips are named ("day", "night") only while they are few enough to be read.
const size_t kLabelledFlips = 12;

// Numbers into one element's text; every argument is a number.
std::string format(const char* p_szFormat, double p_dA, double p_dB = 0, double p_dC = 0,
                   double p_dD = 0, double p_dE = 0)
{
    // Each call must fit in 255 characters, fixed words included, because snprintf cuts off the
    // rest and a cut element would break the SVG. Every argument arrives as a double, so formats
    // may use only floating conversions such as %g or %.1f, never %d. Arguments the format doesn't
    // name are ignored.
    char szText[256];
    std::snprintf(szText, sizeof(szText), p_szFormat, p_dA, p_dB, p_dC, p_dD, p_dE);
    return szText;
}

std::string clockText(long p_nSecondOfDay)
{
    char szClock[8];
    // The remainder wraps a stretch that runs past midnight: a start at 82800 (23:00) plus 7200
    // seconds gives 90000, which becomes 3600 and prints as 01:00.
    long nSecond = p_nSecondOfDay % kSecondsPerDay;
    std::snprintf(szClock, sizeof(szClock), "%02ld:%02ld", nSecond / 3600, nSecond / 60 % 60);
    return szClock;
}

class Scale {
public:
    // A stretch of zero seconds counts as one, so x() never divides by zero. The length is held as
    // a double to keep that division from truncating: offset 43200 of 86400 gives 56 + 848 * 0.5 =
    // 480.
    Scale(const DayPlot& p_stPlot, double p_dMaxLevel, double p_dMaxLux)
        : m_dSeconds(std::max(1, p_stPlot.nSeconds)), m_dMaxLevel(p_dMaxLevel), m_dMaxLux(p_dMaxLux)
    {
    }
    double x(int p_nOffset) const { return kLeft + kPlotWidth * (p_nOffset / m_dSeconds); }
    double level(double p_dLevel) const
    {
        // SVG's y grows downwards, hence the 1.0 minus: with a maximum of 100, level 0 lands on y
        // 320, level 30 on 236 and level 100 on 40. A level over the maximum is held at the top
        // edge, which matters for thresholds, since only samples can raise the maximum.
        return kTop + kPlotHeight * (1.0 - std::min(p_dLevel, m_dMaxLevel) / m_dMaxLevel);
    }
    double lux(double p_dLux) const
    {
        return kTop + kPlotHeight * (1.0 - std::min(p_dLux, m_dMaxLux) / m_dMaxLux);
    }

private:
    double m_dSeconds;
    double m_dMaxLevel;
    double m_dMaxLux;
};

}  // namespace

int quickFlips(const DayPlot& p_stPlot)
{
    int nQuick = 0;
    // Starts at the second flip, so no flips or a single one give 0. The flips must be in time
    // order. The comparison is strict: offsets 100, 500 and 1100 have gaps of 400 and 600 seconds,
    // and only the first gap counts.
    for (size_t i = 1; i < p_stPlot.vecFlips.size(); ++i) {
        if (p_stPlot.vecFlips[i].nOffset - p_stPlot.vecFlips[i - 1].nOffset < kQuickFlipSeconds)
            ++nQuick;
    }
    return nQuick;
}

std::string oscillationWarning(const DayPlot& p_stPlot)
{
    int nQuick = quickFlips(p_stPlot);
    // Callers tell a calm day by the empty string; cmdDay turns it into a JSON null and prints no
    // warning.
    if (nQuick == 0)
        return std::string();
    char szWarning[256];
    std::snprintf(szWarning, sizeof(szWarning),
                  "the settings oscillate: %d day/night flips came less than %d min after the one "
                  "before (thresholds %d and %d too close for the lamp's own light)",
                  nQuick, kQuickFlipSeconds / 60, p_stPlot.nDayToNight, p_stPlot.nNightToDay);
    return szWarning;
}

std::string dayPlotSvg(const DayPlot& p_stPlot)
{
    // Both maxima start above zero, so the scales have a valid divisor even without samples. The
    // samples can only raise them.
    double dMaxLevel = kLevelScale;
    double dMaxLux = 1.0;
    for (const DayPlot::Sample& stSample : p_stPlot.vecSamples) {
        dMaxLevel = std::max(dMaxLevel, stSample.dLevel);
        dMaxLux = std::max(dMaxLux, stSample.dLux);
    }
    Scale objScale(p_stPlot, dMaxLevel, dMaxLux);
    // Later elements are painted over earlier ones, so the order below matters: background,
    // hysteresis band, thresholds, curves, markers, then the frame and its texts.
    std::string strSvg = format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %g %g\" "
        "width=\"%g\" height=\"%g\" font-family=\"sans-serif\" "
        "font-size=\"12\" role=\"img\">\n",
        kWidth, kHeight, kWidth, kHeight);
    strSvg += "<title>A simulated day: measured light against the day/night thresholds</title>\n";
    strSvg += format("<rect x=\"0\" y=\"0\" width=\"%g\" height=\"%g\" fill=\"#ffffff\"/>\n",
                     kWidth, kHeight);
    // The hysteresis band between the two thresholds, then the thresholds themselves.
    double dLow = std::min(p_stPlot.nDayToNight, p_stPlot.nNightToDay);
    // The thresholds may come in either order, and sorting them keeps the band's height from going
    // negative. For 30 and 60 on a scale of 100 the band starts at y 152 and is 236 - 152 = 84
    // high.
    double dHigh = std::max(p_stPlot.nDayToNight, p_stPlot.nNightToDay);
    strSvg += format(
        "<rect class=\"hysteresis\" x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" "
        "fill=\"#fff3c4\"/>\n",
        kLeft, objScale.level(dHigh), kPlotWidth, objScale.level(dLow) - objScale.level(dHigh));
    const struct {
        int nLevel;
        const char* szName;
    } astThresholds[] = {{p_stPlot.nDayToNight, "day to night"},
                         {p_stPlot.nNightToDay, "night to day"}};
    for (const auto& stThreshold : astThresholds) {
        double dY = objScale.level(stThreshold.nLevel);
        strSvg += format(
            "<line class=\"threshold\" x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" "
            "stroke=\"#9b5d00\" stroke-dasharray=\"6 4\"/>\n",
            kLeft, dY, kLeft + kPlotWidth, dY);
        // The name is joined on between two format calls because format takes numbers only.
        strSvg += format("<text x=\"%g\" y=\"%g\" fill=\"#7a4a00\">", kLeft + 4, dY - 4) +
                  stThreshold.szName + format(" %g</text>\n", stThreshold.nLevel);
    }
    // The light: lux on its own scale (right), the level the thresholds compare (left).
    std::string strLux;
    std::string strLevel;
    for (const DayPlot::Sample& stSample : p_stPlot.vecSamples) {
        // Each point is formatted by itself, so the fixed buffer limits one point and not the
        // whole curve.
        strLux += format("%.1f,%.1f ", objScale.x(stSample.nOffset), objScale.lux(stSample.dLux));
        strLevel +=
            format("%.1f,%.1f ", objScale.x(stSample.nOffset), objScale.level(stSample.dLevel));
    }
    strSvg +=
        "<polyline class=\"lux\" fill=\"none\" stroke=\"#8fb3d9\" points=\"" + strLux + "\"/>\n";
    strSvg +=
        "<polyline class=\"level\" fill=\"none\" stroke=\"#1a3d66\" stroke-width=\"2\" "
        "points=\"" +
        strLevel + "\"/>\n";
    // Each flip and each scheme switch where it happened.
    for (const DayPlot::Flip& stFlip : p_stPlot.vecFlips) {
        double dX = objScale.x(stFlip.nOffset);
        strSvg += format(
            "<line class=\"flip\" x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" "
            "stroke=\"#444444\"/>\n",
            dX, kTop, dX, kTop + kPlotHeight);
        // Beyond 12 flips the lines are still drawn, only their names are dropped.
        if (p_stPlot.vecFlips.size() <= kLabelledFlips)
            strSvg += format("<text x=\"%g\" y=\"%g\" fill=\"#222222\">", dX + 3, kTop + 12) +
                      (stFlip.nState != 0 ? "night" : "day") + "</text>\n";
    }
    for (const DayPlot::Switch& stSwitch : p_stPlot.vecSwitches) {
        double dX = objScale.x(stSwitch.nOffset);
        strSvg += format(
            "<text class=\"switch\" x=\"%g\" y=\"%g\" fill=\"#1d6b2f\">scheme %g "
            "&#8594; %g</text>\n",
            dX + 3, kTop + kPlotHeight - 6, stSwitch.nFrom, stSwitch.nTo);
    }
    // Axes and their words.
    strSvg += format(
        "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" "
        "stroke=\"#555f6b\"/>\n",
        kLeft, kTop, kPlotWidth, kPlotHeight);
    // A full day is labelled every 10800 seconds, which gives nine labels; a two-hour stretch gets
    // three, one per hour.
    int nStep = (p_stPlot.nSeconds >= kSecondsPerDay ? kLabelHours : 1) * kSecondsPerHour;
    // The end is included, so a full day's last label repeats the start time, and a stretch under
    // an hour has just the label at its start.
    for (int nOffset = 0; nOffset <= p_stPlot.nSeconds; nOffset += nStep)
        strSvg += format("<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" fill=\"#222222\">",
                         objScale.x(nOffset), kTop + kPlotHeight + 16) +
                  clockText(p_stPlot.nStartClock + nOffset) + "</text>\n";
    strSvg += format("<text x=\"%g\" y=\"%g\" fill=\"#1a3d66\">level (0 to %g)</text>\n", 4,
                     kTop - 8, dMaxLevel);
    strSvg += format(
        "<text x=\"%g\" y=\"%g\" text-anchor=\"end\" fill=\"#40648c\">lux (0 to "
        "%g)</text>\n",
        kWidth - 4, kTop - 8, dMaxLux);
    // The flip and switch counts are container sizes that turn into doubles as they are passed,
    // which is why they print with %g.
    strSvg += format(
        "<text x=\"%g\" y=\"%g\" fill=\"#222222\">switching delay %g s, %g "
        "day/night flips, %g scheme switches</text>\n",
        kLeft, kHeight - 6, p_stPlot.nDelay, p_stPlot.vecFlips.size(), p_stPlot.vecSwitches.size());
    int nQuick = quickFlips(p_stPlot);
    // Uses the same count as oscillationWarning, so the picture and the command's warning appear
    // together. It is centred at x 480, above the plot.
    if (nQuick > 0)
        strSvg += format(
            "<text class=\"warning\" x=\"%g\" y=\"%g\" text-anchor=\"middle\" "
            "fill=\"#b00020\">the settings oscillate: %g flips less than %g min "
            "after the one before (thresholds too close for the lamp's own "
            "light)</text>\n",
            kWidth / 2, 16, nQuick, kQuickFlipSeconds / 60);
    return strSvg + "</svg>\n";
}

}  // namespace sensorctl
