// Commands of the image-algorithm library that carry a whole record instead of one int.
#pragma once

#include <cstddef>

#include "interfaces/SensorTypes.h"

// Words of the infrared LED record (command 178): the controller passes the host's record
// through setIrLedInfo unchanged, and builds one of this size when the key comes as one value.
#define SENSOR_IR_LED_RECORD_WORDS 4

// Room of the largest record below, in bytes, so one buffer serves every record command.
#define SENSOR_RECORD_MAX_BYTES 68

// The size in bytes of the record the library reads (set) or writes (get) for p_nCmd; 0 when
// the command carries one int. Only the entries that take a key and one int (getParameter, the
// text and array forms of setParameters) need it: there the int alone would let the library
// write past the caller's int or read past the caller's table.
size_t sensorRecordBytes(u32 p_nCmd, u32 p_nDir);
