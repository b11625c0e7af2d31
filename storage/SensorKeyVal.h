// Text form of parameter sets and the correction of values to the library's current ranges.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"

// The most records the three-argument decoder writes: the key-command map's row count, so a
// destination with a row for every key the library knows always has room. The library's key
// facts hold the two equal when it compiles; this installed header cannot see them.
const u32 KEYVAL_TEXT_MAX_RECORDS = 165;

// Decodes "(key,value)" groups into at most capacity rows; *count receives the rows written.
// Groups past the capacity are reported once and not decoded.
// Internal to the library: the exported form is the three-argument one below.
void keyval_str2st(const std::string& text, KeyVal* p_pKeyval, u32* count, u32 capacity);
// The same for a destination of KEYVAL_TEXT_MAX_RECORDS rows: at most that many records are
// written, whatever the text holds.
SENSOR_API void keyval_str2st(const std::string& text, KeyVal* p_pKeyval, u32* count);
SENSOR_API void keyval_st2str(std::string& text, KeyVal* p_pKeyval, u32 count);
SENSOR_API int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count);
