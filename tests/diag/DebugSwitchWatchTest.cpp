// Tests that every change of the debug switch file shows in the very next report, however the
// file changes and whichever thread or process makes it, while reports no longer read the file
// each time.
#define SENSOR_SOURCE_FILE "DebugSwitchWatchTest.cpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "diag/SensorDebug.h"
#include "tests/diag/DiagTestSupport.h"

namespace {

// True when a debug trace made now is printed.
bool traceShown()
{
    return !captureStdout([] { SENSOR_DBG("trace\n"); }).empty();
}

class DebugSwitchWatchTest : public DiagFixture {
public:
    // The steps below change the file through these.
    using DiagFixture::m_objRoot;
    using DiagFixture::removeSwitch;
    using DiagFixture::writeSwitch;

    std::string switchPath() const { return m_objRoot.path(kSwitchFile); }
    std::string sidePath(const std::string& p_strName) const
    {
        return m_objRoot.path("/tmp/" + p_strName);
    }
};

// One step: what is done to the switch file, and whether the next trace shows.
struct SwitchStep {
    const char* szWhat;
    std::function<void(DebugSwitchWatchTest&)> fnChange;
    bool bShown;
};

TEST_F(DebugSwitchWatchTest, EveryKindOfChangeShowsInTheNextReport)
{
    // No explicit refresh anywhere: only the reports look at the switch.
    const std::vector<SwitchStep> vecSteps = {
        {"no file", [](DebugSwitchWatchTest&) {}, false},
        {"created with 6", [](DebugSwitchWatchTest& t) { t.writeSwitch("6\n"); }, true},
        {"rewritten in place with 1", [](DebugSwitchWatchTest& t) { t.writeSwitch("1\n"); }, false},
        {"rewritten with 7", [](DebugSwitchWatchTest& t) { t.writeSwitch("7\n0\n"); }, true},
        {"removed", [](DebugSwitchWatchTest& t) { t.removeSwitch(); }, false},
        {"renamed into place with 6",
         [](DebugSwitchWatchTest& t) {
             writeTestFile(t.sidePath("next.sign"), "6\n");
             ASSERT_EQ(0, rename(t.sidePath("next.sign").c_str(), t.switchPath().c_str()));
         },
         true},
        {"replaced by a rename with 2",
         [](DebugSwitchWatchTest& t) {
             writeTestFile(t.sidePath("next.sign"), "2\n");
             ASSERT_EQ(0, rename(t.sidePath("next.sign").c_str(), t.switchPath().c_str()));
         },
         false},
        {"renamed away",
         [](DebugSwitchWatchTest& t) {
             t.writeSwitch("6\n");
             ASSERT_EQ(0, rename(t.switchPath().c_str(), t.sidePath("away.sign").c_str()));
         },
         false},
        {"a link to a file elsewhere holding 6",
         [](DebugSwitchWatchTest& t) {
             t.m_objRoot.writeFile("/elsewhere/level", "6\n");
             ASSERT_EQ(
                 0, symlink(t.m_objRoot.path("/elsewhere/level").c_str(), t.switchPath().c_str()));
         },
         true},
        {"the linked file rewritten with 1",
         [](DebugSwitchWatchTest& t) { t.m_objRoot.writeFile("/elsewhere/level", "1\n"); }, false},
        {"the linked file rewritten with 6",
         [](DebugSwitchWatchTest& t) { t.m_objRoot.writeFile("/elsewhere/level", "6\n"); }, true},
        {"a file beside it changed",
         [](DebugSwitchWatchTest& t) { writeTestFile(t.sidePath("other"), "1\n"); }, true},
        {"the link pointed at a missing file",
         [](DebugSwitchWatchTest& t) {
             ASSERT_EQ(0, unlink(t.switchPath().c_str()));
             ASSERT_EQ(
                 0, symlink(t.m_objRoot.path("/elsewhere/later").c_str(), t.switchPath().c_str()));
         },
         false},
        {"the missing file created with 6",
         [](DebugSwitchWatchTest& t) { t.m_objRoot.writeFile("/elsewhere/later", "6\n"); }, true},
        {"the link replaced by a file with 2",
         [](DebugSwitchWatchTest& t) {
             ASSERT_EQ(0, unlink(t.switchPath().c_str()));
             t.writeSwitch("2\n");
         },
         false},
        {"the directory moved away, another in its place holding 6",
         [](DebugSwitchWatchTest& t) {
             ASSERT_EQ(
                 0, rename(t.m_objRoot.path("/tmp").c_str(), t.m_objRoot.path("/tmp.old").c_str()));
             t.m_objRoot.writeFile(kSwitchFile, "6\n");
         },
         true},
        {"the file in the moved directory rewritten with 1",
         [](DebugSwitchWatchTest& t) { t.m_objRoot.writeFile("/tmp.old/Debug.sign", "1\n"); },
         true},
        {"rewritten with 1 in the new directory",
         [](DebugSwitchWatchTest& t) { t.writeSwitch("1\n"); }, false},
    };
    for (const SwitchStep& stStep : vecSteps) {
        stStep.fnChange(*this);
        EXPECT_EQ(stStep.bShown, traceShown()) << stStep.szWhat;
    }
}

TEST_F(DebugSwitchWatchTest, EachReportOfABurstSeesTheChangeBeforeIt)
{
    writeSwitch("6\n");
    EXPECT_TRUE(traceShown());
    for (int i = 0; i < 50; ++i) {
        writeSwitch(i % 2 == 0 ? "1\n" : "6\n");
        EXPECT_EQ(i % 2 != 0, traceShown()) << "change " << i;
    }
}

TEST_F(DebugSwitchWatchTest, ChangeByAnotherThreadShowsInTheNextReportAfterIt)
{
    EXPECT_FALSE(traceShown());
    std::thread objWriter([this] { writeSwitch("6\n"); });
    objWriter.join();
    EXPECT_TRUE(traceShown());
    std::thread objRemover([this] { removeSwitch(); });
    objRemover.join();
    EXPECT_FALSE(traceShown());
}

TEST_F(DebugSwitchWatchTest, MovedRootIsFollowedAtTheNextReport)
{
    writeSwitch("6\n");
    EXPECT_TRUE(traceShown());
    {
        ScratchRoot objOther;
        objOther.makeParent(kSwitchFile);
        EXPECT_FALSE(traceShown());
        objOther.writeFile(kSwitchFile, "7\n");
        EXPECT_TRUE(traceShown());
    }
    // Back in this test's root, whose file still says 6; then it goes.
    EXPECT_TRUE(traceShown());
    removeSwitch();
    EXPECT_FALSE(traceShown());
}

TEST_F(DebugSwitchWatchTest, DirectoryThatAppearsLaterIsCheckedUntilItCanBeWatched)
{
    std::filesystem::remove_all(m_objRoot.path("/tmp"));
    EXPECT_FALSE(traceShown());
    m_objRoot.writeFile(kSwitchFile, "6\n");
    EXPECT_TRUE(traceShown());
    writeSwitch("1\n");
    EXPECT_FALSE(traceShown());
    // The directory itself goes and comes back.
    std::filesystem::remove_all(m_objRoot.path("/tmp"));
    EXPECT_FALSE(traceShown());
    m_objRoot.writeFile(kSwitchFile, "6\n");
    EXPECT_TRUE(traceShown());
}

// How many events the kernel queues before it drops them and reports an overflow.
int queuedEventLimit()
{
    int nLimit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> nLimit;
    return nLimit;
}

TEST_F(DebugSwitchWatchTest, ChangeWhoseEventWasDroppedInAFullQueueShowsInTheNextReport)
{
    const int nLimit = queuedEventLimit();
    ASSERT_GT(nLimit, 0);
    // Each step starts from what the next report saw; the change comes after the queue filled.
    const std::vector<SwitchStep> vecSteps = {
        {"created with 6", [](DebugSwitchWatchTest& t) { t.writeSwitch("6\n"); }, true},
        {"rewritten with 1", [](DebugSwitchWatchTest& t) { t.writeSwitch("1\n"); }, false},
        {"rewritten with 7", [](DebugSwitchWatchTest& t) { t.writeSwitch("7\n"); }, true},
        {"removed", [](DebugSwitchWatchTest& t) { t.removeSwitch(); }, false},
    };
    const std::string strOther = sidePath("other");
    const std::string strMoved = sidePath("moved");
    writeTestFile(strOther, "");
    for (const SwitchStep& stStep : vecSteps) {
        ASSERT_EQ(!stStep.bShown, traceShown()) << stStep.szWhat;
        // Another file renamed back and forth fills the queue (two events a rename, of other
        // names, which the kernel does not merge).
        for (int i = 0; i < nLimit / 4 + 16; ++i) {
            ASSERT_EQ(0, rename(strOther.c_str(), strMoved.c_str()));
            ASSERT_EQ(0, rename(strMoved.c_str(), strOther.c_str()));
        }
        stStep.fnChange(*this);
        EXPECT_EQ(stStep.bShown, traceShown()) << stStep.szWhat;
    }
}

// Threads that keep reporting while the file changes: a thread whose report starts after a
// change returned must see it, also when another thread took the change's event out of the
// queue and has not finished reading the file.
TEST_F(DebugSwitchWatchTest, EveryThreadSeesAChangeInItsFirstReportAfterIt)
{
    const int kThreads = 4;
    const int kChanges = 400;
    const std::vector<std::function<void(DebugSwitchWatchTest&)>> vecShow = {
        [](DebugSwitchWatchTest& t) { t.writeSwitch("6\n"); },
        [](DebugSwitchWatchTest& t) {
            writeTestFile(t.sidePath("next.sign"), "7\n");
            rename(t.sidePath("next.sign").c_str(), t.switchPath().c_str());
        },
    };
    const std::vector<std::function<void(DebugSwitchWatchTest&)>> vecHide = {
        [](DebugSwitchWatchTest& t) { t.removeSwitch(); },
        [](DebugSwitchWatchTest& t) { t.writeSwitch("2\n"); },
        [](DebugSwitchWatchTest& t) { rename(t.switchPath().c_str(), t.sidePath("away").c_str()); },
    };
    // Change n has returned once m_nMade is n; odd changes show traces, even ones hide them.
    std::atomic<int> nMade{0};
    std::atomic<int> arrChecked[kThreads];
    std::atomic<int> nWrong{0};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        arrChecked[t] = 0;
        vecThreads.emplace_back([&, t] {
            for (int nChecked = 0; nChecked < kChanges;) {
                const int nNow = nMade.load(std::memory_order_acquire);
                // Reports before the next change races the writer; the first after it counts.
                const bool bShown = sensorReportShown(SENSOR_REPORT_DBG);
                if (nNow > nChecked) {
                    if (bShown != (nNow % 2 == 1))
                        ++nWrong;
                    nChecked = nNow;
                    arrChecked[t].store(nChecked, std::memory_order_release);
                }
            }
        });
    }
    for (int n = 1; n <= kChanges; ++n) {
        for (int t = 0; t < kThreads; ++t) {
            while (arrChecked[t].load(std::memory_order_acquire) < n - 1)
                std::this_thread::yield();
        }
        if (n % 2 == 1)
            vecShow[(n / 2) % vecShow.size()](*this);
        else
            vecHide[(n / 2) % vecHide.size()](*this);
        nMade.store(n, std::memory_order_release);
    }
    for (std::thread& objThread : vecThreads)
        objThread.join();
    EXPECT_EQ(0, nWrong.load());
}

// A child of fork inherits the watch's descriptor, and with it the parent's queue: what the
// child took out of it the parent would never see.
TEST_F(DebugSwitchWatchTest, ChildOfForkLeavesTheParentsQueueAlone)
{
    EXPECT_FALSE(traceShown());
    int arrGo[2];
    ASSERT_EQ(0, pipe(arrGo));
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        char cGo = 0;
        const bool bGot = read(arrGo[0], &cGo, 1) == 1;
        _exit(bGot && sensorReportShown(SENSOR_REPORT_DBG) ? 0 : 1);
    }
    close(arrGo[0]);
    writeSwitch("6\n");
    EXPECT_EQ(1, write(arrGo[1], "g", 1));
    close(arrGo[1]);
    int nStatus = 0;
    ASSERT_EQ(nChild, waitpid(nChild, &nStatus, 0));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "the child saw the change";
    EXPECT_TRUE(traceShown()) << "the parent saw the change";
}

}  // namespace
