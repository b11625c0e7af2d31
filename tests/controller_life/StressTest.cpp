// Bounded stress of one channel: host threads, the sensor thread's switches and resets at once.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// Rounds of each host thread; enough for every pair of operations to meet many times, small
// enough for the sanitizer build.
const int kHostRounds = 300;
const int kResets = 4;
const int kSetterThreads = 2;
// How long the sensor thread may take to make its switch; it passes continuously with the
// waits scaled to nothing, so this bound is only reached when it no longer switches, however
// loaded the machine is.
const auto kSettleLimit = std::chrono::seconds(60);
const auto kSettlePoll = std::chrono::milliseconds(1);

class StressTest : public ChannelTest {
protected:
    // Schemes 1 to 3 get windows of their own, and scheme 0 hands the choice to the schedule.
    void arrangeWindows(LifeController& p_objCtl)
    {
        const int kWindows[][4] = {{6, 0, 9, 0}, {9, 0, 15, 0}, {15, 0, 22, 0}};
        // The host chooses while it edits, so that the thread cannot move the scheme between
        // the choice and the edit.
        ASSERT_TRUE(p_objCtl.setParamMode(0));
        for (int s = 1; s <= 3; ++s) {
            ASSERT_TRUE(p_objCtl.setParamScheme(s));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(p_objCtl.setParameter(8001 + k, kWindows[s - 1][k], true), 0);
            ASSERT_EQ(p_objCtl.flush(), 0);
        }
        ASSERT_TRUE(p_objCtl.setParamScheme(0));
        ASSERT_EQ(p_objCtl.setParameter(8000, 1, true), 0);
        ASSERT_TRUE(p_objCtl.setParamMode(1));
    }
};

TEST_F(StressTest, HostThreadsSensorThreadAndResetsFinishWithIntactTables)
{
    LifeController& objCtl = bringUp(1);
    arrangeWindows(objCtl);
    ASSERT_TRUE(objCtl.m_bSchemeByTime.load());
    ASSERT_TRUE(objCtl.threadRunning());

    std::atomic<bool> bStop(false);
    std::atomic<int> nRoundsDone(0);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kSetterThreads; ++t) {
        vecThreads.emplace_back([&objCtl, &nRoundsDone, t] {
            for (int i = 0; i < kHostRounds; ++i) {
                int nValue = (i + t * 7) % 100;
                objCtl.setParameter(34, nValue, true);
                objCtl.setParameters("(2337," + std::to_string(nValue) + ")(2353,40)", true);
                int nRead = 0;
                objCtl.getParameter(34, nRead);
                std::string strText;
                objCtl.getParameters("(34,2337,65)", strText);
                objCtl.getAllParameters(strText);
                objCtl.flush();
                ++nRoundsDone;
            }
        });
    }
    vecThreads.emplace_back([&objCtl] {
        for (int i = 0; i < kHostRounds; ++i) {
            objCtl.setParamScheme(i % 5);
            int nScheme = 0;
            objCtl.getParamScheme(nScheme);
            objCtl.setParamMode(i % 7 == 0 ? 0 : 1);
            // Scheme 0's mode moves the rule between time and day/night while the thread runs.
            objCtl.setParameter(8000, i % 3 == 0 ? 2 : 1, true);
            objCtl.restore(34);
            objCtl.resetToLastParameters();
        }
    });
    // The world the sensor thread looks at: the clock and the day/night state.
    vecThreads.emplace_back([&bStop] {
        for (int i = 0; !bStop; ++i) {
            hosttest::setClock((i * 5) % 24, (i * 13) % 60);
            sim::setDayNight(0, i % 2);
            std::this_thread::yield();
        }
    });
    // The resets are spread over the host threads' rounds by their progress, not by time, so
    // that every reset meets host traffic on any machine.
    std::thread objResetter([&objCtl, &nRoundsDone] {
        const int kTotalRounds = kHostRounds * kSetterThreads;
        for (int i = 0; i < kResets; ++i) {
            while (nRoundsDone.load() < (i + 1) * kTotalRounds / (kResets + 1))
                std::this_thread::yield();
            EXPECT_TRUE(objCtl.resetParameters());
        }
    });

    objResetter.join();
    for (size_t i = 0; i + 1 < vecThreads.size(); ++i)
        vecThreads[i].join();
    bStop = true;
    vecThreads.back().join();

    EXPECT_EQ(objCtl.getSensorStatus(), 1);
    EXPECT_TRUE(objCtl.threadRunning());
    // The thread still follows the schedule after all that: at 07:00 only scheme 1's window
    // holds the time.
    hosttest::setClock(7, 0);
    arrangeWindows(objCtl);
    const auto tLimit = std::chrono::steady_clock::now() + kSettleLimit;
    while (objCtl.m_nCurScheme != 1 && std::chrono::steady_clock::now() < tLimit)
        std::this_thread::sleep_for(kSettlePoll);
    // The scheme index changes when a switch begins; the thread may still be applying it.
    // Stopping the thread waits for its pass to end, after which no status bit but "ready"
    // may be left, whatever the interleaving was.
    objCtl.freezeThread();
    EXPECT_EQ(objCtl.m_nCurScheme, 1);
    EXPECT_EQ(objCtl.m_nStatus.load(), static_cast<u32>(SENSOR_STATUS_READY));
    u32 nSchemeSum = objCtl.m_stSysConf.nSchemeSum;
    std::vector<u32> vecKeys = keysOf(objCtl.table(nSchemeSum));
    ASSERT_GE(vecKeys.size(), 5u);
    for (u32 s = 0; s < nSchemeSum; ++s) {
        EXPECT_EQ(keysOf(objCtl.table(s)), vecKeys) << "scheme " << s;
        EXPECT_EQ(keysOf(readTable(m_objRoot, schemeFile(1, static_cast<int>(s)))), vecKeys)
            << "file " << s;
    }
}

}  // namespace
}  // namespace lifetest
