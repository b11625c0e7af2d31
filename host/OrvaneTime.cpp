// OrvaneTime and OVDeviceTime on the PC: real sleeps and the local clock, both adjustable for
// tests.
#include "interfaces/OrvaneTime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "host/HostTestControls.h"
#include "host/HostThreadWait.h"

// The build gives every target a 64-bit time_t, so a 32-bit board's clock runs past 2038.
static_assert(sizeof(std::time_t) == 8, "build with _TIME_BITS=64");

namespace {

const INT64 kMicrosPerSecond = 1000000;
const int kMinutesPerHour = 60;
const int kSecondsPerMinute = 60;
const int kHoursPerDay = 24;
const int kSecondsPerDay = kHoursPerDay * kMinutesPerHour * kSecondsPerMinute;
// Marks a code setting as not made.
const int kNoClock = -1;
const double kNoScale = -1.0;
// Longest sleep handed to the system (about 31 years); keeps the conversion to an integer
// defined whatever duration and scale a caller combines.
const double kMaxWaitMicros = 1e15;

// Second of the day that the code fixed, or kNoClock.
std::atomic<int> g_nFixedSecondOfDay(kNoClock);
// Wait scale that the code fixed, or kNoScale.
std::atomic<double> g_dWaitScale(kNoScale);

// A scale from the environment: a finite number of at least 0, or kNoScale.
double scaleFromText(const char* text)
{
    if (text == nullptr || *text == '\0')
        return kNoScale;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0)
        return kNoScale;
    return value;
}

double currentWaitScale()
{
    double fixed = g_dWaitScale.load();
    if (fixed != kNoScale)
        return fixed;
    double fromEnv = scaleFromText(std::getenv("SENSOR_WAIT_SCALE"));
    return fromEnv != kNoScale ? fromEnv : 1.0;
}

// A number of one or two digits at text[pos], advancing pos; -1 when there is none.
int readTwoDigits(const std::string& text, size_t& pos)
{
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && pos - start < 2 && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    return pos == start ? -1 : value;
}

// SENSOR_CLOCK as a second of the day; kNoClock when unset or not a valid HH:MM or HH:MM:SS.
int secondOfDayFromEnv()
{
    const char* raw = std::getenv("SENSOR_CLOCK");
    if (raw == nullptr)
        return kNoClock;
    std::string text(raw);
    size_t pos = 0;
    int hour = readTwoDigits(text, pos);
    if (hour < 0 || pos >= text.size() || text[pos] != ':')
        return kNoClock;
    ++pos;
    int minute = readTwoDigits(text, pos);
    int second = 0;
    if (minute >= 0 && pos < text.size() && text[pos] == ':') {
        ++pos;
        second = readTwoDigits(text, pos);
    }
    if (minute < 0 || second < 0 || pos != text.size() || hour >= kHoursPerDay ||
        minute >= kMinutesPerHour || second >= kSecondsPerMinute)
        return kNoClock;
    return (hour * kMinutesPerHour + minute) * kSecondsPerMinute + second;
}

int fixedSecondOfDay()
{
    int fixed = g_nFixedSecondOfDay.load();
    return fixed != kNoClock ? fixed : secondOfDayFromEnv();
}

}  // namespace

namespace hosttest {

bool setClock(int hour, int minute)
{
    if (hour < 0 || hour >= kHoursPerDay || minute < 0 || minute >= kMinutesPerHour)
        return false;
    g_nFixedSecondOfDay.store((hour * kMinutesPerHour + minute) * kSecondsPerMinute);
    return true;
}

bool setClockSeconds(int secondOfDay)
{
    if (secondOfDay < 0 || secondOfDay >= kSecondsPerDay)
        return false;
    g_nFixedSecondOfDay.store(secondOfDay);
    return true;
}

void clearClock()
{
    g_nFixedSecondOfDay.store(kNoClock);
}

bool setWaitScale(double scale)
{
    if (!std::isfinite(scale) || scale < 0)
        return false;
    g_dWaitScale.store(scale);
    return true;
}

void clearWaitScale()
{
    g_dWaitScale.store(kNoScale);
}

INT64 scaledWaitMicroseconds(const OrvaneTime& duration)
{
    double micros = static_cast<double>(duration.getSeconds()) * kMicrosPerSecond +
                    static_cast<double>(duration.getMicroseconds());
    if (micros <= 0)
        return 0;
    double scaled = micros * currentWaitScale();
    return static_cast<INT64>(std::llround(scaled < kMaxWaitMicros ? scaled : kMaxWaitMicros));
}

}  // namespace hosttest

OrvaneTime::OrvaneTime(long seconds, long microseconds)
    : m_nSeconds(seconds), m_nMicroseconds(microseconds)
{
}

void OrvaneTime::wait(const OrvaneTime& duration)
{
    INT64 micros = hosttest::scaledWaitMicroseconds(duration);
    if (micros > 0)
        hostthread::waitUnlessStopped(micros);
}

OVSystemTime OVDeviceTime::getCurrentTime()
{
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    long millis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local = {};
    localtime_r(&seconds, &local);

    OVSystemTime time;
    time.wYear = static_cast<u16>(local.tm_year + 1900);
    time.wMonth = static_cast<u16>(local.tm_mon + 1);
    time.wDayOfWeek = static_cast<u16>(local.tm_wday);
    time.wDay = static_cast<u16>(local.tm_mday);
    time.wHour = static_cast<u16>(local.tm_hour);
    time.wMinute = static_cast<u16>(local.tm_min);
    time.wSecond = static_cast<u16>(local.tm_sec);
    time.wMilliseconds = static_cast<u16>(millis < 0 ? 0 : millis);

    int fixed = fixedSecondOfDay();
    if (fixed != kNoClock) {
        time.wHour = static_cast<u16>(fixed / (kMinutesPerHour * kSecondsPerMinute));
        time.wMinute = static_cast<u16>(fixed / kSecondsPerMinute % kMinutesPerHour);
        time.wSecond = static_cast<u16>(fixed % kSecondsPerMinute);
        time.wMilliseconds = 0;
    }
    return time;
}
