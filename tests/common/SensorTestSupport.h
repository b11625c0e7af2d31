// Shared test support: a scratch camera root and a controller whose internals tests may read.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "diag/SensorPath.h"

// A command line as execv takes it, pointing into p_vecWords (which must outlive it). Built
// before a fork, so that the child allocates nothing before it runs the program.
inline std::vector<char*> execArgv(std::vector<std::string>& p_vecWords)
{
    std::vector<char*> vecArgv;
    for (std::string& strWord : p_vecWords)
        vecArgv.push_back(&strWord[0]);
    vecArgv.push_back(nullptr);
    return vecArgv;
}

// The whole content of a file; empty when it cannot be read.
inline std::string readTestFile(const std::string& p_strPath)
{
    std::ifstream in(p_strPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces a file's content, creating the file.
inline void writeTestFile(const std::string& p_strPath, const std::string& p_strContent)
{
    std::ofstream(p_strPath, std::ios::binary | std::ios::trunc) << p_strContent;
}

// Holds an environment variable's value at construction and puts it back (or unsets the
// variable again) at destruction.
class SavedEnv {
public:
    explicit SavedEnv(const char* p_szName) : m_szName(p_szName)
    {
        const char* szValue = std::getenv(p_szName);
        m_bWasSet = szValue != nullptr;
        if (m_bWasSet)
            m_strValue = szValue;
    }
    ~SavedEnv()
    {
        if (m_bWasSet)
            setenv(m_szName, m_strValue.c_str(), 1);
        else
            unsetenv(m_szName);
    }
    SavedEnv(const SavedEnv&) = delete;
    SavedEnv& operator=(const SavedEnv&) = delete;

private:
    const char* m_szName;
    bool m_bWasSet = false;
    std::string m_strValue;
};

// Points SENSOR_ROOT at a fresh scratch directory for the life of the object and makes the
// host's waits instant; removes the directory at the end and gives the environment back as it
// was, so a nested root leaves the outer one in force.
class ScratchRoot {
public:
    ScratchRoot()
    {
        std::string pattern = scratchBase() + kPrefix + "XXXXXX";
        const char* made = mkdtemp(&pattern[0]);
        // A fixed fallback name would be shared by tests running at once, and removed by
        // whichever ends first: without a root of its own no test may run.
        if (made == nullptr) {
            std::perror("ScratchRoot: mkdtemp");
            std::abort();
        }
        ++s_nLive;
        m_strRoot = made;
        setenv("SENSOR_ROOT", m_strRoot.c_str(), 1);
        sensorReloadRoot();
        setenv("SENSOR_WAIT_SCALE", "0", 1);
        unsetenv("SENSOR_CLOCK");
    }
    ~ScratchRoot()
    {
        --s_nLive;
        std::error_code ignored;
        std::filesystem::remove_all(m_strRoot, ignored);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::string& root() const { return m_strRoot; }
    // The scratch location of a camera path.
    std::string path(const std::string& cameraPath) const { return m_strRoot + cameraPath; }
    // Creates the parent directories of a camera path.
    void makeParent(const std::string& cameraPath) const
    {
        std::filesystem::create_directories(std::filesystem::path(path(cameraPath)).parent_path());
    }
    // Writes a file at a camera path, creating its directories.
    void writeFile(const std::string& cameraPath, const std::string& content) const
    {
        makeParent(cameraPath);
        writeTestFile(path(cameraPath), content);
    }
    std::string readFile(const std::string& cameraPath) const
    {
        return readTestFile(path(cameraPath));
    }
    // Copies a tree (for example a bundled sample camera) into the root.
    void copyTree(const std::string& from) const
    {
        std::filesystem::copy(from, m_strRoot,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }

private:
    static constexpr const char* kPrefix = "/sensor-test-";

    // Where a new root goes: /tmp, or, in the child a death test starts, inside the root the
    // child inherited. That child runs its test again in a process of its own and dies inside
    // it before any destructor, so only the parent's fixture, which removes its own root, can
    // take the child's away.
    static std::string scratchBase()
    {
        const std::string strTmp = "/tmp";
        const char* szInherited = std::getenv("SENSOR_ROOT");
        if (s_nLive.load() != 0 || szInherited == nullptr ||
            std::string(szInherited).rfind(strTmp + kPrefix, 0) != 0 ||
            !std::filesystem::is_directory(szInherited))
            return strTmp;
        return szInherited;
    }

    // The library reads the root again once the environment has it back (declared first, so
    // destroyed last).
    struct ReloadAtEnd {
        ~ReloadAtEnd() { sensorReloadRoot(); }
    };

    // Roots alive in this process: none while a death test's child builds its fixture.
    static inline std::atomic<int> s_nLive{0};
    ReloadAtEnd m_objReloadAtEnd;
    // Declared before the root, so they are saved before it changes them.
    SavedEnv m_objSavedRoot{"SENSOR_ROOT"};
    SavedEnv m_objSavedWaitScale{"SENSOR_WAIT_SCALE"};
    SavedEnv m_objSavedClock{"SENSOR_CLOCK"};
    std::string m_strRoot;
};

// A controller whose protected members tests may read and arrange.
class TestController : public ISensorController {
public:
    using ISensorController::buildKeyCmdMap;
    using ISensorController::isHostLockedByCaller;
    using ISensorController::isReady;
    using ISensorController::layoutTables;
    using ISensorController::lockHost;
    using ISensorController::releaseTables;
    using ISensorController::tryLockHost;
    using ISensorController::unlockHost;

    using ISensorController::m_bHasLens;
    using ISensorController::m_bisLimitedIrPower;
    using ISensorController::m_bLprMode;
    using ISensorController::m_bPassShutterOnce;
    using ISensorController::m_bSchemeByDN;
    using ISensorController::m_bSchemeByTime;
    using ISensorController::m_bShowLDCFlag;
    using ISensorController::m_bShowWDRFalg;
    using ISensorController::m_bThermal;
    using ISensorController::m_nCameraID;
    using ISensorController::m_nCurScheme;
    using ISensorController::m_nKeyCmdSum;
    using ISensorController::m_nKeyValSum;
    using ISensorController::m_nLastInWindow;
    using ISensorController::m_nLastScheme;
    using ISensorController::m_nParamMode;
    using ISensorController::m_nStatus;
    using ISensorController::m_nVersion;
    using ISensorController::m_objHostGate;
    using ISensorController::m_objMachineInfo;
    using ISensorController::m_objMutex;
    using ISensorController::m_objZoomFocusParam;
    using ISensorController::m_pFctKeyVal;
    using ISensorController::m_pKeyCmdMap;
    using ISensorController::m_ppUserKeyVal;
    using ISensorController::m_pSensorThread;
    using ISensorController::m_pstKeyValCopy;
    using ISensorController::m_pstKeyValTmp;
    using ISensorController::m_pVideoStreamModule;
    using ISensorController::m_stSysConf;
};
