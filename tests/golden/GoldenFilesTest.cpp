// The parameter and version files that a fixed sequence of host operations leaves on the
// camera's flash, byte for byte against files committed beside this test. Every target runs
// it, so the 32-bit ARM build is held to the same files as the PC build.
//
// After an intended change of the file contents, regenerate the golden files with
//   SENSOR_GOLDEN_UPDATE=1 build/tests/test_golden
// and review the difference before committing it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "sim/SimVideoStreamModule.h"
#include "tests/common/SensorTestSupport.h"

namespace {

const std::string kGoldenDir = std::string(SENSOR_SOURCE_DIR) + "/tests/golden/files";
const std::string kSampleDir = std::string(SENSOR_SAMPLE_DIR);
const std::string kConfigDir = "/mnt/mtd/code/config_file/";

// The detail texts of the sample cameras' module configurations.
const char* const kZoomDetail = "(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)";
const char* const kThermalDetail = "(max_scheme=2)(lensId=0)(sensor=VOX640)";

bool updating()
{
    const char* szUpdate = std::getenv("SENSOR_GOLDEN_UPDATE");
    return szUpdate != nullptr && std::string(szUpdate) == "1";
}

// Where two byte strings first differ, as a parameter-file record: "record 3 (byte 26)".
std::string firstDifference(const std::string& p_strGot, const std::string& p_strWant)
{
    size_t i = 0;
    while (i < p_strGot.size() && i < p_strWant.size() && p_strGot[i] == p_strWant[i])
        ++i;
    char szText[96];
    std::snprintf(szText, sizeof(szText), "record %zu (byte %zu); sizes %zu and %zu",
                  i / sizeof(KeyVal), i, p_strGot.size(), p_strWant.size());
    return szText;
}

class GoldenFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        hosttest::setClock(10, 0);
    }
    void TearDown() override
    {
        hosttest::clearAll();
        sim::reset();
    }

    // A scratch copy of a bundled sample camera with the sample style documents.
    void installCamera(const std::string& p_strCamera)
    {
        m_objRoot.copyTree(kSampleDir + "/cameras/" + p_strCamera);
        std::filesystem::copy(kSampleDir + "/sensorConfig",
                              m_objRoot.path("/hd1/moduleConfig/sensorConfig"),
                              std::filesystem::copy_options::recursive);
    }

    static ModuleConfigure module(const char* p_szDetail)
    {
        ModuleConfigure objModule;
        objModule.setModuleId(1);
        objModule.setDetail(p_szDetail);
        return objModule;
    }

    // Compares the files of the config directory named in p_vecFiles with the golden files of
    // the step (or writes them there when updating).
    void expectFiles(const std::string& p_strStep, const std::vector<std::string>& p_vecFiles)
    {
        for (const std::string& strFile : p_vecFiles) {
            std::string strPath = m_objRoot.path(kConfigDir + strFile);
            ASSERT_TRUE(std::filesystem::exists(strPath)) << p_strStep << ": no " << strFile;
            std::string strGot = readTestFile(strPath);
            std::string strGolden = kGoldenDir + "/" + p_strStep + "/" + strFile;
            if (updating()) {
                std::filesystem::create_directories(kGoldenDir + "/" + p_strStep);
                writeTestFile(strGolden, strGot);
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(strGolden)) << "no golden file " << strGolden;
            std::string strWant = readTestFile(strGolden);
            EXPECT_TRUE(strGot == strWant)
                << p_strStep << "/" << strFile << " differs from its golden file at "
                << firstDifference(strGot, strWant);
        }
    }

    ScratchRoot m_objRoot;
};

TEST_F(GoldenFilesTest, ZoomCameraThroughSetsFlushSchemeSwitchMirrorAndReset)
{
    installCamera("ipc-zoom");
    SimVideoStreamModule objVideo;
    ISensorController objCtl;
    objCtl.setChannelID(1);
    objCtl.setVideoStreamModule(&objVideo);
    ASSERT_TRUE(objCtl.init(module(kZoomDetail)));
    expectFiles("1-init", {"snsversion.cfg", "sensor1_0.cfg", "sensor1_1.cfg", "sensor1_2.cfg",
                           "sensor1_3.cfg"});

    // Brightness, contrast and sharpness into scheme 0, then stored.
    ASSERT_EQ(0, objCtl.setParameters("(34,40)(2353,55)(2321,70)", true));
    ASSERT_EQ(0, objCtl.flush());
    expectFiles("2-set-flush", {"sensor1_0.cfg"});

    // The host picks scheme 2, changes brightness there and mirrors the picture: the mirror
    // setter stores the scheme by itself.
    ASSERT_TRUE(objCtl.setParamScheme(2));
    ASSERT_EQ(0, objCtl.setParameters("(34,65)", true));
    ASSERT_TRUE(objCtl.setMirrorMode(1));
    expectFiles("3-scheme-mirror", {"sensor1_0.cfg", "sensor1_2.cfg"});

    // Reset: factory values, the files written anew.
    ASSERT_TRUE(objCtl.resetParameters());
    expectFiles("4-reset", {"snsversion.cfg", "sensor1_0.cfg", "sensor1_2.cfg"});
    objCtl.uinit();
}

TEST_F(GoldenFilesTest, ThermalChannelFilesCarryNoChannelNumber)
{
    installCamera("thermal-dual");
    SimVideoStreamModule objVideo;
    ISensorController objCtl;
    objCtl.setChannelID(2);
    objCtl.setVideoStreamModule(&objVideo);
    ASSERT_TRUE(objCtl.init(module(kThermalDetail)));
    ASSERT_EQ(0, objCtl.setParameters("(34,45)", true));
    ASSERT_EQ(0, objCtl.flush());
    expectFiles("thermal", {"snsversion.cfg", "sensor-thermal0.cfg", "sensor-thermal1.cfg"});
    objCtl.uinit();
}

}  // namespace
