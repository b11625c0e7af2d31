// Whole-file helpers, the binary parameter files and the parameter-file version file.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"
// The parameter-file names its functions form.
#include "diag/SensorPaths.h"


// The rooted parameter file of a scheme: thermal channels share theirs, the channel number
// does not appear in the name.
std::string paramFilePath(int p_nCameraID, int p_nScheme, bool p_bThermal);

SENSOR_API INT64 getFileLen(const char* file_name);
SENSOR_API int loadFromFile(const char* file_name, char* data, INT64 file_len);
SENSOR_API int saveToFile(char* file_name, char* data, INT64 file_len);
SENSOR_API int keyValFromFile(char* file_name, KeyVal* table, u32 p_nKeyValNum);
SENSOR_API int keyValToFile(char* file_name, KeyVal* table, u32 p_nKeyValSum);
SENSOR_API int getVersion(u32* version);
SENSOR_API int setVersion(u32 version);
