// Tests of restore, restoreAeMode, resetToLastParameters, resetParameters and calls before init.
#include <functional>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

using Sets = std::vector<std::pair<int, int>>;

// Each test starts from freshly laid out tables and an empty call record, so the list of sent
// values holds only what the restore itself sent.
class RestoreTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        layout(4, rows());
        sim::clearCalls();
    }
};

TEST_F(RestoreTest, RestoreSendsTheStoredValueAgain)
{
    // The library now holds 70 while the table still holds 50. Restore must send the table's value
    // and not take over the library's.
    sim::setValue(0, 34, 70);  // changed in the library directly
    EXPECT_EQ(m_objCtl.restore(34), SNS_SUCCESS);
    EXPECT_EQ(setsSent(), (Sets{{34, 50}}));
    EXPECT_EQ(m_objCtl.value(0, 34), 50);
}

// The handler works on the row itself: with wide dynamic range hidden it makes the mode 0,
// and that is what the table then holds; shown, the stored mode is sent and kept.
TEST_F(RestoreTest, RestoreHandsTheRowItselfToTheHandler)
{
    struct Case {
        bool bShowWdr;
        Sets vecSent;
        int nStored;
    };
    // Hidden, the stored 1 becomes 0 and nothing is sent; shown, the pair (2368,1) is sent and the
    // 1 stays.
    const Case cases[] = {{false, {}, 0}, {true, {{2368, 1}}, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bShowWdr ? "shown" : "hidden");
        // Each round needs its own tables, because the hidden case has changed the stored row to
        // 0.
        m_objCtl.releaseTables();
        std::vector<KeyVal> vecRows = rows();
        vecRows.push_back({2368, 1});
        layout(4, vecRows);
        m_objCtl.m_bShowWDRFalg = k.bShowWdr;
        sim::clearCalls();
        EXPECT_EQ(m_objCtl.restore(2368), SNS_SUCCESS);
        EXPECT_EQ(setsSent(), k.vecSent);
        EXPECT_EQ(m_objCtl.value(0, 2368), k.nStored);
        // Every scheme has its own row for the key, so the 0 written for scheme 0 must not appear
        // in scheme 1.
        EXPECT_EQ(m_objCtl.value(1, 2368), 1) << "only the current scheme's row";
    }
}

TEST_F(RestoreTest, RestoreOfAKeyNoTableHoldsIsReported)
{
    // The key is searched for before anything is sent, so an unknown key gives -1, two log entries
    // and no library call.
    EXPECT_EQ(m_objCtl.restore(999), -1);
    EXPECT_NE(errorLog().find("-1 != nPos"), std::string::npos);
    EXPECT_NE(errorLog().find("restore key(999) failed! make sure it is sensor ui key \n"),
              std::string::npos);
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(RestoreTest, RestoreRefusedByTheLibraryGivesTheNegativeKey)
{
    // The library's own code, -4, is not passed on. The caller gets the key negated, -34, which
    // tells it which key was refused.
    sim::injectResult(34, IA_CMD_OPT_SET, -4);
    EXPECT_EQ(m_objCtl.restore(34), -34);
}

// The two flags are independent, so the four cases below cover every combination, each with the
// exact list of values sent.
struct AeCase {
    bool bHasLens;
    bool bThermal;
    Sets vecSent;
};

class RestoreAeTest : public RestoreTest, public ::testing::WithParamInterface<AeCase> {};

TEST_P(RestoreAeTest, FocusModeWithLensExposureModeUnlessThermal)
{
    m_objCtl.m_bHasLens = GetParam().bHasLens;
    m_objCtl.m_bThermal = GetParam().bThermal;
    // The rows are set directly in the table, which sends nothing. The differing values 1 and 3
    // show that each key goes out with its own stored value.
    m_objCtl.setValue(0, 1536, 1);
    m_objCtl.setValue(0, 16, 3);
    EXPECT_TRUE(m_objCtl.restoreAeMode());
    EXPECT_EQ(setsSent(), GetParam().vecSent);
}

// Key 1536 is sent when there is a lens and key 16 when the channel is not thermal, in that order.
// With neither condition met nothing is sent, and the call still answers true.
INSTANTIATE_TEST_SUITE_P(Channels, RestoreAeTest,
                         ::testing::Values(AeCase{true, true, {{1536, 1}}},
                                           AeCase{false, false, {{16, 3}}},
                                           AeCase{true, false, {{1536, 1}, {16, 3}}},
                                           AeCase{false, true, {}}));

TEST_F(RestoreTest, RefusedFocusModeStopsRestoreAeMode)
{
    // Key 1536 goes first, so its refusal ends the call with false before key 16 is sent.
    sim::injectResult(1536, IA_CMD_OPT_SET, -1);
    EXPECT_FALSE(m_objCtl.restoreAeMode());
    EXPECT_EQ(countCalls(16, IA_CMD_OPT_SET), 0);
}

// Scheme 1 is made current and its table written to its file, so the saved state and the memory
// agree until a test changes one of them.
class LastParametersTest : public RestoreTest {
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        m_objCtl.m_nCurScheme = 1;
        writeTable(m_objRoot, schemeFile(1, 1), m_objCtl.table(1));
    }
};

TEST_F(LastParametersTest, UnsavedChangesAreTakenBack)
{
    // These changes reach the table but are not flushed, so the file still holds 50 and 60.
    ASSERT_EQ(m_objCtl.setParameter(34, 70, true), 0);
    ASSERT_EQ(m_objCtl.setParameter(2337, 80, true), 0);
    sim::clearCalls();
    EXPECT_TRUE(m_objCtl.resetToLastParameters());
    // Exactly the two rows that differ from the file are sent, with the file's values.
    EXPECT_EQ(setsSent(), (Sets{{34, 50}, {2337, 60}}));
    EXPECT_EQ(m_objCtl.value(1, 34), 50);
    EXPECT_EQ(m_objCtl.value(1, 2337), 60);
    // The status bit must not stay set after the call, and the failing case further down expects
    // the same.
    EXPECT_EQ(m_objCtl.m_nStatus.load() & SENSOR_STATUS_RESTORE_LAST, 0u);
}

TEST_F(LastParametersTest, FactoryTableCurrentDoesNothing)
{
    // The factory table is not restored from a file: the call answers true without sending
    // anything.
    m_objCtl.m_nCurScheme = 4;
    EXPECT_TRUE(m_objCtl.resetToLastParameters());
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(LastParametersTest, ShortFileIsReportedAndNothingApplied)
{
    ASSERT_EQ(m_objCtl.setParameter(34, 70, true), 0);
    // One row is fewer than the table's row count, so reading the file fails as a whole. The
    // unsaved 70 then stays in the table, even though the file does hold a value for key 34.
    writeTable(m_objRoot, schemeFile(1, 1), {{34, 50}});
    sim::clearCalls();
    EXPECT_FALSE(m_objCtl.resetToLastParameters());
    EXPECT_NE(errorLog().find("SNS_SUCCESS == keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum)"),
              std::string::npos);
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_EQ(m_objCtl.value(1, 34), 70);
    EXPECT_EQ(m_objCtl.m_nStatus.load() & SENSOR_STATUS_RESTORE_LAST, 0u);
}

class ResetTest : public ChannelTest {
protected:
    // Writes an entry for channel 2 only; the model decides whether it fits the running hardware,
    // and the detail carries settings such as max_scheme.
    void writeModuleFile(const std::string& p_strModel, const std::string& p_strDetail)
    {
        m_objRoot.writeFile(kModuleConfigFile,
                            "<moduleConfig><hardware model=\"" + p_strModel +
                                "\" code=\"0001\"><module channel=\"2\" id=\"9\" detail=\"" +
                                p_strDetail + "\" parameters=\"\"/></hardware></moduleConfig>");
    }
};

TEST_F(ResetTest, ChannelTwoReturnsToFactoryValuesWithARunningThread)
{
    // Channel 1 is brought up as a bystander, so that its scheme file exists and can be compared
    // after channel 2 is reset.
    LifeController& objOther = bringUp(1);
    objOther.freezeThread();
    LifeController& objCtl = bringUp(2);
    ASSERT_EQ(objCtl.setParameter(34, 77, true), 0);
    ASSERT_EQ(objCtl.flush(), 0);
    // Without this the test could pass for nothing: 77 must really be in the file before the reset
    // is expected to replace it.
    ASSERT_EQ(valueOf(readTable(m_objRoot, schemeFile(2, 0)), 34), 77);
    // A file in the old configuration directory belonging to channel 2 has to be removed by the
    // reset as well.
    writeTable(m_objRoot, "/mnt/mtd/code/config_old/sensor2_1.cfg", {{34, 1}});
    std::vector<KeyVal> vecChannelOne = readTable(m_objRoot, schemeFile(1, 0));

    EXPECT_TRUE(objCtl.resetParameters());
    EXPECT_FALSE(exists(m_objRoot, "/mnt/mtd/code/config_old/sensor2_1.cfg"));
    EXPECT_EQ(readTable(m_objRoot, schemeFile(1, 0)).size(), vecChannelOne.size());
    // The factory table stands behind the schemes, at the index equal to their number, here 4.
    std::vector<KeyVal> vecFactory = objCtl.table(objCtl.m_stSysConf.nSchemeSum);
    // All four scheme files must exist again with the factory's keys. Values are compared for key
    // 34 only.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(keysOf(readTable(m_objRoot, schemeFile(2, i))), keysOf(vecFactory)) << i;
    EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(2, 0)), 34), valueOf(vecFactory, 34));
    // After the reset scheme 0 is current, the status word holds nothing but the ready bit, and
    // the thread runs again.
    EXPECT_EQ(objCtl.m_nCurScheme, 0);
    EXPECT_EQ(objCtl.value(0, 34), valueOf(vecFactory, 34));
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
    EXPECT_EQ(objCtl.m_nStatus.load(), static_cast<u32>(SENSOR_STATUS_READY));
    EXPECT_TRUE(objCtl.threadRunning());
    EXPECT_EQ(objCtl.m_nKeyCmdSum, 165u);
}

struct ReloadCase {
    int nLevel;
    const char* szModel;
    u32 nSchemes;
};

class ResetReloadTest : public ResetTest, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ResetReloadTest, ModuleConfigurationOfTheReset)
{
    LifeController& objCtl = bringUp(2);
    // The channel starts with four schemes and the file written next says two, so the count after
    // the reset reveals which configuration was used.
    ASSERT_EQ(objCtl.m_stSysConf.nSchemeSum, 4u);
    writeModuleFile(GetParam().szModel, "(max_scheme=2)(lensId=1)");
    // At level 5 the file is ignored and the count stays 4. At level 6 it is read and gives 2, but
    // only if its model matches; for OTHER the count stays 4.
    setDebugLevel(GetParam().nLevel);
    EXPECT_TRUE(objCtl.resetParameters());
    EXPECT_EQ(objCtl.m_stSysConf.nSchemeSum, GetParam().nSchemes);
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ResetReloadTest,
                         ::testing::Values(ReloadCase{5, "SIM-IPC", 4},  // the copy kept since init
                                           ReloadCase{6, "SIM-IPC", 2},  // the file's entry
                                           ReloadCase{6, "OTHER", 4}));  // no entry: the copy

// Every operation of a controller without tables answers its failure and touches nothing.
class NotInitialisedTest : public LifeBase {};

TEST_F(NotInitialisedTest, OperationsFailWithoutTouchingMemory)
{
    LifeController objCtl;
    for (int nRound = 0; nRound < 2; ++nRound) {
        // The 5 and the text "kept" must survive the failing reads, so a caller's variables are
        // not overwritten on failure.
        int nVal = 5;
        std::string strText = "kept";
        EXPECT_FALSE(objCtl.getParameter(34, nVal));
        EXPECT_EQ(nVal, 5);
        EXPECT_FALSE(objCtl.getWDRSwitch(nVal));
        EXPECT_FALSE(objCtl.getParameters("(34)", strText));
        EXPECT_FALSE(objCtl.getAllParameters(strText));
        EXPECT_EQ(strText, "kept");
        EXPECT_FALSE(objCtl.setParamScheme(0));
        EXPECT_EQ(objCtl.restore(34), -1);
        EXPECT_FALSE(objCtl.restoreAeMode());
        EXPECT_FALSE(objCtl.resetToLastParameters());
        EXPECT_FALSE(objCtl.resetParameters());
        EXPECT_NE(objCtl.switch_to(0, false), SNS_SUCCESS);
        EXPECT_NE(objCtl.LPR_switch_to(0), 0);
        // The thread function is called directly with scheme selection by day and night switched
        // on, and it must return 0 although there are no tables.
        objCtl.m_bSchemeByDN = true;
        EXPECT_EQ(objCtl.sensorThread(), 0);
        int nScheme = -1;
        int nInWindow = -1;
        // This one succeeds without tables: both outputs change from -1 to 0. It only reports a
        // choice, and m_nCurScheme stays -1.
        EXPECT_EQ(objCtl.judgeCurScheme(nScheme, nInWindow), SNS_SUCCESS);
        EXPECT_EQ(nScheme, 0);
        EXPECT_EQ(nInWindow, 0);
        EXPECT_EQ(objCtl.m_nCurScheme, -1);
        EXPECT_EQ(objCtl.getSensorStatus(), 0);
        objCtl.uinit();  // the second round: after a uinit that had nothing to release
    }
}

}  // namespace
}  // namespace lifetest
