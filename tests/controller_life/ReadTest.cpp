// Tests of reading parameters: one key, the named getters, key lists and the whole current set.
#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// Named getters and the keys they read.
struct NamedGetter {
    // The name is streamed into each expectation, so a failure in a loop over the table says which
    // getter broke.
    const char* szName;
    bool (ISensorController::*pGetter)(int&);
    u32 nKey;
};
// Two tests walk this table, one with the keys in the tables and one without them, so a getter
// added here is covered by both. The keys must be distinct, since the expected value is looked up
// by key.
const NamedGetter kNamedGetters[] = {
    {"getDNMode", &ISensorController::getDNMode, 144},
    {"getWDRSwitch", &ISensorController::getWDRSwitch, 2368},
    {"getHLCSwitch", &ISensorController::getHLCSwitch, 112},
    {"getBLCSwitch", &ISensorController::getBLCSwitch, 128},
    {"getDefogSwitch", &ISensorController::getDefogSwitch, 2400},
    {"getWDRStrength", &ISensorController::getWDRStrength, 2369},
    {"getHLCStrength", &ISensorController::getHLCStrength, 113},
    {"getBLCStrength", &ISensorController::getBLCStrength, 130},
    {"getDefogStrength", &ISensorController::getDefogStrength, 2401},
    {"get2DSwitch", &ISensorController::get2DSwitch, 2304},
    {"get3DSwitch", &ISensorController::get3DSwitch, 2308},
    {"get2DMode", &ISensorController::get2DMode, 2305},
    {"get3DMode", &ISensorController::get3DMode, 2309},
    {"get2DAutoMaxStrength", &ISensorController::get2DAutoMaxStrength, 2306},
    {"get3DAutoMaxStrength", &ISensorController::get3DAutoMaxStrength, 2312},
    {"get2DManualMaxStrength", &ISensorController::get2DManualMaxStrength, 2307},
    {"get3DManualMaxStrength", &ISensorController::get3DManualMaxStrength, 2313},
    {"getBeaway", &ISensorController::getBeaway, 2385},
    {"getMirrorValue", &ISensorController::getMirrorValue, 2384},
};

const char* const kMergedStyle = "/tmp/merge_style_ch1.xml";

// Each test starts with filled tables and an empty call record, so whatever the record holds later
// comes from the test's own reads.
class ReadTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // The rows hold key 34 with 50 and key 2337 with 60, the values the tests below expect.
        // The record is cleared afterwards so that calls made during set-up are not counted.
        layout(4, rows());
        sim::clearCalls();
    }
};

TEST_F(ReadTest, CachedKeyIsAnsweredWithoutTheLibrary)
{
    int nVal = 0;
    EXPECT_TRUE(m_objCtl.getParameter(34, nVal));
    EXPECT_EQ(nVal, 50);
    // The value alone would not prove where it came from; the empty record shows that the table
    // answered.
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ReadTest, UnlistedInfraredKeysReadMinusOne)
{
    for (int nKey : {160, 161, 163, 165, 167}) {
        // The tables of the fixture or of the previous round have to go before new ones are laid
        // out.
        m_objCtl.releaseTables();
        // A table without the infrared keys, as a style without infrared has it.
        layout(4, {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}, {34, 50}});
        sim::clearCalls();
        int nVal = 0;
        // A missing infrared key is no failure: the read answers true with -1, and the library is
        // not asked, unlike for other keys outside the table.
        EXPECT_TRUE(m_objCtl.getParameter(nKey, nVal)) << nKey;
        EXPECT_EQ(nVal, -1) << nKey;
        EXPECT_TRUE(sim::calls().empty()) << nKey;
    }
}

TEST_F(ReadTest, KeyOutsideTheTableAsksTheLibrary)
{
    // The library holds 120 for key 65, which has no row, so the read must fetch it with exactly
    // one GET on channel 0.
    sim::setValue(0, 65, 120);
    int nVal = 0;
    EXPECT_TRUE(m_objCtl.getParameter(65, nVal));
    EXPECT_EQ(nVal, 120);
    ASSERT_EQ(sim::calls().size(), 1u);
    EXPECT_EQ(sim::calls()[0].cmd, 65);
    EXPECT_EQ(sim::calls()[0].opt, IA_CMD_OPT_GET);
    EXPECT_EQ(sim::calls()[0].channel, 0);

    // The same key now fails in the library. The read answers false and logs two lines: the check
    // that failed and the key concerned.
    sim::injectResult(65, IA_CMD_OPT_GET, -1);
    EXPECT_FALSE(m_objCtl.getParameter(65, nVal));
    EXPECT_NE(errorLog().find("SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal)"),
              std::string::npos);
    EXPECT_NE(errorLog().find("get key(65) val from 2a err"), std::string::npos);
}

// Key 0 is in no table, so it is asked as a key outside the table is; a table of no rows,
// whose block still has a (zeroed) row, is no different.
TEST_F(ReadTest, KeyZeroIsReadAsAKeyOutsideTheTable)
{
    sim::setValue(0, 0, 120);
    // Starting at -5 shows whether the read wrote a result at all, in both halves of the
    // comparison.
    int nOutside = -5;
    const bool bOutside = m_objCtl.getParameter(0, nOutside);
    // The count is taken before the tables are replaced and the record is cleared, to be compared
    // with the count of the second read.
    const size_t nOutsideCalls = sim::calls().size();
    m_objCtl.releaseTables();
    layout(4, {});
    sim::clearCalls();
    int nEmpty = -5;
    EXPECT_EQ(bOutside, m_objCtl.getParameter(0, nEmpty));
    EXPECT_EQ(nOutside, nEmpty);
    EXPECT_EQ(nOutsideCalls, sim::calls().size());
    // A zeroed row taken for a match on key 0 would give 0. The library holds 120, so the two
    // sources cannot be confused.
    EXPECT_NE(0, nEmpty);
}

TEST_F(ReadTest, WithoutACurrentSchemeEveryKeyGoesToTheLibrary)
{
    // With -1 there is no table to look in, so even key 34, which has a row with 50, is read from
    // the library as 70.
    m_objCtl.m_nCurScheme = -1;
    sim::setValue(0, 34, 70);
    int nVal = 0;
    EXPECT_TRUE(m_objCtl.getParameter(34, nVal));
    EXPECT_EQ(nVal, 70);
    // The rule for infrared keys holds without a current scheme too: -1 is given and the call
    // count stays at the one made for key 34.
    EXPECT_TRUE(m_objCtl.getParameter(161, nVal));
    EXPECT_EQ(nVal, -1);
    EXPECT_EQ(sim::calls().size(), 1u);
}

TEST_F(ReadTest, NamedGettersReadTheirKeys)
{
    m_objCtl.releaseTables();
    std::vector<KeyVal> vecRows = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}};
    // Values count up from 1000 in table order, so getDNMode must give 1000, getWDRSwitch 1001 and
    // getMirrorValue 1018. A getter that reads another getter's key gives a visibly wrong number.
    int nValue = 1000;
    for (const NamedGetter& stGetter : kNamedGetters)
        vecRows.push_back({stGetter.nKey, nValue++});
    layout(4, vecRows);
    for (const NamedGetter& stGetter : kNamedGetters) {
        int nVal = -5;
        EXPECT_TRUE((m_objCtl.*stGetter.pGetter)(nVal)) << stGetter.szName;
        EXPECT_EQ(nVal, valueOf(vecRows, stGetter.nKey)) << stGetter.szName;
    }
}

TEST_F(ReadTest, NamedGettersFailWithTheLibraryExceptTheDayNightMode)
{
    m_objCtl.releaseTables();
    // None of the getters' keys has a row here, so each getter has to ask the library, where the
    // GET is made to fail.
    layout(4, {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 0}, {8004, 0}});
    for (const NamedGetter& stGetter : kNamedGetters) {
        sim::injectResult(static_cast<int>(stGetter.nKey), IA_CMD_OPT_GET, -1);
        int nVal = 0;
        // Key 144 is the exception: getDNMode answers true although the library refused. The value
        // it gives is not checked.
        bool bExpected = stGetter.nKey == 144;
        EXPECT_EQ((m_objCtl.*stGetter.pGetter)(nVal), bExpected) << stGetter.szName;
    }
}

TEST_F(ReadTest, KeyListsGiveTheReadablePairs)
{
    // The old text must vanish: getParameters replaces the string on success, while
    // getAllParameters appends to it.
    std::string strText = "unchanged";
    // The result is also printed, so standard output is captured to compare the printed line.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(m_objCtl.getParameters("(34,2337)", strText));
    std::string strOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(strText, "(34,50)(2337,60)");
    EXPECT_NE(strOut.find("@@ out_Parameters = (34,50)(2337,60) @@\n"), std::string::npos);

    // A key that cannot be read is left out of the text without failing the whole list, so
    // (34,7777) still answers true and gives only the pair of key 34.
    sim::injectResult(7777, IA_CMD_OPT_GET, -1);
    EXPECT_TRUE(m_objCtl.getParameters("(34,7777)", strText));
    EXPECT_EQ(strText, "(34,50)");
}

TEST_F(ReadTest, MalformedKeyListsFailAndLeaveTheText)
{
    // Three ways to miss the form: no parentheses, text after the closing one, and nothing between
    // them. Each is refused before the text is touched, and the offending list is printed.
    for (const char* szIds : {"34,2337", "(34)x", "()"}) {
        std::string strText = "unchanged";
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_objCtl.getParameters(szIds, strText)) << szIds;
        std::string strOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(strText, "unchanged");
        EXPECT_NE(strOut.find(std::string(" getParameters fail p_strIds = ") + szIds + " \n"),
                  std::string::npos)
            << strOut;
    }
}

TEST_F(ReadTest, AnItemThatIsNoNumberReadsKeyZero)
{
    std::string strText;
    // The outer parentheses satisfy the form, which leaves the item "(34". It does not start with
    // a digit and reads as 0, so key 0 is asked of the library once.
    EXPECT_TRUE(m_objCtl.getParameters("((34)", strText));
    EXPECT_EQ(countCalls(0, IA_CMD_OPT_GET), 1);
}

// The value of control 49 in the merged style decides whether the set comes from the table in
// memory or from the scheme file. The helpers make the two sources differ so that the text reveals
// which was used.
class AllParametersTest : public ReadTest {
protected:
    // A null pointer writes a style without control 49; any other text becomes the value of that
    // control.
    void writeStyle(const char* p_szMaxShutter)
    {
        std::string strControl =
            p_szMaxShutter == nullptr
                ? ""
                : std::string("<combo id=\"49\" value=\"") + p_szMaxShutter + "\"/>";
        m_objRoot.writeFile(kMergedStyle, "<SensorStyle><tab key=\"exposure\">" + strControl +
                                              "</tab></SensorStyle>");
    }
    // Writes scheme 0's file for channel 1 with each value one higher than in memory, 51 instead
    // of 50 for key 34, and returns those rows. The table in memory is left alone.
    std::vector<KeyVal> savedTable()
    {
        std::vector<KeyVal> vecSaved = m_objCtl.table(0);
        for (KeyVal& stRow : vecSaved)
            stRow.value += 1;  // every row differs from the table in memory
        writeTable(m_objRoot, schemeFile(1, 0), vecSaved);
        return vecSaved;
    }
    // Builds the expected text in row order, for example (34,50)(2337,60).
    static std::string text(const std::vector<KeyVal>& p_vecRows)
    {
        std::string strText;
        for (const KeyVal& stRow : p_vecRows)
            strText += "(" + std::to_string(stRow.key) + "," + std::to_string(stRow.value) + ")";
        return strText;
    }
};

TEST_F(AllParametersTest, LibraryShutterListCorrectsTheCurrentTable)
{
    writeStyle("100");
    // The file is written although this case must not read it: had it been read, the text would
    // show values one too high.
    savedTable();
    m_objCtl.setValue(0, 49, 12345);  // no value of the sensor's list
    std::string strText;
    EXPECT_TRUE(m_objCtl.getAllParameters(strText));
    EXPECT_GT(countCalls(49, IA_CMD_OPT_CORRECT_PARAM), 0);
    EXPECT_NE(m_objCtl.value(0, 49), 12345);
    // The text is compared with the table after the call, so it must already contain the corrected
    // shutter value.
    EXPECT_EQ(strText, text(m_objCtl.table(0)));
}

TEST_F(AllParametersTest, CustomShutterListOrNoneReadsTheSchemeFile)
{
    // The cast is needed because a plain nullptr beside a string literal gives the list no common
    // element type.
    for (const char* szShutter : {"300", static_cast<const char*>(nullptr)}) {
        writeStyle(szShutter);
        std::vector<KeyVal> vecSaved = savedTable();
        // Clearing in each round keeps the count of correction calls, expected to be zero, tied to
        // that round.
        sim::clearCalls();
        std::string strText;
        EXPECT_TRUE(m_objCtl.getAllParameters(strText));
        EXPECT_EQ(strText, text(vecSaved)) << (szShutter ? szShutter : "none");
        EXPECT_EQ(countCalls(49, IA_CMD_OPT_CORRECT_PARAM), 0);
    }
}

TEST_F(AllParametersTest, FileCaseWithTheFactoryTableCurrentAppendsNothing)
{
    writeStyle("300");
    // Index 4 is the factory table, one past schemes 0 to 3. The call succeeds but leaves the text
    // as it was.
    m_objCtl.m_nCurScheme = 4;
    std::string strText = "(1,2)";
    EXPECT_TRUE(m_objCtl.getAllParameters(strText));
    EXPECT_EQ(strText, "(1,2)");
}

TEST_F(AllParametersTest, WithoutACurrentSchemeNothingIsAppended)
{
    // Both sources are tried, 100 for the table in memory and 300 for the scheme file; neither
    // yields rows without a current scheme.
    for (const char* szShutter : {"100", "300"}) {
        writeStyle(szShutter);
        m_objCtl.m_nCurScheme = -1;
        std::string strText;
        EXPECT_TRUE(m_objCtl.getAllParameters(strText)) << szShutter;
        EXPECT_EQ(strText, "") << szShutter;
    }
}

TEST_F(AllParametersTest, TheSetIsAppended)
{
    writeStyle("100");
    std::string strText;
    EXPECT_TRUE(m_objCtl.getAllParameters(strText));
    std::string strOnce = strText;
    EXPECT_TRUE(m_objCtl.getAllParameters(strText));
    // A caller that reuses its string gets the set twice, so it has to clear the string itself.
    EXPECT_EQ(strText, strOnce + strOnce);
}

TEST_F(AllParametersTest, MissingMergedStyleIsReportedAndTheFileRead)
{
    // No style is written here. The failed load is logged, and the call goes on as for a style
    // without control 49, reading the scheme file.
    std::vector<KeyVal> vecSaved = savedTable();
    std::string strText;
    EXPECT_TRUE(m_objCtl.getAllParameters(strText));
    EXPECT_NE(errorLog().find("objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8)"),
              std::string::npos);
    EXPECT_EQ(strText, text(vecSaved));
}

}  // namespace
}  // namespace lifetest

TEST(KeyListTest, SplitsOnlyTextsOfTheKeyListForm)
{
    // The controllers read the debug switch and the machine file, and log, under it.
    ScratchRoot objRoot;
    struct ListCase {
        const char* text;
        bool accepted;
        std::vector<std::string> items;
    };
    // Only the outer form is judged, not whether the items are numbers, which is why "((34)" is
    // accepted with the item "(34".
    const ListCase cases[] = {
        {"(34,2337)", true, {"34", "2337"}},
        {"(34,2337,144)", true, {"34", "2337", "144"}},
        {"(7)", true, {"7"}},
        {"((34)", true, {"(34"}},
        {"34,2337", false, {}},
        {"(34)x", false, {}},
        {"()", false, {}},
        {"", false, {}},
        {"x(34)", false, {}},
        {"(34", false, {}},
    };
    for (const ListCase& c : cases) {
        TestController controller;
        // The entry present beforehand shows two rules: accepted items are added behind what is
        // there, and a refused text changes nothing.
        std::vector<std::string> items = {"kept"};
        EXPECT_EQ(c.accepted, controller.parseSensorParameter(c.text, items)) << c.text;
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(expected, items) << c.text;
    }
}
