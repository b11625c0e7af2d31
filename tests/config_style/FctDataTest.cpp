// Factory rows read out of the adapted style, in document order and within the table's room.
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "tests/config_style/StyleTestSupport.h"

using namespace styletest;
using ::testing::HasSubstr;

namespace {

// Marks rows nobody wrote.
const KeyVal kUntouched = {0xdeadbeefu, -12345};

// Runs style texts through getFctData and style2KeyVal and checks the key and value rows they
// leave in a caller's table. The rows helper gives each call a fresh table, larger than the room
// it announces and filled with kUntouched, so that a row written past the returned count shows up.
// FctFlagTest reuses the helper to run one style under several display flags. The later tests call
// the two functions directly to reach the forms without a room, appending, and null arguments. The
// base SetUp empties the simulator's command list and turns the beaway flag off, so a test that
// needs otherwise sets it afterwards.
class FctDataTest : public StyleTest {
protected:
    // The rows getFctData yields for the style, read into a table of the given room.
    std::vector<KeyVal> rows(const std::string& p_strStyle, bool p_bShowWDR = true,
                             bool p_bShowLDC = true, u32 p_nRoom = 64)
    {
        // getFctData is handed a writable character buffer, so the const style is copied; the copy
        // lacks the terminating zero, which is pushed separately.
        std::vector<char> vecText(p_strStyle.begin(), p_strStyle.end());
        vecText.push_back('\0');
        // The four extra rows catch an overrun: with a room of 4 the table has 8 rows, and rows 4
        // to 7 must stay untouched.
        m_vecTable.assign(p_nRoom + 4, kUntouched);
        // 999 is above the rooms used with this helper (64, 4 and 0), so a count that was never
        // written fails the check against the room.
        u32 nCount = 999;
        EXPECT_EQ(0, getFctData(1, vecText.data(), m_vecTable.data(), &nCount, p_bShowWDR,
                                p_bShowLDC, p_nRoom));
        EXPECT_LE(nCount, p_nRoom);
        for (size_t i = nCount; i < m_vecTable.size(); ++i)
            EXPECT_EQ(kUntouched, m_vecTable[i]) << "row " << i << " written past the count";
        return std::vector<KeyVal>(m_vecTable.begin(), m_vecTable.begin() + nCount);
    }

    std::vector<KeyVal> m_vecTable;
};

TEST_F(FctDataTest, ControlsBecomeRowsInDocumentOrder)
{
    EXPECT_EQ((std::vector<KeyVal>{{34, 50}, {35, 50}}),
              rows(style(slider(34, 50) + slider(35, 50))));
}

TEST_F(FctDataTest, OnlyElementsWithIdAndValueGiveRows)
{
    // The group has an id but no value, the second slider a value but no id, and the item neither.
    // They give no rows, yet the walk still descends through them to reach 36.
    const std::string strStyle =
        "<style><tab key=\"a\"><group id=\"77\"><slider id=\"36\" value=\"4\"/></group>"
        "<slider value=\"9\"/><combo id=\"37\" value=\"1\"><item "
        "index=\"1\"/></combo></tab></style>";
    EXPECT_EQ((std::vector<KeyVal>{{36, 4}, {37, 1}}), rows(strStyle));
}

TEST_F(FctDataTest, ANestedControlFollowsItsParent)
{
    // The walk goes depth first: 112, its child 113, the grandchild 114, and only then the sibling
    // 34.
    const std::string strStyle =
        "<style><tab key=\"a\"><combo id=\"112\" value=\"0\"><item index=\"0\"/>"
        "<slider id=\"113\" value=\"50\"><slider id=\"114\" value=\"5\"/></slider></combo>"
        "<slider id=\"34\" value=\"50\"/></tab></style>";
    EXPECT_EQ((std::vector<KeyVal>{{112, 0}, {113, 50}, {114, 5}, {34, 50}}), rows(strStyle));
}

TEST_F(FctDataTest, AnIdCarriedTwiceGivesTwoRows)
{
    EXPECT_EQ((std::vector<KeyVal>{{34, 1}, {35, 2}, {34, 3}}),
              rows(style(slider(34, 1) + slider(35, 2) + slider(34, 3))));
}

TEST_F(FctDataTest, NumbersAreReadAsAtoiReadsThem)
{
    // atoi stops at the first character that is no digit, so "12abc" gives 12, and text without
    // leading digits gives 0. The second element still yields a row, because the attributes only
    // have to be present.
    const std::string strStyle =
        "<style><a id=\"12abc\" value=\"-7x\"/><b id=\"text\" value=\"none\"/></style>";
    EXPECT_EQ((std::vector<KeyVal>{{12, -7}, {0, 0}}), rows(strStyle));
}

// One set of display flags and the rows it must yield. szName becomes the test's suffix, so it has
// to be unique and free of spaces or punctuation.
struct FlagCase {
    const char* szName;
    bool bShowWDR;
    bool bShowLDC;
    bool bShowBeaway;
    std::vector<KeyVal> vecRows;
};

class FctFlagTest : public FctDataTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FctFlagTest, RowsFollowTheDisplayFlags)
{
    const FlagCase& stCase = GetParam();
    setshowBeawayFalg(stCase.bShowBeaway);
    // Key 10 is in no expected list, and 11 is expected only in the case with the beaway flag off.
    // Keys 2368 and 2369 go with bShowWDR, 2048 and 2064 with bShowLDC.
    const std::string strStyle = style(slider(10, 0) + slider(11, 0) + slider(2368, 1) +
                                       slider(2369, 2) + slider(2048, 3) + slider(2064, 4));
    EXPECT_EQ(stCase.vecRows, rows(strStyle, stCase.bShowWDR, stCase.bShowLDC));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FctFlagTest,
    ::testing::Values(
        FlagCase{"AllShown", true, true, true, {{2368, 1}, {2369, 2}, {2048, 3}, {2064, 4}}},
        FlagCase{"AllHidden", false, false, false, {{11, 0}}},
        FlagCase{"WdrOnly", true, false, true, {{2368, 1}, {2369, 2}}}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.szName); });

TEST_F(FctDataTest, RowsCarryTheAdaptedValues)
{
    // Value 0 of control 768 is not among the sensor's items {1, 2}, so its row carries the
    // default 2. The 150 of control 1537 is offered and stays, although the default is 300.
    sim::setCommandList({768, 1537});
    sim::setRange(768, listRange(2, {1, 2}));
    sim::setRange(1537, listRange(300, {150, 300}));
    EXPECT_EQ((std::vector<KeyVal>{{768, 2}, {1537, 150}}),
              rows(style(combo(768, 0, {0, 1, 2}) + combo(1537, 150, {150, 300}))));
}

TEST_F(FctDataTest, EmptyOrBrokenStyleGivesNoRows)
{
    EXPECT_TRUE(rows("").empty());
    EXPECT_TRUE(rows("<style><tab>").empty());
    EXPECT_THAT(errorLog(),
                HasSubstr("objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8)"));
}

TEST_F(FctDataTest, RowsBeyondTheRoomAreNeitherStoredNorCounted)
{
    std::string strControls;
    // Ten controls meet a room of 4: 101 to 104 are stored and 10 - 4 = 6 are reported. A room of
    // 0 is valid and gives no rows.
    for (int i = 1; i <= 10; ++i)
        strControls += slider(100 + i, i);
    EXPECT_EQ((std::vector<KeyVal>{{101, 1}, {102, 2}, {103, 3}, {104, 4}}),
              rows(style(strControls), true, true, 4));
    EXPECT_THAT(errorLog(), HasSubstr("6 controls beyond the table's room of 4 rows"));
    EXPECT_TRUE(rows(style(strControls), true, true, 0).empty());
}

// The forms without a room give the controller's first table its room of 170 rows.
TEST_F(FctDataTest, FormsWithoutRoomStopAtTheDefaultRoom)
{
    std::string strControls;
    for (int i = 0; i < 200; ++i)
        strControls += slider(1000 + i, i);
    std::string strStyle = style(strControls);
    std::vector<KeyVal> vecTable(250, kUntouched);
    u32 nCount = 0;
    EXPECT_EQ(0, getFctData(1, &strStyle[0], vecTable.data(), &nCount, true, true));
    EXPECT_EQ(static_cast<u32>(SENSOR_FCT_DEFAULT_ROOM), nCount);
    // Control i has key 1000 + i and value i, so with a room of 170 the last row is {1169, 169}.
    EXPECT_EQ((KeyVal{1000 + SENSOR_FCT_DEFAULT_ROOM - 1, SENSOR_FCT_DEFAULT_ROOM - 1}),
              vecTable[SENSOR_FCT_DEFAULT_ROOM - 1]);
    EXPECT_EQ(kUntouched, vecTable[SENSOR_FCT_DEFAULT_ROOM]);

    std::unique_ptr<TiXmlDocument> pDoc = parse(strStyle);
    // Table and count are both reset, because style2KeyVal starts writing at the count it is
    // given.
    std::fill(vecTable.begin(), vecTable.end(), kUntouched);
    nCount = 0;
    EXPECT_EQ(0, style2KeyVal(pDoc->RootElement(), vecTable.data(), &nCount));
    EXPECT_EQ(static_cast<u32>(SENSOR_FCT_DEFAULT_ROOM), nCount);
    EXPECT_EQ(kUntouched, vecTable[SENSOR_FCT_DEFAULT_ROOM]);
}

TEST_F(FctDataTest, RowWalkAppendsAtTheGivenPosition)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(slider(34, 50)));
    std::vector<KeyVal> vecTable(4, kUntouched);
    // The count is input and output: 2 means rows 0 and 1 are taken, so the new row lands at index
    // 2 and the count becomes 3.
    u32 nCount = 2;
    EXPECT_EQ(0, style2KeyVal(pDoc->RootElement(), vecTable.data(), &nCount, 4));
    EXPECT_EQ(3u, nCount);
    EXPECT_EQ(kUntouched, vecTable[1]);
    EXPECT_EQ((KeyVal{34, 50}), vecTable[2]);
}

TEST_F(FctDataTest, NullArgumentsGiveAClearResult)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(style(slider(34, 50)));
    KeyVal stRow = kUntouched;
    u32 nCount = 0;
    // A null element is an empty walk and succeeds; a null count or table is refused with -1 and
    // leaves the other argument unchanged.
    EXPECT_EQ(0, style2KeyVal(nullptr, &stRow, &nCount, 1));
    EXPECT_EQ(-1, style2KeyVal(pDoc->RootElement(), &stRow, nullptr, 1));
    EXPECT_EQ(-1, style2KeyVal(pDoc->RootElement(), nullptr, &nCount, 1));
    EXPECT_EQ(0u, nCount);
    EXPECT_EQ(kUntouched, stRow);

    std::string strStyle = style(slider(34, 50));
    // The inner walk's -1 does not reach the caller: getFctData returns 0 and the failed check
    // appears in the error log.
    EXPECT_EQ(0, getFctData(1, &strStyle[0], &stRow, nullptr, true, true, 1));
    EXPECT_THAT(errorLog(),
                HasSubstr("SNS_SUCCESS == style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum)"));
    EXPECT_EQ(0, getFctData(1, nullptr, &stRow, &nCount, true, true, 1));
    EXPECT_EQ(0u, nCount);
}

}  // namespace
