// Tests of the simulated video module: streams, limited-frames answers, refusals, busy polls, log.
#include <gtest/gtest.h>
#include <vector>

#include "sim/SimVideoStreamModule.h"
#include "tests/sim/SimTestSupport.h"

namespace {

// The controller reaches the module through its base class only.
class SimVideoStreamModuleTest : public ::testing::Test {
protected:
    // m_objSim is declared before m_pModule, so it is already built when its address is converted
    // to the base class pointer.
    SimVideoStreamModuleTest() : m_pModule(&m_objSim) {}

    // Tests configure and inspect the simulator through this object and make the controller's
    // calls through m_pModule, which points at the same one. GoogleTest builds a new fixture for
    // each test, so refusals, busy polls and logs do not carry over.
    SimVideoStreamModule m_objSim;
    VideoStreamModule* m_pModule;
};

AVStreamParam stream(int encoderType, int height)
{
    AVStreamParam param;
    param.setVideoEncoderType(encoderType);
    param.setVideoHeight(height);
    return param;
}

}  // namespace

TEST_F(SimVideoStreamModuleTest, DefaultIsOneH264StreamOf1080Lines)
{
    std::vector<AVStreamParam> streams;
    ASSERT_EQ(0, m_pModule->getAllStreamParam(streams));
    ASSERT_EQ(1u, streams.size());
    EXPECT_EQ(1, streams[0].getVideoEncoderType());
    EXPECT_EQ(1080, streams[0].getVideoHeight());
}

TEST_F(SimVideoStreamModuleTest, ConfiguredStreamsReplaceTheDefaultAndAreAppended)
{
    m_objSim.setStreams({stream(1, 1080), stream(1, 240), stream(2, 576)});
    // The vector starts with one marker row (9, 9). The call must append: 1 + 3 gives 4 rows, the
    // marker stays at index 0, and the configured streams stand at 1 to 3, so streams[2] is the
    // one of 240 lines.
    std::vector<AVStreamParam> streams(1, stream(9, 9));
    ASSERT_EQ(0, m_pModule->getAllStreamParam(streams));
    ASSERT_EQ(4u, streams.size());
    EXPECT_EQ(9, streams[0].getVideoEncoderType());
    EXPECT_EQ(240, streams[2].getVideoHeight());
    EXPECT_EQ(2, streams[3].getVideoEncoderType());
}

TEST_F(SimVideoStreamModuleTest, LimitedFramesAnswersArePerChannel)
{
    LimitedFramesWDRModeParam param;
    param.setLimitFramesModeId(0);
    param.setLimitWdr(1);
    param.setLDCSupport(1);
    param.setLDCSwitch(1);
    m_objSim.setLimitedFramesWDRModeParam(2, param);

    LimitedFramesWDRModeParam answer;
    // Starts at 7 so that the expected 0 can only come from the call.
    answer.setLimitFramesModeId(7);
    ASSERT_EQ(0, m_pModule->getLimitedFramesWDRModeParam(2, answer));
    EXPECT_EQ(0, answer.getLimitFramesModeId());
    EXPECT_EQ(1, answer.getLimitWdr());
    EXPECT_EQ(1, answer.getLDCSupport());
    EXPECT_EQ(1, answer.getLDCSwitch());

    // answer still holds the ones of channel 2, so the zeros below show that the record is
    // overwritten for an unconfigured channel too.
    ASSERT_EQ(0, m_pModule->getLimitedFramesWDRModeParam(1, answer));
    EXPECT_EQ(0, answer.getLimitWdr()) << "an unconfigured channel answers the plain record";
    EXPECT_EQ(0, answer.getLDCSupport());
}

TEST_F(SimVideoStreamModuleTest, RefusedKeysAnswerTheirResultAndEveryNotificationIsLogged)
{
    m_objSim.refuseKey(2370, 5);
    EXPECT_EQ(0, m_pModule->notifySensorParam(1, 2368, 1));
    EXPECT_EQ(5, m_pModule->notifySensorParam(1, 2370, 0));
    // A result of 0 lifts the refusal, so the same key succeeds in the next call.
    m_objSim.refuseKey(2370, 0);
    EXPECT_EQ(0, m_pModule->notifySensorParam(2, 2370, 1));

    std::vector<SimVideoStreamModule::Notification> log = m_objSim.notifications();
    // An ASSERT, because the loop below indexes the three expected rows by the size of the log.
    ASSERT_EQ(3u, log.size());
    // The columns are channel, key, value and result. The refused call is logged as well, with its
    // result 5.
    const int expected[3][4] = {{1, 2368, 1, 0}, {1, 2370, 0, 5}, {2, 2370, 1, 0}};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(expected[i][0], log[i].channel) << i;
        EXPECT_EQ(expected[i][1], log[i].key) << i;
        EXPECT_EQ(expected[i][2], log[i].value) << i;
        EXPECT_EQ(expected[i][3], log[i].result) << i;
    }
    m_objSim.clearNotifications();
    EXPECT_TRUE(m_objSim.notifications().empty());
}

TEST_F(SimVideoStreamModuleTest, BusyForTheGivenNumberOfPolls)
{
    EXPECT_EQ(0, m_pModule->isBusy());
    m_objSim.setBusyPolls(3);
    EXPECT_EQ(0, m_objSim.busyPollCount()) << "the count starts with the busy time";
    std::vector<int> answers;
    for (int poll = 0; poll < 5; ++poll) {
        // Any nonzero answer counts as busy, so it is reduced to 1 before the comparison.
        answers.push_back(m_pModule->isBusy() != 0);
    }
    EXPECT_EQ(std::vector<int>({1, 1, 1, 0, 0}), answers);
    // Polls answered after the busy time still count: 3 busy and 2 idle make 5. The poll made
    // before setBusyPolls does not.
    EXPECT_EQ(5, m_objSim.busyPollCount());
}

TEST_F(SimVideoStreamModuleTest, TracePrintsOneLinePerNotification)
{
    TraceCapture trace;
    m_objSim.setTrace(trace.stream());
    m_objSim.refuseKey(9000, -2);
    m_pModule->notifySensorParam(1, 2368, 1);
    m_pModule->notifySensorParam(2, 9000, -40);
    // Detached before the third notification, which must therefore be missing from the text. It
    // also keeps the module from holding a stream that trace closes at the end of the test.
    m_objSim.setTrace(nullptr);
    m_pModule->notifySensorParam(1, 2368, 2);
    EXPECT_EQ(
        "video ch=1 key=2368 value=1 -> 0\n"
        "video ch=2 key=9000 value=-40 -> -2\n",
        trace.text());
}
