// Shared set-up of the fuzz targets: a scratch camera root, a quiet console, whole files.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include "controller/ISensorController.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "host/HostTestControls.h"

namespace fuzzsupport {

// Camera paths the targets write their inputs to, from the library's one list of them.
const char* const kMachineFile = SENSOR_MACHINE_INFO_FILE;
const char* const kSensorConfigDir = SENSOR_STYLE_CONFIG_DIR;
const char* const kConfigDir = SENSOR_PARAM_DIR;
const char* const kVersionFile = SENSOR_VERSION_FILE;
const char* const kDebugSwitchFile = SENSOR_DEBUG_SWITCH_FILE;

inline void removeRoot();

// The scratch root every target runs in, made at first use and removed at exit; the library's
// console output (a line per call) goes to /dev/null so the fuzzer spends its time fuzzing.
inline const std::string& scratchRoot()
{
    // Never destroyed: the removal at exit still needs it.
    static const std::string& s_strRoot = *new std::string([] {
        const char* szTmp = getenv("TMPDIR");
        std::string strPattern =
            std::string(szTmp != nullptr ? szTmp : "/tmp") + "/sensor-fuzz-XXXXXX";
        char* szMade = mkdtemp(&strPattern[0]);
        // A fixed fallback would be shared by the targets fuzzing at once: none runs unrooted.
        if (szMade == nullptr) {
            std::perror("fuzz scratch root: mkdtemp");
            std::abort();
        }
        std::string strRoot = szMade;
        setenv("SENSOR_ROOT", strRoot.c_str(), 1);
        sensorReloadRoot();
        setenv("SENSOR_WAIT_SCALE", "0", 1);
        unsetenv("SENSOR_CLOCK");
        for (const char* szDir : {"/tmp", "/mnt/mtd/code/config_file", "/mnt/mtd/log",
                                  "/mnt/mtd/code/factory_setting", "/hd1/moduleConfig"})
            std::filesystem::create_directories(strRoot + szDir);
        int nNull = open("/dev/null", O_WRONLY);
        if (nNull >= 0) {
            fflush(stdout);
            dup2(nNull, STDOUT_FILENO);
            close(nNull);
        }
        // The library flushes the console after every block; a stream that drops what it is
        // handed spares a system call per block (what bypasses stdio still meets /dev/null).
        cookie_io_functions_t stDropped = {};
        stDropped.write = [](void*, const char*, size_t p_nSize) {
            return static_cast<ssize_t>(p_nSize);
        };
        if (FILE* pDropped = fopencookie(nullptr, "w", stDropped))
            stdout = pDropped;
        atexit(removeRoot);
        return strRoot;
    }());
    return s_strRoot;
}

inline void removeRoot()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchRoot(), ignored);
}

inline std::string rooted(const std::string& p_strCameraPath)
{
    return scratchRoot() + p_strCameraPath;
}

// Written with plain system calls, and the folders made only when missing: targets write a
// file or more per input.
inline void writeFile(const std::string& p_strCameraPath, const std::string& p_strContent)
{
    const std::string strPath = rooted(p_strCameraPath);
    const int nFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    int nFd = open(strPath.c_str(), nFlags, 0644);
    if (nFd < 0 && errno == ENOENT) {
        std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
        nFd = open(strPath.c_str(), nFlags, 0644);
    }
    if (nFd < 0)
        return;
    size_t nDone = 0;
    while (nDone < p_strContent.size()) {
        ssize_t nPut = write(nFd, p_strContent.data() + nDone, p_strContent.size() - nDone);
        if (nPut < 0 && errno == EINTR)
            continue;
        if (nPut <= 0)
            break;
        nDone += static_cast<size_t>(nPut);
    }
    close(nFd);
}

// Leaves the folder empty, or makes it: what a target left there for one input is gone before
// the next. The folder itself stays, so a target that empties it per input spares its removal
// and making again; anything not a plain entry (a folder the library never makes there) goes
// whole.
inline void emptyFolder(const std::string& p_strCameraPath)
{
    const std::string strPath = rooted(p_strCameraPath);
    DIR* pDir = opendir(strPath.c_str());
    if (pDir == nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(strPath, ignored);
        std::filesystem::create_directories(strPath);
        return;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName == "." || strName == "..")
            continue;
        if (unlinkat(dirfd(pDir), strName.c_str(), 0) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(strPath + "/" + strName, ignored);
        }
    }
    closedir(pDir);
}

// The bundled style documents.
const char* const kBundledStyles = SENSOR_SOURCE_DIR "/examples/sensorConfig";
// The plain box camera's documents cut down to a few controls of every kind the channel start
// treats apart: for a target that starts a channel per input, where the whole page's merge,
// adaptation and factory rows cost more than the files it fuzzes.
const char* const kSmallStyles = SENSOR_SOURCE_DIR "/fuzz/fixture";

// Style documents (the bundled ones unless named) and a plain machine file, as a camera has
// them.
inline void installSampleCamera(const char* p_szStyles = kBundledStyles)
{
    std::error_code ignored;
    std::filesystem::create_directories(rooted(kSensorConfigDir));
    std::filesystem::copy(p_szStyles, rooted(kSensorConfigDir),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ignored);
    writeFile(kMachineFile, "[machine]\ndeviceType=1\nhardwareModel=SIM-IPC\nhardwareCode=0001\n");
}

// The module configuration of the usual channel: four schemes and a lens.
inline ModuleConfigure sampleModule()
{
    ModuleConfigure objModule;
    objModule.setModuleId(7);
    objModule.setDetail("(max_scheme=4)(lensId=1)");
    objModule.setParameters("(fps=25)");
    return objModule;
}

}  // namespace fuzzsupport
