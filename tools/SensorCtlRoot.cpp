// Assembling and checking the camera root, and reading a channel's configuration from it.
#include "tools/SensorCtlRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "tools/SensorCtlOutput.h"
#include "storage/SensorFile.h"
#include "diag/SensorPath.h"

#ifndef SENSOR_EXAMPLES_DIR
#error "the build names the bundled examples directory in SENSOR_EXAMPLES_DIR"
#endif

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

const char* const kCamerasDir = SENSOR_EXAMPLES_DIR "/cameras";
const char* const kStyleDocumentsDir = SENSOR_EXAMPLES_DIR "/sensorConfig";
// Where the library looks for the style documents inside a camera root.
const char* const kStyleDocumentsInRoot = "hd1/moduleConfig/sensorConfig";
// Placeholders that keep empty directories in the repository; a camera has none.
const char* const kPlaceholderName = ".gitkeep";
const char* const kScratchPattern = "sensorctl-XXXXXX";

// Copies a tree, leaving out the repository's placeholders.
bool copyTree(const fs::path& p_objFrom, const fs::path& p_objTo, std::error_code& p_objError)
{
    fs::create_directories(p_objTo, p_objError);
    for (auto it = fs::recursive_directory_iterator(p_objFrom, p_objError);
         !p_objError && it != fs::recursive_directory_iterator(); it.increment(p_objError)) {
        fs::path objTarget = p_objTo / fs::relative(it->path(), p_objFrom);
        if (it->is_directory())
            fs::create_directories(objTarget, p_objError);
        else if (it->path().filename() != kPlaceholderName)
            fs::copy_file(it->path(), objTarget, fs::copy_options::overwrite_existing, p_objError);
        if (p_objError)
            return false;
    }
    return !p_objError;
}

std::string scratchBase()
{
    const char* szTmp = std::getenv("TMPDIR");
    return szTmp != nullptr && *szTmp != '\0' ? szTmp : "/tmp";
}

}  // namespace

std::string sampleCameraNames()
{
    std::vector<std::string> vecNames;
    std::error_code objError;
    for (auto it = fs::directory_iterator(kCamerasDir, objError);
         !objError && it != fs::directory_iterator(); it.increment(objError)) {
        if (it->is_directory())
            vecNames.push_back(it->path().filename().string());
    }
    std::sort(vecNames.begin(), vecNames.end());
    std::string strNames;
    for (const std::string& strName : vecNames)
        strNames += (strNames.empty() ? "" : " ") + strName;
    return strNames;
}

std::string makeScratchRoot(const std::string& p_strCamera)
{
    fs::path objCamera = fs::path(kCamerasDir) / p_strCamera;
    std::error_code objError;
    if (p_strCamera.empty() || p_strCamera.find('/') != std::string::npos ||
        !fs::is_directory(objCamera, objError)) {
        error("--camera", "no sample camera '%s' (samples: %s)", p_strCamera.c_str(),
              sampleCameraNames().c_str());
        return std::string();
    }
    std::string strPattern = (fs::path(scratchBase()) / kScratchPattern).string();
    std::vector<char> vecPattern(strPattern.begin(), strPattern.end());
    vecPattern.push_back('\0');
    if (mkdtemp(vecPattern.data()) == nullptr) {
        error("scratch root", "cannot create %s: %s", strPattern.c_str(), std::strerror(errno));
        return std::string();
    }
    fs::path objRoot = vecPattern.data();
    if (!copyTree(objCamera, objRoot, objError) ||
        !copyTree(kStyleDocumentsDir, objRoot / kStyleDocumentsInRoot, objError)) {
        error("scratch root", "cannot copy the sample camera into %s: %s",
              objRoot.string().c_str(), objError.message().c_str());
        return std::string();
    }
    return objRoot.string();
}

bool checkRootReadable(const std::string& p_strRoot)
{
    std::error_code objError;
    if (!fs::is_directory(p_strRoot, objError)) {
        error("--root", "%s is not a directory", p_strRoot.c_str());
        return false;
    }
    if (access(p_strRoot.c_str(), R_OK | X_OK) != 0) {
        error("--root", "cannot read %s: %s", p_strRoot.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void useRoot(const std::string& p_strRoot)
{
    std::error_code objError;
    fs::path objAbsolute = fs::absolute(p_strRoot, objError);
    setenv("SENSOR_ROOT", objError ? p_strRoot.c_str() : objAbsolute.lexically_normal().string().c_str(), 1);
}

bool readChannelConfiguration(int p_nChannel, MachineInfo& p_objMachine,
                              ModuleConfigure& p_objModule)
{
    std::string strMachine = sensorPath(SENSORCTL_MACHINE_FILE);
    if (!SystemInfoParser::parseMachineInfo(strMachine, p_objMachine)) {
        error("root", "cannot read the machine file %s", strMachine.c_str());
        return false;
    }
    std::string strModules = sensorPath(SENSORCTL_MODULE_CONFIG_FILE);
    std::vector<ModuleConfigure> vecModules;
    if (!ModuleConfigureParser::parse(strModules, p_objMachine.getHardwareModel(),
                                      p_objMachine.getHardwareCode(), vecModules)) {
        error("root", "cannot read the module configuration %s", strModules.c_str());
        return false;
    }
    if (static_cast<size_t>(p_nChannel) > vecModules.size()) {
        error("root", "%s has no module for channel %d of hardware %s %s", strModules.c_str(),
              p_nChannel, p_objMachine.getHardwareModel().c_str(),
              p_objMachine.getHardwareCode().c_str());
        return false;
    }
    p_objModule = vecModules[static_cast<size_t>(p_nChannel) - 1];
    return true;
}

bool writeTextFile(const std::string& p_strWhat, const std::string& p_strPath, const std::string& p_strText)
{
    // The library's writer: it replaces a regular file whole, writes a device or FIFO
    // directly and replaces the file a symbolic link points to, never the node itself.
    std::string strPath = p_strPath;
    std::string strText = p_strText;
    INT64 nLength = static_cast<INT64>(strText.size());
    if (saveToFile(&strPath[0], &strText[0], nLength) != static_cast<int>(nLength)) {
        error(p_strWhat, "cannot write %s", p_strPath.c_str());
        return false;
    }
    return true;
}

bool readTextFile(const std::string& p_strWhat, const std::string& p_strPath, std::string& p_strText)
{
    std::error_code objError;
    if (!fs::is_regular_file(p_strPath, objError)) {
        error(p_strWhat, "no such file: %s", p_strPath.c_str());
        return false;
    }
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objText;
    objText << objIn.rdbuf();
    if (!objIn) {
        error(p_strWhat, "cannot read %s", p_strPath.c_str());
        return false;
    }
    p_strText = objText.str();
    return true;
}

bool fileHoldsRecords(const std::string& p_strPath, const KeyVal* p_pRecords, u32 p_nCount)
{
    const size_t nBytes = p_nCount * sizeof(KeyVal);
    if (getFileLen(p_strPath.c_str()) != static_cast<INT64>(nBytes))
        return false;
    std::vector<KeyVal> vecBack(p_nCount);
    std::string strPath = p_strPath;
    return keyValFromFile(&strPath[0], vecBack.data(), p_nCount) == SNS_SUCCESS &&
           std::memcmp(vecBack.data(), p_pRecords, nBytes) == 0;
}

}  // namespace sensorctl
