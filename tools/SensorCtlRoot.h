// The camera root sensorctl works in: a scratch copy of a bundled sample, or a tree as given.
#pragma once

#include <string>

#include "interfaces/ModuleConfigure.h"
#include "interfaces/SensorTypes.h"
#include "interfaces/SystemInfoParser.h"

namespace sensorctl {

// Camera paths sensorctl reads before the library does.
#define SENSORCTL_MACHINE_FILE "/mnt/mtd/code/factory_setting/machineinfo.ini"
#define SENSORCTL_MODULE_CONFIG_FILE "/hd1/moduleConfig/moduleConfig.xml"

// Builds <TMPDIR or /tmp>/sensorctl-XXXXXX from examples/cameras/<camera> with the shared
// style documents copied into hd1/moduleConfig/sensorConfig; the root's path, or empty after a
// one-line error.
std::string makeScratchRoot(const std::string& p_strCamera);
// The names of the bundled sample cameras, separated by blanks.
std::string sampleCameraNames();
// True when the directory exists and can be read; a one-line error otherwise.
bool checkRootReadable(const std::string& p_strRoot);
// Exports the root for the library (SENSOR_ROOT) as an absolute path.
void useRoot(const std::string& p_strRoot);

// The machine file and the module configuration of a channel, as a host reads them at start-up:
// the n-th module of the machine's entries (in channel order) serves channel n. False after a
// one-line error naming what is missing.
bool readChannelConfiguration(int p_nChannel, MachineInfo& p_objMachine,
                              ModuleConfigure& p_objModule);

// Writes a whole text file through a temporary file beside it and a rename, so that a failure
// never leaves it half-written. False after a one-line error.
bool writeTextFile(const std::string& p_strWhat, const std::string& p_strPath, const std::string& p_strText);
// True when the parameter file at the path holds exactly these records. The library's writer
// answers success whatever happened (it only reports), so this is how sensorctl tells.
bool fileHoldsRecords(const std::string& p_strPath, const KeyVal* p_pRecords, u32 p_nCount);
// Reads a whole file; false after a one-line error.
bool readTextFile(const std::string& p_strWhat, const std::string& p_strPath, std::string& p_strText);

}  // namespace sensorctl
