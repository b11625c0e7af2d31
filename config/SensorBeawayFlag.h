// The process-wide beaway display flag: set by the controllers, read by the style adaptation.
#pragma once

#include <atomic>

#include "interfaces/SensorTypes.h"

// True while the beaway setting is shown; one flag for every controller of the process. The
// host sees the same declarations in controller/ISensorController.h.
extern SENSOR_API std::atomic<bool> g_bShoWBeawayFalg;
SENSOR_API void setshowBeawayFalg(bool p_bShow);
SENSOR_API bool getshowBeawayFalg();
