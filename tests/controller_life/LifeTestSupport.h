// Fixtures of the lifecycle tests: whole channels on a scratch camera, and controllers with bare
// tables.
#pragma once

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "sim/SimVideoStreamModule.h"
#include "tests/common/SensorTestSupport.h"

namespace lifetest {

// Camera paths the tests arrange or inspect.
const char* const kMachineFile = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const kDebugSwitchFile = "/tmp/Debug.sign";
const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";
const char* const kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";
const char* const kSensorConfigDir = "/hd1/moduleConfig/sensorConfig";
const char* const kModuleConfigFile = "/hd1/moduleConfig/moduleConfig.xml";
const char* const kFovFile = "/mnt/mtd/hd1/program/config/sync_fov.ini";
// The bundled style documents.
const std::string kSampleSensorConfig = std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig";

// Commands of the image pipeline the tests look for.
const int kCmdZoom = 1568;
const int kCmdDayNightState = 153;

inline bool exists(const ScratchRoot& p_objRoot, const std::string& p_strCameraPath)
{
    return std::ifstream(p_objRoot.path(p_strCameraPath)).good();
}

// Parameter files are raw little-endian records, the layout of KeyVal on this host.
inline std::vector<KeyVal> readTable(const ScratchRoot& p_objRoot,
                                     const std::string& p_strCameraPath)
{
    std::string strBytes = p_objRoot.readFile(p_strCameraPath);
    std::vector<KeyVal> vecRows(strBytes.size() / sizeof(KeyVal));
    if (!vecRows.empty())
        std::memcpy(vecRows.data(), strBytes.data(), vecRows.size() * sizeof(KeyVal));
    return vecRows;
}

inline void writeTable(const ScratchRoot& p_objRoot, const std::string& p_strCameraPath,
                       const std::vector<KeyVal>& p_vecRows)
{
    p_objRoot.writeFile(p_strCameraPath,
                        std::string(reinterpret_cast<const char*>(p_vecRows.data()),
                                    p_vecRows.size() * sizeof(KeyVal)));
}

inline std::string schemeFile(int p_nChannel, int p_nScheme)
{
    return "/mnt/mtd/code/config_file/sensor" + std::to_string(p_nChannel) + "_" +
           std::to_string(p_nScheme) + ".cfg";
}

inline std::string thermalFile(int p_nScheme)
{
    return "/mnt/mtd/code/config_file/sensor-thermal" + std::to_string(p_nScheme) + ".cfg";
}

// Value of the first row of a key, or kNoRow.
const int kNoRow = -999999;
inline int valueOf(const std::vector<KeyVal>& p_vecRows, u32 p_nKey)
{
    for (const KeyVal& stRow : p_vecRows) {
        if (stRow.key == p_nKey)
            return stRow.value;
    }
    return kNoRow;
}

inline std::vector<u32> keysOf(const std::vector<KeyVal>& p_vecRows)
{
    std::vector<u32> vecKeys;
    for (const KeyVal& stRow : p_vecRows)
        vecKeys.push_back(stRow.key);
    return vecKeys;
}

// The sets (option 0) that reached the simulated library, as (command, value).
inline std::vector<std::pair<int, int>> setsSent()
{
    std::vector<std::pair<int, int>> vecSets;
    for (const SimIaCall& stCall : sim::calls()) {
        if (stCall.opt == IA_CMD_OPT_SET)
            vecSets.push_back({stCall.cmd, stCall.value});
    }
    return vecSets;
}

inline int countCalls(int p_nCmd, int p_nOpt)
{
    int nCount = 0;
    for (const SimIaCall& stCall : sim::calls()) {
        if (stCall.cmd == p_nCmd && stCall.opt == p_nOpt)
            ++nCount;
    }
    return nCount;
}

// A controller with the internals the lifecycle tests arrange and read.
class LifeController : public TestController {
public:
    std::vector<KeyVal> table(u32 p_nScheme) const
    {
        std::vector<KeyVal> vecRows;
        for (u32 i = 0; i < m_nKeyValSum; ++i)
            vecRows.push_back(m_ppUserKeyVal[p_nScheme][i]);
        return vecRows;
    }
    int value(u32 p_nScheme, u32 p_nKey) const
    {
        for (u32 i = 0; i < m_nKeyValSum; ++i) {
            if (m_ppUserKeyVal[p_nScheme][i].key == p_nKey)
                return m_ppUserKeyVal[p_nScheme][i].value;
        }
        return kNoRow;
    }
    void setValue(u32 p_nScheme, u32 p_nKey, int p_nValue)
    {
        for (u32 i = 0; i < m_nKeyValSum; ++i) {
            if (m_ppUserKeyVal[p_nScheme][i].key == p_nKey) {
                m_ppUserKeyVal[p_nScheme][i].value = p_nValue;
                return;
            }
        }
        ADD_FAILURE() << "no row " << p_nKey << " in table " << p_nScheme;
    }
    // Stops the sensor thread, so that a test drives the passes itself.
    void freezeThread() { m_pSensorThread->stop(); }
    bool threadRunning() const { return m_pSensorThread->isRunning(); }
};

// Shared parts of both fixtures: a scratch root, a fresh simulator, instant waits.
class LifeBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        hosttest::clearAll();
        hosttest::setWaitScale(0);
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
    }
    void TearDown() override
    {
        ISensorController::m_nPassKeycmd = -1;
        ISensorController::m_nChanneldDosomething = -1;
        setshowBeawayFalg(true);
        hosttest::clearAll();
        sim::reset();
    }

    void setDebugLevel(int p_nLevel)
    {
        m_objRoot.writeFile(kDebugSwitchFile, std::to_string(p_nLevel) + "\n0\n");
    }
    std::string errorLog() const { return m_objRoot.readFile(kErrorLog); }

    ScratchRoot m_objRoot;
};

// Whole channels brought up from the sample style documents and a machine file.
class ChannelTest : public LifeBase {
protected:
    void SetUp() override
    {
        LifeBase::SetUp();
        std::filesystem::create_directories(m_objRoot.path(kSensorConfigDir));
        std::filesystem::copy(kSampleSensorConfig, m_objRoot.path(kSensorConfigDir),
                              std::filesystem::copy_options::recursive);
        // The directories a camera's flash and memory file system already have.
        for (const char* szDir : {"/tmp", "/mnt/mtd/code/config_file", "/mnt/mtd/log"})
            std::filesystem::create_directories(m_objRoot.path(szDir));
        writeMachine(1, "SIM-IPC");
    }
    void TearDown() override
    {
        for (auto& pCtl : m_vecControllers)
            pCtl->uinit();
        m_vecControllers.clear();
        LifeBase::TearDown();
    }

    void writeMachine(int p_nDeviceType, const std::string& p_strModel)
    {
        m_objRoot.writeFile(kMachineFile, "[machine]\ndeviceType=" + std::to_string(p_nDeviceType) +
                                              "\nhardwareModel=" + p_strModel +
                                              "\nhardwareCode=0001\n");
    }

    // A controller of a channel, constructed after the machine file is in place.
    LifeController& makeChannel(int p_nChannel, VideoStreamModule* p_pVideo = nullptr)
    {
        m_vecControllers.emplace_back(new LifeController());
        LifeController& objCtl = *m_vecControllers.back();
        objCtl.setChannelID(p_nChannel);
        objCtl.setVideoStreamModule(p_pVideo);
        return objCtl;
    }

    static ModuleConfigure module(const std::string& p_strDetail)
    {
        ModuleConfigure objModule;
        objModule.setModuleId(7);
        objModule.setDetail(p_strDetail);
        objModule.setParameters("(fps=25)");
        return objModule;
    }

    // The usual channel: four schemes and a lens.
    LifeController& bringUp(int p_nChannel,
                            const std::string& p_strDetail = "(max_scheme=4)(lensId=1)",
                            VideoStreamModule* p_pVideo = nullptr)
    {
        LifeController& objCtl = makeChannel(p_nChannel, p_pVideo);
        EXPECT_TRUE(objCtl.init(module(p_strDetail)));
        return objCtl;
    }

    std::vector<std::unique_ptr<LifeController>> m_vecControllers;
};

// A controller with tables and map laid out directly, without files or styles.
class TableTest : public LifeBase {
protected:
    void TearDown() override
    {
        m_objCtl.releaseTables();
        LifeBase::TearDown();
    }

    // S user tables and the factory table, all holding p_vecRows; scheme 0 current.
    void layout(u32 p_nSchemeSum, const std::vector<KeyVal>& p_vecRows)
    {
        ASSERT_TRUE(m_objCtl.layoutTables(p_nSchemeSum, p_vecRows.data(),
                                          static_cast<u32>(p_vecRows.size())));
        for (u32 i = 0; i < p_nSchemeSum && !p_vecRows.empty(); ++i)
            std::memcpy(m_objCtl.m_ppUserKeyVal[i], p_vecRows.data(),
                        p_vecRows.size() * sizeof(KeyVal));
        m_objCtl.buildKeyCmdMap();
        m_objCtl.m_nCurScheme = 0;
    }

    // Scheme keys first (fixed mode, a window that matches nothing), then parameters that the
    // map carries out with a plain library command of their own number.
    static std::vector<KeyVal> rows()
    {
        return {{8000, 0},  {8001, 0},  {8002, 0}, {8003, 0}, {8004, 0}, {34, 50},
                {2337, 60}, {2353, 50}, {144, 2},  {16, 0},   {1536, 0}, {112, 0},
                {2304, 1},  {96, 0},    {49, 500}, {51, 10},  {161, 0},  {163, 0}};
    }

    void setWindow(u32 p_nScheme, int p_nStartHour, int p_nStartMin, int p_nEndHour, int p_nEndMin)
    {
        m_objCtl.setValue(p_nScheme, 8001, p_nStartHour);
        m_objCtl.setValue(p_nScheme, 8002, p_nStartMin);
        m_objCtl.setValue(p_nScheme, 8003, p_nEndHour);
        m_objCtl.setValue(p_nScheme, 8004, p_nEndMin);
    }

    LifeController m_objCtl;
};

}  // namespace lifetest
