// Tests of the scheme tables: layout, release, the cache operations by key and the flush.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "storage/SensorFile.h"
#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// Window rows first, as the style documents list them; key 34 appears twice.
const std::vector<KeyVal> kRows = {{8000, 0}, {8001, 8},  {8002, 0}, {8003, 20}, {8004, 0},
                                   {34, 50},  {2337, 60}, {145, 30}, {146, 60},  {34, 99}};
const u32 kSchemes = 3;

std::string bytesOf(const KeyVal* p_pTable, u32 p_nRows)
{
    std::string strBytes;
    for (u32 i = 0; i < p_nRows; ++i) {
        u32 anWords[2] = {p_pTable[i].key, static_cast<u32>(p_pTable[i].value)};
        for (u32 nWord : anWords) {
            for (int b = 0; b < 4; ++b)
                strBytes.push_back(static_cast<char>((nWord >> (8 * b)) & 0xFF));
        }
    }
    return strBytes;
}

class CacheTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        layout(kSchemes, kRows);
    }
    int valueOf(u32 p_nScheme, u32 p_nRow)
    {
        return m_pCtl->m_ppUserKeyVal[p_nScheme][p_nRow].value;
    }
};

}  // namespace

TEST_F(CacheTest, LayoutIsOneBlockWithTheFactoryTableLast)
{
    TestController& c = *m_pCtl;
    const u32 nRows = static_cast<u32>(kRows.size());
    EXPECT_EQ(nRows, c.m_nKeyValSum);
    EXPECT_EQ(kSchemes, c.m_stSysConf.nSchemeSum);
    for (u32 i = 0; i <= kSchemes; ++i)
        EXPECT_EQ(c.m_ppUserKeyVal[0] + i * nRows, c.m_ppUserKeyVal[i]) << i;
    EXPECT_EQ(c.m_ppUserKeyVal[kSchemes], c.m_pFctKeyVal);
    EXPECT_EQ(0, std::memcmp(kRows.data(), c.m_pFctKeyVal, nRows * sizeof(KeyVal)));
    EXPECT_NE(nullptr, c.m_pstKeyValTmp);
    EXPECT_NE(nullptr, c.m_pstKeyValCopy);
    // A second layout over existing tables is refused and changes nothing.
    KeyVal** ppBefore = c.m_ppUserKeyVal;
    std::vector<KeyVal> vecOther = {{1, 1}};
    EXPECT_FALSE(c.layoutTables(1, vecOther.data(), 1));
    EXPECT_EQ(ppBefore, c.m_ppUserKeyVal);
    EXPECT_EQ(nRows, c.m_nKeyValSum);
    EXPECT_EQ(kSchemes, c.m_stSysConf.nSchemeSum);
}

TEST_F(CoreTest, LayoutTakesOverASeparateFactoryBufferAndReleaseEmptiesEverything)
{
    // A factory table filled in a buffer of its own before the layout is released by it; the
    // leak checker of the sanitizer build sees any block left behind.
    TestController& c = *m_pCtl;
    c.m_pFctKeyVal = static_cast<KeyVal*>(calloc(c.m_nKeyCmdSum, sizeof(KeyVal)));
    std::memcpy(c.m_pFctKeyVal, kRows.data(), kRows.size() * sizeof(KeyVal));
    ASSERT_TRUE(c.layoutTables(2, c.m_pFctKeyVal, static_cast<u32>(kRows.size())));
    EXPECT_EQ(c.m_ppUserKeyVal[2], c.m_pFctKeyVal);
    EXPECT_EQ(0, std::memcmp(kRows.data(), c.m_pFctKeyVal, kRows.size() * sizeof(KeyVal)));
    c.buildKeyCmdMap();
    EXPECT_TRUE(c.isReady());

    c.releaseTables();
    EXPECT_FALSE(c.isReady());
    EXPECT_EQ(nullptr, c.m_ppUserKeyVal);
    EXPECT_EQ(nullptr, c.m_pFctKeyVal);
    EXPECT_EQ(nullptr, c.m_pstKeyValTmp);
    EXPECT_EQ(nullptr, c.m_pstKeyValCopy);
    EXPECT_EQ(nullptr, c.m_pKeyCmdMap);
    c.releaseTables();  // twice is harmless

    // A factory buffer that was never laid out is released too.
    c.m_pFctKeyVal = static_cast<KeyVal*>(calloc(4, sizeof(KeyVal)));
    c.releaseTables();
    EXPECT_EQ(nullptr, c.m_pFctKeyVal);
    // And tables can be laid out again.
    EXPECT_TRUE(c.layoutTables(1, kRows.data(), 2));
}

TEST_F(CacheTest, FactoryTableIsWrittenOnlyWhenAskedFor)
{
    u32 nValue = 0;
    EXPECT_EQ(-2, m_pCtl->setKeyValToCache(3, 34, 7, false));
    EXPECT_EQ(50, valueOf(3, 5));
    EXPECT_EQ(5, m_pCtl->setKeyValToCache(3, 34, 7, true));
    EXPECT_EQ(7, valueOf(3, 5));
    EXPECT_EQ(5, m_pCtl->getKeyValFromCache(3, 34, nValue));
    EXPECT_EQ(7u, nValue);
    // The user tables are untouched.
    for (u32 s = 0; s < kSchemes; ++s)
        EXPECT_EQ(50, valueOf(s, 5)) << s;
}

TEST_F(CacheTest, IndexesPastTheFactoryTableAreRefusedEvenWhenTheExclusionIsLifted)
{
    std::vector<KeyVal> vecBlock(m_pCtl->m_ppUserKeyVal[0],
                                 m_pCtl->m_ppUserKeyVal[0] + (kSchemes + 1) * kRows.size());
    for (bool bAny : {false, true}) {
        SCOPED_TRACE(bAny);
        for (u32 nScheme : {4u, 5u, 1000u, static_cast<u32>(-1)})
            EXPECT_EQ(-2, m_pCtl->setKeyValToCache(nScheme, 34, 7, bAny)) << nScheme;
    }
    EXPECT_EQ(0, std::memcmp(vecBlock.data(), m_pCtl->m_ppUserKeyVal[0],
                             vecBlock.size() * sizeof(KeyVal)));
}

TEST_F(CacheTest, FetchPastTheFactoryTableIsTracedAtLevelSix)
{
    u32 nValue = 123;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, m_pCtl->getKeyValFromCache(4, 34, nValue));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    setDebugLevel(6);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(-1, m_pCtl->getKeyValFromCache(4, 34, nValue));
    EXPECT_EQ("\33[0m\33[0mcan not find val, invalid sheme(4) \n\33[0m",
              ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(123u, nValue);
}

TEST_F(CacheTest, DuplicateKeyRowsActOnTheFirstOnly)
{
    u32 nValue = 0;
    EXPECT_EQ(5, m_pCtl->setKeyValToCache(1, 34, 11, false));
    EXPECT_EQ(11, valueOf(1, 5));
    EXPECT_EQ(99, valueOf(1, 9));
    m_pCtl->m_ppUserKeyVal[1][9].value = 12;
    EXPECT_EQ(5, m_pCtl->getKeyValFromCache(1, 34, nValue));
    EXPECT_EQ(11u, nValue);
}

TEST_F(CacheTest, AbsentKeysAreReportedAndNothingChanges)
{
    u32 nValue = 5;
    EXPECT_EQ(-1, m_pCtl->setKeyValToCache(0, 4242, 1, false));
    EXPECT_EQ(-1, m_pCtl->getKeyValFromCache(0, 4242, nValue));
    EXPECT_EQ(5u, nValue);
    m_pCtl->m_nCurScheme = 0;
    EXPECT_FALSE(m_pCtl->isKeyValSame(KeyVal{4242, 0}));
    // Values keep their bits through the unsigned interface.
    EXPECT_EQ(6, m_pCtl->setKeyValToCache(0, 2337, static_cast<u32>(-3), false));
    EXPECT_EQ(-3, valueOf(0, 6));
    EXPECT_TRUE(m_pCtl->isKeyValSame(KeyVal{2337, -3}));
}

TEST_F(CacheTest, ComparisonUsesThePreviousSchemeDuringASwitch)
{
    TestController& c = *m_pCtl;
    c.m_ppUserKeyVal[1][5].value = 70;  // scheme 1 differs from scheme 0 in key 34 only
    c.m_nCurScheme = 1;
    c.m_nLastScheme = 0;
    // Not switching: compared with the current scheme.
    EXPECT_TRUE(c.isKeyValSame(KeyVal{34, 70}));
    EXPECT_FALSE(c.isKeyValSame(KeyVal{34, 50}));

    c.m_nStatus = SENSOR_STATUS_SWITCH;
    int nApplied = 0;
    for (u32 r = 0; r < kRows.size(); ++r) {
        if (!c.isKeyValSame(c.m_ppUserKeyVal[1][r]))
            ++nApplied;
    }
    // Key 34's first row differs; its second row holds 99 in both, but the first row of the
    // key is the one compared (50 in scheme 0), so it is applied as well.
    EXPECT_EQ(2, nApplied);
    EXPECT_TRUE(c.isKeyValSame(KeyVal{34, 50}));
    EXPECT_FALSE(c.isKeyValSame(KeyVal{34, 70}));
    EXPECT_TRUE(c.isKeyValSame(KeyVal{2337, 60}));

    // No scheme in force before the switch: nothing counts as unchanged.
    c.m_nLastScheme = -1;
    EXPECT_FALSE(c.isKeyValSame(KeyVal{2337, 60}));
}

TEST_F(CoreTest, CacheOperationsBeforeTheTablesExistTouchNothing)
{
    // ScratchRoot is empty: a flush that wrote anything would leave a file behind.
    for (int nRound = 0; nRound < 2; ++nRound) {
        SCOPED_TRACE(nRound);
        u32 nValue = 9;
        m_pCtl->m_nCurScheme = 0;
        EXPECT_EQ(-1, m_pCtl->setKeyValToCache(0, 34, 1, false));
        EXPECT_EQ(-1, m_pCtl->setKeyValToCache(0, 34, 1, true));
        EXPECT_EQ(-1, m_pCtl->getKeyValFromCache(0, 34, nValue));
        EXPECT_EQ(9u, nValue);
        EXPECT_FALSE(m_pCtl->isKeyValSame(KeyVal{34, 1}));
        EXPECT_EQ(0, m_pCtl->flush());
        EXPECT_TRUE(std::filesystem::is_empty(m_objRoot.root()));
        // The same once the tables have been released again.
        m_pCtl->m_stSysConf.nSchemeSum = 2;
        m_pCtl->layoutTables(2, kRows.data(), static_cast<u32>(kRows.size()));
        m_pCtl->releaseTables();
    }
}

class FlushTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        m_objRoot.makeParent(kSchemeFile);
    }
    void setWindow(u32 p_nScheme, int p_nStartH, int p_nStartM, int p_nEndH, int p_nEndM)
    {
        KeyVal* pTable = m_pCtl->m_ppUserKeyVal[p_nScheme];
        pTable[1].value = p_nStartH;
        pTable[2].value = p_nStartM;
        pTable[3].value = p_nEndH;
        pTable[4].value = p_nEndM;
    }
    bool exists(const std::string& p_strCameraPath)
    {
        return std::filesystem::exists(m_objRoot.path(p_strCameraPath));
    }
    const char* kSchemeFile = "/mnt/mtd/code/config_file/sensor1_1.cfg";
};

TEST_F(FlushTest, WritesNothingWithoutAUserSchemeInForce)
{
    for (int nScheme : {-1, 3, 4}) {
        m_pCtl->m_nCurScheme = nScheme;
        EXPECT_EQ(0, m_pCtl->flush()) << nScheme;
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_objRoot.path("/mnt/mtd/code/config_file")));
}

TEST_F(FlushTest, InvalidWindowIsReturnedAndNothingWritten)
{
    struct Case {
        int nStartH, nStartM, nEndH, nEndM;
        int nResult;
    };
    const Case cases[] = {{22, 0, 6, 0, 507}, {25, 0, 6, 0, 505}, {8, 0, 24, 30, 506}};
    m_pCtl->m_nCurScheme = 1;
    for (const Case& k : cases) {
        setWindow(1, k.nStartH, k.nStartM, k.nEndH, k.nEndM);
        EXPECT_EQ(k.nResult, m_pCtl->flush());
        EXPECT_FALSE(exists(kSchemeFile));
    }
}

TEST_F(FlushTest, WritesTheCurrentTableToItsParameterFile)
{
    TestController& c = *m_pCtl;
    c.m_nCurScheme = 1;
    setWindow(1, 0, 0, 24, 0);
    c.setKeyValToCache(1, 34, 51, false);
    EXPECT_EQ(0, c.flush());
    EXPECT_EQ(bytesOf(c.m_ppUserKeyVal[1], c.m_nKeyValSum), m_objRoot.readFile(kSchemeFile));
    EXPECT_FALSE(exists("/mnt/mtd/code/config_file/sensor1_0.cfg"));

    // The channel number is part of the name.
    c.m_nCameraID = 2;
    c.m_nCurScheme = 0;
    EXPECT_EQ(0, c.flush());
    EXPECT_EQ(bytesOf(c.m_ppUserKeyVal[0], c.m_nKeyValSum),
              m_objRoot.readFile("/mnt/mtd/code/config_file/sensor2_0.cfg"));
}

TEST_F(FlushTest, ThermalChannelUsesTheThermalNameWithTheSchemeAlone)
{
    TestController& c = *m_pCtl;
    c.m_bThermal = true;
    c.m_nCameraID = 2;
    c.m_nCurScheme = 2;
    EXPECT_EQ(0, c.flush());
    EXPECT_EQ(bytesOf(c.m_ppUserKeyVal[2], c.m_nKeyValSum),
              m_objRoot.readFile("/mnt/mtd/code/config_file/sensor-thermal2.cfg"));
    EXPECT_FALSE(exists("/mnt/mtd/code/config_file/sensor2_2.cfg"));
}

TEST_F(FlushTest, FlushWaitsForTheHostLock)
{
    TestController& c = *m_pCtl;
    c.m_nCurScheme = 1;
    std::atomic<bool> bStarted{false};
    std::atomic<bool> bDone{false};
    c.lockHost(__FILE__, __LINE__);
    std::thread objFlusher([&] {
        bStarted = true;
        c.flush();
        bDone = true;
    });
    while (!bStarted.load())
        std::this_thread::yield();
    // Long enough for an unlocked flush to write its file many times over, short for a test.
    const auto kBlockedWindow = std::chrono::milliseconds(100);
    const auto tEnd = std::chrono::steady_clock::now() + kBlockedWindow;
    while (std::chrono::steady_clock::now() < tEnd && !bDone.load() && !exists(kSchemeFile))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flusher cannot finish while the lock is held; it has written nothing either.
    EXPECT_FALSE(bDone.load());
    EXPECT_FALSE(exists(kSchemeFile));
    c.unlockHost();
    objFlusher.join();
    EXPECT_TRUE(bDone.load());
    EXPECT_TRUE(exists(kSchemeFile));
}
