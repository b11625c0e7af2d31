// Tests of the command bridge against the simulated library and video module.
#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// The lock is set through the controller's own setter; the bridge then consults it when a command
// is about to be sent.
void lockLens(TestController& p_objCtl, bool p_bLocked)
{
    SensorZoomFocusParam objParam;
    objParam.setLockZoomFocusEnable(p_bLocked);
    p_objCtl.setSensorZoomFocusParam(objParam);
}

// Keeps the order and the repeats of the calls, so comparing the result checks which commands went
// out, how often and in what sequence.
std::vector<int> calledCommands()
{
    std::vector<int> vecCmds;
    for (const SimIaCall& stCall : sim::calls())
        vecCmds.push_back(stCall.cmd);
    return vecCmds;
}

}  // namespace

// A skipped command returns 0 like a successful one, and a skipped get leaves the caller's
// variable alone, here at 1234. Callers therefore have to start with a sensible value.
TEST_F(CoreTest, LensLockSkipsOnlyTheLensCommands)
{
    lockLens(*m_pCtl, true);
    int nValue = 1234;
    EXPECT_EQ(0, m_pCtl->doIaCmd(1552, IA_CMD_OPT_GET, &nValue));
    EXPECT_EQ(1234, nValue);
    // 1536 and 1616 are the ends of the locked range, and the next loop takes 1535 and 1617 just
    // outside it.
    for (u32 nCmd : {1536u, 1616u, 1569u, 1584u, 1606u, 1607u}) {
        nValue = 1;
        EXPECT_EQ(0, m_pCtl->doIaCmd(nCmd, IA_CMD_OPT_SET, &nValue)) << nCmd;
    }
    EXPECT_TRUE(sim::calls().empty());

    for (u32 nCmd : {1535u, 1617u, 1632u, 1648u, 34u}) {
        nValue = 1;
        // The result is left unchecked, because the point is that the command reaches the library,
        // whatever the library answers.
        m_pCtl->doIaCmd(nCmd, IA_CMD_OPT_SET, &nValue);
    }
    EXPECT_EQ((std::vector<int>{1535, 1617, 1632, 1648, 34}), calledCommands());

    // Unlocked, the lens commands pass again.
    sim::clearCalls();
    lockLens(*m_pCtl, false);
    nValue = 1;
    m_pCtl->doIaCmd(1616, IA_CMD_OPT_SET, &nValue);
    EXPECT_EQ((std::vector<int>{1616}), calledCommands());
}

// Cameras count from 1 and library channels from 0, so camera 3 has to arrive as channel 2.
// Positive and negative results both have to come back as they are.
TEST_F(CoreTest, BaseHandlerPassesChannelAndResultUnchanged)
{
    struct Case {
        int nCamera;
        u32 nCmd;
        u32 nOpt;
        int nInjected;
    };
    const Case cases[] = {
        {1, 34, IA_CMD_OPT_SET, 0},  {1, 34, IA_CMD_OPT_SET, -7},   {2, 2337, IA_CMD_OPT_SET, 5},
        {3, 96, IA_CMD_OPT_SET, -1}, {1, 1552, IA_CMD_OPT_GET, -4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nCmd);
        sim::clearCalls();
        sim::clearInjections();
        sim::injectResult(static_cast<int>(k.nCmd), static_cast<int>(k.nOpt), k.nInjected);
        m_pCtl->m_nCameraID = k.nCamera;
        int nValue = 42;
        EXPECT_EQ(k.nInjected, m_pCtl->doIaCmd(k.nCmd, k.nOpt, &nValue));
        std::vector<SimIaCall> vecCalls = sim::calls();
        ASSERT_EQ(1u, vecCalls.size());
        EXPECT_EQ(k.nCamera - 1, vecCalls[0].channel);
        EXPECT_EQ(static_cast<int>(k.nCmd), vecCalls[0].cmd);
        EXPECT_EQ(static_cast<int>(k.nOpt), vecCalls[0].opt);
    }
    // A get writes the library's value into the caller's variable.
    sim::clearInjections();
    sim::setValue(0, 34, 77);
    // The value 77 was set for channel 0, which belongs to camera 1.
    m_pCtl->m_nCameraID = 1;
    int nRead = 0;
    EXPECT_EQ(0, m_pCtl->doIaCmd(34, IA_CMD_OPT_GET, &nRead));
    EXPECT_EQ(77, nRead);
}

// Bits 0x01, 0x08, 0x10 and 0x20 hold the commands back, 0x02 and 0x04 do not. One holding bit is
// enough: 0x06 passes, while 0x24 is held because of 0x20.
TEST_F(CoreTest, BusyMaskHoldsUserAndShutterCommands)
{
    struct Case {
        u32 nStatus;
        bool bPasses;
    };
    const Case cases[] = {{0x00, true},  {0x01, false}, {0x02, true}, {0x04, true}, {0x08, false},
                          {0x10, false}, {0x20, false}, {0x06, true}, {0x24, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nStatus);
        m_pCtl->m_nStatus = k.nStatus;
        sim::clearCalls();
        int nValue = 1;
        // A held command also returns 0, so the recorded calls are what tells the two outcomes
        // apart.
        EXPECT_EQ(0, m_pCtl->doIaCmd_User(1554, IA_CMD_OPT_SET, &nValue));
        EXPECT_EQ(0, m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue));
        std::vector<int> vecExpected;
        if (k.bPasses)
            vecExpected = {1554, 8211};
        EXPECT_EQ(vecExpected, calledCommands());
    }
}

// Complements the busy test: when a command does pass, the library's code is returned and not
// replaced by 0.
TEST_F(CoreTest, UserCommandResultComesBackWhenItPasses)
{
    sim::injectResult(83, IA_CMD_OPT_SET, -9);
    int nValue = 1;
    EXPECT_EQ(-9, m_pCtl->doIaCmd_User(83, IA_CMD_OPT_SET, &nValue));
    sim::injectResult(8211, IA_CMD_OPT_SET, 3);
    EXPECT_EQ(3, m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue));
}

// The flag lets one shutter command past the busy check and is cleared by it. The second call is
// held, although it returns 0 as well.
TEST_F(CoreTest, OneShutterCommandPassesWhileBusyAfterShutdown)
{
    m_pCtl->m_bPassShutterOnce = true;
    m_pCtl->m_nStatus = SENSOR_STATUS_INIT;
    int nValue = 3;
    EXPECT_EQ(0, m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(0, m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ((std::vector<int>{8211}), calledCommands());
    EXPECT_FALSE(m_pCtl->m_bPassShutterOnce.load());

    // The pass is used up by the first shutter command even when the controller is idle.
    sim::clearCalls();
    m_pCtl->m_bPassShutterOnce = true;
    m_pCtl->m_nStatus = 0;
    // Idle, this command would have passed without the flag, yet it still clears it. The next one
    // meets a busy controller with no pass left, so one call is recorded in total.
    m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue);
    EXPECT_FALSE(m_pCtl->m_bPassShutterOnce.load());
    m_pCtl->m_nStatus = SENSOR_STATUS_SWITCH;
    m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue);
    EXPECT_EQ((std::vector<int>{8211}), calledCommands());
}

TEST_F(CoreTest, AutoFocusOnceNeedsALensAndOnVisibleChannelsAValue)
{
    struct Case {
        bool bHasLens;
        bool bThermal;
        int nValue;
        bool bSent;
    };
    // Command 1539 goes out when there is a lens and either the channel is thermal or the value is
    // not zero. -1 counts as a value, so the test is for non-zero and not for positive.
    const Case cases[] = {
        {true, false, 0, false}, {true, false, 1, true},  {true, false, -1, true},
        {true, true, 0, true},   {true, true, 1, true},   {false, false, 1, false},
        {false, true, 0, false}, {false, true, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.bHasLens << k.bThermal << k.nValue);
        sim::clearCalls();
        m_pCtl->m_bHasLens = k.bHasLens;
        m_pCtl->m_bThermal = k.bThermal;
        int nValue = k.nValue;
        // 0 is returned whether or not the command was sent.
        EXPECT_EQ(0, m_pCtl->doIaCmd_User(1539, IA_CMD_OPT_SET, &nValue));
        std::vector<SimIaCall> vecCalls = sim::calls();
        ASSERT_EQ(k.bSent ? 1u : 0u, vecCalls.size());
        if (k.bSent) {
            EXPECT_EQ(1539, vecCalls[0].cmd);
            EXPECT_EQ(k.nValue, vecCalls[0].value);
        }
    }
    // Other user commands do not depend on the lens flag or the value.
    sim::clearCalls();
    m_pCtl->m_bHasLens = false;
    int nZero = 0;
    m_pCtl->doIaCmd_User(1553, IA_CMD_OPT_SET, &nZero);
    EXPECT_EQ((std::vector<int>{1553}), calledCommands());
}

// With no module attached there is nobody to tell, and that counts as success. The debug parameter
// is not sent to the sensor library instead.
TEST_F(CoreTest, NotifyToVideoWithoutAModuleSucceeds)
{
    EXPECT_EQ(0, m_pCtl->notifyToVideo(2416, 1));
    int nValue = 5;
    EXPECT_EQ(0, m_pCtl->test_debugParam(190, IA_CMD_OPT_SET, &nValue));
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(CoreTest, NotifyToVideoChoosesTheVideoChannel)
{
    struct Case {
        int nDeviceType;
        int nCamera;
        int nVideoChannel;
    };
    // For device type 13 both cameras map to video channel 1; for the other types listed the
    // channel is the camera number. Camera 2 therefore gives 1 on type 13 and 2 on type 14.
    const Case cases[] = {{13, 2, 1}, {13, 1, 1}, {14, 2, 2}, {5, 1, 1}, {5, 3, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.nDeviceType << "/" << k.nCamera);
        // A new module for each case, so its list of notifications starts empty and has to hold
        // exactly one entry afterwards.
        SimVideoStreamModule objVideo;
        m_pCtl->setVideoStreamModule(&objVideo);
        m_pCtl->m_objMachineInfo.setDeviceType(k.nDeviceType);
        m_pCtl->m_nCameraID = k.nCamera;
        EXPECT_EQ(0, m_pCtl->notifyToVideo(2384, 1));
        std::vector<SimVideoStreamModule::Notification> vecSeen = objVideo.notifications();
        ASSERT_EQ(1u, vecSeen.size());
        EXPECT_EQ(k.nVideoChannel, vecSeen[0].channel);
        EXPECT_EQ(2384, vecSeen[0].key);
        EXPECT_EQ(1, vecSeen[0].value);
        // The module is a local of the loop body, so it is detached before it goes out of scope
        // and the controller is not left with a dangling pointer.
        m_pCtl->setVideoStreamModule(nullptr);
    }
}

// The refusal applies to one key, so 2416 returns -12 while 2417 still succeeds.
TEST_F(CoreTest, NotifyToVideoPassesTheRefusalUp)
{
    SimVideoStreamModule objVideo;
    objVideo.refuseKey(2416, -12);
    m_pCtl->setVideoStreamModule(&objVideo);
    EXPECT_EQ(-12, m_pCtl->notifyToVideo(2416, 1));
    EXPECT_EQ(0, m_pCtl->notifyToVideo(2417, 1));
    m_pCtl->setVideoStreamModule(nullptr);
}

// The module refuses key 191 with -3 and the result is 0 all the same, in contrast to
// notifyToVideo, which hands the refusal up.
TEST_F(CoreTest, TestParameterGoesToTheVideoModuleOnlyAndAlwaysSucceeds)
{
    SimVideoStreamModule objVideo;
    objVideo.refuseKey(191, -3);
    m_pCtl->setVideoStreamModule(&objVideo);
    int nValue = -20;
    EXPECT_EQ(0, m_pCtl->test_debugParam(191, IA_CMD_OPT_SET, &nValue));
    std::vector<SimVideoStreamModule::Notification> vecSeen = objVideo.notifications();
    ASSERT_EQ(1u, vecSeen.size());
    EXPECT_EQ(191, vecSeen[0].key);
    EXPECT_EQ(-20, vecSeen[0].value);
    EXPECT_TRUE(sim::calls().empty());
    m_pCtl->setVideoStreamModule(nullptr);
}

TEST_F(CoreTest, ShutdownLetsExactlyOneShutterCommandThroughTheNextBusyPhase)
{
    // uinit of an initialised controller grants the pass; the next start-up is busy.
    m_pCtl->m_nStatus = SENSOR_STATUS_READY;
    // uinit sets the status back to 0 and grants the pass. The start-up status is then set by hand
    // to stand for the next busy phase.
    m_pCtl->uinit();
    EXPECT_EQ(0, m_pCtl->getSensorStatus());
    EXPECT_TRUE(m_pCtl->m_bPassShutterOnce.load());
    m_pCtl->m_nStatus = SENSOR_STATUS_INIT;
    int nValue = 2;
    // The three calls all return 0, but the first uses up the pass and the other two are held, so
    // a single 8211 is recorded.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, m_pCtl->doIaCmdShutter(8211, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ((std::vector<int>{8211}), calledCommands());
}
