// A host whose OVMutexManager leaves the mutex locked at the end of its scope: preloaded over
// the PC host framework, the conformance kit must name OVMutexManager and fail.
#include <sensorparam/interfaces/OVMutex.h>

OVMutexManager::~OVMutexManager() {}
