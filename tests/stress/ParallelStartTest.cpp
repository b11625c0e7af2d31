// A host may bring its channels up from one thread each, so that their first passes run side
// by side: every channel must end with the files and the commands a start one by one gives.
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

// The sample camera's channels the simulated sensors have.
const int kChannels = 4;
// Rounds of starts from threads: each meets the others at other moments.
const int kParallelRounds = 3;

using Call = std::tuple<int, int, int, std::vector<int>>;

// What a start leaves: every file it wrote, and each channel's commands in order.
struct StartResult {
    std::map<std::string, std::string> mapFiles;
    std::map<int, std::vector<Call>> mapCalls;
};

class ParallelStartTest : public ChannelTest {
protected:
    // The files of the parameter directory and the merged styles, and the commands so far.
    StartResult result() const
    {
        StartResult stResult;
        for (const char* szDir : {"/mnt/mtd/code/config_file", "/tmp"}) {
            for (const auto& objEntry :
                 std::filesystem::directory_iterator(m_objRoot.path(szDir))) {
                if (objEntry.is_regular_file())
                    stResult.mapFiles[objEntry.path().string()] = readTestFile(objEntry.path());
            }
        }
        for (const SimIaCall& stCall : sim::calls())
            stResult.mapCalls[stCall.channel].emplace_back(stCall.cmd, stCall.opt, stCall.value,
                                                           stCall.words);
        return stResult;
    }

    void stopAll()
    {
        for (auto& pCtl : m_vecControllers)
            pCtl->uinit();
        m_vecControllers.clear();
        sim::reset();
        hosttest::setWaitScale(0);
    }

    // Back to a camera that never started: no parameter file, no merged style.
    void forgetFiles()
    {
        for (const char* szDir : {"/mnt/mtd/code/config_file", "/tmp"}) {
            std::filesystem::remove_all(m_objRoot.path(szDir));
            std::filesystem::create_directories(m_objRoot.path(szDir));
        }
    }

    StartResult startOneByOne()
    {
        for (int nChannel = 1; nChannel <= kChannels; ++nChannel)
            bringUp(nChannel);
        StartResult stResult = result();
        stopAll();
        return stResult;
    }

    StartResult startAtOnce()
    {
        std::vector<LifeController*> vecChannels;
        for (int nChannel = 1; nChannel <= kChannels; ++nChannel)
            vecChannels.push_back(&makeChannel(nChannel));
        std::vector<std::thread> vecStarts;
        std::vector<char> vecStarted(kChannels, 0);
        for (int i = 0; i < kChannels; ++i) {
            vecStarts.emplace_back([&vecChannels, &vecStarted, i] {
                vecStarted[i] = vecChannels[i]->init(module("(max_scheme=4)(lensId=1)"));
            });
        }
        for (std::thread& objStart : vecStarts)
            objStart.join();
        for (int i = 0; i < kChannels; ++i)
            EXPECT_TRUE(vecStarted[i]) << "channel " << i + 1;
        StartResult stResult = result();
        stopAll();
        return stResult;
    }

    static void expectSame(const StartResult& p_stOneByOne, const StartResult& p_stAtOnce,
                           const char* p_szBoot)
    {
        EXPECT_EQ(p_stOneByOne.mapFiles.size(), p_stAtOnce.mapFiles.size()) << p_szBoot;
        for (const auto& objFile : p_stOneByOne.mapFiles) {
            auto it = p_stAtOnce.mapFiles.find(objFile.first);
            ASSERT_NE(it, p_stAtOnce.mapFiles.end()) << p_szBoot << ": " << objFile.first;
            EXPECT_EQ(objFile.second, it->second) << p_szBoot << ": " << objFile.first;
        }
        ASSERT_EQ(p_stOneByOne.mapCalls.size(), static_cast<size_t>(kChannels)) << p_szBoot;
        for (const auto& objCalls : p_stOneByOne.mapCalls) {
            auto it = p_stAtOnce.mapCalls.find(objCalls.first);
            ASSERT_NE(it, p_stAtOnce.mapCalls.end()) << p_szBoot << ": " << objCalls.first;
            EXPECT_FALSE(objCalls.second.empty());
            EXPECT_TRUE(objCalls.second == it->second)
                << p_szBoot << ": commands of library channel " << objCalls.first;
        }
    }
};

TEST_F(ParallelStartTest, FourChannelsStartedAtOnceEndAsStartedOneByOne)
{
    const StartResult stFirstBoot = startOneByOne();
    const StartResult stWarmBoot = startOneByOne();
    for (int nRound = 0; nRound < kParallelRounds; ++nRound) {
        forgetFiles();
        expectSame(stFirstBoot, startAtOnce(), "first boot");
        expectSame(stWarmBoot, startAtOnce(), "warm boot");
    }
}

}  // namespace
}  // namespace lifetest
