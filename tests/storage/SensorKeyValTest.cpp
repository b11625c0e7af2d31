// Tests of the parameter text codec, the key-list splitter and the correction to the library's
// ranges.
#include <climits>
#include <memory>

#include "sim/SimIa.h"
#include "storage/SensorKeyVal.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

// Decodes text into a table of the given capacity and returns the records that came out. Callers
// compare the whole vector, so a wrong number of rows fails as surely as a wrong value.
std::vector<KeyVal> decode(const std::string& text, u32 capacity)
{
    std::vector<KeyVal> rows(capacity);
    // The start value lies above both capacities used here, 16 and 8, so a decoder that never
    // writes the count fails the check below instead of passing by luck.
    u32 count = 12345;
    keyval_str2st(text, rows.data(), &count, capacity);
    // A count above the capacity is cut back, since resizing to it would pad the result with zero
    // records the decoder never wrote.
    rows.resize(count <= capacity ? count : capacity);
    EXPECT_LE(count, capacity);
    return rows;
}

struct DecodeCase {
    const char* name;
    const char* text;
    std::vector<KeyVal> rows;
};

// Names a case in failure messages.
inline void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

// The rows show that key and value start at 0 and carry over from group to group. In "(34 ,50)"
// the blank stops the scan before the comma, so the value keeps its 0; in "(34,50)(abc)" nothing
// is read from the second group, so 34 and 50 come out again. A key of -1 is stored unsigned as
// 4294967295.
const DecodeCase kDecodeCases[] = {
    {"TwoGroups", "(34,50)(2337,-1)", {{34, 50}, {2337, -1}}},
    {"TextAroundGroupsSkipped", "xx(34,50)yy(2337,-1)zz", {{34, 50}, {2337, -1}}},
    {"BlanksBeforeNumbers", "( 34, 50)", {{34, 50}}},
    {"BlankBeforeCommaStopsTheScan", "(34 ,50)", {{34, 0}}},
    {"UnreadableGroupRepeatsTheNumbers", "(34,50)(abc)", {{34, 50}, {34, 50}}},
    {"CloseBeforeOpenIsAnEmptyGroup", ")(1,2)", {{0, 0}, {1, 2}}},
    // The group's length wraps round and runs to the end, then is empty, then whole.
    {"TwoClosesBeforeOpen", "))(1,2)", {{1, 2}, {1, 2}, {1, 2}}},
    {"TrailingOpenStops", "(34,50)(", {{34, 50}}},
    {"NoClosingParenthesis", "(34,50", {}},
    {"EmptyText", "", {}},
    {"SignedExtremes", "(-1,-2147483648)", {{4294967295u, INT_MIN}}},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

}  // namespace

TEST_P(DecodeTest, GivesTheRecordsOfTheText)
{
    // Room for 16 records exceeds the longest expected result, three rows, so the capacity limit
    // plays no part in these cases.
    EXPECT_EQ(GetParam().rows, decode(GetParam().text, 16));
}

INSTANTIATE_TEST_SUITE_P(Storage, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             // GoogleTest builds the test's name from this, so a case name must be
                             // unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

using CodecLimitTest = StorageFixture;

TEST_F(CodecLimitTest, TenThousandGroupsFillOnlyTheTenRowsOfTheTable)
{
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        // Group i holds (i,-i), so a row tells which group it came from, and a late group written
        // over an early row would show.
        text += "(" + std::to_string(i) + "," + std::to_string(-i) + ")";
    }
    // Exactly ten rows on the heap, so the sanitizer sees any write past them.
    std::unique_ptr<KeyVal[]> table(new KeyVal[10]);
    u32 count = 0;
    std::string output = captureStdout([&] { keyval_str2st(text, table.get(), &count, 10); });
    // This must stop the test on failure, because count bounds the loop below and a larger one
    // would read past the ten rows.
    ASSERT_EQ(10u, count);
    for (u32 i = 0; i < count; ++i) {
        EXPECT_EQ((KeyVal{i, -static_cast<int>(i)}), table[i]);
    }
    // The 9990 groups that do not fit give one report together, not one apiece.
    EXPECT_EQ(1u, countOf(output, kAssertionMark));
    // The expected text stops at "line:" so that edits moving the assertion within its source file
    // do not break the test.
    EXPECT_NE(std::string::npos,
              output.find("[sensor assert] file:SensorKeyVal.cpp fun:keyval_str2st line:"));
    EXPECT_NE(std::string::npos, output.find("capacity(10)"));
}

// Reaching the capacity is not an overflow in itself: with two groups for two rows nothing is left
// over, so the console must stay silent.
TEST_F(CodecLimitTest, TextThatExactlyFillsTheTableIsNotReported)
{
    std::unique_ptr<KeyVal[]> table(new KeyVal[2]);
    u32 count = 0;
    std::string output =
        captureStdout([&] { keyval_str2st("(1,2)(3,4)", table.get(), &count, 2); });
    EXPECT_EQ(2u, count);
    EXPECT_EQ("", output);
}

TEST_F(CodecLimitTest, MegabyteTextsEndCleanly)
{
    struct MegaCase {
        std::string text;
        u32 rows;
    };
    const size_t kMegabyte = 1 << 20;
    // The inputs are a text without parentheses, one that never closes, one whose leading closes
    // each yield a group until the 200 rows are full, and one where a single close ends a million
    // opens and gives one row.
    const MegaCase cases[] = {
        {std::string(kMegabyte, 'x'), 0},
        {std::string(kMegabyte, '('), 0},
        {std::string(kMegabyte, ')') + "(1,2)", 200},
        {std::string(kMegabyte, '(') + ")", 1},
    };
    for (const MegaCase& c : cases) {
        std::unique_ptr<KeyVal[]> table(new KeyVal[200]);
        u32 count = 99999;
        // The captured output is dropped on purpose; the case that overfills the table may report,
        // and just the count matters here.
        captureStdout([&] { keyval_str2st(c.text, table.get(), &count, 200); });
        EXPECT_EQ(c.rows, count);
    }
}

TEST_F(CodecLimitTest, NullPointersAreReportedAndDecodeNothing)
{
    u32 count = 7;
    std::string output = captureStdout([&] { keyval_str2st("(1,2)", nullptr, &count, 4); });
    // With no table the count is still written, going from 7 to 0, so a caller that loops over
    // count does nothing.
    EXPECT_EQ(0u, count);
    EXPECT_NE(std::string::npos, output.find("NULL != p_pKeyval   ~~~Assertion failed.\n"));
    KeyVal row = {9, 9};
    output = captureStdout([&] { keyval_str2st("(1,2)", &row, nullptr, 1); });
    EXPECT_EQ((KeyVal{9, 9}), row);
    EXPECT_NE(std::string::npos, output.find("NULL != count   ~~~Assertion failed.\n"));
    std::string text = "kept";
    // The count of 3 matters: with 0 the null table would never be reached and the check would
    // prove nothing.
    keyval_st2str(text, nullptr, 3);
    EXPECT_EQ("kept", text);
}

// The form without a capacity, for callers written against the plain interface: it writes at
// most the map's 165 rows, however many groups the text holds.
TEST_F(CodecLimitTest, FormWithoutCapacityDecodesAtMostTheMapsRowCount)
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "(" + std::to_string(i) + "," + std::to_string(i + 1) + ")";
    }
    // Exactly that many rows on the heap, so the sanitizer sees any write past them.
    std::unique_ptr<KeyVal[]> table(new KeyVal[KEYVAL_TEXT_MAX_RECORDS]);
    u32 count = 0;
    std::string output = captureStdout([&] { keyval_str2st(text, table.get(), &count); });
    // Pins the constant to the literal 165, which the expected last row and report text below
    // depend on.
    ASSERT_EQ(165u, KEYVAL_TEXT_MAX_RECORDS);
    ASSERT_EQ(165u, count);
    EXPECT_EQ((KeyVal{164, 165}), table[164]);
    EXPECT_NE(std::string::npos, output.find("capacity(165)"));

    count = 0;
    keyval_str2st("(34,50)(2337,-1)", table.get(), &count);
    EXPECT_EQ(2u, count);
    // The first decode left (1,2) in this row, so finding (2337,-1) shows that the second call
    // started again at the first row.
    EXPECT_EQ((KeyVal{2337, -1}), table[1]);
}

TEST(EncodeTest, AppendsOneGroupPerRecord)
{
    struct EncodeCase {
        std::string before;
        std::vector<KeyVal> rows;
        std::string after;
    };
    // Existing text is kept in front, and no records leave it unchanged. The key 4294967295 is
    // written as -1, which the decoder reads back as the same unsigned key.
    const EncodeCase cases[] = {
        {"", {{34, 50}, {2337, -1}}, "(34,50)(2337,-1)"},
        {"(1,1)", {{34, 50}}, "(1,1)(34,50)"},
        {"left alone", {}, "left alone"},
        {"", {{4294967295u, INT_MIN}, {0, INT_MAX}}, "(-1,-2147483648)(0,2147483647)"},
    };
    for (const EncodeCase& c : cases) {
        std::string text = c.before;
        std::vector<KeyVal> rows = c.rows;
        keyval_st2str(text, rows.data(), static_cast<u32>(rows.size()));
        EXPECT_EQ(c.after, text);
    }
}

TEST(EncodeTest, DecodingTheEncodedTextGivesTheRecordsBack)
{
    std::vector<KeyVal> rows = {{34, 50}, {2337, -1}, {8000, 1}, {1537, -2147483647}};
    std::string text;
    keyval_st2str(text, rows.data(), static_cast<u32>(rows.size()));
    EXPECT_EQ(rows, decode(text, 8));
}

namespace {

// A table whose rows the simulated library corrects to its allowed values.
class CorrectTest : public StorageFixture {
protected:
    void SetUp() override
    {
        // The base class makes the scratch directories first. The simulator's state is shared by
        // the whole process, so it is reset here and again in TearDown to keep ranges and injected
        // results from reaching another test.
        StorageFixture::SetUp();
        sim::reset();
        ia_dynamic_params_attr_st listed = {};
        // Type 0 allows listed values: the tests below expect key 49 to go from 33 to 40 and from
        // 17 to 20.
        listed.param_type = 0;
        listed.items_cnt = 3;
        listed.item[0] = 10;
        listed.item[1] = 20;
        listed.item[2] = 40;
        sim::setRange(49, listed);
        ia_dynamic_params_attr_st bounded = {};
        // Type 1 allows a span: for key 51, 250 becomes 100 and -5 becomes 0.
        bounded.param_type = 1;
        bounded.min_val = 0;
        bounded.max_val = 100;
        sim::setRange(51, bounded);
    }
    void TearDown() override
    {
        sim::reset();
        StorageFixture::TearDown();
    }

    // Picks the recorded calls with one operation code and keeps their order, so tests can index
    // them by sequence.
    static std::vector<SimIaCall> callsWith(int opt)
    {
        std::vector<SimIaCall> picked;
        for (const SimIaCall& call : sim::calls()) {
            if (call.opt == opt) {
                picked.push_back(call);
            }
        }
        return picked;
    }
};

}  // namespace

TEST_F(CorrectTest, ListedCommandWithARowIsCorrectedInPlace)
{
    sim::setCommandList({49, 51});
    // Key 34 is not in the command list and must stay as it is. The second row of key 49 holds 1,
    // which is not an allowed value, so a correction of it would show.
    std::vector<KeyVal> table = {{34, 50}, {49, 33}, {51, 250}, {49, 1}};
    std::string output;
    output = captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(0, table.data(), 4)); });
    // Only the first row of a key is corrected.
    EXPECT_EQ((std::vector<KeyVal>{{34, 50}, {49, 40}, {51, 100}, {49, 1}}), table);
    EXPECT_EQ("", output);
    std::vector<SimIaCall> corrections = callsWith(IA_CMD_OPT_CORRECT_PARAM);
    ASSERT_EQ(2u, corrections.size());
    EXPECT_EQ(49, corrections[0].cmd);
    EXPECT_EQ(51, corrections[1].cmd);
    EXPECT_EQ(0, corrections[0].channel);
    std::vector<SimIaCall> all = sim::calls();
    ASSERT_FALSE(all.empty());
    // The list request has to come first, as its answer decides which keys are corrected.
    EXPECT_EQ(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, all[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, all[0].opt);
}

TEST_F(CorrectTest, ListedCommandWithoutARowGivesTheLoggedNotice)
{
    // Key 777 sits at index 1 of the list and has no row, hence "cmd_list[1]=777" in the notice.
    // The call still succeeds and key 49 is still corrected.
    sim::setCommandList({49, 777});
    std::vector<KeyVal> table = {{49, 33}};
    std::string output;
    output = captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, table.data(), 1)); });
    EXPECT_EQ(40, table[0].value);
    EXPECT_EQ(
        std::string("\x1b[0m\x1b[0m[sensor assert] file:SensorKeyVal.cpp fun:keyval_correct line:"),
        output.substr(0, output.find("line:") + 5));
    EXPECT_NE(std::string::npos, output.find("cmd_list[1]=777\n\x1b[0m"));
    // The notice shares the report's prefix but is no failed assertion, so the mark must be
    // absent.
    EXPECT_EQ(0u, countOf(output, kAssertionMark));
    std::ifstream log(m_objRoot.path("/mnt/mtd/log/SensorError.log"));
    std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos,
              logText.find("[sensor assert] file:SensorKeyVal.cpp fun:keyval_correct line:"));
    EXPECT_NE(std::string::npos, logText.find("[sensor assert] cmd_list[1]=777\n"));
    ASSERT_EQ(1u, callsWith(IA_CMD_OPT_CORRECT_PARAM).size());
    EXPECT_EQ(1, callsWith(IA_CMD_OPT_CORRECT_PARAM)[0].channel);
}

TEST_F(CorrectTest, FailedCorrectionIsReportedAndTheRestStillCorrected)
{
    sim::setCommandList({49, 51});
    // The library refuses key 49, so its row keeps 33 while key 51 still goes from -5 to 0 and the
    // result stays SNS_SUCCESS.
    sim::injectResult(49, IA_CMD_OPT_CORRECT_PARAM, -3);
    std::vector<KeyVal> table = {{49, 33}, {51, -5}};
    std::string output;
    output = captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(0, table.data(), 2)); });
    EXPECT_EQ(33, table[0].value);
    EXPECT_EQ(0, table[1].value);
    EXPECT_EQ(1u, countOf(output, kAssertionMark));
    EXPECT_NE(
        std::string::npos,
        output.find("SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key, "
                    "IA_CMD_OPT_CORRECT_PARAM, &p_pKeyval[index].value)   ~~~Assertion failed.\n"));
}

TEST_F(CorrectTest, FailedListRequestIsReportedAndNothingCorrected)
{
    sim::setCommandList({49});
    // Without the list there is nothing to go by: the failure is reported, no correction is
    // requested, and the result is still SNS_SUCCESS.
    sim::injectResult(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, -9);
    std::vector<KeyVal> table = {{49, 33}};
    std::string output;
    output = captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(0, table.data(), 1)); });
    EXPECT_NE(
        std::string::npos,
        output.find("SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                    "IA_CMD_OPT_GET, (void*)(&dnaCmdList))   ~~~Assertion failed.\n"));
    EXPECT_TRUE(callsWith(IA_CMD_OPT_CORRECT_PARAM).empty());
}

TEST_F(CorrectTest, DebugTracesShowTheRowBeforeAndAfter)
{
    // The switch file must be written before the call, or the traces stay off.
    writeSwitch("6\n");
    sim::setCommandList({49});
    std::vector<KeyVal> table = {{49, 17}};
    std::string output = captureStdout([&] { keyval_correct(0, table.data(), 1); });
    size_t before = output.find("before correct: (49,17)\n");
    size_t after = output.find("after correct: (49,20)\n");
    ASSERT_NE(std::string::npos, before);
    // Both finds must succeed before the order is compared, since npos is the largest size_t and a
    // missing second trace would pass as later.
    ASSERT_NE(std::string::npos, after);
    EXPECT_LT(before, after);
    EXPECT_NE(std::string::npos,
              output.find("[sensor dbg] file:SensorKeyVal.cpp fun:keyval_correct"));
}

TEST_F(CorrectTest, NullTableGivesMinusOneWithoutCallingTheLibrary)
{
    // A list with a key in it gives the function work to do, so the empty call record shows that
    // the null check comes before the list request.
    sim::setCommandList({49});
    int result = 0;
    std::string output = captureStdout([&] { result = keyval_correct(0, nullptr, 4); });
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_NE(std::string::npos, output.find("NULL != p_pKeyval   ~~~Assertion failed.\n"));
}
