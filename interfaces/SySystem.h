// Host shell-command runner.
#pragma once

#include "interfaces/SensorTypes.h"

// Runs the command through /bin/sh, giving up after timeoutSeconds; returns its exit status,
// or -1 when it could not be run or did not finish in time.
OV_HOST_API int sy_system(const char* command, int timeoutSeconds);
