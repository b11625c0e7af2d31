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

#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "storage/SensorFile.h"
#include "tools/SensorCtlOutput.h"

#ifndef SENSORCTL_DATA_RELATIVE
#error "the build names the sample directory relative to the binary in SENSORCTL_DATA_RELATIVE"
#endif

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// Overrides where the samples are looked for (a directory holding cameras/ and sensorConfig/).
const char* const kDataDirVariable = "SENSORCTL_DATA_DIR";
// A candidate data directory counts as found only when it holds this subdirectory, and each
// directory below it is one sample camera.
const char* const kCamerasSubdir = "cameras";
// Shared by the sample cameras: makeScratchRoot copies it into the scratch root after the camera's
// own tree.
const char* const kStyleDocumentsSubdir = "sensorConfig";
// Camera paths sensorctl reads before the library does.
const char* const kMachineFile = SENSOR_MACHINE_INFO_FILE;
const char* const kModuleConfigFile = SENSOR_MODULE_CONFIG_FILE;
// The style documents the library picks from by device type.
const char* const kStyleDir = SENSOR_STYLE_DIR;
// checkRootUsable wants at least one .xml file here as well as in kStyleDir.
const char* const kDiversityDir = SENSOR_STYLE_DIVERSITY_DIR;
// The directory the library writes the parameter files to.
const char* const kParamFileDir = SENSOR_PARAM_DIR;
// directoryWritable creates this file with mode "w" and then removes it, so the name must not be
// used for anything that has to stay in a camera root.
const char* const kProbeName = ".sensorctl-write-probe";
// Where the library looks for the style documents inside a camera root: the parent of the
// style directory.
const std::string kStyleDocumentsInRoot =
    std::filesystem::path(SENSOR_STYLE_DIR).parent_path().parent_path().relative_path().string();
// Placeholders that keep empty directories in the repository; a camera has none.
const char* const kPlaceholderName = ".gitkeep";
// mkdtemp needs the six X characters at the end and overwrites them. removeScratchRoot takes
// everything before the first X as the mark of a scratch directory, so that part must not itself
// hold a capital X.
const char* const kScratchPattern = "sensorctl-XXXXXX";

// Copies a tree, leaving out the repository's placeholders.
bool copyTree(const fs::path& p_objFrom, const fs::path& p_objTo, std::error_code& p_objError)
{
    fs::create_directories(p_objTo, p_objError);
    // An error while opening or advancing the walk ends the loop with p_objError set, and the
    // final return turns that into false.
    for (auto it = fs::recursive_directory_iterator(p_objFrom, p_objError);
         !p_objError && it != fs::recursive_directory_iterator(); it.increment(p_objError)) {
        // The path below the source is rebuilt below the target: hd1/a.xml under p_objFrom lands
        // at hd1/a.xml under p_objTo.
        fs::path objTarget = p_objTo / fs::relative(it->path(), p_objFrom);
        // The walk meets a directory before its contents, so the target directory exists by the
        // time a file is copied into it. A directory holding just a placeholder is still created,
        // because only the file is skipped.
        if (it->is_directory())
            fs::create_directories(objTarget, p_objError);
        else if (it->path().filename() != kPlaceholderName)
            fs::copy_file(it->path(), objTarget, fs::copy_options::overwrite_existing, p_objError);
        // Must be tested before the loop advances: a successful increment clears the error code
        // and would hide a failed copy.
        if (p_objError)
            return false;
    }
    return !p_objError;
}

// The candidates in the order they are tried: the environment override, then the directory
// relative to the running binary. The list is empty when the variable is unset or empty and the
// link to the binary cannot be read.
std::vector<std::string> dataCandidates()
{
    std::vector<std::string> vecCandidates;
    const char* szOverride = std::getenv(kDataDirVariable);
    if (szOverride != nullptr && *szOverride != '\0')
        vecCandidates.push_back(szOverride);
    std::error_code objError;
    // The link names the running binary whatever the working directory is. With a relative part of
    // ../share/x, /usr/bin/sensorctl would give /usr/share/x once lexically_normal has removed the
    // dots.
    fs::path objBinary = fs::read_symlink("/proc/self/exe", objError);
    if (!objError)
        vecCandidates.push_back(
            (objBinary.parent_path() / SENSORCTL_DATA_RELATIVE).lexically_normal().string());
    return vecCandidates;
}

// A missing or unreadable directory sets objError and counts as holding no document.
// Subdirectories are not searched, and the extension must be in lower case.
bool hasXmlFile(const std::string& p_strDir)
{
    std::error_code objError;
    for (auto it = fs::directory_iterator(p_strDir, objError);
         !objError && it != fs::directory_iterator(); it.increment(objError)) {
        if (it->path().extension() == ".xml" && it->is_regular_file())
            return true;
    }
    return false;
}

// Creates and removes a file in the directory: access() says yes to root on a read-only mount.
bool directoryWritable(const fs::path& p_objDir)
{
    fs::path objProbe = p_objDir / kProbeName;
    FILE* pProbe = std::fopen(objProbe.c_str(), "w");
    if (pProbe == nullptr)
        return false;
    std::fclose(pProbe);
    std::remove(objProbe.c_str());
    return true;
}

// An empty TMPDIR counts as unset, because it would otherwise make the scratch pattern relative to
// the working directory.
std::string scratchBase()
{
    const char* szTmp = std::getenv("TMPDIR");
    return szTmp != nullptr && *szTmp != '\0' ? szTmp : "/tmp";
}

}  // namespace

// The first candidate with a cameras directory wins. An override without one is passed over, and
// the directory beside the binary is tried next.
std::string sampleDataDirectory()
{
    std::error_code objError;
    for (const std::string& strCandidate : dataCandidates()) {
        if (fs::is_directory(fs::path(strCandidate) / kCamerasSubdir, objError))
            return strCandidate;
    }
    return std::string();
}

std::string sampleSearchText()
{
    std::string strText;
    for (const std::string& strCandidate : dataCandidates())
        strText += (strText.empty() ? "" : ", ") + strCandidate;
    return strText + " (" + kDataDirVariable + " names another)";
}

// Sorted because a directory walk has no defined order, and error lines should list the same
// samples the same way each time.
std::vector<std::string> sampleCameras()
{
    std::vector<std::string> vecNames;
    std::string strData = sampleDataDirectory();
    std::error_code objError;
    // The iterator is built before strData is tested, so without a data directory it opens plain
    // "cameras" in the working directory. The strData test in the condition keeps anything found
    // there out of the list.
    for (auto it = fs::directory_iterator(fs::path(strData) / kCamerasSubdir, objError);
         !strData.empty() && !objError && it != fs::directory_iterator(); it.increment(objError)) {
        if (it->is_directory())
            vecNames.push_back(it->path().filename().string());
    }
    std::sort(vecNames.begin(), vecNames.end());
    return vecNames;
}

std::string sampleCameraNames()
{
    std::string strNames;
    for (const std::string& strName : sampleCameras())
        strNames += (strNames.empty() ? "" : " ") + strName;
    return strNames.empty() ? std::string("none found") : strNames;
}

std::string makeEmptyScratchRoot()
{
    std::string strPattern = (fs::path(scratchBase()) / kScratchPattern).string();
    std::vector<char> vecPattern(strPattern.begin(), strPattern.end());
    vecPattern.push_back('\0');
    if (mkdtemp(vecPattern.data()) == nullptr) {
        error("scratch root", "cannot create %s: %s", strPattern.c_str(), std::strerror(errno));
        return std::string();
    }
    return vecPattern.data();
}

std::string makeScratchRoot(const std::string& p_strCamera)
{
    std::string strData = sampleDataDirectory();
    if (strData.empty()) {
        error("--camera", "no sample cameras found (looked in %s); give a camera tree with --root",
              sampleSearchText().c_str());
        return std::string();
    }
    fs::path objCamera = fs::path(strData) / kCamerasSubdir / p_strCamera;
    std::error_code objError;
    if (p_strCamera.empty() || p_strCamera.find('/') != std::string::npos ||
        !fs::is_directory(objCamera, objError)) {
        error("--camera", "no sample camera '%s' (samples: %s)", p_strCamera.c_str(),
              sampleCameraNames().c_str());
        return std::string();
    }
    const std::string strRoot = makeEmptyScratchRoot();
    if (strRoot.empty())
        return std::string();
    fs::path objRoot = strRoot;
    if (!copyTree(objCamera, objRoot, objError) ||
        !copyTree(fs::path(strData) / kStyleDocumentsSubdir, objRoot / kStyleDocumentsInRoot,
                  objError)) {
        error("scratch root", "cannot copy the sample camera into %s: %s", objRoot.string().c_str(),
              objError.message().c_str());
        return std::string();
    }
    return objRoot.string();
}

std::string sampleCameraPath(const std::string& p_strCamera)
{
    std::string strData = sampleDataDirectory();
    std::error_code objError;
    if (strData.empty() || p_strCamera.empty() || p_strCamera.find('/') != std::string::npos)
        return std::string();
    fs::path objCamera = fs::path(strData) / kCamerasSubdir / p_strCamera;
    return fs::is_directory(objCamera, objError) ? objCamera.string() : std::string();
}

bool checkRootReadable(const std::string& p_strRoot)
{
    std::error_code objError;
    if (!fs::is_directory(p_strRoot, objError)) {
        error("--root", "%s is not a directory", p_strRoot.c_str());
        return false;
    }
    // Listing a directory needs the read permission and reaching the files in it needs the execute
    // permission, so both are asked for.
    if (access(p_strRoot.c_str(), R_OK | X_OK) != 0) {
        error("--root", "cannot read %s: %s", p_strRoot.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

void removeScratchRoot(const std::string& p_strRoot)
{
    // Only what makeScratchRoot made: a sensorctl-XXXXXX directory.
    std::string strPrefix =
        std::string(kScratchPattern).substr(0, std::string(kScratchPattern).find('X'));
    // strPrefix is "sensorctl-" here and is compared with the last path component only. A path
    // ending in a slash has an empty last component, so it is left alone.
    if (fs::path(p_strRoot).filename().string().compare(0, strPrefix.size(), strPrefix) != 0)
        return;
    std::error_code objError;
    // The overload with an error code does not throw on a failed removal, and the result is
    // dropped: cleaning up is best effort.
    fs::remove_all(p_strRoot, objError);
}

bool checkRootUsable(const std::string& p_strRoot)
{
    fs::path objRoot = p_strRoot;
    std::error_code objError;
    // relative_path drops the leading slash. Joining objRoot with an absolute path would discard
    // objRoot and test the machine's own directory instead.
    std::string strParamDir = (objRoot / fs::path(kParamFileDir).relative_path()).string();
    // The parameter directory may not exist yet on a root that no channel has used, so the root
    // itself is probed then.
    fs::path objWritable =
        fs::is_directory(strParamDir, objError) ? fs::path(strParamDir) : objRoot;
    if (!directoryWritable(objWritable)) {
        error("--root", "%s is not writable (the channel writes its parameter files there)",
              objWritable.string().c_str());
        return false;
    }
    std::string strMachine = (objRoot / fs::path(kMachineFile).relative_path()).string();
    if (!fs::is_regular_file(strMachine, objError)) {
        error("--root", "%s has no machine file %s", p_strRoot.c_str(), kMachineFile);
        return false;
    }
    std::string strMissing;
    // Both directories are tested before anything is reported, so that one error line can name
    // both, joined by "and".
    for (const char* szDir : {kStyleDir, kDiversityDir}) {
        if (!hasXmlFile((objRoot / fs::path(szDir).relative_path()).string()))
            strMissing += std::string(strMissing.empty() ? "" : " and ") + szDir + "*.xml";
    }
    if (!strMissing.empty()) {
        error("--root", "%s has no style documents %s", p_strRoot.c_str(), strMissing.c_str());
        return false;
    }
    return true;
}

void useRoot(const std::string& p_strRoot)
{
    std::error_code objError;
    fs::path objAbsolute = fs::absolute(p_strRoot, objError);
    setenv("SENSOR_ROOT",
           objError ? p_strRoot.c_str() : objAbsolute.lexically_normal().string().c_str(), 1);
    sensorReloadRoot();
}

bool readChannelConfiguration(int p_nChannel, MachineInfo& p_objMachine,
                              ModuleConfigure& p_objModule)
{
    std::string strMachine = sensorPath(kMachineFile);
    // The machine file has to be parsed first, because the hardware model and code it yields
    // select the module entries below.
    if (!SystemInfoParser::parseMachineInfo(strMachine, p_objMachine)) {
        error("root", "cannot read the machine file %s", strMachine.c_str());
        return false;
    }
    std::string strModules = sensorPath(kModuleConfigFile);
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
    // Channels count from 1, so channel 2 takes vecModules[1]. p_objModule is written only here,
    // after the checks have passed.
    p_objModule = vecModules[static_cast<size_t>(p_nChannel) - 1];
    return true;
}

bool writeTextFile(const std::string& p_strWhat, const std::string& p_strPath,
                   const std::string& p_strText)
{
    // The library's writer: it replaces a regular file whole, writes a device or FIFO
    // directly and replaces the file a symbolic link points to, never the node itself.
    std::string strPath = p_strPath;
    std::string strText = p_strText;
    INT64 nLength = static_cast<INT64>(strText.size());
    // A result other than the full length counts as a failure, so a short write is reported as
    // well.
    if (saveToFile(&strPath[0], &strText[0], nLength) != static_cast<int>(nLength)) {
        error(p_strWhat, "cannot write %s", p_strPath.c_str());
        return false;
    }
    return true;
}

bool readTextFile(const std::string& p_strWhat, const std::string& p_strPath,
                  std::string& p_strText)
{
    std::error_code objError;
    // Asking for a regular file keeps directories and FIFOs out; opening a FIFO could block until
    // something writes to it.
    if (!fs::is_regular_file(p_strPath, objError)) {
        error(p_strWhat, "no such file: %s", p_strPath.c_str());
        return false;
    }
    std::ifstream objIn(p_strPath, std::ios::binary);
    std::ostringstream objText;
    objText << objIn.rdbuf();
    // The input stream is tested and not objText: copying an empty file sets the fail bit on
    // objText only. An empty file therefore reads as empty text, while a failed open is still
    // caught.
    if (!objIn) {
        error(p_strWhat, "cannot read %s", p_strPath.c_str());
        return false;
    }
    p_strText = objText.str();
    return true;
}

}  // namespace sensorctl
