// The one place where the camera's absolute paths meet the file-system root of this process.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"

// The camera path prefixed by $SENSOR_ROOT (unset or empty: the path as it stands).
std::string sensorPath(const std::string& cameraPath);

// The root of this moment as it stands in the environment ("" when unset); cheaper than a
// path for telling whether the root moved.
const char* sensorRoot();

// The root as a shell word that the shell takes literally ('' quoted), or an empty text when
// there is no root; put it directly before a camera path in a command.
std::string sensorShellRoot();
