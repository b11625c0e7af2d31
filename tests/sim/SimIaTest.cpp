// Tests of the simulated ia_ioctrl_v2: profile answers, storage, corrections, injection and log.
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimIa.h"
#include "tests/sim/SimTestSupport.h"

namespace {

// Exercises the simulated sensor through ia_ioctrl_v2, the one entry point that takes a channel, a
// command, an option and a buffer whose layout depends on both. The sim:: functions work from the
// other side: they plant values, ranges, injected results and overrides, and read back what was
// stored and logged. Tests typically prepare the sensor, make calls and then compare the answers,
// the stored values and the call log. The sensor's state is shared by all callers, so the
// expectations count on each test starting with the default profile and an empty log.
int iaSet(int channel, int cmd, int value)
{
    return ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_SET, &value);
}

// The value a get answers; fails the test when the get itself fails.
int iaGet(int channel, int cmd)
{
    // An unlikely start value, so a get that answers 0 without writing the buffer still fails the
    // caller's comparison.
    int value = -12345;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns int.
    EXPECT_EQ(0, ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_GET, &value)) << "cmd " << cmd;
    return value;
}

// Builds the list from the record's own count, so cmd_cnt must lie within cmd_list. The test that
// makes the sensor report 20 commands reads the record directly for that reason. Each use also
// adds one call to the log.
std::vector<int> commandList(int channel = 0)
{
    ia_dynamic_params_cmds_st list;
    // Filled with a pattern so that a count or entry the sensor fails to write does not pass for a
    // zero.
    std::memset(&list, 0x5a, sizeof(list));
    EXPECT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    return std::vector<int>(list.cmd_list, list.cmd_list + list.cmd_cnt);
}

// Makes a range that allows only the listed items. param_type stays 0, the type the default
// profile's list ranges have, and min_val and max_val stay 0 too. The number of items is not
// checked, so the caller must keep it within IA_DYNAMIC_ITEM_MAX.
ia_dynamic_params_attr_st listRange(int defaultVal, const std::vector<int>& items)
{
    ia_dynamic_params_attr_st range;
    // The zeroing also starts items_cnt at 0, which the loop below uses as its write index.
    std::memset(&range, 0, sizeof(range));
    range.default_val = defaultVal;
    for (int item : items) {
        range.item[range.items_cnt++] = item;
    }
    return range;
}

// The order counts: the tests compare whole vectors, and 768 comes last although it is not the
// largest number.
const std::vector<int> kDefaultCommands = {49, 50, 51, 55, 56, 82, 1537, 2368, 2369, 768};

}  // namespace

TEST_F(SimIaTest, CommandListIsTheProfilesAndEveryListedCommandAnswersARange)
{
    EXPECT_EQ(kDefaultCommands, commandList());
    EXPECT_EQ(kDefaultCommands, commandList(1));
    for (int cmd : kDefaultCommands) {
        ia_dynamic_params_attr_st range;
        EXPECT_EQ(0, ia_ioctrl_v2(0, cmd, IA_CMD_OPT_GET_PARAM_RNAGE, &range)) << "cmd " << cmd;
    }
}

// Shows the two kinds of range. Type 0 lists its items, and min_val and max_val repeat the first
// and last one, so for 49 the "minimum" is 40000 and the "maximum" 10. Type 1 has no items and
// allows every value between its ends, as 256 to 25600 for 82.
TEST_F(SimIaTest, RangesOfTheDefaultProfile)
{
    struct Case {
        int cmd;
        int paramType;
        int defaultVal;
        int minVal;
        int maxVal;
        int itemsCnt;
        int firstItem;
        int lastItem;
    };
    const Case cases[] = {
        {49, 0, 40000, 40000, 10, 22, 40000, 10},
        {50, 0, 20000, 40000, 10, 16, 40000, 10},
        {51, 0, 10, 1000, 10, 10, 1000, 10},
        {55, 0, 100, 1000, 10, 8, 1000, 10},
        {56, 0, 66667, 200000, 20000, 7, 200000, 20000},
        {82, 1, 1024, 256, 25600, 0, 0, 0},
        {1537, 0, 300, 10, 1000, 7, 10, 1000},
        {2368, 0, 0, 0, 2, 3, 0, 2},
        {2369, 1, 50, 0, 100, 0, 0, 0},
        {768, 0, 0, 0, 5, 6, 0, 5},
    };
    for (const Case& c : cases) {
        ia_dynamic_params_attr_st range;
        std::memset(&range, 0x7f, sizeof(range));  // an earlier answer must not shine through
        ASSERT_EQ(0, ia_ioctrl_v2(0, c.cmd, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
        EXPECT_EQ(c.paramType, range.param_type) << "cmd " << c.cmd;
        EXPECT_EQ(c.defaultVal, range.default_val) << "cmd " << c.cmd;
        EXPECT_EQ(c.minVal, range.min_val) << "cmd " << c.cmd;
        EXPECT_EQ(c.maxVal, range.max_val) << "cmd " << c.cmd;
        ASSERT_EQ(c.itemsCnt, range.items_cnt) << "cmd " << c.cmd;
        if (c.itemsCnt > 0) {
            EXPECT_EQ(c.firstItem, range.item[0]) << "cmd " << c.cmd;
            EXPECT_EQ(c.lastItem, range.item[c.itemsCnt - 1]) << "cmd " << c.cmd;
        }
        // Slots after the last item must be written as zeros, not left as the caller had them.
        for (int i = c.itemsCnt; i < IA_DYNAMIC_ITEM_MAX; ++i) {
            EXPECT_EQ(0, range.item[i]) << "cmd " << c.cmd << " item " << i;
        }
    }
}

// 34 is a known command that has no range, which gives a different result from an unknown command.
// The fill of 0x11 bytes reads as 0x11111111 in each int, so the first and the last field show
// whether the record was touched.
TEST_F(SimIaTest, RangeOfACommandWithoutOneIsRefusedAndLeavesTheRecord)
{
    ia_dynamic_params_attr_st range;
    std::memset(&range, 0x11, sizeof(range));
    EXPECT_EQ(SIM_IA_ERR_NO_RANGE, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    EXPECT_EQ(0x11111111, range.param_type);
    EXPECT_EQ(0x11111111, range.item[IA_DYNAMIC_ITEM_MAX - 1]);
}

// With a list the nearest item wins: 39000 becomes 40000. With a type 1 range the value is clamped
// to the ends: 100 becomes 256 for 82, while 1000 lies inside and stays. INT_MIN is there because
// its distance to an item such as 10 does not fit in an int. A command without a range still
// answers 0 and keeps the value, unlike a range query for it.
TEST_F(SimIaTest, CorrectionMovesToTheNearestAllowedValue)
{
    struct Case {
        int cmd;
        int value;
        int corrected;
    };
    const Case cases[] = {
        {49, 39000, 40000},   {49, 100000, 40000}, {49, 12, 10},         {49, 1, 10},
        {49, 15, 20},  // 20 and 10 are equally near: the first in list order wins
        {49, INT_MAX, 40000}, {1537, INT_MIN, 10}, {1537, 120, 150},     {2368, 5, 2},
        {2368, -3, 0},        {82, 100, 256},      {82, 1048576, 25600}, {82, 25600, 25600},
        {82, 1000, 1000},     {2369, 101, 100},    {34, 77, 77},  // 34 has no range: as it is
    };
    for (const Case& c : cases) {
        int value = c.value;
        EXPECT_EQ(0, ia_ioctrl_v2(0, c.cmd, IA_CMD_OPT_CORRECT_PARAM, &value)) << "cmd " << c.cmd;
        EXPECT_EQ(c.corrected, value) << "cmd " << c.cmd << " value " << c.value;
    }
}

// Covers the fallbacks of a get when nothing was set. For 49, 56, 82, 2368 and 2369 the answer
// equals the default_val of their range; a known command with neither value nor range answers 0.
TEST_F(SimIaTest, GetsOfNeverSetValuesAnswerTheProfilesDefaults)
{
    const std::pair<int, int> cases[] = {
        {34, 50},   {2337, 50},    {49, 40000},  {56, 66667}, {82, 1024},
        {2368, 0},  {2369, 50},    {145, 30},    {149, 18},   {153, 0},
        {1607, 41}, {1568, 16384}, {1552, 1000}, {1648, 0},  // known to the sensor, neither value
                                                             // nor range: 0
    };
    for (const std::pair<int, int>& c : cases) {
        EXPECT_EQ(c.second, iaGet(0, c.first)) << "cmd " << c.first;
        EXPECT_EQ(c.second, iaGet(3, c.first)) << "cmd " << c.first << " on channel 3 of 4";
    }
}

TEST_F(SimIaTest, SetValuesAreKeptPerChannel)
{
    ASSERT_EQ(0, iaSet(0, 34, 70));
    ASSERT_EQ(0, iaSet(1, 34, 20));
    EXPECT_EQ(70, iaGet(0, 34));
    EXPECT_EQ(20, iaGet(1, 34));
    // Channel 2 was never set, so it still answers the default 50, while getStoredValue below
    // reports that nothing is stored there. A default is answered but not stored.
    EXPECT_EQ(50, iaGet(2, 34));
    int stored = 0;
    EXPECT_TRUE(sim::getStoredValue(1, 34, stored));
    EXPECT_EQ(20, stored);
    EXPECT_FALSE(sim::getStoredValue(2, 34, stored));

    sim::setValue(2, 49, 1000);
    EXPECT_EQ(1000, iaGet(2, 49));
    // The day/night state and the temperature are read back through ordinary gets, as commands 153
    // and 1607, and also belong to one channel.
    sim::setDayNight(1, 1);
    sim::setTemperature(1, 65);
    EXPECT_EQ(1, iaGet(1, 153));
    EXPECT_EQ(0, iaGet(0, 153));
    EXPECT_EQ(65, iaGet(1, 1607));
}

TEST_F(SimIaTest, InjectedFailureRefusesEveryMatchingCallUntilCleared)
{
    // The arguments are command, option and result. No channel is given, so the refusal hits
    // channels 0 and 1 alike.
    sim::injectResult(34, IA_CMD_OPT_SET, 7);
    EXPECT_EQ(7, iaSet(0, 34, 80));
    EXPECT_EQ(7, iaSet(1, 34, 80));
    EXPECT_EQ(50, iaGet(0, 34)) << "a refused set stores nothing; gets are not refused";
    EXPECT_EQ(0, iaSet(0, 2337, 80)) << "other commands pass";

    // Injecting result 0 for the same command and option lifts the refusal.
    sim::injectResult(34, IA_CMD_OPT_SET, 0);
    EXPECT_EQ(0, iaSet(0, 34, 80));
    EXPECT_EQ(80, iaGet(0, 34));
}

TEST_F(SimIaTest, InjectionWildcardsAndRefusedGetsLeaveTheOutput)
{
    // -1 as the option matches every option of command 49; further down, -1 as the command matches
    // every command for one option. A refused call must leave the caller's 123 as it was.
    sim::injectResult(49, -1, 9);
    int value = 123;
    EXPECT_EQ(9, ia_ioctrl_v2(0, 49, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(123, value);
    EXPECT_EQ(9, ia_ioctrl_v2(0, 49, IA_CMD_OPT_CORRECT_PARAM, &value));
    EXPECT_EQ(123, value);

    sim::injectResult(-1, IA_CMD_OPT_GET_PARAM_RNAGE, 4);
    ia_dynamic_params_attr_st range;
    EXPECT_EQ(4, ia_ioctrl_v2(0, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    // Only range queries are refused by the second injection, so a set of the same command passes.
    EXPECT_EQ(0, iaSet(0, 82, 512));

    sim::clearInjections();
    EXPECT_EQ(0, ia_ioctrl_v2(0, 49, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(0, ia_ioctrl_v2(0, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
}

TEST_F(SimIaTest, OnceInjectionHitsOnlyTheNthMatchingCall)
{
    // Result 3 is due on the second matching call: the first set of 34 passes, the second is
    // refused and the third passes again. The final get answers 3 because that is the value of the
    // third set.
    sim::injectResultOnce(34, IA_CMD_OPT_SET, 3, 2);
    EXPECT_EQ(0, iaSet(0, 2337, 1)) << "calls of other commands are not counted";
    EXPECT_EQ(0, iaSet(0, 34, 1));
    EXPECT_EQ(3, iaSet(0, 34, 2));
    EXPECT_EQ(0, iaSet(0, 34, 3));
    EXPECT_EQ(3, iaGet(0, 34));

    // Without a fourth argument the very next matching call is hit.
    sim::injectResultOnce(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, 5);
    ia_dynamic_params_cmds_st list;
    EXPECT_EQ(5, ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    EXPECT_EQ(0, ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
}

TEST_F(SimIaTest, CallLogHoldsEveryCallInOrderAndResetForgetsEverything)
{
    sim::injectResult(2337, IA_CMD_OPT_GET, 6);
    iaSet(0, 34, 50);
    int value = 0;
    ia_ioctrl_v2(1, 2337, IA_CMD_OPT_GET, &value);
    value = 39000;
    ia_ioctrl_v2(0, 49, IA_CMD_OPT_CORRECT_PARAM, &value);
    ia_dynamic_params_attr_st range;
    ia_ioctrl_v2(0, 2368, IA_CMD_OPT_GET_PARAM_RNAGE, &range);
    commandList();

    // calls() is taken once, before any further get, since each get would add an entry. The five
    // entries are the set, the refused get, the correction, the range query and the one call made
    // by commandList.
    std::vector<SimIaCall> log = sim::calls();
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ(0, log[0].channel);
    EXPECT_EQ(34, log[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_SET, log[0].opt);
    EXPECT_EQ(50, log[0].value);
    EXPECT_EQ(0, log[0].result);
    EXPECT_TRUE(log[0].words.empty());

    EXPECT_EQ(1, log[1].channel);
    EXPECT_EQ(IA_CMD_OPT_GET, log[1].opt);
    EXPECT_EQ(6, log[1].result);
    EXPECT_EQ(0, log[1].value);

    // A correction logs the corrected value as its value and the value it was given in words.
    EXPECT_EQ(40000, log[2].value);
    EXPECT_EQ(std::vector<int>({39000}), log[2].words);

    // The words are the range record of 2368 in order: type, default and minimum are all 0, then
    // maximum 2, count 3 and the items 0, 1, 2. Unused item slots are not logged.
    EXPECT_EQ(std::vector<int>({0, 0, 0, 2, 3, 0, 1, 2}), log[3].words);
    EXPECT_EQ(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, log[4].cmd);
    EXPECT_EQ(10, log[4].value);
    EXPECT_EQ(kDefaultCommands, log[4].words);

    sim::clearCalls();
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_EQ(50, iaGet(0, 34));

    // Leaves a stored value and a list override behind, next to the injection on 2337 from the
    // start of the test, so that reset has one of each to drop.
    iaSet(0, 34, 90);
    sim::setCommandList({34});
    sim::reset();
    // Must come straight after the reset, because the gets below fill the log again.
    EXPECT_TRUE(sim::calls().empty());
    EXPECT_EQ(50, iaGet(0, 34));
    EXPECT_EQ(0, ia_ioctrl_v2(1, 2337, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(kDefaultCommands, commandList());
}

// Several commands take the same record, but each stores just its own field: 145 the first of
// dn_thr_st, 146 the second, 151 the third of dn_time_st. The log keeps the whole record, so a
// test can still see what the caller sent in the other fields.
TEST_F(SimIaTest, RecordCommandsStoreTheirOwnFieldAndLogTheRecord)
{
    dn_thr_st thr = {40, 60, 5};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 145, IA_CMD_OPT_SET, &thr));
    thr = {40, 70, 0};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 146, IA_CMD_OPT_SET, &thr));
    dn_time_st time = {18, 30, 6, 15};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 151, IA_CMD_OPT_SET, &time));
    int irLed[SIM_IA_IR_LED_WORDS] = {3, 1, 4, 1};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 178, IA_CMD_OPT_SET, irLed));

    EXPECT_EQ(40, iaGet(0, 145));
    EXPECT_EQ(70, iaGet(0, 146));
    EXPECT_EQ(6, iaGet(0, 151));
    EXPECT_EQ(18, iaGet(0, 149)) << "the other fields are the scheme's, not news to the sensor";
    int stored = 0;
    // 178 takes its words and logs them but stores no single value.
    EXPECT_FALSE(sim::getStoredValue(0, 178, stored));

    std::vector<SimIaCall> log = sim::calls();
    // At least four, not exactly four, because the gets above are logged as well.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<int>({40, 60, 5}), log[0].words);
    EXPECT_EQ(std::vector<int>({40, 70, 0}), log[1].words);
    EXPECT_EQ(std::vector<int>({18, 30, 6, 15}), log[2].words);
    EXPECT_EQ(std::vector<int>({3, 1, 4, 1}), log[3].words);
    EXPECT_EQ(3, log[3].value);
}

TEST_F(SimIaTest, VersionTextIsNulTerminatedInTheFiftyByteBuffer)
{
    // One byte more than the sensor may write; that last byte keeps its 'x' unless the answer runs
    // over.
    char buffer[IA_VERSION_TEXT_LEN + 1];
    std::memset(buffer, 'x', sizeof(buffer));
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, buffer));
    EXPECT_STREQ("SIMSENSOR-1080P ISP V3.2.1 build 20240315", buffer);
    EXPECT_EQ('x', buffer[IA_VERSION_TEXT_LEN]) << "nothing written past the 50 bytes";

    // 80 characters do not fit: the answer is cut to 49 and the fiftieth byte holds the
    // terminating NUL.
    sim::setVersionText(std::string(80, 'v'));
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, buffer));
    EXPECT_EQ(std::string(IA_VERSION_TEXT_LEN - 1, 'v'), std::string(buffer));
    EXPECT_EQ('x', buffer[IA_VERSION_TEXT_LEN]);
    EXPECT_EQ(SIM_IA_ERR_OPTION, ia_ioctrl_v2(0, IA_CMD_VERSION_GET, IA_CMD_OPT_SET, buffer));
}

TEST_F(SimIaTest, SensorCheckGetFillsOnlyTheResultWord)
{
    // The result starts at -1 so that the 1 checked below can only come from the sensor, while the
    // three parameters must come back unchanged.
    ia_sensor_check_st check = {1, 2, 3, -1};
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &check));
    EXPECT_EQ(1, check.param1);
    EXPECT_EQ(2, check.param2);
    EXPECT_EQ(3, check.param3);
    EXPECT_EQ(1, check.result);

    sim::setSensorCheckResult(7);
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &check));
    EXPECT_EQ(7, check.result);

    ia_sensor_check_st request = {1, 0, 3, 9};
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, &request));
    // A set leaves the caller's result word alone, even though the sensor would answer 7 to a get.
    EXPECT_EQ(9, request.result);
    std::vector<SimIaCall> log = sim::calls();
    ASSERT_EQ(3u, log.size());
    // The log holds the record as it stood after the get, with the 7 already filled in.
    EXPECT_EQ(std::vector<int>({1, 2, 3, 7}), log[1].words);
    EXPECT_EQ(std::vector<int>({1, 0, 3, 9}), log[2].words);
}

TEST_F(SimIaTest, HeatStatusWritesOneByte)
{
    // The second byte is a guard. Since a get of 1606 writes a single byte, iaGet does not suit
    // it: the other bytes of its int would keep their start value.
    unsigned char buffer[2] = {0x55, 0x55};
    sim::setHeating(0, true);
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1606, IA_CMD_OPT_GET, buffer));
    EXPECT_EQ(1, buffer[0]);
    EXPECT_EQ(0x55, buffer[1]);
    sim::setHeating(0, false);
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1606, IA_CMD_OPT_GET, buffer));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(0x55, buffer[1]);
}

TEST_F(SimIaTest, ExecStatusIsZeroUntilSetPerChannelAndCommand)
{
    // Starts at -1 so that the 0 is seen to be written. The later calls check that a status set
    // for channel 0 and 1536 shows neither on channel 1 nor for 1537.
    int status = -1;
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1536, IA_CMD_OPT_GET_EXEC_STATUS, &status));
    EXPECT_EQ(0, status);
    sim::setExecStatus(0, 1536, 2);
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1536, IA_CMD_OPT_GET_EXEC_STATUS, &status));
    EXPECT_EQ(2, status);
    ASSERT_EQ(0, ia_ioctrl_v2(1, 1536, IA_CMD_OPT_GET_EXEC_STATUS, &status));
    EXPECT_EQ(0, status);
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1537, IA_CMD_OPT_GET_EXEC_STATUS, &status));
    EXPECT_EQ(0, status);
}

// Each step is given a second of the clock to arrive (zoom moves 3008 positions a second).
TEST_F(SimIaTest, LensStepsMoveThePositionsWithinTheirLimits)
{
    // One zoom step is 512 positions: 16384 becomes 16896. 1570 steps the other way, so two of
    // them would pass the lower end and stop at 16384.
    ASSERT_EQ(0, iaSet(0, 1569, 1));
    runFor(1);
    EXPECT_EQ(16896, iaGet(0, 1568));
    iaSet(0, 1570, 1);
    runFor(1);
    iaSet(0, 1570, 1);
    runFor(1);
    EXPECT_EQ(16384, iaGet(0, 1568)) << "zoom stops at 1x";
    iaSet(0, 1569, 0);
    runFor(1);
    EXPECT_EQ(16384, iaGet(0, 1568)) << "a zero step does not move";
    iaSet(0, 1568, 31300);
    // From 16384 to 31300 is 14916 positions, which takes just under five seconds at 3008 a
    // second. The step after it would reach 31812 but stops at 31424.
    runFor(5);
    iaSet(0, 1569, 1);
    runFor(1);
    EXPECT_EQ(31424, iaGet(0, 1568)) << "zoom stops at 16x";

    // Focus moves 25 positions a step: 1000 to 1025, then back over 1000 to 975. Only channel 1 is
    // stepped, so channel 0 stays at 1000.
    iaSet(1, 1554, 1);
    runFor(1);
    EXPECT_EQ(1025, iaGet(1, 1552));
    iaSet(1, 1553, 1);
    runFor(1);
    iaSet(1, 1553, 1);
    runFor(1);
    EXPECT_EQ(975, iaGet(1, 1552));
    EXPECT_EQ(1000, iaGet(0, 1552));
}

// What a sensor refuses, and with which result: the value is not stored and not answered.
TEST_F(SimIaTest, RefusalsOfValuesCommandsAndChannels)
{
    struct Case {
        const char* szWhat;
        int channel;
        int cmd;
        int opt;
        int value;
        int result;
    };
    const Case cases[] = {
        {"shutter not in the list", 0, 49, IA_CMD_OPT_SET, 12345, SIM_IA_ERR_VALUE},
        {"shutter in the list", 0, 49, IA_CMD_OPT_SET, 20000, 0},
        {"iris below its range", 0, 82, IA_CMD_OPT_SET, 100, SIM_IA_ERR_VALUE},
        {"iris 2^20 above it", 0, 82, IA_CMD_OPT_SET, 1048576, SIM_IA_ERR_VALUE},
        {"iris at the end of its range", 0, 82, IA_CMD_OPT_SET, 25600, 0},
        {"wdr strength above its range", 0, 2369, IA_CMD_OPT_SET, 101, SIM_IA_ERR_VALUE},
        {"wdr strength at its end", 0, 2369, IA_CMD_OPT_SET, 100, 0},
        {"day/night mode not listed", 0, 144, IA_CMD_OPT_SET, 4, SIM_IA_ERR_VALUE},
        {"zoom beyond the lens's travel", 0, 1568, IA_CMD_OPT_SET, 99999, SIM_IA_ERR_VALUE},
        {"focus below it", 0, 1552, IA_CMD_OPT_SET, -1, SIM_IA_ERR_VALUE},
        {"a command without a range takes any value", 0, 34, IA_CMD_OPT_SET, 12345, 0},
        {"unknown command set", 0, 7, IA_CMD_OPT_SET, 1, SIM_IA_ERR_COMMAND},
        {"unknown command get", 0, 7, IA_CMD_OPT_GET, 0, SIM_IA_ERR_COMMAND},
        {"unknown command range", 0, 9999, IA_CMD_OPT_GET_PARAM_RNAGE, 0, SIM_IA_ERR_COMMAND},
        {"unknown command correction", 0, 9999, IA_CMD_OPT_CORRECT_PARAM, 0, SIM_IA_ERR_COMMAND},
        {"unknown command status", 0, 9999, IA_CMD_OPT_GET_EXEC_STATUS, 0, SIM_IA_ERR_COMMAND},
        {"channel beyond the profile's four", 4, 34, IA_CMD_OPT_SET, 1, SIM_IA_ERR_CHANNEL},
        {"channel far beyond", 5, 34, IA_CMD_OPT_GET, 0, SIM_IA_ERR_CHANNEL},
        {"last channel of the profile", 3, 34, IA_CMD_OPT_SET, 1, 0},
    };
    for (const Case& c : cases) {
        ia_dynamic_params_attr_st buffer;  // room for any answer
        std::memset(&buffer, 0, sizeof(buffer));
        // The first word of the record serves as the plain int that sets and corrections read.
        buffer.param_type = c.value;
        int before = 0;
        // Read before the call, since rows share the sensor and an earlier one may have stored a
        // value.
        bool stored = sim::getStoredValue(c.channel, c.cmd, before);
        EXPECT_EQ(c.result, ia_ioctrl_v2(c.channel, c.cmd, c.opt, &buffer)) << c.szWhat;
        int after = 0;
        if (c.result != 0 && c.opt == IA_CMD_OPT_SET) {
            EXPECT_EQ(stored, sim::getStoredValue(c.channel, c.cmd, after)) << c.szWhat;
            // If nothing was stored before, this compares before with itself, and the line above
            // carries the check.
            EXPECT_EQ(before, stored ? after : before) << c.szWhat << ": nothing stored";
        }
        EXPECT_EQ(c.result, sim::calls().back().result) << c.szWhat << ": logged with its result";
    }
    EXPECT_EQ(20000, iaGet(0, 49));
    // From the default 1024 to 25600 is 24576 steps, or 1.92 seconds, so two seconds are enough.
    // The shutter above needs no wait.
    runFor(2);  // the iris opens 12800 steps a second
    EXPECT_EQ(25600, iaGet(0, 82));

    // A record command is held to the range of its own field.
    dn_thr_st thr = {101, 60, 5};
    EXPECT_EQ(SIM_IA_ERR_VALUE, ia_ioctrl_v2(0, 145, IA_CMD_OPT_SET, &thr));
    // The refused 101 is not stored, so the default 30 is still answered.
    EXPECT_EQ(30, iaGet(0, 145));
    thr = {20, 101, 5};
    EXPECT_EQ(0, ia_ioctrl_v2(0, 145, IA_CMD_OPT_SET, &thr)) << "the partner field is not 145's";
    EXPECT_EQ(20, iaGet(0, 145));

    // Injection still stands for faults a profile cannot express, also on allowed values.
    sim::injectResult(49, IA_CMD_OPT_SET, 9);
    int value = 10000;
    EXPECT_EQ(9, ia_ioctrl_v2(0, 49, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(20000, iaGet(0, 49));
}

// A test may give a sensor a command its profile lacks by setting a value for it.
TEST_F(SimIaTest, SetValueMakesACommandKnownOnItsChannel)
{
    sim::setValue(1, 7, 3);
    EXPECT_EQ(3, iaGet(1, 7));
    int value = 0;
    // Channel 0 still refuses command 7: the value given above makes it known on channel 1 alone.
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(0, 7, IA_CMD_OPT_GET, &value));
}

// Each refused call is logged with the arguments as they came, so channel -1 and option 9 appear
// unchanged. The value stays 5 throughout.
TEST_F(SimIaTest, BadArgumentsAreRefusedAndLogged)
{
    EXPECT_EQ(SIM_IA_ERR_ARGUMENT, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET, nullptr));
    int value = 5;
    EXPECT_EQ(SIM_IA_ERR_CHANNEL, ia_ioctrl_v2(-1, 34, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(SIM_IA_ERR_OPTION, ia_ioctrl_v2(0, 34, 9, &value));
    EXPECT_EQ(SIM_IA_ERR_OPTION,
              ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(5, value);
    std::vector<SimIaCall> log = sim::calls();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(SIM_IA_ERR_ARGUMENT, log[0].result);
    EXPECT_EQ(-1, log[1].channel);
    EXPECT_EQ(9, log[2].opt);
}

TEST_F(SimIaTest, OverridesOfListRangeAndCountLastUntilReset)
{
    std::vector<int> seventeen;
    for (int cmd = 1; cmd <= 17; ++cmd) {
        seventeen.push_back(cmd);
    }
    sim::setCommandList(seventeen);
    EXPECT_EQ(16u, commandList().size()) << "the record has room for 16";

    sim::setCommandList({49, 777});
    sim::setRange(49, listRange(200, {100, 200, 400}));
    EXPECT_EQ(std::vector<int>({49, 777}), commandList());
    // 350 is 150 away from 200 and 50 away from 400, so it becomes 400. Correcting stores nothing,
    // and the get below answers the new default 200.
    int value = 350;
    ASSERT_EQ(0, ia_ioctrl_v2(0, 49, IA_CMD_OPT_CORRECT_PARAM, &value));
    EXPECT_EQ(400, value);
    EXPECT_EQ(200, iaGet(0, 49));

    // Changes only the reported count: the record claims 20 commands but still holds the two that
    // were set, followed by zeros.
    sim::setCommandCount(20);
    ia_dynamic_params_cmds_st list;
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    EXPECT_EQ(20, list.cmd_cnt);
    EXPECT_EQ(777, list.cmd_list[1]);
    EXPECT_EQ(0, list.cmd_list[2]);

    sim::reset();
    EXPECT_EQ(kDefaultCommands, commandList());
    EXPECT_EQ(40000, iaGet(0, 49));
}

TEST_F(SimIaTest, TracePrintsOneStableLinePerCall)
{
    TraceCapture trace;
    sim::setTrace(trace.stream());
    iaSet(0, 34, 50);
    iaGet(1, 2337);
    int value = 39000;
    ia_ioctrl_v2(0, 49, IA_CMD_OPT_CORRECT_PARAM, &value);
    dn_thr_st thr = {40, 60, 5};
    sim::injectResult(145, IA_CMD_OPT_SET, 2);
    ia_ioctrl_v2(0, 145, IA_CMD_OPT_SET, &thr);
    ia_dynamic_params_attr_st range;
    ia_ioctrl_v2(0, 2368, IA_CMD_OPT_GET_PARAM_RNAGE, &range);
    int status = 0;
    ia_ioctrl_v2(0, 1536, IA_CMD_OPT_GET_EXEC_STATUS, &status);
    // Tracing stops before the local capture goes out of scope, and the set of 51 after it must
    // add no line.
    sim::setTrace(nullptr);
    iaSet(0, 34, 51);

    EXPECT_EQ(
        "ia ch=0 cmd=34 opt=set value=50 -> 0\n"
        "ia ch=1 cmd=2337 opt=get value=50 -> 0\n"
        "ia ch=0 cmd=49 opt=correct value=40000 before=39000 -> 0\n"
        "ia ch=0 cmd=145 opt=set value=40 record=40,60,5 -> 2\n"
        "ia ch=0 cmd=2368 opt=range value=0 record=0,0,0,2,3,0,1,2 -> 0\n"
        "ia ch=0 cmd=1536 opt=status value=0 -> 0\n",
        trace.text());
}

TEST_F(SimIaTest, ConcurrentCallersKeepTheirOwnValuesAndEveryCallIsLogged)
{
    const int kThreads = 4;  // one channel each: the bundled profile has four
    const int kRounds = 800;
    const int kCallsPerRound = 4;
    // Each thread has its own channel, so no other thread can store a value between its set and
    // its get. 34 has no range and takes every round number.
    std::vector<std::thread> threads;
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches]() {
            for (int round = 0; round < kRounds; ++round) {
                int value = round;
                ia_ioctrl_v2(t, 34, IA_CMD_OPT_SET, &value);
                int read = -1;
                ia_ioctrl_v2(t, 34, IA_CMD_OPT_GET, &read);
                // Each thread writes only its own element of a vector that is never resized, so no
                // lock is needed; the main thread reads it after the joins.
                mismatches[t] += read != round;
                int corrected = round * 100;
                ia_ioctrl_v2(t, 49, IA_CMD_OPT_CORRECT_PARAM, &corrected);
                ia_dynamic_params_attr_st range;
                // Two threads share each of channels 0 and 1 here, so range queries also overlap
                // on one channel.
                ia_ioctrl_v2(t % 2, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &range);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(0, mismatches[t]) << "thread " << t;
        EXPECT_EQ(kRounds - 1, iaGet(t, 34));
    }
    // 4 threads of 800 rounds with 4 calls make 12800, and the four gets in the loop above bring
    // it to 12804. A lost log entry would show here.
    EXPECT_EQ(static_cast<size_t>(kThreads * kRounds * kCallsPerRound + kThreads),
              sim::calls().size());
}
