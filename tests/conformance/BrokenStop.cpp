// A host whose GThread::stop asks nothing and waits for nothing: preloaded over the PC host
// framework, the conformance kit must name GThread and fail.
#include <sensorparam/interfaces/GThread.h>

bool GThread::stop()
{
    return true;
}
