// Light over the day and the day/night control of the simulated sensor.
#include "sim/SimScene.h"

#include <cmath>
#include <cstdint>

namespace {

// A cover value in [0, 1) for a cloud period: the same seed gives the same sky every day.
double cloudCover(unsigned seed, long long period)
{
    uint64_t x = (static_cast<uint64_t>(seed) << 32) ^ static_cast<uint64_t>(period);
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / 9007199254740992.0;
}

double curveLux(const SimLight& light, int t)
{
    const std::vector<SimLightPoint>& curve = light.vecCurve;
    if (curve.empty()) {
        return light.nConstantLux;
    }
    if (curve.size() == 1) {
        return curve[0].nLux;
    }
    // The segment that holds t; the last one runs across midnight to the first point.
    size_t next = 0;
    while (next < curve.size() && curve[next].nSecondOfDay <= t) {
        ++next;
    }
    const SimLightPoint& to = curve[next % curve.size()];
    const SimLightPoint& from = curve[(next + curve.size() - 1) % curve.size()];
    long long span =
        (to.nSecondOfDay - from.nSecondOfDay + SIM_SECONDS_PER_DAY) % SIM_SECONDS_PER_DAY;
    long long into = (t - from.nSecondOfDay + SIM_SECONDS_PER_DAY) % SIM_SECONDS_PER_DAY;
    if (span == 0) {
        return from.nLux;
    }
    return from.nLux +
           (static_cast<double>(to.nLux) - from.nLux) * static_cast<double>(into) / span;
}

}  // namespace

double sceneLux(const SimLight& light, int secondOfDay)
{
    double lux = curveLux(light, secondOfDay);
    if (light.nCloudDepth <= 0 || light.nCloudPeriod <= 0) {
        return lux;
    }
    // The cover moves linearly from one period's value to the next, so the light never jumps.
    long long period = secondOfDay / light.nCloudPeriod;
    double into = static_cast<double>(secondOfDay % light.nCloudPeriod) / light.nCloudPeriod;
    double cover = cloudCover(light.nCloudSeed, period) * (1.0 - into) +
                   cloudCover(light.nCloudSeed, period + 1) * into;
    return lux * (1.0 - cover * light.nCloudDepth / 100.0);
}

double lightLevel(const SimLight& light, double lux)
{
    if (lux <= 0) {
        return 0;
    }
    double level = 100.0 * std::log10(1.0 + lux) / std::log10(1.0 + light.nFullScaleLux);
    return level > 100.0 ? 100.0 : level;
}

double measuredLevel(double sceneLevel, const SimDayNightSettings& settings, int lampLevel)
{
    return sceneLevel +
           (settings.nSensitivity - SIM_DN_NEUTRAL_SENSITIVITY) * SIM_DN_LEVEL_PER_SENSITIVITY +
           lampLevel;
}

namespace {

bool nightByTime(int secondOfDay, const SimDayNightSettings& settings)
{
    int from = settings.nNightFrom;
    int to = settings.nDayFrom;
    if (from == to) {
        return false;
    }
    // The night runs from its switch time to the day's, across midnight when it must.
    return from < to ? (secondOfDay >= from && secondOfDay < to)
                     : (secondOfDay >= from || secondOfDay < to);
}

}  // namespace

bool SimDayNight::setState(int state)
{
    m_nPendingSeconds = 0;
    if (m_nState == state) {
        return false;
    }
    m_nState = state;
    return true;
}

void SimDayNight::start(int secondOfDay, double level, const SimDayNightSettings& settings)
{
    m_bStarted = true;
    m_nState = level < settings.nDayToNight ? SIM_DN_NIGHT : SIM_DN_DAY;
    m_nPendingSeconds = 0;
    apply(secondOfDay, settings);
}

bool SimDayNight::apply(int secondOfDay, const SimDayNightSettings& settings)
{
    switch (settings.nMode) {
    case SIM_DN_MODE_DAY:
        return setState(SIM_DN_DAY);
    case SIM_DN_MODE_NIGHT:
        return setState(SIM_DN_NIGHT);
    case SIM_DN_MODE_TIMED:
        return setState(nightByTime(secondOfDay, settings) ? SIM_DN_NIGHT : SIM_DN_DAY);
    default:
        return false;
    }
}

bool SimDayNight::settled(double level, const SimDayNightSettings& settings) const
{
    bool crossing =
        m_nState == SIM_DN_DAY ? level < settings.nDayToNight : level > settings.nNightToDay;
    return !crossing && m_nPendingSeconds == 0;
}

bool SimDayNight::step(int secondOfDay, double level, const SimDayNightSettings& settings)
{
    if (settings.nMode == SIM_DN_MODE_DAY || settings.nMode == SIM_DN_MODE_NIGHT ||
        settings.nMode == SIM_DN_MODE_TIMED) {
        return apply(secondOfDay, settings);
    }
    // Automatic (and any value the sensor does not know): the hysteresis band between the
    // thresholds holds the state; a crossing must hold for the whole delay.
    bool crossing =
        m_nState == SIM_DN_DAY ? level < settings.nDayToNight : level > settings.nNightToDay;
    if (!crossing) {
        m_nPendingSeconds = 0;
        return false;
    }
    ++m_nPendingSeconds;
    if (m_nPendingSeconds <= settings.nDelaySeconds) {
        return false;
    }
    return setState(m_nState == SIM_DN_DAY ? SIM_DN_NIGHT : SIM_DN_DAY);
}
