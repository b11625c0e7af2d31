// The host services under test, as the kit's layout and behaviour checks see them. By default
// the declarations installed with the library; a host whose framework has headers of its own
// names a header of its own that declares the same classes instead
// (-DSENSOR_CONFORMANCE_HOST_HEADER=...): the checks then hold its classes against the layout
// the library was built with.
#pragma once

#ifdef SENSOR_CONFORMANCE_HOST_HEADER
#include SENSOR_CONFORMANCE_HOST_HEADER
#else
#include <sensorparam/interfaces/GThread.h>
#include <sensorparam/interfaces/ModuleConfigure.h>
#include <sensorparam/interfaces/OVFile.h>
#include <sensorparam/interfaces/OVLogger.h>
#include <sensorparam/interfaces/OVMutex.h>
#include <sensorparam/interfaces/OrvaneTime.h>
#include <sensorparam/interfaces/SensorZoomFocusParam.h>
#include <sensorparam/interfaces/StringHandler.h>
#include <sensorparam/interfaces/SySystem.h>
#include <sensorparam/interfaces/SystemInfoParser.h>
#include <sensorparam/interfaces/VideoStreamModule.h>
#endif
