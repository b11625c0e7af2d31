// The controller's UI operations: the adapted style text and the UI file table lookups.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "sim/SimVideoStreamModule.h"
#include "tests/config_style/StyleTestSupport.h"

using namespace styletest;

namespace {

// Polls of a video module that stays busy: the first, then one after each of the 30 waits.
const int kPollsWhenAlwaysBusy = 31;

// Exercises three getters of the controller: two look up a path in a table by key, and
// getUIStyleFile adapts the stored style. The fixture fills m_stSysConf by hand with a heap copy
// of kStyle and, when a test asks for one, a table that the fixture owns. The style getter first
// polls the video module for a bounded number of waits and then needs the controller's mutex; the
// last two tests pin down that bound and that order. A test that lends the controller a local
// video module has to take it back before the module goes out of scope.
const char* const kStyle =
    "<style><tab key=\"a\"><combo id=\"768\" value=\"0\"><item index=\"0\"/><item index=\"1\"/>"
    "</combo><slider id=\"2368\" value=\"1\"/><slider id=\"2048\" value=\"1\"/>"
    "<slider id=\"10\" value=\"0\"/></tab></style>";

class UIFilesTest : public StyleTest {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        // The copy comes from strdup so that free in TearDown matches it. A test that frees it
        // early must store null, which free accepts.
        m_objController.m_stSysConf.szUIStyle = strdup(kStyle);
        m_objController.m_stSysConf.pstUIFile = nullptr;
        m_objController.m_stSysConf.nUIFileSum = 0;
    }
    void TearDown() override
    {
        // m_vecRows is declared after the controller and so destroyed before it; clearing the
        // pointers keeps the controller from holding freed memory in between.
        free(m_objController.m_stSysConf.szUIStyle);
        m_objController.m_stSysConf.szUIStyle = nullptr;
        m_objController.m_stSysConf.pstUIFile = nullptr;
        m_objController.m_stSysConf.nUIFileSum = 0;
        StyleTest::TearDown();
    }

    // Installs a UI file table; a null text leaves that path out.
    void setTable(const std::vector<UIFileEntry>& p_vecRows)
    {
        // The controller points into this copy, so m_vecRows must not be resized while the table
        // is installed. The entries only point at their texts, which the calling test has to keep
        // alive.
        m_vecRows = p_vecRows;
        m_objController.m_stSysConf.pstUIFile = m_vecRows.data();
        m_objController.m_stSysConf.nUIFileSum = static_cast<u32>(m_vecRows.size());
    }

    TestController m_objController;
    std::vector<UIFileEntry> m_vecRows;
};

TEST_F(UIFilesTest, EmptyTableGivesEmptyTexts)
{
    EXPECT_EQ("", m_objController.getUICommonFile(1));
    EXPECT_EQ("", m_objController.getUILanguageFile(1));
}

// The expected texts stand common first, then language, while the table rows below give the
// language path first.
struct LookupCase {
    int nKey;
    const char* szCommon;
    const char* szLanguage;
};

TEST_F(UIFilesTest, KeySelectsItsRowOrElseTheFirst)
{
    char szCommonA[] = "/web/common_a.js";
    char szLanguageA[] = "/web/lang_a.js";
    char szCommonB[] = "/web/common_b.js";
    char szLanguageB[] = "/web/lang_b.js";
    char szCommonC[] = "/web/common_c.js";
    // Two rows share key 7 and the earlier one wins. Key 9 has a row without paths and gives empty
    // texts, whereas key 1 has no row and falls back to the first one.
    setTable({{5, szLanguageA, szCommonA},
              {7, szLanguageB, szCommonB},
              {7, nullptr, szCommonC},
              {9, nullptr, nullptr}});
    const LookupCase kCases[] = {
        {5, "/web/common_a.js", "/web/lang_a.js"},
        {7, "/web/common_b.js", "/web/lang_b.js"},
        {9, "", ""},
        {1, "/web/common_a.js", "/web/lang_a.js"},
    };
    for (const LookupCase& stCase : kCases) {
        EXPECT_EQ(stCase.szCommon, m_objController.getUICommonFile(stCase.nKey)) << stCase.nKey;
        EXPECT_EQ(stCase.szLanguage, m_objController.getUILanguageFile(stCase.nKey)) << stCase.nKey;
    }
}

TEST_F(UIFilesTest, StyleFileIsTheAdaptationUnderTheControllersFlags)
{
    // The stored value of 768 is 0, but the sensor offers only 1, so the served style must show 1.
    // With WDR hidden 2368 disappears, and with LDC shown 2048 stays.
    sim::setCommandList({768});
    sim::setRange(768, listRange(1, {1}));
    m_objController.m_bShowWDRFalg = false;
    m_objController.m_bShowLDCFlag = true;

    const std::string strText = m_objController.getUIStyleFile();
    std::string strExpected;
    getDnaStyle(1, kStyle, strExpected, false, true);
    EXPECT_EQ(strExpected, strText);

    std::unique_ptr<TiXmlDocument> pDoc = parse(strText);
    EXPECT_EQ("1", valueOf(control(*pDoc, 768)));
    EXPECT_EQ(nullptr, control(*pDoc, 2368));
    EXPECT_NE(nullptr, control(*pDoc, 2048));
    // The stored style is never changed by serving it.
    EXPECT_STREQ(kStyle, m_objController.m_stSysConf.szUIStyle);
}

TEST_F(UIFilesTest, StyleFileWithoutStyleIsEmpty)
{
    free(m_objController.m_stSysConf.szUIStyle);
    m_objController.m_stSysConf.szUIStyle = nullptr;
    EXPECT_EQ("", m_objController.getUIStyleFile());
}

TEST_F(UIFilesTest, BusyVideoModuleIsPolledAtMostThirtyWaits)
{
    SimVideoStreamModule objVideo;
    m_objController.setVideoStreamModule(&objVideo);
    const std::string strExpected = m_objController.getUIStyleFile();
    // A module busy for n polls is asked n + 1 times: after 2 busy answers the third poll finds it
    // ready. With 30 the last permitted poll finds it ready, and with 40 the polling gives up at
    // the same count.
    const struct {
        int nBusyPolls;
        int nExpectedPolls;
    } kCases[] = {
        {0, 1},
        {2, 3},
        {30, kPollsWhenAlwaysBusy},
        // Busy for 2 s of 50 ms polls: the style is served after 1.5 s all the same.
        {40, kPollsWhenAlwaysBusy},
    };
    for (const auto& stCase : kCases) {
        objVideo.setBusyPolls(stCase.nBusyPolls);
        EXPECT_EQ(strExpected, m_objController.getUIStyleFile()) << stCase.nBusyPolls;
        EXPECT_EQ(stCase.nExpectedPolls, objVideo.busyPollCount()) << stCase.nBusyPolls;
    }
    m_objController.setVideoStreamModule(nullptr);
}

// The readiness polling happens before the controller's mutex is taken; the style is served
// once the mutex is free.
TEST_F(UIFilesTest, PollingHappensOutsideTheLock)
{
    SimVideoStreamModule objVideo;
    m_objController.setVideoStreamModule(&objVideo);
    // 100 is far above the limit of 31 polls, so the module is still busy when the polling ends.
    objVideo.setBusyPolls(100);

    // The test thread holds the mutex, so the worker can finish its polling but cannot serve the
    // style.
    m_objController.lockHost(__FILE__, __LINE__);
    std::future<std::string> objResult =
        std::async(std::launch::async, [this] { return m_objController.getUIStyleFile(); });
    // The deadline only keeps a failing run from hanging; the 30 waits need about 1.5 s.
    const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (objVideo.busyPollCount() < kPollsWhenAlwaysBusy &&
           std::chrono::steady_clock::now() < tDeadline)
        std::this_thread::yield();
    EXPECT_EQ(kPollsWhenAlwaysBusy, objVideo.busyPollCount());
    // A wait of zero only asks for the state: the polls are used up, yet the result is not there
    // while the mutex is held.
    EXPECT_EQ(std::future_status::timeout, objResult.wait_for(std::chrono::milliseconds(0)));
    m_objController.unlockHost();

    // get waits for the worker to finish, so it no longer uses objVideo when the module is
    // detached.
    EXPECT_NE("", objResult.get());
    m_objController.setVideoStreamModule(nullptr);
}

}  // namespace
