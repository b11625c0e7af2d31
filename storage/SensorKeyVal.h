// Text form of parameter sets and the correction of values to the library's current ranges.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"

// Decodes "(key,value)" groups into at most capacity rows; *count receives the rows written.
SENSOR_API void keyval_str2st(const std::string& text, KeyVal* p_pKeyval, u32* count, u32 capacity);
SENSOR_API void keyval_st2str(std::string& text, KeyVal* p_pKeyval, u32 count);
SENSOR_API int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count);
