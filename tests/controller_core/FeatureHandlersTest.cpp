// Tests of the feature handlers: what reaches the library and the video module, in order.
#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;
using coretest::OrderedVideo;

namespace {

// A scheme table with the day/night partners the records are assembled from.
const std::vector<KeyVal> kRows = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 24}, {8004, 0},
                                   {145, 30}, {146, 60}, {154, 2},  {149, 18},  {150, 30},
                                   {151, 7},  {152, 15}, {2368, 0}, {2385, 0}};

// One notification as the test expects it, with the library calls made before it.
struct Seen {
    int nKey;
    int nValue;
    // Taken from OrderedVideo at the moment of the notification: 0 means the video module was told
    // before the library, 1 means it was told after the first call.
    size_t nLibCallsBefore;
    // Compares all three fields, so a notification with the right key and value still fails a test
    // when it comes on the wrong side of the library call.
    bool operator==(const Seen& o) const
    {
        return nKey == o.nKey && nValue == o.nValue && nLibCallsBefore == o.nLibCallsBefore;
    }
};

// Lets a failed vector comparison print readable entries such as {2370=0 after 0} instead of raw
// bytes. It sits in the namespace of Seen so that the test framework finds it by argument lookup.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << "{" << s.nKey << "=" << s.nValue << " after " << s.nLibCallsBefore << "}";
}

// Gives each handler test two schemes filled with the same rows, scheme 0 as the current one, and
// a video module that notes its place among the library calls.
class HandlerTest : public CoreTest {
protected:
    void SetUp() override
    {
        // The base must run first: it resets the simulator and creates the controller that the
        // next lines use.
        CoreTest::SetUp();
        layout(2, kRows);
        m_pCtl->m_nCurScheme = 0;
        m_pCtl->setVideoStreamModule(&m_objVideo);
    }
    void TearDown() override
    {
        // The controller keeps a bare pointer to the fixture's video module. It is detached while
        // the controller still exists, because the base TearDown destroys the controller and
        // leaves m_pCtl null.
        m_pCtl->setVideoStreamModule(nullptr);
        CoreTest::TearDown();
    }
    // Joins two parallel logs by index: the base class's notifications and OrderedVideo's counts.
    // Entry i of one belongs to entry i of the other only as long as both are emptied together, as
    // clearLogs does.
    std::vector<Seen> seen()
    {
        std::vector<Seen> vecSeen;
        std::vector<SimVideoStreamModule::Notification> vecNotes = m_objVideo.notifications();
        for (size_t i = 0; i < vecNotes.size(); ++i)
            vecSeen.push_back(
                {vecNotes[i].key, vecNotes[i].value, m_objVideo.m_vecLibCallsBefore[i]});
        return vecSeen;
    }
    // The record words of the only library call.
    std::vector<int> onlyCallWords(int p_nCmd)
    {
        std::vector<SimIaCall> vecCalls = sim::calls();
        EXPECT_EQ(1u, vecCalls.size());
        // EXPECT_EQ records a failure but carries on, so this check keeps the indexing below from
        // reading an empty list. The empty result then fails the caller's comparison as well.
        if (vecCalls.size() != 1)
            return {};
        EXPECT_EQ(p_nCmd, vecCalls[0].cmd);
        EXPECT_EQ(IA_CMD_OPT_SET, vecCalls[0].opt);
        return vecCalls[0].words;
    }
    // Starts a new step within one test. The library log and both video logs go together, so
    // onlyCallWords sees a single call again and the counts in Seen restart from 0. Injected
    // results have their own call, sim::clearInjections.
    void clearLogs()
    {
        sim::clearCalls();
        m_objVideo.clearNotifications();
        m_objVideo.m_vecLibCallsBefore.clear();
    }

    OrderedVideo m_objVideo;
};

}  // namespace

// The record's words are the key 145 threshold, the key 146 threshold and the sensitivity. A new
// 145 of 40 goes out as 40, 60, 0: the 60 is read from the current table, while the sensitivity
// word stays 0 although the table holds 2.
TEST_F(HandlerTest, ThresholdRecordTakesItsPartnerFromTheCurrentScheme)
{
    int nValue = 40;
    EXPECT_EQ(0, m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ((std::vector<int>{40, 60, 0}), onlyCallWords(145));
    // Puts the new value in the table, so that the record for key 146 below carries 40 as its
    // partner and not the original 30.
    m_pCtl->setKeyValToCache(0, 145, 40, false);

    clearLogs();
    nValue = 70;
    EXPECT_EQ(0, m_pCtl->doDNThr(146, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ((std::vector<int>{40, 70, 0}), onlyCallWords(146));

    clearLogs();
    nValue = 3;
    EXPECT_EQ(0, m_pCtl->doDNThr(154, IA_CMD_OPT_SET, &nValue));
    // The reverse case: a sensitivity change sends zeros for both thresholds, although the table
    // holds 40 and 60 at this point.
    EXPECT_EQ((std::vector<int>{0, 0, 3}), onlyCallWords(154));

    // The partner comes from whichever scheme is current.
    clearLogs();
    // Only scheme 1 gets 90 while scheme 0 keeps 60, so a 90 in the record proves which table was
    // read.
    m_pCtl->setKeyValToCache(1, 146, 90, false);
    m_pCtl->m_nCurScheme = 1;
    nValue = 41;
    m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue);
    EXPECT_EQ((std::vector<int>{41, 90, 0}), onlyCallWords(145));
    EXPECT_TRUE(m_objVideo.notifications().empty());
}

TEST_F(HandlerTest, ThresholdRecordWithoutACurrentSchemeHasZeroPartners)
{
    // Undoes the fixture's choice of scheme 0. The tables are still there with 60 for key 146, yet
    // the record must carry 0, and the command must still be sent.
    m_pCtl->m_nCurScheme = -1;
    int nValue = 40;
    m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue);
    EXPECT_EQ((std::vector<int>{40, 0, 0}), onlyCallWords(145));
}

TEST_F(HandlerTest, RefusedThresholdCountsAsDoneOnlyWhileRestoringTheLastParameters)
{
    // One injection serves the whole test: each later call for command 145 is refused with -3, and
    // only the controller's status changes what the handler returns.
    sim::injectResult(145, IA_CMD_OPT_SET, -3);
    int nValue = 40;
    EXPECT_EQ(-3, m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue));
    for (u32 nStatus :
         {SENSOR_STATUS_INIT, SENSOR_STATUS_RESET, SENSOR_STATUS_SWITCH, SENSOR_STATUS_READY}) {
        m_pCtl->m_nStatus = nStatus;
        EXPECT_EQ(-3, m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue)) << nStatus;
    }
    m_pCtl->m_nStatus = SENSOR_STATUS_RESTORE_LAST;
    EXPECT_EQ(0, m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue));
    // With a second bit set the refusal is still swallowed, so the handler has to test for the
    // restore bit and not compare the whole status word.
    m_pCtl->m_nStatus = SENSOR_STATUS_RESTORE_LAST | SENSOR_STATUS_READY;
    EXPECT_EQ(0, m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue));
    m_pCtl->m_nStatus = 0;
    // The command was sent every time.
    EXPECT_EQ(7u, sim::calls().size());
}

TEST_F(HandlerTest, ThresholdRecordIsTracedAtLevelSix)
{
    // The level is read from the switch file under the scratch root, so the file has to be written
    // before the handler runs.
    setDebugLevel(6);
    int nValue = 40;
    ::testing::internal::CaptureStdout();
    m_pCtl->doDNThr(145, IA_CMD_OPT_SET, &nValue);
    std::string strOut = ::testing::internal::GetCapturedStdout();
    // Searches for a part of the output, so other lines may surround it. The 40 is the value
    // passed in and the 60 is the partner from scheme 0.
    EXPECT_NE(
        std::string::npos,
        strOut.find("\33[0m\33[0mm_nCurScheme(0) dn_thr_st.d2n_thr(40) dn_thr_st.n2d_thr(60)  "
                    "dn_thr_st.dn_sensitivity(0)\n\33[0m"))
        << strOut;
}

TEST_F(HandlerTest, SwitchingTimeRecordFillsTheCommandsFieldFromTheValue)
{
    struct Case {
        u32 nCmd;
        int nValue;
        std::vector<int> vecWords;
    };
    // The table holds 18, 30, 7, 15 for keys 149 to 152, and each case replaces just the word of
    // its own key. Nothing is stored between cases: after 151 was sent as 6, the next record shows
    // 7 there again.
    const Case cases[] = {
        {151, 6, {18, 30, 6, 15}},
        {149, 19, {19, 30, 7, 15}},
        {150, 45, {18, 45, 7, 15}},
        {152, 5, {18, 30, 7, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nCmd);
        clearLogs();
        int nValue = k.nValue;
        EXPECT_EQ(0, m_pCtl->doDNTime(k.nCmd, IA_CMD_OPT_SET, &nValue));
        EXPECT_EQ(k.vecWords, onlyCallWords(static_cast<int>(k.nCmd)));
    }
    // With the fresh status, which has no restore bit, the library's refusal is handed back
    // unchanged.
    sim::injectResult(151, IA_CMD_OPT_SET, -8);
    int nValue = 6;
    EXPECT_EQ(-8, m_pCtl->doDNTime(151, IA_CMD_OPT_SET, &nValue));
}

TEST_F(HandlerTest, SwitchingTimeRecordIsTracedAtLevelSix)
{
    setDebugLevel(6);
    int nValue = 6;
    ::testing::internal::CaptureStdout();
    m_pCtl->doDNTime(151, IA_CMD_OPT_SET, &nValue);
    std::string strOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("m_nCurScheme(0) dn_time_st.d2n_hour(18) dn_time_st.d2n_min(30) "
                          "dn_time_st.n2d_hour(6) dn_time_st.n2d_min(15) \n"))
        << strOut;
}

TEST_F(HandlerTest, WdrChangeIsBracketedForTheVideoModule)
{
    int nValue = 1;
    EXPECT_EQ(0, m_pCtl->doHwdr(2368, IA_CMD_OPT_SET, &nValue));
    // Key 2370 goes to 0 before the change and back to 1 after it. The counts 0, 0, 1 place the
    // library call between the notification of 2368 and the closing 2370.
    EXPECT_EQ((std::vector<Seen>{{2370, 0, 0}, {2368, 1, 0}, {2370, 1, 1}}), seen());
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(2368, vecCalls[0].cmd);
    EXPECT_EQ(1, vecCalls[0].value);
    EXPECT_EQ(1, nValue);
}

TEST_F(HandlerTest, WdrResultIsTheVideoModulesForTheKey)
{
    // The library refusing is reported but does not fail the handler.
    sim::injectResult(2368, IA_CMD_OPT_SET, -5);
    int nValue = 2;
    EXPECT_EQ(0, m_pCtl->doHwdr(2368, IA_CMD_OPT_SET, &nValue));
    // The video module refusing the key fails it, and the library is still told.
    sim::clearInjections();
    // Without this the counts below would include the call and the notifications of the first half
    // of the test.
    clearLogs();
    m_objVideo.refuseKey(2368, -6);
    EXPECT_EQ(-6, m_pCtl->doHwdr(2368, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(1u, sim::calls().size());
    // The refused key does not cut the sequence short: the closing notification of 2370 still goes
    // out, so the video module is not left in the opened state.
    EXPECT_EQ(3u, m_objVideo.notifications().size());
}

TEST_F(HandlerTest, HiddenWdrAndBeawayStoreZeroAndSendNothing)
{
    m_pCtl->setShowWDRFalg(false);
    int nValue = 1;
    EXPECT_EQ(0, m_pCtl->doHwdr(2368, IA_CMD_OPT_SET, &nValue));
    // The handler writes 0 through the caller's pointer and answers success, so a caller that
    // stores the value afterwards stores 0 and not the 1 it asked for.
    EXPECT_EQ(0, nValue);

    // This flag is shared by all controllers and outlives the test; the base TearDown sets it back
    // to true.
    setshowBeawayFalg(false);
    nValue = 1;
    EXPECT_EQ(0, m_pCtl->doBeaway(2385, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(0, nValue);
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_TRUE(m_objVideo.notifications().empty());

    // Dispatched through the map as the setters do, the stored value is the one left behind.
    m_pCtl->buildKeyCmdMap();
    keycmd stRow;
    ASSERT_GE(m_pCtl->findFromKeyCmdMap(m_pCtl->m_pKeyCmdMap, 2368, stRow), 0);
    KeyVal stRecord = {2368, 1};
    // The handler gets the address of the record's own value, so its 0 lands in stRecord before
    // the next line stores it.
    EXPECT_EQ(0, (m_pCtl.get()->*stRow.pHandler)(stRow.nIaCmd, IA_CMD_OPT_SET, &stRecord.value));
    m_pCtl->setKeyValToCache(0, stRecord.key, static_cast<u32>(stRecord.value), false);
    // Starts from 9 so that a lookup that writes nothing cannot pass for a stored 0.
    u32 nStored = 9;
    m_pCtl->getKeyValFromCache(0, 2368, nStored);
    EXPECT_EQ(0u, nStored);
}

TEST_F(HandlerTest, BeawayAndMirrorGoToTheVideoModuleThenTheLibrary)
{
    struct Case {
        u32 nKey;
        SensorHandler pHandler;
    };
    const Case cases[] = {{2385, &ISensorController::doBeaway},
                          {2384, &ISensorController::doMirror}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nKey);
        clearLogs();
        // A result of 0 makes the video module accept the key, so each round starts without a
        // refusal.
        m_objVideo.refuseKey(static_cast<int>(k.nKey), 0);
        sim::clearInjections();
        int nValue = 1;
        EXPECT_EQ(0, (m_pCtl.get()->*k.pHandler)(k.nKey, IA_CMD_OPT_SET, &nValue));
        EXPECT_EQ((std::vector<Seen>{{static_cast<int>(k.nKey), 1, 0}}), seen());
        std::vector<SimIaCall> vecCalls = sim::calls();
        ASSERT_EQ(1u, vecCalls.size());
        EXPECT_EQ(static_cast<int>(k.nKey), vecCalls[0].cmd);
        EXPECT_EQ(1, vecCalls[0].value);
        EXPECT_EQ(1, nValue);

        // The library's answer is the result; the video module's refusal is only reported.
        m_objVideo.refuseKey(static_cast<int>(k.nKey), -2);
        EXPECT_EQ(0, (m_pCtl.get()->*k.pHandler)(k.nKey, IA_CMD_OPT_SET, &nValue));
        sim::injectResult(static_cast<int>(k.nKey), IA_CMD_OPT_SET, -4);
        // Both sides refuse here, the video module with -2 and the library with -4, and the -4
        // shows whose answer counts.
        EXPECT_EQ(-4, (m_pCtl.get()->*k.pHandler)(k.nKey, IA_CMD_OPT_SET, &nValue));
    }
}

TEST_F(HandlerTest, StabilisationGoesToTheVideoModuleThenTheLibrary)
{
    int nValue = 1;
    EXPECT_EQ(0, m_pCtl->doDIS(2416, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ((std::vector<Seen>{{2416, 1, 0}}), seen());
    EXPECT_EQ(1u, sim::calls().size());
    m_objVideo.refuseKey(2416, -2);
    EXPECT_EQ(0, m_pCtl->doDIS(2416, IA_CMD_OPT_SET, &nValue));
    sim::injectResult(2416, IA_CMD_OPT_SET, -4);
    // As with mirror and beaway, the library's -4 wins over the -2 that the video module still
    // gives.
    EXPECT_EQ(-4, m_pCtl->doDIS(2416, IA_CMD_OPT_SET, &nValue));
}

TEST_F(HandlerTest, ImageAdjustGoesToTheLibraryThenTheVideoModule)
{
    for (u32 nKey : {2432u, 2436u, 2439u}) {
        SCOPED_TRACE(nKey);
        clearLogs();
        int nValue = 3;
        EXPECT_EQ(0, m_pCtl->doImageAdjust(nKey, IA_CMD_OPT_SET, &nValue));
        // The count of 1 shows the opposite order to the mirror handler: the library has already
        // been called when the video module is told.
        EXPECT_EQ((std::vector<Seen>{{static_cast<int>(nKey), 3, 1}}), seen());
        EXPECT_EQ(1u, sim::calls().size());
    }
    // The video module's answer is the result; the library's refusal is only reported.
    sim::injectResult(2436, IA_CMD_OPT_SET, -4);
    int nValue = 3;
    EXPECT_EQ(0, m_pCtl->doImageAdjust(2436, IA_CMD_OPT_SET, &nValue));
    m_objVideo.refuseKey(2436, -7);
    // The library still refuses with -4, so the -7 can only come from the video module.
    EXPECT_EQ(-7, m_pCtl->doImageAdjust(2436, IA_CMD_OPT_SET, &nValue));
}

TEST_F(HandlerTest, PanoramaKeysReachTheVideoModuleOnly)
{
    for (u32 nKey : {8100u, 8105u, 9000u, 9005u, 9101u, 9406u}) {
        SCOPED_TRACE(nKey);
        clearLogs();
        // A negative value checks that the sign survives the trip through the untyped pointer.
        int nValue = -15;
        EXPECT_EQ(0, m_pCtl->doIaCmd_PanoTuning(nKey, IA_CMD_OPT_SET, &nValue));
        EXPECT_EQ((std::vector<Seen>{{static_cast<int>(nKey), -15, 0}}), seen());
    }
    m_objVideo.refuseKey(9003, -1);
    int nValue = 1;
    ::testing::internal::CaptureStdout();
    // Unlike the image adjust handler, this one answers 0 even when the video module refuses; the
    // printed report is the only trace.
    EXPECT_EQ(0, m_pCtl->doIaCmd_PanoTuning(9003, IA_CMD_OPT_SET, &nValue));
    std::string strOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("SNS_SUCCESS == notifyToVideo(nKey, nVal)   ~~~Assertion failed.\n"));
    EXPECT_TRUE(sim::calls().empty());
}

// Uses the plain fixture, where no video module was ever set. The WDR handler's result comes from
// the video module, so its 0 shows that a missing module counts as success.
TEST_F(CoreTest, HandlersWithoutAVideoModuleStillReachTheLibrary)
{
    layout(1, kRows);
    m_pCtl->m_nCurScheme = 0;
    int nValue = 1;
    EXPECT_EQ(0, m_pCtl->doHwdr(2368, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(0, m_pCtl->doDIS(2416, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(0, m_pCtl->doMirror(2384, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(0, m_pCtl->doIaCmd_PanoTuning(9000, IA_CMD_OPT_SET, &nValue));
    std::vector<int> vecCmds;
    for (const SimIaCall& stCall : sim::calls())
        vecCmds.push_back(stCall.cmd);
    // The panorama key leaves no entry, since it has no library side.
    EXPECT_EQ((std::vector<int>{2368, 2416, 2384}), vecCmds);
}

// Each asserted call: the check text of its report and the signature of its abort.
struct AssertCase {
    const char* szName;
    SensorHandler pHandler;
    u32 nKey;
    bool bLibraryRefuses;  // else the video module refuses
    // Has to equal the checked expression in the controller's source character for character;
    // renaming a variable there, such as nMirror, means changing it here too.
    const char* szCheck;
    const char* szSignature;
};

// Each row refuses on the side whose answer is merely reported: the library for WDR and image
// adjust, the video module for the others.
const AssertCase kAssertCases[] = {
    {"Hwdr", &ISensorController::doHwdr, 2368, true,
     "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)",
     "int ISensorController::doHwdr(u32, u32, void*)"},
    {"ImageAdjust", &ISensorController::doImageAdjust, 2432, true,
     "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)",
     "int ISensorController::doImageAdjust(u32, u32, void*)"},
    {"Mirror", &ISensorController::doMirror, 2384, false,
     "SNS_SUCCESS == notifyToVideo(p_nKey, nMirror)",
     "int ISensorController::doMirror(u32, u32, void*)"},
    {"Beaway", &ISensorController::doBeaway, 2385, false,
     "SNS_SUCCESS == notifyToVideo(p_nKey, nBeaway)",
     "int ISensorController::doBeaway(u32, u32, void*)"},
    {"DIS", &ISensorController::doDIS, 2416, false,
     "SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal)",
     "int ISensorController::doDIS(u32, u32, void*)"},
    {"PanoTuning", &ISensorController::doIaCmd_PanoTuning, 9000, false,
     "SNS_SUCCESS == notifyToVideo(nKey, nVal)",
     "int ISensorController::doIaCmd_PanoTuning(u32, u32, void*)"},
};

// The text as an extended regular expression that matches it literally.
std::string literalPattern(const std::string& p_strText)
{
    std::string strPattern;
    for (char c : p_strText) {
        // Signatures hold brackets and stars, which a regular expression would take as operators.
        // For example, void*) becomes void\*\) in the pattern.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            strPattern.push_back('\\');
        strPattern.push_back(c);
    }
    return strPattern;
}

class AssertedCallTest : public HandlerTest, public ::testing::WithParamInterface<AssertCase> {
protected:
    void refuse(const AssertCase& k)
    {
        if (k.bLibraryRefuses)
            sim::injectResult(static_cast<int>(k.nKey), IA_CMD_OPT_SET, -1);
        else
            m_objVideo.refuseKey(static_cast<int>(k.nKey), -1);
    }
};

TEST_P(AssertedCallTest, RefusalIsReportedWithItsCheckTextAndCarriesOn)
{
    const AssertCase& k = GetParam();
    // Must come after SetUp, which resets the simulator; at this point just one of the two sides
    // refuses.
    refuse(k);
    int nValue = 1;
    ::testing::internal::CaptureStdout();
    (m_pCtl.get()->*k.pHandler)(k.nKey, IA_CMD_OPT_SET, &nValue);
    std::string strOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              strOut.find("\33[0m\33[31m[sensor assert] file:ISensorController.cpp fun:"))
        << strOut;
    EXPECT_NE(std::string::npos, strOut.find(std::string(k.szCheck) + "   ~~~Assertion failed.\n"))
        << strOut;
    // The detail block is empty: the prefix directly followed by the reset.
    EXPECT_NE(std::string::npos, strOut.find("\33[0m\33[31m\33[0m")) << strOut;
}

TEST_P(AssertedCallTest, RefusalAbortsWithTheSignatureWhenAssertionsAreEnabled)
{
    const AssertCase& k = GetParam();
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    refuse(k);
    // The second argument turns the abort switch on. In the threadsafe style the child process
    // runs this test again from its start, so the refusal and the switch file are set up there as
    // well.
    setDebugLevel(1, 1);
    int nValue = 1;
    EXPECT_DEATH((m_pCtl.get()->*k.pHandler)(k.nKey, IA_CMD_OPT_SET, &nValue),
                 literalPattern(std::string(k.szSignature) + ": Assertion `bRet' failed"));
}

INSTANTIATE_TEST_SUITE_P(Handlers, AssertedCallTest, ::testing::ValuesIn(kAssertCases),
                         [](const ::testing::TestParamInfo<AssertCase>& info) {
                             // The name becomes the suffix of the test's name, so each has to be
                             // unique and made of letters and digits.
                             return std::string(info.param.szName);
                         });
