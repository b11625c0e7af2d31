// Bounded stress of two channels at once: host threads on each, both sensor threads, resets,
// the cross-channel request, the debug switch file rewritten and the clock changing throughout.
#include <atomic>
#include <thread>

#include "diag/SensorDebug.h"
#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// Rounds of each host thread: enough for the operations of both channels to meet many times,
// small enough for the sanitizer builds.
const int kHostRounds = 200;
const int kResets = 3;
// Debug levels the switch file cycles through: quiet, the default, every trace.
const int kDebugLevels[] = {0, 3, 5, 7};
// The cross-channel request a channel's set of this key leaves for channel 1's thread.
const int kSyncFovKey = 8104;

class TwoChannelStressTest : public ChannelTest {
protected:
    void TearDown() override
    {
        g_bEnAssert = false;
        ChannelTest::TearDown();
    }

    static void hostRounds(LifeController& p_objCtl, int p_nSeed)
    {
        for (int i = 0; i < kHostRounds; ++i) {
            int nValue = (i * 3 + p_nSeed) % 100;
            p_objCtl.setParameter(34, nValue, true);
            p_objCtl.setParameters("(2337," + std::to_string(nValue) + ")(34,40)", true);
            int nRead = 0;
            p_objCtl.getParameter(2337, nRead);
            std::string strText;
            p_objCtl.getParameters("(34,2337,4112)", strText);
            p_objCtl.getAllParameters(strText);
            if (i % 10 == 0)
                p_objCtl.setParameter(kSyncFovKey, 1, false);
            if (i % 5 == 0)
                p_objCtl.flush();
            p_objCtl.setParamMode(i % 4 == 0 ? 0 : 1);
            p_objCtl.setParamScheme(i % 4);
        }
    }
};

TEST_F(TwoChannelStressTest, BothChannelsFinishWithIntactTablesAndFiles)
{
    LifeController& objFirst = bringUp(1);
    LifeController& objSecond = bringUp(2);
    ASSERT_TRUE(objFirst.threadRunning());
    ASSERT_TRUE(objSecond.threadRunning());

    std::atomic<bool> bStop(false);
    std::vector<std::thread> vecHosts;
    vecHosts.emplace_back([&objFirst] { hostRounds(objFirst, 1); });
    vecHosts.emplace_back([&objFirst] { hostRounds(objFirst, 2); });
    vecHosts.emplace_back([&objSecond] { hostRounds(objSecond, 3); });
    vecHosts.emplace_back([&objSecond] { hostRounds(objSecond, 4); });
    vecHosts.emplace_back([&objFirst, &objSecond] {
        for (int i = 0; i < kResets; ++i) {
            EXPECT_TRUE(objFirst.resetParameters());
            EXPECT_TRUE(objSecond.resetParameters());
        }
    });
    // The world both sensor threads look at, and the switch file every report reads.
    std::thread objWorld([this, &bStop] {
        for (int i = 0; !bStop; ++i) {
            hosttest::setClock((i * 7) % 24, (i * 11) % 60);
            sim::setDayNight(0, i % 2);
            sim::setDayNight(1, (i / 2) % 2);
            setDebugLevel(kDebugLevels[i % (sizeof(kDebugLevels) / sizeof(*kDebugLevels))]);
            std::this_thread::yield();
        }
    });
    for (std::thread& objHost : vecHosts)
        objHost.join();
    bStop = true;
    objWorld.join();

    for (LifeController* pCtl : {&objFirst, &objSecond}) {
        EXPECT_EQ(pCtl->getSensorStatus(), 1);
        EXPECT_TRUE(pCtl->threadRunning());
        pCtl->freezeThread();
        u32 nSchemeSum = pCtl->m_stSysConf.nSchemeSum;
        std::vector<u32> vecKeys = keysOf(pCtl->table(nSchemeSum));
        ASSERT_GE(vecKeys.size(), 5u);
        ASSERT_EQ(pCtl->flush(), 0);
        for (u32 s = 0; s < nSchemeSum; ++s) {
            EXPECT_EQ(keysOf(pCtl->table(s)), vecKeys) << "scheme " << s;
            EXPECT_EQ(
                keysOf(readTable(m_objRoot, schemeFile(pCtl->m_nCameraID, static_cast<int>(s)))),
                vecKeys)
                << "channel " << pCtl->m_nCameraID << " file " << s;
        }
    }
}

}  // namespace
}  // namespace lifetest
