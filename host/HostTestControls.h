// Test controls of the PC host framework: write faults, a settable clock and scaled time.
#pragma once

#include "interfaces/OrvaneTime.h"
#include "interfaces/SensorTypes.h"

// Every control is process-wide and safe to change from any thread. Until a control is set,
// the service behaves as on the camera (or as its environment variable says, for the clock
// and the waits); clearing a control returns to that.
namespace hosttest {

// From now on, OVFile::write moves at most `bytes` more bytes in total over all files: the
// write that reaches the limit is cut short (it returns the bytes it moved) and every write
// after it fails with -1. 0 makes the next write fail.
OV_HOST_API void limitWrites(INT64 bytes);
OV_HOST_API void clearWriteLimit();
// What is left of the budget that limitWrites set (-1 without a limit): a test sets a large
// limit, runs an operation and learns from the rest how many bytes it wrote.
OV_HOST_API INT64 writeBudgetLeft();

// OVDeviceTime::getCurrentTime answers this time of day (today's date, second 0) instead of
// the clock; takes precedence over SENSOR_CLOCK. False for a time outside 00:00 to 23:59.
OV_HOST_API bool setClock(int hour, int minute);
// As setClock, to the second: secondOfDay from 0 (00:00:00) to 86399 (23:59:59), else false.
// The simulated image-algorithm library counts its day/night delays and lens moves on it.
OV_HOST_API bool setClockSeconds(int secondOfDay);
OV_HOST_API void clearClock();

// OrvaneTime::wait sleeps `scale` times as long (0: not at all); takes precedence over
// SENSOR_WAIT_SCALE. False for a negative or non-finite scale.
OV_HOST_API bool setWaitScale(double scale);
OV_HOST_API void clearWaitScale();
// The sleep in microseconds that OrvaneTime::wait would do for this duration right now.
OV_HOST_API INT64 scaledWaitMicroseconds(const OrvaneTime& duration);

// sy_system's time limit becomes `scale` times its second argument, so a test can watch a
// command being killed without waiting whole seconds. False for a scale not above 0.
OV_HOST_API bool setCommandTimeoutScale(double scale);
OV_HOST_API void clearCommandTimeoutScale();

// Clears every control above.
inline void clearAll()
{
    clearWriteLimit();
    clearClock();
    clearWaitScale();
    clearCommandTimeoutScale();
}

}  // namespace hosttest
