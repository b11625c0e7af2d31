// Host time services: a sleepable duration and the device's local clock.
#pragma once

#include "interfaces/SensorTypes.h"

class OV_HOST_API OrvaneTime {
public:
    OrvaneTime(long seconds, long microseconds);
    // Sleeps for the duration (scaled by SENSOR_WAIT_SCALE on a PC).
    static void wait(const OrvaneTime& duration);

    long getSeconds() const { return m_nSeconds; }
    long getMicroseconds() const { return m_nMicroseconds; }

private:
    long m_nSeconds;
    long m_nMicroseconds;
};

// Local time; the fifth field is the hour and the sixth the minute.
struct OVSystemTime {
    u16 wYear;
    u16 wMonth;
    u16 wDayOfWeek;
    u16 wDay;
    u16 wHour;
    u16 wMinute;
    u16 wSecond;
    u16 wMilliseconds;
};

class OV_HOST_API OVDeviceTime {
public:
    // The local time (SENSOR_CLOCK=HH:MM fixes the time of day on a PC).
    static OVSystemTime getCurrentTime();
};
