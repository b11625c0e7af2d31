// What the settings page shows beside the values, computed from the channel alone (no HTTP):
// the handlers of serve call these with the channel's lock held.
#pragma once

#include "tools/SensorCtlChannel.h"

namespace sensorctl {

// True while the current user scheme's table differs from what its parameter file holds (or the
// file cannot be read, or is missing): the page's "unsaved changes" mark. False for the factory
// table, which has no file. Reads the file; the caller holds the channel's lock.
bool schemeUnsaved(Channel& p_objChannel);

}  // namespace sensorctl
