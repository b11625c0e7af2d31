// Between the PC's GThread and OrvaneTime: a wait on a GThread's own thread ends early when
// that thread is asked to stop, as a host's thread service may end it, so that stopping a
// thread that sleeps between passes takes milliseconds rather than the rest of its sleep.
#pragma once

#include "interfaces/SensorTypes.h"

namespace hostthread {

// Sleeps p_nMicros, or less when this thread is a GThread loop whose stop was requested
// (before or during the wait). Any other thread simply sleeps.
void waitUnlessStopped(INT64 p_nMicros);

}  // namespace hostthread
