// Tests of the host lock: host operations wait for it, the sensor pass only tries it, and the
// two never hold it at once.
#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// The host mutex's Lock, stopped on the way for one thread: that thread waits before it locks
// until the test lets it go, and every other thread's Lock in the meantime is counted.
struct LockStop {
    std::atomic<std::thread::id> objThread;
    std::atomic<bool> bStopped{false};
    std::atomic<bool> bGo{false};
    std::atomic<int> nLocksMeanwhile{0};
};
LockStop g_stLockStop;

// The scheduler's state letter of a thread of this process ('S': asleep, waiting).
char threadState(pid_t p_nTid)
{
    std::ifstream objStat("/proc/self/task/" + std::to_string(p_nTid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(objStat)),
                        std::istreambuf_iterator<char>());
    const std::string::size_type nEnd = strStat.rfind(')');
    return nEnd != std::string::npos && nEnd + 2 < strStat.size() ? strStat[nEnd + 2] : '?';
}

}  // namespace

// Stands in front of the host library's Lock for the whole test program.
void OVMutex::Lock(const char* file, int line)
{
    using RealLock = void (*)(OVMutex*, const char*, int);
    static const RealLock s_pfnReal =
        reinterpret_cast<RealLock>(dlsym(RTLD_NEXT, "_ZN7OVMutex4LockEPKci"));
    if (g_stLockStop.objThread.load() == std::this_thread::get_id()) {
        g_stLockStop.objThread = std::thread::id();
        g_stLockStop.bStopped = true;
        while (!g_stLockStop.bGo.load())
            std::this_thread::yield();
        g_stLockStop.bStopped = false;
    } else if (g_stLockStop.bStopped.load()) {
        g_stLockStop.nLocksMeanwhile.fetch_add(1);
    }
    s_pfnReal(this, file, line);
}

namespace {

class HostLockTest : public CoreTest {
protected:
    // True when a try from another thread takes the lock (released again at once).
    bool triedFromOtherThread()
    {
        bool bTaken = false;
        std::thread objPass([&] {
            bTaken = m_pCtl->tryLockHost(__FILE__, __LINE__);
            if (bTaken) {
                EXPECT_TRUE(m_pCtl->isHostLockedByCaller());
                m_pCtl->unlockHost();
            }
        });
        objPass.join();
        return bTaken;
    }
};

TEST_F(HostLockTest, APassTakesTheLockOnlyWhileNoHostOperationHoldsIt)
{
    EXPECT_TRUE(triedFromOtherThread());
    m_pCtl->lockHost(__FILE__, __LINE__);
    EXPECT_TRUE(m_pCtl->isHostLockedByCaller());
    EXPECT_FALSE(triedFromOtherThread());
    m_pCtl->unlockHost();
    EXPECT_FALSE(m_pCtl->isHostLockedByCaller());
    EXPECT_TRUE(triedFromOtherThread());
}

TEST_F(HostLockTest, AHostOperationWaitsForAPassThatHoldsTheLock)
{
    ASSERT_TRUE(m_pCtl->tryLockHost(__FILE__, __LINE__));
    std::atomic<bool> bHostIn{false};
    std::thread objHost([&] {
        m_pCtl->lockHost(__FILE__, __LINE__);
        bHostIn = true;
        m_pCtl->unlockHost();
    });
    // The pass still holds the lock: a second try fails whether or not the host is waiting.
    EXPECT_FALSE(triedFromOtherThread());
    EXPECT_FALSE(bHostIn.load());
    m_pCtl->unlockHost();
    objHost.join();
    EXPECT_TRUE(bHostIn.load());
    EXPECT_TRUE(triedFromOtherThread());
}

// A host operation that comes while a pass has found the lock free but not yet locked the
// mutex waits for the pass to hold it: otherwise the pass could be left waiting behind a
// holder that is about to stop the pass's own thread.
TEST_F(HostLockTest, AHostComingWhileAPassTakesTheLockWaitsUntilThePassHoldsIt)
{
    g_stLockStop.bGo = false;
    g_stLockStop.nLocksMeanwhile = 0;
    std::atomic<bool> bHostIn{false};
    std::atomic<bool> bRelease{false};
    std::atomic<int> nLocksBeforePassHeld{-1};
    std::thread objPass([&] {
        g_stLockStop.objThread = std::this_thread::get_id();
        EXPECT_TRUE(m_pCtl->tryLockHost(__FILE__, __LINE__));
        nLocksBeforePassHeld = g_stLockStop.nLocksMeanwhile.load();
        EXPECT_FALSE(bHostIn.load());
        while (!bRelease.load())
            std::this_thread::yield();
        m_pCtl->unlockHost();
    });
    while (!g_stLockStop.bStopped.load())
        std::this_thread::yield();
    std::atomic<pid_t> nHostTid{0};
    std::thread objHost([&] {
        nHostTid = static_cast<pid_t>(syscall(SYS_gettid));
        m_pCtl->lockHost(__FILE__, __LINE__);
        bHostIn = true;
        m_pCtl->unlockHost();
    });
    // The host either asks for the mutex (wrong: the pass does not hold it yet) or goes to
    // sleep until the pass does.
    while (nHostTid.load() == 0)
        std::this_thread::yield();
    while (g_stLockStop.nLocksMeanwhile.load() == 0 && threadState(nHostTid.load()) != 'S')
        std::this_thread::yield();
    g_stLockStop.bGo = true;
    while (nLocksBeforePassHeld.load() < 0)
        std::this_thread::yield();
    EXPECT_EQ(0, nLocksBeforePassHeld.load());
    bRelease = true;
    objPass.join();
    objHost.join();
    EXPECT_TRUE(bHostIn.load());
    EXPECT_TRUE(triedFromOtherThread());
}

// Host threads and a pass contend without pause: every hold is alone (the count of holds made
// under the lock adds up), and no host thread is left waiting for a pass that took the lock
// while it came in.
TEST_F(HostLockTest, HostThreadsAndAPassContendingHoldTheLockOneAtATime)
{
    const int kHostThreads = 3;
    const int kHoldsPerThread = 2000;
    const int kPassTries = 4000;
    int nHolds = 0;  // written only under the lock
    int nInside = 0;
    std::atomic<bool> bOverlap{false};
    std::atomic<int> nPassHolds{0};
    auto holdOnce = [&] {
        if (++nInside != 1)
            bOverlap = true;
        ++nHolds;
        --nInside;
    };
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kHostThreads; ++t) {
        vecThreads.emplace_back([&] {
            for (int i = 0; i < kHoldsPerThread; ++i) {
                m_pCtl->lockHost(__FILE__, __LINE__);
                holdOnce();
                m_pCtl->unlockHost();
            }
        });
    }
    vecThreads.emplace_back([&] {
        for (int i = 0; i < kPassTries; ++i) {
            if (m_pCtl->tryLockHost(__FILE__, __LINE__)) {
                holdOnce();
                nPassHolds.fetch_add(1, std::memory_order_relaxed);
                m_pCtl->unlockHost();
            }
        }
    });
    for (std::thread& objThread : vecThreads)
        objThread.join();
    EXPECT_FALSE(bOverlap.load());
    EXPECT_EQ(kHostThreads * kHoldsPerThread + nPassHolds.load(), nHolds);
    // Free again for everyone.
    EXPECT_TRUE(triedFromOtherThread());
}

}  // namespace
