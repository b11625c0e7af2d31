// Tests that every change of the debug switch file shows in the very next report, however the
// file changes, while reports no longer read the file each time.
#define SENSOR_SOURCE_FILE "DebugSwitchWatchTest.cpp"

#include <filesystem>
#include <functional>
#include <sys/stat.h>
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

TEST_F(DebugSwitchWatchTest, ChangeMadeBeforeABatchShowsInsideIt)
{
    EXPECT_FALSE(traceShown());
    writeSwitch("6\n");
    SensorReportBatch objBatch;
    EXPECT_TRUE(traceShown());
}

TEST_F(DebugSwitchWatchTest, ChangeBetweenTwoBatchesShowsInTheSecond)
{
    // Batches back to back skip their opening look; a change of the file between them must not.
    for (int i = 0; i < 50; ++i) {
        {
            SensorReportBatch objBatch;
            EXPECT_EQ(i % 2 != 0, traceShown()) << "batch before change " << i;
        }
        writeSwitch(i % 2 == 0 ? "6\n" : "1\n");
        {
            SensorReportBatch objBatch;
            EXPECT_EQ(i % 2 == 0, traceShown()) << "batch after change " << i;
        }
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

}  // namespace
