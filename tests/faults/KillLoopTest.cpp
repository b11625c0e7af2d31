// The kill loop: a child process saves and resets a channel in a loop and is SIGKILLed at
// seeded random points, a few hundred times. After every kill each parameter and version file
// holds, byte for byte, a content the child wrote whole (or the one before), and the next
// start leaves no temporary file behind.
#include <chrono>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/faults/FaultSupport.h"

namespace faulttest {
namespace {

using lifetest::ChannelTest;

const int kKills = 300;
// Fixed seed: the same pauses before each kill on every run. Where a kill lands in the child's
// work still follows the machine's speed, so a failure names its kill number and its files, not
// a point that a rerun is sure to hit again.
const unsigned kSeed = 20261224;
// A kill lands this many microseconds after the child started, at most: the child's start-up
// and a few dozen of its rounds.
const int kMaxKillDelayUs = 40000;
// Every this many rounds the child resets instead of saving.
const int kResetEvery = 5;
// The two keys the child saves; both carry the round's value.
const u32 kKeyA = 34;
const u32 kKeyB = 2337;
const int kValues = 100;

// What the child does until it is killed; it never returns.
[[noreturn]] void childLoop()
{
    lifetest::LifeController objCtl;
    objCtl.setChannelID(1);
    objCtl.init(sweepModule());
    for (int nRound = 0;; ++nRound) {
        if (nRound % kResetEvery == kResetEvery - 1) {
            objCtl.resetParameters();
            continue;
        }
        int nValue = nRound % kValues;
        objCtl.setParameter(static_cast<int>(kKeyA), nValue, true);
        objCtl.setParameter(static_cast<int>(kKeyB), nValue, true);
        objCtl.flush();
    }
}

class KillLoopTest : public ChannelTest {
protected:
    // Every content a parameter file may hold: what a start-up and what a reset (with the
    // module configuration a reset reads) write for each scheme, and that with both keys at one
    // round's value. The child's first set of a round is only flushed with the second, so the
    // two keys always match.
    void learnContents()
    {
        lifetest::LifeController objCtl;
        objCtl.setChannelID(1);
        ASSERT_TRUE(objCtl.init(sweepModule()));
        learnFiles();
        ASSERT_TRUE(objCtl.resetParameters());
        learnFiles();
        objCtl.uinit();
        ASSERT_EQ(m_strVersion.size(), 4u);
        ASSERT_GE(m_setContents.size(), static_cast<size_t>(kValues));
    }

    void learnFiles()
    {
        for (const auto& objFile : readConfigFiles(m_objRoot)) {
            if (objFile.first == "snsversion.cfg") {
                m_strVersion = objFile.second;
                continue;
            }
            ASSERT_EQ(objFile.second.size() % sizeof(KeyVal), 0u) << objFile.first;
            std::vector<KeyVal> vecStart(objFile.second.size() / sizeof(KeyVal));
            memcpy(vecStart.data(), objFile.second.data(), objFile.second.size());
            m_setContents.insert(objFile.second);
            for (int nValue = 0; nValue < kValues; ++nValue) {
                std::vector<KeyVal> vecRows = vecStart;
                for (KeyVal& stRow : vecRows) {
                    if (stRow.key == kKeyA || stRow.key == kKeyB)
                        stRow.value = nValue;
                }
                m_setContents.insert(tableBytes(vecRows));
            }
        }
    }

    // Empty when every file is a content the child wrote whole; otherwise what is wrong.
    std::string checkFiles(bool p_bTemporariesAllowed) const
    {
        std::string strProblems;
        for (const auto& objFile : readConfigFiles(m_objRoot)) {
            if (isTemporary(objFile.first)) {
                if (!p_bTemporariesAllowed)
                    strProblems += objFile.first + " left; ";
            } else if (objFile.first == "snsversion.cfg") {
                if (objFile.second != m_strVersion)
                    strProblems +=
                        "version file of " + std::to_string(objFile.second.size()) + " bytes; ";
            } else if (m_setContents.count(objFile.second) == 0) {
                strProblems +=
                    objFile.first + " torn (" + std::to_string(objFile.second.size()) + " bytes); ";
            }
        }
        return strProblems;
    }

    std::set<std::string> m_setContents;
    std::string m_strVersion;
};

TEST_F(KillLoopTest, EveryFileIsOldOrNewAfterEveryKill)
{
    learnContents();
    std::mt19937 objRandom(kSeed);
    std::uniform_int_distribution<int> objDelay(0, kMaxKillDelayUs);
    for (int nKill = 0; nKill < kKills; ++nKill) {
        fflush(nullptr);
        pid_t nChild = fork();
        ASSERT_GE(nChild, 0);
        if (nChild == 0) {
            // The child's output would only flood the test log.
            freopen("/dev/null", "w", stdout);
            childLoop();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(objDelay(objRandom)));
        ASSERT_EQ(kill(nChild, SIGKILL), 0);
        int nStatus = 0;
        ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "kill " << nKill << ": the child ended by itself";

        // A temporary file may be left by the kill itself: the next start removes it.
        ASSERT_EQ(checkFiles(true), "") << "kill " << nKill;
        lifetest::LifeController objNext;
        objNext.setChannelID(1);
        EXPECT_TRUE(objNext.init(sweepModule())) << "kill " << nKill;
        objNext.uinit();
        ASSERT_EQ(checkFiles(false), "") << "after the start following kill " << nKill;
    }
}

}  // namespace
}  // namespace faulttest
