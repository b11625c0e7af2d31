// Record commands reached through the entries that take a key and one int: never a record
// written over the caller's int, never one read past the caller's table.
#include <memory>

#include "controller/SensorRecordCommands.h"
#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// Every command the library answers or takes with a whole record, with the record's size.
struct RecordCase {
    int nCmd;
    size_t nBytes;
};
const RecordCase kRecordCases[] = {
    {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, 68},  // command list
    {IA_CMD_VERSION_GET, 50},              // version text
    {IA_CMD_SENSOR_CHECK, 16},             // sensor check
    {178, 16},                             // infrared LED record
};

class RecordCommandTest : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        layout(4, rows());
        sim::clearCalls();
    }
};

TEST_F(RecordCommandTest, TheTableNamesEveryRecordWithItsSize)
{
    for (const RecordCase& stCase : kRecordCases) {
        EXPECT_EQ(sensorRecordBytes(stCase.nCmd, IA_CMD_OPT_GET), stCase.nBytes) << stCase.nCmd;
        EXPECT_EQ(sensorRecordBytes(stCase.nCmd, IA_CMD_OPT_SET), stCase.nBytes) << stCase.nCmd;
        EXPECT_LE(stCase.nBytes, static_cast<size_t>(SENSOR_RECORD_MAX_BYTES));
    }
    for (int nCmd : {34, 145, 149, 1606, 2497, 4111})
        EXPECT_EQ(sensorRecordBytes(nCmd, IA_CMD_OPT_GET), 0u) << nCmd;
}

// The int sits alone in its own allocation, so a record written over it is an overflow that
// AddressSanitizer reports even where the stack would hide it.
TEST_F(RecordCommandTest, GetParameterRefusesARecordKeyWithoutAskingTheLibrary)
{
    for (const RecordCase& stCase : kRecordCases) {
        std::unique_ptr<int> pVal(new int(12345));
        sim::clearCalls();
        EXPECT_FALSE(m_objCtl.getParameter(stCase.nCmd, *pVal)) << stCase.nCmd;
        EXPECT_EQ(*pVal, 12345) << stCase.nCmd;
        EXPECT_EQ(countCalls(stCase.nCmd, IA_CMD_OPT_GET), 0) << stCase.nCmd;
    }
}

TEST_F(RecordCommandTest, KeyListLeavesRecordKeysOut)
{
    sim::setValue(0, 2497, 7);
    const char* const kLists[] = {"(4112)", "(34,4112,2337)", "(2496,2816,178)", "(4112,2497)"};
    const char* const kWanted[] = {"", "(34,50)(2337,60)", "", "(2497,7)"};
    for (size_t i = 0; i < sizeof(kLists) / sizeof(*kLists); ++i) {
        std::string strText = "unchanged";
        EXPECT_TRUE(m_objCtl.getParameters(kLists[i], strText)) << kLists[i];
        EXPECT_EQ(strText, kWanted[i]) << kLists[i];
    }
}

// The record the library received for the last set of p_nCmd.
std::vector<int> lastSetRecord(int p_nCmd)
{
    std::vector<int> vecWords;
    for (const SimIaCall& stCall : sim::calls()) {
        if (stCall.cmd == p_nCmd && stCall.opt == IA_CMD_OPT_SET)
            vecWords = stCall.words;
    }
    return vecWords;
}

// The record key is the last group of a text that fills the scratch table: a pointer to its
// value would make the library read past the end of the table.
TEST_F(RecordCommandTest, TextSetBuildsTheRecordFromTheValue)
{
    for (int nCmd : {static_cast<int>(IA_CMD_SENSOR_CHECK), 178}) {
        std::string strText;
        for (u32 i = 0; i + 1 < m_objCtl.m_nKeyValSum; ++i)
            strText += "(34," + std::to_string(40 + i % 3) + ")";
        strText += "(" + std::to_string(nCmd) + ",9)";
        sim::clearCalls();
        EXPECT_EQ(m_objCtl.setParameters(strText, false), SNS_SUCCESS) << nCmd;
        EXPECT_EQ(lastSetRecord(nCmd), (std::vector<int>{9, 0, 0, 0})) << nCmd;
    }
}

TEST_F(RecordCommandTest, ArraySetBuildsTheRecordFromTheValue)
{
    for (int nCmd : {static_cast<int>(IA_CMD_SENSOR_CHECK), 178}) {
        // Exactly one record on the heap: nothing after its value belongs to the caller.
        std::unique_ptr<KeyVal> pRecord(new KeyVal{static_cast<u32>(nCmd), -3});
        sim::clearCalls();
        EXPECT_EQ(m_objCtl.setParameters(pRecord.get(), 1, true), SNS_SUCCESS) << nCmd;
        EXPECT_EQ(lastSetRecord(nCmd), (std::vector<int>{-3, 0, 0, 0})) << nCmd;
        EXPECT_EQ(m_objCtl.setParameter(nCmd, 4, false), SNS_SUCCESS) << nCmd;
        EXPECT_EQ(lastSetRecord(nCmd), (std::vector<int>{4, 0, 0, 0})) << nCmd;
    }
}

// The host's own record still reaches the library unchanged through the record entry.
TEST_F(RecordCommandTest, IrLedInfoPassesTheHostsRecordThrough)
{
    int arrInfo[SENSOR_IR_LED_RECORD_WORDS] = {1, 2, 3, 4};
    EXPECT_TRUE(m_objCtl.setIrLedInfo(arrInfo));
    EXPECT_EQ(lastSetRecord(178), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace lifetest
