// Tests of GThread, the callable types and SafePointer's misuse reports, and OVMutex.
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "host/HostTestControls.h"
#include "interfaces/GThread.h"
#include "interfaces/OVMutex.h"
#include "interfaces/OVRuntimeError.h"
#include "interfaces/OrvaneTime.h"

namespace {

// A bound on how long a test waits for another thread; only reached when the code is broken.
const std::chrono::seconds kPatience(20);

// Spins (yielding) until the condition holds or the patience runs out.
bool eventually(const std::function<bool()>& condition)
{
    // The steady clock is used because a change of the system time would shorten or stretch the
    // wait.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        // Tested only after the condition has failed, so a condition that already holds succeeds
        // however late the check comes.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Records the order in which hooks and body run, and lets a body step decide what to do.
class Recorder {
public:
    int onStart()
    {
        note("start");
        return 0;
    }
    int onStop()
    {
        note("stop");
        return 0;
    }
    // Notes only the first call ever, since the number of calls depends on timing and would make
    // the event list unpredictable. The counter is not reset by a restart, so a second run adds no
    // further "body".
    int body()
    {
        int calls = ++m_nBodyCalls;
        if (calls == 1)
            note("body");
        // Stays true for the whole step, so a test can see whether stop() returned while the body
        // was still running.
        m_bInBody.store(true);
        if (m_fnStep)
            m_fnStep(calls);
        m_bInBody.store(false);
        return 0;
    }

    // Returns a copy made under the lock, as the loop's thread may append while the test reads.
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        return m_vecEvents;
    }

    // Atomic because the loop's thread writes these while the test thread polls them.
    std::atomic<int> m_nBodyCalls{0};
    std::atomic<bool> m_bInBody{false};
    // Protected by neither the lock nor an atomic, so tests set it before start() or after the
    // loop has ended. It receives the number of the current call, starting at 1.
    std::function<void(int)> m_fnStep;

private:
    void note(const char* event)
    {
        std::lock_guard<std::mutex> guard(m_objLock);
        m_vecEvents.push_back(event);
    }

    std::mutex m_objLock;
    std::vector<std::string> m_vecEvents;
};

class GThreadTest : public ::testing::Test {
protected:
    GThreadTest()
        : m_pThread(new GThread(make_function(&Recorder::body, &m_objRecorder), "SensorThread",
                                make_function(&Recorder::onStart, &m_objRecorder),
                                make_function(&Recorder::onStop, &m_objRecorder))),
          m_objThread(*m_pThread)
    {
    }

    // The thread's callables hold a pointer to this object. Being declared first it is destroyed
    // last, after m_pThread has gone.
    Recorder m_objRecorder;
    // Held by pointer: GThread's destructor may throw (its callables' holder reports misuse
    // by raising), which a test fixture's virtual destructor may not.
    std::unique_ptr<GThread> m_pThread;
    // Bound in the constructor to the object m_pThread owns, so it must stay declared after that
    // pointer.
    GThread& m_objThread;
};

TEST_F(GThreadTest, FreshThreadIsNotRunningAndStopIsHarmless)
{
    EXPECT_EQ("SensorThread", m_objThread.getName());
    EXPECT_FALSE(m_objThread.isRunning());
    // Stopping a thread that never started succeeds and runs neither hook, as the empty event list
    // shows.
    EXPECT_TRUE(m_objThread.stop());
    EXPECT_EQ(0, m_objRecorder.m_nBodyCalls.load());
    EXPECT_TRUE(m_objRecorder.events().empty());
}

TEST_F(GThreadTest, BodyRunsAgainAndAgainUntilStopThenStopsForGood)
{
    ASSERT_TRUE(m_objThread.start());
    EXPECT_TRUE(m_objThread.isRunning());
    // A second start while the loop runs is refused and leaves the first loop alone; the single
    // "start" event below confirms it.
    EXPECT_FALSE(m_objThread.start());
    // One call would also fit a body that runs just once; three show that it is repeated.
    ASSERT_TRUE(eventually([this] { return m_objRecorder.m_nBodyCalls.load() >= 3; }));
    EXPECT_TRUE(m_objThread.stop());
    EXPECT_FALSE(m_objThread.isRunning());
    EXPECT_FALSE(m_objRecorder.m_bInBody.load());
    int callsAtStop = m_objRecorder.m_nBodyCalls.load();
    // Gives a loop that had survived the stop time to raise the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(callsAtStop, m_objRecorder.m_nBodyCalls.load());
    EXPECT_EQ((std::vector<std::string>{"start", "body", "stop"}), m_objRecorder.events());
}

TEST_F(GThreadTest, RestartsAfterStop)
{
    ASSERT_TRUE(m_objThread.start());
    ASSERT_TRUE(eventually([this] { return m_objRecorder.m_nBodyCalls.load() >= 1; }));
    ASSERT_TRUE(m_objThread.stop());
    // The counter carries on over the restart, so progress in the second run is measured from this
    // value.
    int callsAfterFirstRun = m_objRecorder.m_nBodyCalls.load();

    ASSERT_TRUE(m_objThread.start());
    EXPECT_TRUE(
        eventually([&] { return m_objRecorder.m_nBodyCalls.load() >= callsAfterFirstRun + 2; }));
    ASSERT_TRUE(m_objThread.stop());
    // Both hooks run again in the second run. There is no second "body" because the recorder notes
    // only its very first call.
    EXPECT_EQ((std::vector<std::string>{"start", "body", "stop", "start", "stop"}),
              m_objRecorder.events());
}

TEST_F(GThreadTest, StopWaitsForTheRunningBody)
{
    std::atomic<bool> bEntered(false);
    std::atomic<bool> bRelease(false);
    // The step captures local variables by reference, so the loop must have ended before this test
    // returns; the join below sees to that.
    m_objRecorder.m_fnStep = [&](int) {
        bEntered.store(true);
        while (!bRelease.load())
            std::this_thread::yield();
    };
    ASSERT_TRUE(m_objThread.start());
    // The stop may only begin once the body is known to be inside its step, otherwise there might
    // be nothing to wait for.
    ASSERT_TRUE(eventually([&] { return bEntered.load(); }));

    std::atomic<bool> bStopReturned(false);
    // Starts at true, and the count below at -1, so both checks fail if the stopper never stores
    // its findings.
    std::atomic<bool> bBodyRanAtReturn(true);
    std::atomic<int> nCallsAtReturn(-1);
    std::thread objStopper([&] {
        m_objThread.stop();
        bBodyRanAtReturn.store(m_objRecorder.m_bInBody.load());
        nCallsAtReturn.store(m_objRecorder.m_nBodyCalls.load());
        bStopReturned.store(true);
    });
    // A window in which a stop that did not wait would return; it cannot fail a sound stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(bStopReturned.load());
    // Has to come before the join: the stopper waits for the body, and the body waits for this
    // flag.
    bRelease.store(true);
    objStopper.join();
    EXPECT_TRUE(bStopReturned.load());
    EXPECT_FALSE(bBodyRanAtReturn.load());
    // The stopper may not yet have made its request when the body is released (a loaded
    // machine), so the loop may run the body again before it sees it; none runs once stop
    // has returned.
    EXPECT_GE(nCallsAtReturn.load(), 1);
    EXPECT_EQ(nCallsAtReturn.load(), m_objRecorder.m_nBodyCalls.load());
}

TEST_F(GThreadTest, StopFromInsideTheBodyEndsTheLoopWithoutDeadlock)
{
    const int kStoppingCall = 3;
    // Here stop() is called on the loop's own thread. Waiting for the loop would mean waiting for
    // itself, so the call has to return at once and let the loop end after this body call.
    m_objRecorder.m_fnStep = [this](int call) {
        if (call == kStoppingCall) {
            EXPECT_TRUE(m_objThread.stop());
        }
    };
    ASSERT_TRUE(m_objThread.start());
    ASSERT_TRUE(eventually([this] { return !m_objThread.isRunning(); }));
    // Exactly three calls: the request made during the third keeps a fourth from starting.
    EXPECT_EQ(kStoppingCall, m_objRecorder.m_nBodyCalls.load());
    // The events are read without a further wait, so the stop hook must have finished before
    // isRunning() turns false.
    EXPECT_EQ((std::vector<std::string>{"start", "body", "stop"}), m_objRecorder.events());

    // The finished loop does not block the next start.
    m_objRecorder.m_fnStep = nullptr;
    ASSERT_TRUE(m_objThread.start());
    EXPECT_TRUE(eventually([this] { return m_objRecorder.m_nBodyCalls.load() > kStoppingCall; }));
    EXPECT_TRUE(m_objThread.stop());
}

// A body asleep between passes is woken by stop: a wait of an hour ends as soon as stop is
// asked, whether the request comes from another thread or from the body before it sleeps. A
// stop that waited the sleep out would hold this test for the hour (and its time-out fail it).
TEST_F(GThreadTest, StopEndsTheBodysSleep)
{
    const long kHour = 3600;
    hosttest::setWaitScale(1.0);
    std::atomic<bool> bSleeping(false);
    m_objRecorder.m_fnStep = [&](int call) {
        if (call == 2)
            m_objThread.stop();
        bSleeping.store(true);
        OrvaneTime::wait(OrvaneTime(kHour, 0));
    };
    ASSERT_TRUE(m_objThread.start());
    ASSERT_TRUE(eventually([&] { return bSleeping.load(); }));
    EXPECT_TRUE(m_objThread.stop());
    EXPECT_FALSE(m_objThread.isRunning());

    // Restarted, the body stops itself and then sleeps: the loop still ends at once.
    bSleeping.store(false);
    ASSERT_TRUE(m_objThread.start());
    ASSERT_TRUE(eventually([this] { return !m_objThread.isRunning(); }));
    EXPECT_EQ(2, m_objRecorder.m_nBodyCalls.load());
    hosttest::clearWaitScale();
}

TEST(GThreadLifetime, DestructorStopsTheLoop)
{
    // Declared outside the block because the thread uses it until its destructor has run.
    Recorder objRecorder;
    {
        GThread objThread(make_function(&Recorder::body, &objRecorder), "Scoped",
                          make_function(&GThread::emptyFun), make_function(&GThread::emptyFun));
        ASSERT_TRUE(objThread.start());
        ASSERT_TRUE(eventually([&] { return objRecorder.m_nBodyCalls.load() >= 1; }));
    }
    // Read after the block, when the destructor has returned. From here on the count must not
    // move, which shows that destruction waits for the loop like stop() does.
    int callsAtDestruction = objRecorder.m_nBodyCalls.load();
    EXPECT_FALSE(objRecorder.m_bInBody.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(callsAtDestruction, objRecorder.m_nBodyCalls.load());
}

TEST(GThreadLifetime, EmptyFunReturnsZero)
{
    EXPECT_EQ(0, make_function(&GThread::emptyFun)());
}

// A callable that counts its live copies, to see when the shared target is freed.
struct CountedCallable {
    // Every constructor adds one and the destructor takes one away, so this is the number of
    // objects alive. A plain int is enough, since only the test's own thread uses it.
    static int s_nLive;
    explicit CountedCallable(int value) : m_nValue(value) { ++s_nLive; }
    CountedCallable(const CountedCallable& other) : m_nValue(other.m_nValue) { ++s_nLive; }
    ~CountedCallable() { --s_nLive; }
    int operator()() const { return m_nValue; }
    int m_nValue;
};
int CountedCallable::s_nLive = 0;

function<int> countedFunction(int value)
{
    // The temporary is copied into the function_obj and dies at the end of the statement, so one
    // live object remains for each function made here. The function takes over the raw pointer and
    // frees it with its last copy.
    return function<int>(new function_obj<int, CountedCallable>(CountedCallable(value)));
}

TEST(FunctionType, CopiesShareOneTargetFreedWithTheLastCopy)
{
    {
        function<int> objFirst = countedFunction(7);
        ASSERT_EQ(1, CountedCallable::s_nLive);
        {
            function<int> objCopy(objFirst);
            function<int> objAssigned = countedFunction(9);
            // Two targets for three functions: objFirst and objCopy share the 7, objAssigned has
            // the 9.
            EXPECT_EQ(2, CountedCallable::s_nLive);
            objAssigned = objFirst;  // frees the target of 9
            EXPECT_EQ(1, CountedCallable::s_nLive);
            EXPECT_EQ(7, objCopy());
            EXPECT_EQ(7, objAssigned());
        }
        // The two copies are gone, but the target lives on because objFirst still refers to it.
        EXPECT_EQ(1, CountedCallable::s_nLive);
        EXPECT_EQ(7, objFirst());
    }
    EXPECT_EQ(0, CountedCallable::s_nLive);
}

TEST(SafePointerMisuse, NullRawPointerIsReportedAndRaised)
{
    // The report names function_base<int>, the type of the target that function<int> holds, and
    // not function<int> itself. The name is taken from typeid at run time because its spelling
    // depends on the compiler.
    const std::string kExpected = std::string("SafePointer Report:") +
                                  typeid(function_base<int>).name() +
                                  " Construct from NULL original pointer";
    struct Case {
        const char* szName;
        std::function<void()> fnMisuse;
        std::string strText;
    };
    const Case kCases[] = {
        {"SafePointer of an int", [] { SafePointer<int> objPointer(nullptr); },
         std::string("SafePointer Report:") + typeid(int).name() +
             " Construct from NULL original pointer"},
        {"function without a target", [] { function<int> objEmpty(nullptr); }, kExpected},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szName);
        testing::internal::CaptureStdout();
        // Stays empty when nothing is raised, so a missing exception fails the comparison below.
        std::string raised;
        try {
            c.fnMisuse();
        } catch (const OVRuntimeError& error) {
            raised = error.what();
        }
        // Capturing has to end after the catch, so that the text printed before the exception is
        // included.
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.strText, raised);
        EXPECT_EQ(c.strText + "\n", printed);
    }
}

TEST(OVMutexTest, TryLockSeesTheHolderAndTheGuardReleases)
{
    OVMutex objMutex;
    // Another thread makes the attempt, so the answer does not depend on how the mutex treats a
    // thread that already holds it.
    auto tryFromOtherThread = [&objMutex] {
        bool taken = false;
        std::thread([&] {
            taken = objMutex.TryLock(__FILE__, __LINE__);
            if (taken) {
                // Releases at once and on the thread that took it, so a probe leaves the mutex as
                // it found it.
                objMutex.Unlock();
            }
        }).join();
        return taken;
    };
    EXPECT_TRUE(tryFromOtherThread());
    objMutex.Lock(__FILE__, __LINE__);
    EXPECT_FALSE(tryFromOtherThread());
    {
        // The mutex is already locked here. The guard takes over that lock instead of taking its
        // own, and releases it at the end of the block.
        OVMutexManager objGuard(&objMutex);
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());
    ASSERT_TRUE(objMutex.TryLock(__FILE__, __LINE__));
    EXPECT_FALSE(tryFromOtherThread());
    objMutex.Unlock();
}

TEST(OVMutexTest, LockKeepsThreadsApart)
{
    const int kThreads = 4;
    const int kRounds = 20000;
    OVMutex objMutex;
    long nShared = 0;  // deliberately not atomic: only the mutex protects it
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int n = 0; n < kRounds; ++n) {
                objMutex.Lock(__FILE__, __LINE__);
                // Must follow the Lock call, as it only provides the release at the end of each
                // round.
                OVMutexManager objGuard(&objMutex);
                ++nShared;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // 4 threads with 20000 rounds each give 80000; increments that overlapped could lose updates
    // and leave the sum lower.
    EXPECT_EQ(static_cast<long>(kThreads) * kRounds, nShared);
}

}  // namespace
