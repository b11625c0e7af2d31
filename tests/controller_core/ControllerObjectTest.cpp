// Tests of the controller object: fresh state, machine file, channel rules, schedule check, flags.
#include <climits>

#include "config/sensor.h"
#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// The window rows lead every scheme table, as the style documents list them.
std::vector<KeyVal> windowRows(int p_nStartH, int p_nStartM, int p_nEndH, int p_nEndM)
{
    return {{8000, 1},       {8001, p_nStartH}, {8002, p_nStartM},
            {8003, p_nEndH}, {8004, p_nEndM},   {34, 50}};
}

}  // namespace

TEST_F(CoreTest, FreshObjectHasTheDataModelValuesAndAnIdleThread)
{
    TestController& c = *m_pCtl;
    EXPECT_EQ(0, c.getSensorStatus());
    EXPECT_EQ(0u, c.m_nStatus.load());
    EXPECT_EQ(1, c.m_nCameraID);
    ASSERT_NE(nullptr, c.m_pSensorThread);
    EXPECT_FALSE(c.m_pSensorThread->isRunning());
    EXPECT_EQ("SensorThread", c.m_pSensorThread->getName());
    EXPECT_EQ(-1, c.m_nLastScheme.load());
    EXPECT_EQ(-1, c.m_nCurScheme.load());
    EXPECT_EQ(1, c.m_nParamMode.load());
    EXPECT_EQ(nullptr, c.m_ppUserKeyVal);
    EXPECT_EQ(nullptr, c.m_pstKeyValTmp);
    EXPECT_EQ(nullptr, c.m_pFctKeyVal);
    EXPECT_EQ(nullptr, c.m_pstKeyValCopy);
    EXPECT_EQ(nullptr, c.m_pKeyCmdMap);
    EXPECT_EQ(nullptr, c.m_pVideoStreamModule);
    EXPECT_EQ(0u, c.m_nKeyValSum);
    EXPECT_EQ(8u, c.m_nVersion);
    EXPECT_EQ(170u, c.m_nKeyCmdSum);
    EXPECT_EQ(255u, c.m_nLastInWindow.load());
    EXPECT_FALSE(c.m_bLprMode);
    EXPECT_TRUE(c.m_bShowWDRFalg.load());
    EXPECT_FALSE(c.m_bSchemeByTime.load());
    EXPECT_FALSE(c.m_bSchemeByDN.load());
    EXPECT_FALSE(c.m_bisLimitedIrPower);
    EXPECT_TRUE(c.m_bHasLens);
    EXPECT_FALSE(c.m_bPassShutterOnce.load());
    EXPECT_FALSE(c.m_bThermal);
    EXPECT_TRUE(c.m_bShowLDCFlag.load());
    EXPECT_FALSE(c.m_objZoomFocusParam.getLockZoomFocusEnable());
    EXPECT_EQ(0u, c.getSensorType());
    EXPECT_FALSE(c.isReady());
}

TEST_F(CoreTest, ConstructorReadsTheMachineFileUnderTheRoot)
{
    m_objRoot.writeFile(coretest::kMachineFile,
                        "[machine]\ndeviceType=13\nhardwareModel=Hi3516AV200\n");
    TestController c;
    EXPECT_EQ(13, static_cast<int>(c.m_objMachineInfo.getDeviceType()));
    EXPECT_EQ("Hi3516AV200", c.m_objMachineInfo.getHardwareModel());
    // The machine file's device type drives the channel rule from construction on.
    c.setChannelID(1);
    EXPECT_EQ(2, c.m_nCameraID);
    EXPECT_TRUE(c.m_bThermal);
}

struct ChannelCase {
    int nDeviceType;
    int nRequested;
    int nChannel;
    bool bThermal;
};

class ChannelRuleTest : public CoreTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelRuleTest, SetChannelIdFollowsTheDeviceType)
{
    const ChannelCase& k = GetParam();
    m_pCtl->m_objMachineInfo.setDeviceType(k.nDeviceType);
    m_pCtl->setChannelID(k.nRequested);
    EXPECT_EQ(k.nChannel, m_pCtl->m_nCameraID);
    EXPECT_EQ(k.bThermal, m_pCtl->m_bThermal);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceTypes, ChannelRuleTest,
    ::testing::Values(ChannelCase{13, 1, 2, true}, ChannelCase{13, 2, 2, true},
                      ChannelCase{13, 3, 2, true}, ChannelCase{14, 2, 2, true},
                      ChannelCase{14, 1, 1, false}, ChannelCase{5, 2, 2, false},
                      ChannelCase{17, 2, 2, true}, ChannelCase{19, 2, 2, true},
                      ChannelCase{23, 2, 2, true}, ChannelCase{23, 1, 1, false},
                      ChannelCase{104, 2, 2, false}, ChannelCase{0, 1, 1, false},
                      // Below 1 there is no channel: it stays as it was.
                      ChannelCase{5, 0, 1, false}, ChannelCase{14, -1, 1, false},
                      ChannelCase{0, INT_MIN, 1, false}, ChannelCase{13, INT_MIN, 2, true}));

TEST_F(CoreTest, ChannelBelowOneIsReportedAndNeverReachesTheLibrary)
{
    m_pCtl->setChannelID(3);
    testing::internal::CaptureStdout();
    m_pCtl->setChannelID(INT_MIN);
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(3, m_pCtl->m_nCameraID);
    EXPECT_NE(std::string::npos, strOut.find("p_nChannelID(-2147483648)")) << strOut;

    // The style adaptation, called with such a channel directly, asks the library for channel
    // -1, which names none, and carries on with the style as it is.
    for (int nChannel : {0, -7, INT_MIN}) {
        sim::clearCalls();
        std::string strStyle;
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, getDnaStyle(nChannel, "<SensorStyle><c id=\"34\" value=\"5\"/></SensorStyle>",
                                 strStyle, true, true));
        testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, strStyle.find("value=\"5\"")) << strStyle;
        std::vector<SimIaCall> vecCalls = sim::calls();
        ASSERT_FALSE(vecCalls.empty());
        for (const SimIaCall& stCall : vecCalls)
            EXPECT_EQ(-1, stCall.channel) << nChannel;
    }
}

TEST_F(CoreTest, NothingClearsTheThermalFlag)
{
    m_pCtl->m_objMachineInfo.setDeviceType(14);
    m_pCtl->setChannelID(2);
    m_pCtl->setChannelID(1);
    EXPECT_EQ(1, m_pCtl->m_nCameraID);
    EXPECT_TRUE(m_pCtl->m_bThermal);
}

struct WindowCase {
    int nStartH, nStartM, nEndH, nEndM;
    int nExpected;
};

class ParamCheckTest : public CoreTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ParamCheckTest, ChecksTheCurrentSchemesWindow)
{
    const WindowCase& k = GetParam();
    layout(2, windowRows(0, 0, 24, 0));
    std::vector<KeyVal> vecRows = windowRows(k.nStartH, k.nStartM, k.nEndH, k.nEndM);
    for (size_t r = 0; r < vecRows.size(); ++r)
        m_pCtl->m_ppUserKeyVal[1][r] = vecRows[r];
    m_pCtl->m_nCurScheme = 1;
    EXPECT_EQ(k.nExpected, m_pCtl->paramCheck());
    // Only the current scheme's table counts.
    m_pCtl->m_nCurScheme = 0;
    EXPECT_EQ(0, m_pCtl->paramCheck());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ParamCheckTest,
    ::testing::Values(WindowCase{8, 0, 20, 0, 0}, WindowCase{25, 0, 20, 0, 505},
                      WindowCase{8, 0, 24, 1, 506}, WindowCase{20, 0, 8, 0, 507},
                      WindowCase{8, 0, 8, 0, 507}, WindowCase{24, 0, 24, 0, 507},
                      WindowCase{0, 0, 24, 0, 0}, WindowCase{22, 0, 6, 0, 507},
                      WindowCase{23, 101, 24, 0, 505},
                      // A negative value counts as far beyond the day's end.
                      WindowCase{-1, 0, 20, 0, 505}, WindowCase{8, 0, -1, 0, 506},
                      WindowCase{25, 0, 30, 0, 505}));

TEST_F(CoreTest, ParamCheckWithoutAWindowToReadAnswersZero)
{
    // No tables at all.
    EXPECT_EQ(0, m_pCtl->paramCheck());
    // No current scheme yet.
    layout(1, windowRows(25, 0, 30, 0));
    EXPECT_EQ(0, m_pCtl->paramCheck());
    m_pCtl->releaseTables();

    // A table of four rows: the end minute is not there. The factory table is the last of the
    // block, so a read past it would be caught by the address sanitizer.
    std::vector<KeyVal> vecShort = {{8000, 1}, {8001, 25}, {8002, 0}, {8003, 30}};
    ASSERT_TRUE(m_pCtl->layoutTables(1, vecShort.data(), 4));
    m_pCtl->m_nCurScheme = 1;
    EXPECT_EQ(0, m_pCtl->paramCheck());
    // An index beyond every table.
    m_pCtl->m_nCurScheme = 2;
    EXPECT_EQ(0, m_pCtl->paramCheck());
}

TEST_F(CoreTest, BeawayFlagIsSharedByEveryController)
{
    TestController other;
    bool bShown = true;
    EXPECT_TRUE(getshowBeawayFalg());
    m_pCtl->setShowBeawayFalg(false);
    EXPECT_TRUE(other.getShowBeawayFalg(bShown));
    EXPECT_FALSE(bShown);
    EXPECT_FALSE(getshowBeawayFalg());
    EXPECT_FALSE(g_bShoWBeawayFalg.load());
    setshowBeawayFalg(true);
    EXPECT_TRUE(m_pCtl->getShowBeawayFalg(bShown));
    EXPECT_TRUE(bShown);
}

TEST_F(CoreTest, DisplayFlagAndZoomFocusAccessorsCopyInAndOut)
{
    bool bShown = true;
    m_pCtl->setShowWDRFalg(false);
    EXPECT_TRUE(m_pCtl->getShowWDRFalg(bShown));
    EXPECT_FALSE(bShown);
    m_pCtl->setShowWDRFalg(true);
    EXPECT_TRUE(m_pCtl->getShowWDRFalg(bShown));
    EXPECT_TRUE(bShown);

    SensorZoomFocusParam objIn;
    objIn.setLockZoomFocusEnable(true);
    EXPECT_EQ(0, m_pCtl->setSensorZoomFocusParam(objIn));
    EXPECT_TRUE(m_pCtl->m_objZoomFocusParam.getLockZoomFocusEnable());
    SensorZoomFocusParam objOut;
    EXPECT_EQ(0, m_pCtl->getSensorZoomFocusParam(objOut));
    EXPECT_TRUE(objOut.getLockZoomFocusEnable());
}

TEST_F(CoreTest, SensorTypeIsTheModuleId)
{
    m_pCtl->m_stSysConf.moduleConfig.nModuleId = 7;
    EXPECT_EQ(7u, m_pCtl->getSensorType());
}

TEST_F(CoreTest, VideoStreamModuleIsKeptAsGiven)
{
    SimVideoStreamModule objVideo;
    m_pCtl->setVideoStreamModule(&objVideo);
    EXPECT_EQ(&objVideo, m_pCtl->m_pVideoStreamModule);
    // The module dies with this test; the controller must not keep pointing at it.
    m_pCtl->setVideoStreamModule(nullptr);
    EXPECT_EQ(nullptr, m_pCtl->m_pVideoStreamModule);
}

TEST_F(CoreTest, DestroyingAControllerWithTablesReleasesThem)
{
    // The tables of a controller never brought down by uinit go with it. Nothing here can
    // observe the release: the leak checker of the sanitizer build (-DSENSOR_SANITIZE=ON) is
    // what fails this test when the tables are left behind.
    std::unique_ptr<TestController> pCtl(new TestController());
    std::vector<KeyVal> vecRows = windowRows(8, 0, 20, 0);
    ASSERT_TRUE(pCtl->layoutTables(2, vecRows.data(), static_cast<u32>(vecRows.size())));
    pCtl->buildKeyCmdMap();
    EXPECT_TRUE(pCtl->isReady());
    pCtl.reset();
}
