// Tests of scheme switching, the host's choice, the schedule, the field of view and the sensor
// pass.
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// Drives a controller by hand against a simulated sensor library and checks both the scheme it
// ends on and the sets the library received. A test prepares tables, windows, clock or day/night
// state, then calls a switch directly or runs one pass of sensorThread. The recorded calls are
// cleared just before the act under test, because setsSent and the other helpers read everything
// recorded since the last clear. The later fixtures build on this one and add schedule windows,
// LPR mode or a field-of-view file.
class SchemeTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        layout(4, rows());
    }

    // Schemes chosen by time (1) or by day/night (2), set in every scheme as the host's
    // setting of KEY_SCHEME_MODE leaves it.
    void useRule(int p_nMode)
    {
        // Covers schemes 0 to 3 only; the factory table at index 4 keeps its own value.
        for (u32 i = 0; i < 4; ++i)
            m_objCtl.setValue(i, 8000, p_nMode);
        // The flags are written directly to match the tables. At most one is true, and a mode
        // other than 1 or 2 turns both off.
        m_objCtl.m_bSchemeByTime = p_nMode == 1;
        m_objCtl.m_bSchemeByDN = p_nMode == 2;
    }

    // The keys of the table that a full switch sends to the library, in table order.
    std::vector<std::pair<int, int>> sendableRows(u32 p_nScheme) const
    {
        std::vector<std::pair<int, int>> vecRows;
        for (const KeyVal& stRow : m_objCtl.table(p_nScheme)) {
            // Keys from 8000 up, such as the scheme rule 8000 itself, are not expected at the
            // library, so they are left out of the comparison.
            if (stRow.key < 8000)
                vecRows.push_back({static_cast<int>(stRow.key), stRow.value});
        }
        return vecRows;
    }
};

// Tables 1 and 2 start alike, so after the edit key 34 (50 against 70) is the only difference and
// the only set expected.
TEST_F(SchemeTest, DifferenceSwitchSendsOnlyTheDifferingRows)
{
    m_objCtl.m_nCurScheme = 1;
    m_objCtl.setValue(2, 34, 70);
    sim::clearCalls();
    EXPECT_EQ(m_objCtl.switch_to(2, false), SNS_SUCCESS);
    EXPECT_EQ(setsSent(), (std::vector<std::pair<int, int>>{{34, 70}}));
    EXPECT_EQ(m_objCtl.m_nCurScheme, 2);
    EXPECT_EQ(m_objCtl.m_nLastScheme, 1);
    EXPECT_EQ(m_objCtl.m_nStatus.load() & SENSOR_STATUS_SWITCH, 0u);
}

// Tables of one layout are compared row by row; a row whose key stands elsewhere in the table
// left, or that repeats a key, is compared with that key's first row there, as ever.
TEST_F(SchemeTest, DifferenceSwitchComparesByKeyWhereARowsKeyMoved)
{
    m_objCtl.m_nCurScheme = 1;
    for (u32 nScheme : {1u, 2u})
        m_objCtl.m_ppUserKeyVal[nScheme][9] = KeyVal{2337, 99};  // a second row of 2337
    KeyVal* pTo = m_objCtl.m_ppUserKeyVal[2];
    // Table 2 now holds 2337 in row 5 and 34 in row 6, the reverse of table 1, so comparing by
    // position alone would pair different keys.
    std::swap(pTo[5], pTo[6]);  // 2337 before 34
    m_objCtl.setValue(2, 34, 70);
    sim::clearCalls();
    EXPECT_EQ(m_objCtl.switch_to(2, false), SNS_SUCCESS);
    // 99 differs from the 60 of 2337's first row, although the row in place holds 99 too.
    EXPECT_EQ(setsSent(), (std::vector<std::pair<int, int>>{{34, 70}, {2337, 99}}));

    sim::clearCalls();
    EXPECT_EQ(m_objCtl.switch_to(1, false), SNS_SUCCESS);
    // The way back sends 60 but not 99. This fits the first switch having stored the 99 it sent in
    // table 2's first 2337 row: table 1's 60 then differs from 99, while its second row, 99,
    // equals it.
    EXPECT_EQ(setsSent(), (std::vector<std::pair<int, int>>{{34, 50}, {2337, 60}}));
}

TEST_F(SchemeTest, FullSwitchSendsEveryRowAndCachesNothing)
{
    m_objCtl.m_nCurScheme = 1;
    m_objCtl.setValue(2, 34, 70);
    sim::clearCalls();
    EXPECT_EQ(m_objCtl.switch_to(2, true), SNS_SUCCESS);
    EXPECT_EQ(setsSent(), sendableRows(2));
}

// With -1 there is no current table to compare with, so even a difference switch has to send
// everything.
TEST_F(SchemeTest, FirstSwitchAppliesEveryRow)
{
    m_objCtl.m_nCurScheme = -1;
    sim::clearCalls();
    m_objCtl.switch_to(0, false);
    EXPECT_EQ(setsSent(), sendableRows(0));
}

// Key 34 stands before 2337 in the table, so it goes out first. The refused set of 2337 is still
// recorded as a call, and no row after it is sent.
TEST_F(SchemeTest, SwitchStopsAtARefusedKeyButTheSchemeIsCurrent)
{
    m_objCtl.m_nCurScheme = -1;
    sim::injectResult(2337, IA_CMD_OPT_SET, -4);
    sim::clearCalls();
    m_objCtl.switch_to(1, false);
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
    EXPECT_EQ(setsSent(), (std::vector<std::pair<int, int>>{{34, 50}, {2337, 60}}));
}

TEST_F(SchemeTest, SwitchOutsideTheTablesIsRefused)
{
    // Four schemes plus the factory table make 0 to 4 valid, so 5 is the first index past the end.
    for (int nScheme : {-1, 5, 1000}) {
        sim::clearCalls();
        EXPECT_NE(m_objCtl.switch_to(nScheme, true), SNS_SUCCESS) << nScheme;
        EXPECT_NE(m_objCtl.LPR_switch_to(nScheme), 0) << nScheme;
        EXPECT_EQ(m_objCtl.m_nCurScheme, 0) << nScheme;
        EXPECT_TRUE(sim::calls().empty()) << nScheme;
    }
}

TEST_F(SchemeTest, LprSwitchSendsDayNightModeZeroAndKeepsTheTable)
{
    // The table gets 2 for key 144 so that a 0 at the library can only come from the LPR switch,
    // not from the stored row.
    m_objCtl.setValue(1, 144, 2);
    sim::clearCalls();
    EXPECT_EQ(m_objCtl.LPR_switch_to(1), 0);
    std::vector<std::pair<int, int>> vecExpected = sendableRows(1);
    for (auto& stRow : vecExpected) {
        if (stRow.first == 144)
            stRow.second = 0;
    }
    EXPECT_EQ(setsSent(), vecExpected);
    EXPECT_EQ(m_objCtl.value(1, 144), 2);
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
    EXPECT_EQ(m_objCtl.m_nLastScheme, 0);
}

TEST_F(SchemeTest, HostChoosesSchemesIncludingTheFactoryTable)
{
    EXPECT_TRUE(m_objCtl.setParamScheme(4));
    int nScheme = -1;
    EXPECT_TRUE(m_objCtl.getParamScheme(nScheme));
    EXPECT_EQ(nScheme, 4);
    for (int nBad : {-1, 5}) {
        setDebugLevel(1);
        EXPECT_FALSE(m_objCtl.setParamScheme(nBad));
        EXPECT_NE(errorLog().find("p_nScheme(" + std::to_string(nBad) + ")"), std::string::npos);
        EXPECT_EQ(m_objCtl.m_nCurScheme, 4);
    }
}

TEST_F(SchemeTest, ParameterModeOutOfRangeIsReportedAndStored)
{
    EXPECT_TRUE(m_objCtl.setParamMode(0));
    int nMode = -1;
    EXPECT_TRUE(m_objCtl.getParamMode(nMode));
    EXPECT_EQ(nMode, 0);
    EXPECT_TRUE(m_objCtl.setParamMode(2));
    EXPECT_NE(errorLog().find("0 == p_nMode || 1 == p_nMode"), std::string::npos);
    EXPECT_TRUE(m_objCtl.getParamMode(nMode));
    EXPECT_EQ(nMode, 2);
}

// One moment of the day with the scheme and window flag expected for it; outside all windows both
// are 0.
struct ClockCase {
    int nHour;
    int nMinute;
    int nScheme;
    int nInWindow;
};

class ScheduleTest : public SchemeTest, public ::testing::WithParamInterface<ClockCase> {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        // The windows of schemes 2 and 3 overlap from 8:00 to 9:00 on purpose, to show which one
        // wins.
        setWindow(2, 8, 0, 18, 0);
        setWindow(3, 7, 0, 9, 0);
        setWindow(1, 22, 0, 6, 0);  // across midnight: never matches
        useRule(1);
    }
};

TEST_P(ScheduleTest, WindowOfThePresentTime)
{
    const ClockCase& stCase = GetParam();
    ASSERT_TRUE(hosttest::setClock(stCase.nHour, stCase.nMinute));
    // Starting at -1 shows that both outputs are written even when no window matches.
    int nScheme = -1;
    int nInWindow = -1;
    EXPECT_EQ(m_objCtl.judgeCurScheme(nScheme, nInWindow), SNS_SUCCESS);
    EXPECT_EQ(nScheme, stCase.nScheme);
    EXPECT_EQ(nInWindow, stCase.nInWindow);

    // The pass follows the schedule: from scheme 1 to the window's scheme (0 outside).
    m_objCtl.m_nCurScheme = 1;
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, stCase.nScheme);
}

// At 8:30 the windows of schemes 2 and 3 both hold the time and the lower index, 2, wins; at 7:59
// only scheme 3's does. 18:00 gives 0, so the end of a window is exclusive. 23:00 and 3:00 lie in
// scheme 1's window across midnight and still give 0.
INSTANTIATE_TEST_SUITE_P(Clock, ScheduleTest,
                         ::testing::Values(ClockCase{7, 30, 3, 1}, ClockCase{8, 30, 2, 1},
                                           ClockCase{18, 0, 0, 0}, ClockCase{7, 59, 3, 1},
                                           ClockCase{23, 0, 0, 0}, ClockCase{3, 0, 0, 0}));

TEST_F(SchemeTest, SchemeByDayNight)
{
    useRule(2);
    sim::setDayNight(0, 1);
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
    sim::setDayNight(0, 0);
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 0);

    // With the host's choice (mode 0) the pass changes nothing.
    m_objCtl.m_nParamMode = 0;
    // Night would lead to scheme 1 under the rule, so staying on 0 without one library call shows
    // that the pass does not even read the state.
    sim::setDayNight(0, 1);
    sim::clearCalls();
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 0);
    EXPECT_TRUE(sim::calls().empty());
}

// No rule is set here, so neither flag is on. Starting from scheme 2 makes a fall back to 0
// visible.
TEST_F(SchemeTest, WithoutARuleThePassChoosesNothing)
{
    m_objCtl.m_nCurScheme = 2;
    sim::clearCalls();
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 2);
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(SchemeTest, WhileAResetRunsThePassNeitherWaitsNorSwitches)
{
    // Day/night rule and night together would move a normal pass to scheme 1, so ending on 0 shows
    // that the reset held the switch back.
    useRule(2);
    sim::setDayNight(0, 1);
    m_objCtl.m_nStatus |= SENSOR_STATUS_RESET;
    // An hour per second of waiting: a pass that waited would not come back.
    hosttest::setWaitScale(3600);
    // The future puts a limit of 30 real seconds on the pass; a plain join would hang the test if
    // the pass never returned.
    std::promise<void> objDone;
    std::future<void> objFinished = objDone.get_future();
    std::thread objPass([&] {
        m_objCtl.sensorThread();
        objDone.set_value();
    });
    bool bReturned = objFinished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!bReturned) {
        // Free a pass that waits, so it ends before the controller does.
        hosttest::setWaitScale(0);
        m_objCtl.m_nStatus &= ~static_cast<u32>(SENSOR_STATUS_RESET);
    }
    // The join comes before the ASSERT, which leaves the function on failure: destroying a thread
    // that is still joinable ends the whole program.
    objPass.join();
    m_objCtl.m_nStatus &= ~static_cast<u32>(SENSOR_STATUS_RESET);
    ASSERT_TRUE(bReturned) << "the pass waited while a reset ran";
    EXPECT_EQ(m_objCtl.m_nCurScheme, 0);
}

TEST_F(SchemeTest, ThePassGivesWayWhileAHostOperationHoldsTheLock)
{
    useRule(2);
    sim::setDayNight(0, 1);
    // objLocked makes sure the lock is held before the pass starts, and objRelease keeps it held
    // until the checks are done. The host thread both locks and unlocks, so the lock stays with
    // one owner.
    std::promise<void> objLocked;
    std::promise<void> objRelease;
    std::thread objHost([&] {
        m_objCtl.lockHost(__FILE__, __LINE__);
        objLocked.set_value();
        objRelease.get_future().wait();
        m_objCtl.unlockHost();
    });
    objLocked.get_future().wait();
    // objRelease is set only after this call, so a pass that blocked on the lock would hang here.
    EXPECT_EQ(m_objCtl.sensorThread(), 0);  // comes back although the lock is taken
    EXPECT_EQ(m_objCtl.m_nCurScheme, 0);
    objRelease.set_value();
    objHost.join();
    // Nothing but the lock has changed since the first pass, so the switch to 1 shows that the
    // lock alone had held it back.
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
}

class LprScheduleTest : public SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        setWindow(1, 8, 0, 18, 0);
        useRule(1);
        m_objCtl.m_bLprMode = true;
        // No scheme is current, so the first pass must choose one and apply it.
        m_objCtl.m_nCurScheme = -1;
        m_objCtl.setValue(1, 144, 2);
    }
};

TEST_F(LprScheduleTest, NightOutsideTheWindowsThenInsideOne)
{
    hosttest::setClock(23, 0);
    sim::setDayNight(0, 1);
    sim::clearCalls();
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
    EXPECT_EQ(m_objCtl.m_nLastInWindow, 0u);
    int nSentMode = -1;
    // Outside the windows the night choice goes through the LPR switch, which sends 0 for key 144
    // although the table holds 2.
    ASSERT_TRUE(sim::getStoredValue(0, 144, nSentMode));
    EXPECT_EQ(nSentMode, 0);
    EXPECT_EQ(m_objCtl.value(1, 144), 2);

    // While the state holds the passes do nothing but read the day/night state.
    sim::clearCalls();
    m_objCtl.sensorThread();
    m_objCtl.sensorThread();
    EXPECT_TRUE(setsSent().empty());
    EXPECT_EQ(countCalls(kCmdDayNightState, IA_CMD_OPT_GET), 2);

    // Entering scheme 1's window re-applies every row although scheme 1 is current.
    hosttest::setClock(9, 0);
    sim::clearCalls();
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 1);
    EXPECT_EQ(m_objCtl.m_nLastInWindow, 1u);
    // The expected rows include the table's 2 for key 144, replacing the 0 sent at night.
    // Comparing scheme numbers alone would miss this, as both are 1; the change of m_nLastInWindow
    // from 0 to 1 marks the entry.
    EXPECT_EQ(setsSent(), sendableRows(1));

    // Inside the window that is already current nothing more is sent.
    sim::clearCalls();
    m_objCtl.sensorThread();
    EXPECT_TRUE(setsSent().empty());
}

// The scheme starts at -1, so ending on 0 is a choice made by the pass and not a value left over.
TEST_F(LprScheduleTest, DayOutsideTheWindowsChoosesSchemeZero)
{
    hosttest::setClock(23, 0);
    sim::setDayNight(0, 0);
    m_objCtl.sensorThread();
    EXPECT_EQ(m_objCtl.m_nCurScheme, 0);
    EXPECT_EQ(m_objCtl.m_nLastInWindow, 0u);
}

class FovTest : public SchemeTest {
protected:
    // Runs sync_fov over the file text; returns what it printed.
    std::string runFov(const std::string& p_strFile)
    {
        m_objRoot.writeFile(kFovFile, p_strFile);
        sim::clearCalls();
        testing::internal::CaptureStdout();
        // The return value is 1 with or without a file, so the tests judge by the zooms sent and
        // the text printed. EXPECT lets the function go on to end the capture, and ASSERT would
        // not compile in a function that returns a value.
        EXPECT_EQ(m_objCtl.sync_fov(), 1);
        return testing::internal::GetCapturedStdout();
    }
    std::vector<int> zoomsSent() const
    {
        std::vector<int> vecZooms;
        for (const SimIaCall& stCall : sim::calls()) {
            if (stCall.cmd == kCmdZoom && stCall.opt == IA_CMD_OPT_SET)
                vecZooms.push_back(stCall.value);
        }
        return vecZooms;
    }
};

struct FovCase {
    const char* szFile;
    std::vector<int> vecZooms;
    const char* szPrinted;
};

class FovLinesTest : public FovTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(FovLinesTest, ZoomOfTheFile)
{
    std::string strOut = runFov(GetParam().szFile);
    EXPECT_EQ(zoomsSent(), GetParam().vecZooms);
    EXPECT_NE(strOut.find(GetParam().szPrinted), std::string::npos) << strOut;
}

// A value counts only when a comma follows it, so "zoom1=700" alone sends nothing. Reading ends
// once zoom and focus are both found: 500 and 9 are kept and the later 600 is ignored. Without a
// focus the last zoom wins, giving 600, and it is sent even though focus stays -1. Names are
// matched by their start, so zoom12 counts as zoom1 while zoom2 does not.
INSTANTIATE_TEST_SUITE_P(
    Lines, FovLinesTest,
    ::testing::Values(FovCase{"zoom1=700,focus1=850,\n", {700}, "zoom= 700,focus= 850 \n"},
                      FovCase{"zoom1=700\n", {}, "zoom= -1,focus= -1 \n"},
                      FovCase{
                          "zoom1=500,\nfocus1=9,\nzoom1=600,\n", {500}, "zoom= 500,focus= 9 \n"},
                      FovCase{"zoom1=500,\nzoom1=600,\n", {600}, "zoom= 600,focus= -1 \n"},
                      FovCase{"zoom12=900,focus12=5,\n", {900}, "zoom= 900,focus= 5 \n"},
                      FovCase{"zoom2=900,focus2=5,\n", {}, "zoom= -1,focus= -1 \n"}));

TEST_F(FovTest, MissingFileAppliesNothing)
{
    sim::clearCalls();
    // Calls sync_fov directly because runFov would create the file.
    EXPECT_EQ(m_objCtl.sync_fov(), 1);
    EXPECT_TRUE(zoomsSent().empty());
}

TEST_F(FovTest, FieldOfViewKeyOnChannelTwoIsCarriedOutOnceByChannelOne)
{
    LifeController objSecond;
    objSecond.setChannelID(2);
    std::vector<KeyVal> vecRows = rows();
    ASSERT_TRUE(objSecond.layoutTables(1, vecRows.data(), static_cast<u32>(vecRows.size())));
    objSecond.buildKeyCmdMap();
    objSecond.m_nCurScheme = 0;
    m_objRoot.writeFile(kFovFile, "zoom1=700,focus1=850,\n");

    // The request is left in static members shared by all controllers, which is how channel 1 can
    // pick up what was set on channel 2.
    EXPECT_EQ(objSecond.setParameter(8104, 1, true), 0);
    sim::clearCalls();
    objSecond.sensorThread();  // not its request
    EXPECT_TRUE(zoomsSent().empty());
    m_objCtl.sensorThread();
    // The second pass must find the request already taken, so just one zoom is expected from the
    // two.
    m_objCtl.sensorThread();
    EXPECT_EQ(zoomsSent(), std::vector<int>{700});
    // Both members go back to -1 once the request is done; being static, they would otherwise
    // outlive these controllers and reach a later pass.
    EXPECT_EQ(ISensorController::m_nPassKeycmd, -1);
    EXPECT_EQ(ISensorController::m_nChanneldDosomething, -1);
    objSecond.releaseTables();
}

}  // namespace
}  // namespace lifetest
