// Tests of the key-command map: its rows, lookups, the room rule and the cross-channel slots.
#include <cstring>
#include <malloc.h>
#include <map>
#include <set>

#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// Number of rows a build fills, so the last valid index is 164. The tests use it as the bound when
// they walk the map.
const u32 kRows = 165;
// The value m_nKeyCmdSum holds before the first build. 170 less the 165 filled rows leaves five
// zero rows, at indexes 165 to 169.
const u32 kFirstRoom = 170;

// The length is bounded because a name that fills szKey has no terminator. Building the string
// from the bare pointer would read on past the field.
std::string keyName(const keycmd& p_stRow)
{
    return std::string(p_stRow.szKey, strnlen(p_stRow.szKey, KEYCMD_KEY_LEN));
}

// Builds the map after the base set-up, so its tests start with a filled table. Tests that look at
// the state before a build derive from CoreTest directly.
class KeyCmdMapTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        m_pCtl->buildKeyCmdMap();
        // A fatal failure in SetUp skips the test body, which lets the tests index the map without
        // checking it for null.
        ASSERT_NE(nullptr, m_pCtl->m_pKeyCmdMap);
    }
    int find(u32 p_nKey, keycmd& p_stRow)
    {
        return m_pCtl->findFromKeyCmdMap(m_pCtl->m_pKeyCmdMap, p_nKey, p_stRow);
    }
};

// One expected lookup. nIndex serves twice: as the value find must return and as the position of
// the source row for the byte comparison.
struct LookupCase {
    u32 nKey;
    int nIndex;
    u32 nCmd;
    SensorHandler pHandler;
    const char* szKey;
    const char* szFunc;
};

}  // namespace

TEST_F(KeyCmdMapTest, LookupsCopyTheWholeRow)
{
    // The cases include the first row (0) and the last (164), and a row without handler. Keys 17
    // and 83 show that the search goes by key: key 17 carries command 83, while key 83 is row 19
    // and carries command 85. A search by command would not return row 19 for 83.
    const LookupCase cases[] = {
        {8240, 0, 8240, &ISensorController::doIaCmd, "KEY__DDE_MANUAL_STRG",
         "&ISensorController::doIaCmd"},
        {17, 20, 83, &ISensorController::doIaCmd_User, "KEY_IRIS_UP",
         "&ISensorController::doIaCmd_User"},
        {83, 19, 85, &ISensorController::doIaCmd, "KEY_IRIS_SIZE", "&ISensorController::doIaCmd"},
        {8000, 91, 0, nullptr, "KEY_SCHEME_MODE", "NULL"},
        {2368, 49, 2368, &ISensorController::doHwdr, "KEY_WDR_MODE", "&ISensorController::doHwdr"},
        {2497, 109, 2464, &ISensorController::doIaCmd_User, "KEY_SENSOR_FPS",
         "&ISensorController::doIaCmd_User"},
        {8211, 122, 8211, &ISensorController::doIaCmdShutter, "KEY_SHUTTER_ADJUST",
         "&ISensorController::doIaCmdShutter"},
        {773, 164, 773, &ISensorController::doIaCmd, "KEY_WB_BG", "&ISensorController::doIaCmd"},
        {8231, 125, 8231, &ISensorController::doIaCmd_User, "IA_CMD_UI_SHUTTER_RESET",
         "&ISensorController::doIaCmd_User"},
    };
    for (const LookupCase& k : cases) {
        SCOPED_TRACE(k.nKey);
        keycmd stRow;
        // The filler pattern makes a field that the lookup failed to copy differ from the expected
        // value.
        std::memset(&stRow, 0x5a, sizeof(stRow));
        EXPECT_EQ(k.nIndex, find(k.nKey, stRow));
        EXPECT_EQ(k.nKey, stRow.nKey);
        EXPECT_EQ(k.nCmd, stRow.nIaCmd);
        EXPECT_TRUE(stRow.pHandler == k.pHandler);
        // keyName returns a std::string, so this compares characters and not addresses.
        EXPECT_EQ(k.szKey, keyName(stRow));
        EXPECT_STREQ(k.szFunc, stRow.szFunc);
        // The whole fields are copied, padding included.
        EXPECT_EQ(0,
                  std::memcmp(stRow.szKey, m_pCtl->m_pKeyCmdMap[k.nIndex].szKey, KEYCMD_KEY_LEN));
        EXPECT_EQ(
            0, std::memcmp(stRow.szFunc, m_pCtl->m_pKeyCmdMap[k.nIndex].szFunc, KEYCMD_FUNC_LEN));
    }
}

TEST_F(KeyCmdMapTest, MissingKeysLeaveTheOutputRowUntouched)
{
    for (u32 nKey : {0u, 1u, 201u, 2370u, 99999u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(nKey);
        keycmd stRow;
        std::memset(&stRow, 0x5a, sizeof(stRow));
        keycmd stBefore = stRow;
        EXPECT_EQ(-1, find(nKey, stRow));
        EXPECT_EQ(0, std::memcmp(&stBefore, &stRow, sizeof(stRow)));
    }
}

TEST_F(KeyCmdMapTest, MissIsTracedAboveLevelFiveOnly)
{
    // The row can stay uninitialised, as only the return value and the output are checked and a
    // miss does not write to it.
    keycmd stRow;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, find(12345, stRow));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());

    // Level 5 is the last silent level and 6 the first that prints, so the two runs pin the
    // threshold from both sides.
    setDebugLevel(5);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, find(12345, stRow));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());

    setDebugLevel(6);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, find(12345, stRow));
    EXPECT_EQ("\33[0m\33[0mcand not find key-cmd while key=12345\n\33[0m",
              ::testing::internal::GetCapturedStdout());
}

TEST_F(KeyCmdMapTest, LongNameIsCutToThirtyTwoCharactersWithoutTerminator)
{
    keycmd stRow;
    ASSERT_EQ(85, find(8104, stRow));
    EXPECT_EQ(8104u, stRow.nIaCmd);
    // Index 31 holds the 32nd character of the name, where a shorter name would have its
    // terminator.
    EXPECT_EQ('_', stRow.szKey[KEYCMD_KEY_LEN - 1]);
    EXPECT_EQ("KEY_MIXSTREAM_THERMAL_TO_VISION_", keyName(stRow));
    // Printed with the field's bound it shows exactly those characters, never szFunc.
    char szPrinted[80];
    // The precision stops the read after the field's length even though no terminator is found.
    std::snprintf(szPrinted, sizeof(szPrinted), "%.*s", KEYCMD_KEY_LEN, stRow.szKey);
    EXPECT_STREQ("KEY_MIXSTREAM_THERMAL_TO_VISION_", szPrinted);
    EXPECT_STREQ("&ISensorController::doIoCrtl", stRow.szFunc);
    // Other long names are cut the same way; a name of 31 characters keeps its terminator.
    ASSERT_EQ(88, find(8102, stRow));
    EXPECT_EQ("KEY_MIXSTREAM_DISTANCE_WIDTH_OFF", keyName(stRow));
    ASSERT_EQ(87, find(8101, stRow));
    EXPECT_STREQ("KEY_MIXSTREAM_DISTANCE_Y_OFFSET", stRow.szKey);
}

TEST_F(KeyCmdMapTest, RowCountsByHandlerAndHandlerTexts)
{
    struct HandlerCount {
        const char* szName;
        SensorHandler pHandler;
        int nRows;
    };
    // The counts add up to 153. With the 12 rows without handler that makes 165, so every row is
    // accounted for, and adding or moving a row means changing a count here.
    const HandlerCount counts[] = {
        {"doIaCmd", &ISensorController::doIaCmd, 87},
        {"doIaCmd_PanoTuning", &ISensorController::doIaCmd_PanoTuning, 35},
        {"doIaCmd_User", &ISensorController::doIaCmd_User, 11},
        {"doDNTime", &ISensorController::doDNTime, 4},
        {"test_debugParam", &ISensorController::test_debugParam, 4},
        {"doDNThr", &ISensorController::doDNThr, 3},
        {"doImageAdjust", &ISensorController::doImageAdjust, 3},
        {"doHwdr", &ISensorController::doHwdr, 1},
        {"doDIS", &ISensorController::doDIS, 1},
        {"doMirror", &ISensorController::doMirror, 1},
        {"doBeaway", &ISensorController::doBeaway, 1},
        {"doIaCmdShutter", &ISensorController::doIaCmdShutter, 1},
        {"doIoCrtl", &ISensorController::doIoCrtl, 1},
    };
    const keycmd* pMap = m_pCtl->m_pKeyCmdMap;
    int nWithout = 0;
    for (u32 i = 0; i < kRows; ++i) {
        if (pMap[i].pHandler == nullptr) {
            ++nWithout;
            EXPECT_STREQ("NULL", pMap[i].szFunc) << i;
            EXPECT_EQ(0u, pMap[i].nIaCmd) << i;
        }
    }
    EXPECT_EQ(12, nWithout);
    for (const HandlerCount& k : counts) {
        SCOPED_TRACE(k.szName);
        // Rebuilds the text expected in szFunc, so a row whose pointer and text name different
        // handlers fails.
        std::string strText = std::string("&ISensorController::") + k.szName;
        int nByPointer = 0;
        for (u32 i = 0; i < kRows; ++i) {
            if (pMap[i].pHandler == k.pHandler) {
                ++nByPointer;
                EXPECT_EQ(strText, pMap[i].szFunc) << i;
            }
        }
        EXPECT_EQ(k.nRows, nByPointer);
    }
}

TEST_F(KeyCmdMapTest, KeysAreUniqueAndOnlyTheKnownRowsRenumberTheirCommand)
{
    const keycmd* pMap = m_pCtl->m_pKeyCmdMap;
    std::set<u32> setKeys;
    std::map<u32, u32> mapRenumbered;
    for (u32 i = 0; i < kRows; ++i) {
        // insert reports false in second when the key is already present, which exposes a
        // duplicate.
        EXPECT_TRUE(setKeys.insert(pMap[i].nKey).second) << pMap[i].nKey;
        // Rows without handler are left out because their command is 0 and would show up as
        // renumbered.
        if (pMap[i].pHandler != nullptr && pMap[i].nIaCmd != pMap[i].nKey)
            mapRenumbered[pMap[i].nKey] = pMap[i].nIaCmd;
    }
    const std::map<u32, u32> expected = {{83, 85},   {17, 83},   {18, 84},
                                         {170, 168}, {171, 169}, {172, 170},
                                         {173, 171}, {174, 172}, {2497, 2464}};
    // Comparing whole maps catches a renumbering that went missing as well as a new one.
    EXPECT_EQ(expected, mapRenumbered);
    // The rows without handler: scheme keys, placeholders and the intelligent-mode variants.
    std::set<u32> setWithout;
    for (u32 i = 0; i < kRows; ++i) {
        if (pMap[i].pHandler == nullptr)
            setWithout.insert(pMap[i].nKey);
    }
    EXPECT_EQ((std::set<u32>{8000, 8001, 8002, 8003, 8004, 10, 11, 13, 168, 175, 200, 203}),
              setWithout);
    // The last row of the build order.
    EXPECT_EQ(773u, pMap[kRows - 1].nKey);
    EXPECT_EQ("KEY_WB_BG", keyName(pMap[kRows - 1]));
}

TEST_F(CoreTest, FirstBuildHasFiveZeroRowsOfRoomAndLaterBuildsExactlyTheRows)
{
    TestController& c = *m_pCtl;
    // The room has to be checked before the build, which replaces 170 with the row count 165.
    ASSERT_EQ(kFirstRoom, c.m_nKeyCmdSum);
    c.buildKeyCmdMap();
    ASSERT_NE(nullptr, c.m_pKeyCmdMap);
    EXPECT_EQ(kRows, c.m_nKeyCmdSum);
    // The allocator may provide more than was requested, so only a lower bound can be tested here.
    EXPECT_GE(malloc_usable_size(c.m_pKeyCmdMap), kFirstRoom * sizeof(keycmd));
    keycmd stZero;
    std::memset(&stZero, 0, sizeof(stZero));
    // Rows 165 to 169 exist only in the block of the first build. The same loop after the second
    // build would read past its end.
    for (u32 i = kRows; i < kFirstRoom; ++i)
        EXPECT_EQ(0, std::memcmp(&stZero, &c.m_pKeyCmdMap[i], sizeof(keycmd))) << i;
    // A zero row is beyond the searched rows, so key 0 is not found.
    keycmd stRow;
    EXPECT_EQ(-1, c.findFromKeyCmdMap(c.m_pKeyCmdMap, 0, stRow));

    // The rows are copied out because releaseTables gives up the map before the second build is
    // compared with the first.
    std::vector<keycmd> vecFirst(c.m_pKeyCmdMap, c.m_pKeyCmdMap + kRows);
    c.releaseTables();
    EXPECT_EQ(nullptr, c.m_pKeyCmdMap);
    c.buildKeyCmdMap();
    EXPECT_EQ(kRows, c.m_nKeyCmdSum);
    // This bound holds as long as the allocator's rounding adds less than five rows to a request
    // for 165.
    EXPECT_LT(malloc_usable_size(c.m_pKeyCmdMap), kFirstRoom * sizeof(keycmd));
    EXPECT_EQ(0, std::memcmp(vecFirst.data(), c.m_pKeyCmdMap, kRows * sizeof(keycmd)));
}

TEST_F(CoreTest, LookupWithoutAMapFindsNothing)
{
    keycmd stRow;
    std::memset(&stRow, 0x5a, sizeof(stRow));
    keycmd stBefore = stRow;
    EXPECT_EQ(-1, m_pCtl->findFromKeyCmdMap(m_pCtl->m_pKeyCmdMap, 34, stRow));
    EXPECT_EQ(0, std::memcmp(&stBefore, &stRow, sizeof(stRow)));
}

TEST_F(KeyCmdMapTest, RowHandlerCarriesTheRowsCommandOut)
{
    // A row is used as setParameters uses it: its handler with its command and the value.
    keycmd stRow;
    // A miss would leave pHandler uninitialised, so the test must stop here before calling through
    // it.
    ASSERT_GE(find(17, stRow), 0);
    int nValue = 1;
    // The pointer to member needs a raw object pointer, hence get(). The handler receives the
    // row's command 83, not the key 17 used to find it.
    EXPECT_EQ(0, (m_pCtl.get()->*stRow.pHandler)(stRow.nIaCmd, IA_CMD_OPT_SET, &nValue));
    std::vector<SimIaCall> vecCalls = sim::calls();
    ASSERT_EQ(1u, vecCalls.size());
    EXPECT_EQ(83, vecCalls[0].cmd);
    EXPECT_EQ(0, vecCalls[0].channel);
    EXPECT_EQ(IA_CMD_OPT_SET, vecCalls[0].opt);
}

TEST_F(CoreTest, SyncFovRequestIsPostedForChannelOneOnly)
{
    TestController& c = *m_pCtl;
    // With the calling controller on channel 2, the channel 1 posted below cannot be its own
    // number.
    c.m_nCameraID = 2;
    int nValue = 1;
    // Other commands change nothing.
    for (u32 nCmd : {8103u, 8105u, 0u}) {
        EXPECT_EQ(0, c.doIoCrtl(nCmd, IA_CMD_OPT_SET, &nValue));
        EXPECT_EQ(-1, ISensorController::m_nPassKeycmd.load());
        EXPECT_EQ(-1, ISensorController::m_nChanneldDosomething.load());
    }
    // The request is accepted with a null value pointer, so the handler must not read the value
    // for this command.
    EXPECT_EQ(0, c.doIoCrtl(8104, IA_CMD_OPT_SET, nullptr));
    EXPECT_EQ(8104, ISensorController::m_nPassKeycmd.load());
    EXPECT_EQ(1, ISensorController::m_nChanneldDosomething.load());
    // A later other command leaves a pending request alone.
    EXPECT_EQ(0, c.doIoCrtl(8100, IA_CMD_OPT_SET, &nValue));
    EXPECT_EQ(8104, ISensorController::m_nPassKeycmd.load());
    EXPECT_EQ(1, ISensorController::m_nChanneldDosomething.load());
    // The request is only recorded in the two static members; no call reaches the simulated
    // library.
    EXPECT_TRUE(sim::calls().empty());
}
