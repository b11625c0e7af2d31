// The camera root sensorctl works in: a scratch copy of a sample camera, or a tree as given.
#pragma once

#include <string>
#include <vector>

#include "interfaces/ModuleConfigure.h"
#include "interfaces/SensorTypes.h"
#include "interfaces/SystemInfoParser.h"

namespace sensorctl {

// The directory holding the samples (cameras/ and sensorConfig/): the installed data directory
// beside the binary's prefix, or the build tree's copy beside the binary. Empty when none is
// there.
std::string sampleDataDirectory();
// Where sampleDataDirectory() looks, for an error line.
std::string sampleSearchText();
// The names of the sample cameras, sorted.
std::vector<std::string> sampleCameras();
// The same, separated by blanks.
std::string sampleCameraNames();

// Builds <TMPDIR or /tmp>/sensorctl-XXXXXX from the sample camera with the shared style
// documents copied into hd1/moduleConfig/sensorConfig; the root's path, or empty after a
// one-line error.
std::string makeScratchRoot(const std::string& p_strCamera);
// An empty <TMPDIR or /tmp>/sensorctl-XXXXXX for the offline commands, which read only the files
// they are given: the library's own writes (the merged style) land there, and nothing of a
// camera is copied. Empty after a one-line error.
std::string makeEmptyScratchRoot();
// The folder of a sample camera (its sim/sensor.profile included); empty when there is none.
std::string sampleCameraPath(const std::string& p_strCamera);
// Removes a scratch root made by makeScratchRoot (a path that does not look like one is left).
void removeScratchRoot(const std::string& p_strRoot);
// True when the directory exists and can be read; a one-line error otherwise.
bool checkRootReadable(const std::string& p_strRoot);
// True when a channel can come up on the root: it is writable and holds the machine file and
// the style documents. Otherwise one line naming what is missing.
bool checkRootUsable(const std::string& p_strRoot);
// Exports the root for the library (SENSOR_ROOT) as an absolute path.
void useRoot(const std::string& p_strRoot);

// The machine file and the module configuration of a channel, as a host reads them at start-up:
// the n-th module of the machine's entries (in channel order) serves channel n. False after a
// one-line error naming what is missing.
bool readChannelConfiguration(int p_nChannel, MachineInfo& p_objMachine,
                              ModuleConfigure& p_objModule);

// Writes a whole text file through a temporary file beside it and a rename, so that a failure
// never leaves it half-written. False after a one-line error.
bool writeTextFile(const std::string& p_strWhat, const std::string& p_strPath,
                   const std::string& p_strText);
// Reads a whole file; false after a one-line error.
bool readTextFile(const std::string& p_strWhat, const std::string& p_strPath,
                  std::string& p_strText);

}  // namespace sensorctl
