// Whole-file helpers, the binary parameter files and the parameter-file version file.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"
// The parameter-file names its functions form.
#include "diag/SensorPaths.h"


// The rooted parameter file of a scheme: thermal channels share theirs, the channel number
// does not appear in the name.
SENSOR_API std::string paramFilePath(int p_nCameraID, int p_nScheme, bool p_bThermal);

SENSOR_API INT64 getFileLen(const char* file_name);
SENSOR_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
SENSOR_API int saveToFile(char* file_name, char* data, INT64 file_len);
SENSOR_API int keyValFromFile(char* file_name, KeyVal* table, u32 p_nKeyValNum);
SENSOR_API int keyValToFile(char* file_name, KeyVal* table, u32 p_nKeyValSum);
SENSOR_API int getVersion(u32* version);
SENSOR_API int setVersion(u32 version);

// Whole-file reads with a single open, for the paths a boot runs through. Each answers -1, with
// nothing allocated or changed, when the file cannot be opened or read whole; the caller then
// takes the step-by-step functions above, whose reports tell what went wrong.

// The debug trace every whole-file load gives, for a loader that has the content already.
void traceFileLoad(const char* file_name);
// The whole file in a buffer of its length plus a zero terminator (C allocator; the caller frees
// it) and its length. Traced like loadFromFile unless p_bTrace is false (a look that is no load).
int loadWholeFile(const char* file_name, char** p_ppData, INT64* p_pnLen, bool p_bTrace = true);
// The file's first records (at most p_nMaxRecords) in host order; 0 records for an empty file.
int loadKeyValRecords(const char* file_name, std::vector<KeyVal>& p_vecRecords, u32 p_nMaxRecords);
