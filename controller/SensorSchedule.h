// The daily window of a scheme table, which the schedule check and the sensor thread both read.
#pragma once

#include "interfaces/SensorTypes.h"

// Schedule values are hour x 100 + minute; a day ends at 24:00.
const u32 kScheduleHourFactor = 100;
const u32 kScheduleDayEnd = 2400;

// What the schedule check answers for a window it refuses; flush then writes nothing.
const int kScheduleStartInvalid = 505;
const int kScheduleEndInvalid = 506;
const int kScheduleNotOrdered = 507;

inline bool isScheduleRefusal(int p_nCode)
{
    return p_nCode == kScheduleStartInvalid || p_nCode == kScheduleEndInvalid ||
           p_nCode == kScheduleNotOrdered;
}

// A scheme's window: start and end as schedule values.
struct SchemeWindow {
    u32 nStart;
    u32 nEnd;
};

// The window keys stand at fixed positions of every scheme table, right after the scheme mode:
// start hour, start minute, end hour, end minute. The tables come from the style, which lists
// them there; nothing checks the keys.
const u32 kWindowRowStartHour = 1;
const u32 kWindowRowStartMin = 2;
const u32 kWindowRowEndHour = 3;
const u32 kWindowRowEndMin = 4;

// The schedule value of an hour and a minute, unsigned on purpose: a negative hour or minute
// counts as far beyond the day's end.
inline u32 scheduleValue(int p_nHour, int p_nMinute)
{
    return static_cast<u32>(p_nHour) * kScheduleHourFactor + static_cast<u32>(p_nMinute);
}

// False, and the window untouched, when the table is too short to reach the window rows.
inline bool readSchemeWindow(const KeyVal* p_pTable, u32 p_nRows, SchemeWindow& p_stWindow)
{
    if (p_pTable == nullptr || p_nRows <= kWindowRowEndMin)
        return false;
    p_stWindow.nStart =
        scheduleValue(p_pTable[kWindowRowStartHour].value, p_pTable[kWindowRowStartMin].value);
    p_stWindow.nEnd =
        scheduleValue(p_pTable[kWindowRowEndHour].value, p_pTable[kWindowRowEndMin].value);
    return true;
}
