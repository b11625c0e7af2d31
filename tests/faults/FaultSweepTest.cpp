// The fault sweep: one channel's whole life (init, set, flush, schemes, restore, reset, uinit)
// with every library command failing in turn, the n-th library call failing once, the video
// module refusing each key, and file writes failing at every byte budget. After every step no
// parameter file is truncated or neither old nor new; after each pass the next start comes up
// from whole files and leaves no temporary file; the failures that an operation's result can
// carry are carried.
#include <iostream>
#include <memory>

#include "tests/faults/FaultSupport.h"

namespace faulttest {
namespace {

using lifetest::ChannelTest;

// Result the simulated library and video module answer when made to fail.
const int kInjectedFailure = -9;
// Passes of the n-th-call sweep at most: the calls of a pass are spread over them evenly.
const int kMaxCallPasses = 250;
// Byte budgets a step is failed at, at most: every budget when the step writes fewer bytes,
// otherwise the first and last bytes of the step and an even spread between.
const int kMaxBudgets = 48;
// The version file: one 32-bit number.
const INT64 kVersionFileBytes = 4;

class FaultSweepTest : public ChannelTest {
protected:
    // How arm/disarm of one fault kind apply to a pass: the fault is armed before step p_nStep
    // (all steps when -1) and taken away after it.
    struct Fault {
        std::function<void()> fnArm;
        std::function<void()> fnDisarm;
        int nStep;
    };

    void SetUp() override
    {
        ChannelTest::SetUp();
        m_pVideo.reset(new SimVideoStreamModule());
        referencePass();
    }
    void TearDown() override
    {
        sim::clearInjections();
        hosttest::clearWriteLimit();
        ChannelTest::TearDown();
        printReports();
    }

    void freshFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_objRoot.path(kConfigDir), ignored);
        std::filesystem::create_directories(m_objRoot.path(kConfigDir));
    }

    // A pass without faults: the factory keys, the library's (command, option) pairs, the
    // calls of a pass and the bytes each step writes.
    void referencePass()
    {
        freshFiles();
        sim::clearCalls();
        LifeController objCtl;
        objCtl.setChannelID(1);
        objCtl.setVideoStreamModule(m_pVideo.get());
        std::vector<Step> vecSteps = channelSteps(0);
        for (const Step& stStep : vecSteps) {
            hosttest::limitWrites(kLargeBudget);
            ASSERT_TRUE(stStep.fnRun(objCtl)) << stStep.szName;
            m_vecStepBytes.push_back(kLargeBudget - hosttest::writeBudgetLeft());
            if (m_vecKeys.empty() && objCtl.isReady())
                m_vecKeys = lifetest::keysOf(objCtl.table(objCtl.m_stSysConf.nSchemeSum));
        }
        hosttest::clearWriteLimit();
        for (const SimIaCall& stCall : sim::calls())
            m_setCommands.insert({stCall.cmd, stCall.opt});
        m_nCallsPerPass = sim::calls().size();
        for (const SimVideoStreamModule::Notification& stNote : m_pVideo->notifications())
            m_setVideoKeys.insert(stNote.key);
        ASSERT_GE(m_vecKeys.size(), 5u);
    }

    // One faulted pass of the channel's life; the steps whose result reported the failure are
    // counted under p_strKind. Then the next start must come up clean.
    void faultedPass(const std::string& p_strKind, const Fault& p_stFault, int p_nRound,
                     std::vector<bool>* p_pReported = nullptr)
    {
        freshFiles();
        std::vector<Step> vecSteps = channelSteps(p_nRound);
        std::set<std::vector<u32>> setKeySets{m_vecKeys};
        {
            LifeController objCtl;
            objCtl.setChannelID(1);
            objCtl.setVideoStreamModule(m_pVideo.get());
            if (p_stFault.nStep < 0)
                p_stFault.fnArm();
            for (size_t i = 0; i < vecSteps.size(); ++i) {
                FileSet objBefore = readConfigFiles(m_objRoot);
                if (p_stFault.nStep == static_cast<int>(i))
                    p_stFault.fnArm();
                bool bOk = vecSteps[i].fnRun(objCtl);
                if (p_stFault.nStep == static_cast<int>(i))
                    p_stFault.fnDisarm();
                if (objCtl.isReady())
                    setKeySets.insert(
                        lifetest::keysOf(objCtl.table(objCtl.m_stSysConf.nSchemeSum)));
                if (!bOk)
                    ++m_mapReports[p_strKind][vecSteps[i].szName];
                if (p_pReported != nullptr)
                    p_pReported->push_back(!bOk);
                std::string strProblems =
                    checkWholeFiles(objBefore, readConfigFiles(m_objRoot), setKeySets);
                EXPECT_EQ(strProblems, "") << p_strKind << ", step " << vecSteps[i].szName;
            }
            p_stFault.fnDisarm();
            objCtl.uinit();
        }
        nextStartComesUp(p_strKind, setKeySets);
    }

    void nextStartComesUp(const std::string& p_strKind, std::set<std::vector<u32>> p_setKeySets)
    {
        FileSet objBefore = readConfigFiles(m_objRoot);
        LifeController objNext;
        objNext.setChannelID(1);
        EXPECT_TRUE(objNext.init(sweepModule())) << p_strKind;
        FileSet objAfter = readConfigFiles(m_objRoot);
        for (const auto& objFile : objAfter)
            EXPECT_FALSE(isTemporary(objFile.first))
                << p_strKind << ": " << objFile.first << " left";
        EXPECT_EQ(checkWholeFiles(objBefore, objAfter, p_setKeySets), "")
            << p_strKind << ", next init";
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(lifetest::keysOf(objNext.table(static_cast<u32>(s))), m_vecKeys) << p_strKind;
        objNext.uinit();
    }

    // The table of the docs: fault kind, and per step how many passes it reported a failure.
    void printReports() const
    {
        for (const auto& objKind : m_mapReports) {
            std::cout << "[faults] " << objKind.first << ":";
            for (const auto& objStep : objKind.second)
                std::cout << " " << objStep.first << "=" << objStep.second;
            std::cout << "\n";
        }
    }

    static const INT64 kLargeBudget = 1LL << 40;
    std::unique_ptr<SimVideoStreamModule> m_pVideo;
    std::vector<u32> m_vecKeys;
    std::set<std::pair<int, int>> m_setCommands;
    std::set<int> m_setVideoKeys;
    size_t m_nCallsPerPass = 0;
    std::vector<INT64> m_vecStepBytes;
    std::map<std::string, std::map<std::string, int>> m_mapReports;
};

// Steps of channelSteps by name, for the expectations below.
const size_t kStepSet = 1;
const size_t kStepFlush = 2;
const size_t kStepSchemes = 3;
const size_t kStepReset = 5;

TEST_F(FaultSweepTest, EveryLibraryCommandFailingInTurn)
{
    ASSERT_GT(m_setCommands.size(), 10u);
    int nRound = 0;
    for (const std::pair<int, int>& objCommand : m_setCommands) {
        int nCmd = objCommand.first;
        int nOpt = objCommand.second;
        std::vector<bool> vecReported;
        faultedPass("command " + std::to_string(nCmd) + " option " + std::to_string(nOpt),
                    {[nCmd, nOpt] { sim::injectResult(nCmd, nOpt, kInjectedFailure); },
                     [] { sim::clearInjections(); }, -1},
                    ++nRound, &vecReported);
        // The set step sends 34 and 2337 as their own commands: a refusal is its result.
        if ((nCmd == 34 || nCmd == 2337) && nOpt == IA_CMD_OPT_SET) {
            ASSERT_GT(vecReported.size(), kStepSet);
            EXPECT_TRUE(vecReported[kStepSet]) << nCmd;
        }
    }
}

TEST_F(FaultSweepTest, TheNthCallFailingOnce)
{
    ASSERT_GT(m_nCallsPerPass, 0u);
    size_t nStride = m_nCallsPerPass / kMaxCallPasses + 1;
    for (size_t n = 1; n <= m_nCallsPerPass; n += nStride) {
        int nCall = static_cast<int>(n);
        faultedPass("call n",
                    {[nCall] { sim::injectResultOnce(-1, -1, kInjectedFailure, nCall); },
                     [] { sim::clearInjections(); }, -1},
                    nCall);
    }
}

TEST_F(FaultSweepTest, TheVideoModuleRefusingEachKey)
{
    ASSERT_FALSE(m_setVideoKeys.empty());
    // The keys it was told of, and every table key besides.
    std::set<int> setKeys(m_setVideoKeys);
    for (u32 nKey : m_vecKeys)
        setKeys.insert(static_cast<int>(nKey));
    int nRound = 0;
    for (int nKey : setKeys) {
        SimVideoStreamModule* pVideo = m_pVideo.get();
        faultedPass("video key",
                    {[pVideo, nKey] { pVideo->refuseKey(nKey, kInjectedFailure); },
                     [pVideo, nKey] { pVideo->refuseKey(nKey, 0); }, -1},
                    ++nRound);
    }
    // Each key the video module is told of, set on its own while the module refuses it: which
    // of them the set's result reports (the table of the docs).
    freshFiles();
    LifeController objCtl;
    objCtl.setChannelID(1);
    objCtl.setVideoStreamModule(m_pVideo.get());
    ASSERT_TRUE(objCtl.init(sweepModule()));
    for (int nKey : m_setVideoKeys) {
        int nValue = 0;
        objCtl.getParameter(nKey, nValue);
        m_pVideo->refuseKey(nKey, kInjectedFailure);
        int nResult = objCtl.setParameter(nKey, nValue + 1, true);
        m_pVideo->refuseKey(nKey, 0);
        m_mapReports["video key set alone"]
                    [std::to_string(nKey) +
                     (nResult != SNS_SUCCESS ? "(reported)" : "(not reported)")]++;
    }
    objCtl.uinit();
}

TEST_F(FaultSweepTest, FileWritesFailingAtEveryByteBudget)
{
    for (size_t nStep = 0; nStep < m_vecStepBytes.size(); ++nStep) {
        INT64 nBytes = m_vecStepBytes[nStep];
        std::vector<INT64> vecBudgets;
        for (INT64 b = 0; b <= nBytes; ++b) {
            bool bEdge = b < kMaxBudgets / 4 || b > nBytes - kMaxBudgets / 4;
            if (nBytes <= kMaxBudgets || bEdge || b % (nBytes / (kMaxBudgets / 2) + 1) == 0)
                vecBudgets.push_back(b);
        }
        for (INT64 nBudget : vecBudgets) {
            std::vector<bool> vecReported;
            faultedPass("writes",
                        {[nBudget] { hosttest::limitWrites(nBudget); },
                         [] { hosttest::clearWriteLimit(); }, static_cast<int>(nStep)},
                        static_cast<int>(nBudget), &vecReported);
            // A step whose writes were cut short says so where its result can. A reset writes
            // the version file last; once every scheme is stored the reset has taken, and a
            // version that stays old is the same number.
            INT64 nMustReport = nStep == kStepReset ? nBytes - kVersionFileBytes : nBytes;
            if (nBudget < nMustReport &&
                (nStep == kStepFlush || nStep == kStepSchemes || nStep == kStepReset)) {
                ASSERT_GT(vecReported.size(), nStep);
                EXPECT_TRUE(vecReported[nStep]) << "step " << nStep << " budget " << nBudget;
            }
        }
    }
}

}  // namespace
}  // namespace faulttest
