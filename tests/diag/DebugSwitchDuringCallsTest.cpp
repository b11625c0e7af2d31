// Tests that a report made during a library call sees the debug switch as it stands when the
// report starts: the switch file is changed, from another thread or another process, at
// random reports inside init, a 100-key setParameters, a scheme switch and getAllParameters,
// and every report after the change has returned runs at the new level.
#define SENSOR_SOURCE_FILE "DebugSwitchDuringCallsTest.cpp"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "diag/SensorDebug.h"
#include "tests/controller_life/LifeTestSupport.h"

namespace {

// Changes of the switch file. Each is made with system calls alone, so that a forked child
// can make it too.
enum SwitchChangeKind : int {
    kCreate,      // a new file with a level
    kRewrite,     // the file truncated and written with another level
    kRenameOver,  // a file beside it with another level renamed into place
    kRemove,      // unlinked: the default level
    kRenameAway,  // renamed to another name: the default level
    kStopWriter,  // the writer process ends
};

const char* const kChangeNames[] = {"created", "rewritten", "replaced by a rename", "removed",
                                    "renamed away"};

struct SwitchChange {
    int nKind;
    int nLevel;
};

// The level a report runs at with no switch file.
const int kDefaultLevel = 1;
// Levels the file is given; none is the default, and none shows debug traces, so the calls
// print nothing while they run.
const int kLevels[] = {-3, -2, -1, 0, 2, 3};

// Fixed, so that a failure comes back the same on the next run.
const unsigned kSeed = 20270101;
// Changes per call and rounds of all four calls per writer: 28 changes a round, two writers,
// 1,120 changes in all.
const int kRounds = 20;

struct SwitchPaths {
    char szFile[4096];
    char szSide[4096];
};

bool writeLevel(const char* p_szPath, int p_nFlags, int p_nLevel)
{
    char arrText[16];
    int nLength = std::snprintf(arrText, sizeof(arrText), "%d\n", p_nLevel);
    int nFd = open(p_szPath, p_nFlags | O_WRONLY | O_CLOEXEC, 0644);
    if (nFd < 0)
        return false;
    bool bWritten = write(nFd, arrText, static_cast<size_t>(nLength)) == nLength;
    return close(nFd) == 0 && bWritten;
}

bool carryOut(const SwitchPaths& p_stPaths, const SwitchChange& p_stChange)
{
    switch (p_stChange.nKind) {
    case kCreate:
        return writeLevel(p_stPaths.szFile, O_CREAT | O_EXCL, p_stChange.nLevel);
    case kRewrite:
        return writeLevel(p_stPaths.szFile, O_TRUNC, p_stChange.nLevel);
    case kRenameOver:
        return writeLevel(p_stPaths.szSide, O_CREAT | O_TRUNC, p_stChange.nLevel) &&
               rename(p_stPaths.szSide, p_stPaths.szFile) == 0;
    case kRemove:
        return unlink(p_stPaths.szFile) == 0;
    case kRenameAway:
        return rename(p_stPaths.szFile, p_stPaths.szSide) == 0;
    }
    return false;
}

// Where a change is made from; the caller's report waits until the change has returned.
class SwitchWriter {
public:
    virtual ~SwitchWriter() = default;
    virtual const char* name() const = 0;
    virtual bool change(const SwitchChange& p_stChange) = 0;
};

class ThreadWriter : public SwitchWriter {
public:
    explicit ThreadWriter(const SwitchPaths& p_stPaths) : m_stPaths(p_stPaths) {}
    const char* name() const override { return "another thread"; }
    bool change(const SwitchChange& p_stChange) override
    {
        bool bDone = false;
        std::thread objWriter([&] { bDone = carryOut(m_stPaths, p_stChange); });
        objWriter.join();
        return bDone;
    }

private:
    SwitchPaths m_stPaths;
};

// A child process that makes each change it is sent and answers once the change returned.
class ProcessWriter : public SwitchWriter {
public:
    explicit ProcessWriter(const SwitchPaths& p_stPaths)
    {
        int arrOrders[2];
        int arrAnswers[2];
        if (pipe2(arrOrders, O_CLOEXEC) != 0 || pipe2(arrAnswers, O_CLOEXEC) != 0)
            return;
        m_nChild = fork();
        if (m_nChild == 0) {
            close(arrOrders[1]);
            close(arrAnswers[0]);
            SwitchChange stChange;
            while (read(arrOrders[0], &stChange, sizeof(stChange)) == sizeof(stChange) &&
                   stChange.nKind != kStopWriter) {
                const char cDone = carryOut(p_stPaths, stChange) ? 1 : 0;
                if (write(arrAnswers[1], &cDone, 1) != 1)
                    break;
            }
            _exit(0);
        }
        close(arrOrders[0]);
        close(arrAnswers[1]);
        m_nOrders = arrOrders[1];
        m_nAnswers = arrAnswers[0];
    }
    ~ProcessWriter() override
    {
        if (m_nChild > 0) {
            const SwitchChange stStop = {kStopWriter, 0};
            (void)!write(m_nOrders, &stStop, sizeof(stStop));
            waitpid(m_nChild, nullptr, 0);
        }
        if (m_nOrders >= 0)
            close(m_nOrders);
        if (m_nAnswers >= 0)
            close(m_nAnswers);
    }
    bool started() const { return m_nChild > 0 && m_nOrders >= 0; }
    const char* name() const override { return "another process"; }
    bool change(const SwitchChange& p_stChange) override
    {
        char cDone = 0;
        return write(m_nOrders, &p_stChange, sizeof(p_stChange)) == sizeof(p_stChange) &&
               read(m_nAnswers, &cDone, 1) == 1 && cDone == 1;
    }

private:
    pid_t m_nChild = -1;
    int m_nOrders = -1;
    int m_nAnswers = -1;
};

// Follows the reports of the thread that runs the calls: the level of each, and the changes
// made at the chosen reports. Reports of other threads (the sensor thread) are left alone.
struct LookFollower {
    std::thread::id idCaller;
    SwitchWriter* pWriter = nullptr;
    std::mt19937 objRandom{kSeed};
    const char* szCall = "";
    // Reports of the present call so far, and those after which a change is made.
    int nLooks = 0;
    std::vector<int> vecChangeAt;
    size_t nNextChange = 0;

    bool bPresent = false;
    int nExpected = kDefaultLevel;
    bool bFirstPending = false;
    std::string strLastChange = "none";
    int nChanges = 0;
    int nFirstLooks = 0;
    int nFailedChanges = 0;
    int nWrongLooks = 0;
    std::string strWrong;

    void onLook(int p_nLevel)
    {
        if (std::this_thread::get_id() != idCaller)
            return;
        ++nLooks;
        if (p_nLevel != nExpected) {
            if (++nWrongLooks <= 5) {
                std::ostringstream objOut;
                objOut << "report " << nLooks << " of " << szCall << " ran at level " << p_nLevel
                       << ", the file holds " << nExpected << " since it was " << strLastChange
                       << (bFirstPending ? " (the first report after the change)" : "") << "\n";
                strWrong += objOut.str();
            }
        }
        if (bFirstPending) {
            bFirstPending = false;
            ++nFirstLooks;
        }
        if (nNextChange < vecChangeAt.size() && vecChangeAt[nNextChange] == nLooks) {
            ++nNextChange;
            change();
        }
    }

    void change()
    {
        std::vector<int> vecKinds =
            bPresent ? std::vector<int>{kRewrite, kRenameOver, kRemove, kRenameAway}
                     : std::vector<int>{kCreate, kRenameOver};
        SwitchChange stChange = {vecKinds[objRandom() % vecKinds.size()], kDefaultLevel};
        const bool bGivesLevel = stChange.nKind != kRemove && stChange.nKind != kRenameAway;
        if (bGivesLevel) {
            do {
                stChange.nLevel = kLevels[objRandom() % std::size(kLevels)];
            } while (stChange.nLevel == nExpected);
        }
        if (!pWriter->change(stChange)) {
            ++nFailedChanges;
            return;
        }
        std::ostringstream objOut;
        objOut << kChangeNames[stChange.nKind] << " (level " << stChange.nLevel << ") by "
               << pWriter->name() << " at report " << nLooks << " of " << szCall;
        strLastChange = objOut.str();
        bPresent = bGivesLevel;
        nExpected = stChange.nLevel;
        bFirstPending = true;
        ++nChanges;
    }

    // Runs one call with changes after p_nChanges of its first p_nReports reports.
    void run(const char* p_szCall, int p_nReports, int p_nChanges,
             const std::function<void()>& p_fnCall)
    {
        szCall = p_szCall;
        nLooks = 0;
        nNextChange = 0;
        vecChangeAt.clear();
        while (static_cast<int>(vecChangeAt.size()) < std::min(p_nChanges, p_nReports)) {
            const int nAt = 1 + static_cast<int>(objRandom() % p_nReports);
            if (std::find(vecChangeAt.begin(), vecChangeAt.end(), nAt) == vecChangeAt.end())
                vecChangeAt.push_back(nAt);
        }
        std::sort(vecChangeAt.begin(), vecChangeAt.end());
        p_fnCall();
    }
};

LookFollower* g_pFollower = nullptr;

void followLook(int p_nLevel)
{
    g_pFollower->onLook(p_nLevel);
}

class DebugSwitchDuringCallsTest : public lifetest::ChannelTest {
protected:
    void SetUp() override
    {
        lifetest::ChannelTest::SetUp();
        std::snprintf(m_stPaths.szFile, sizeof(m_stPaths.szFile), "%s",
                      m_objRoot.path(lifetest::kDebugSwitchFile).c_str());
        std::snprintf(m_stPaths.szSide, sizeof(m_stPaths.szSide), "%s",
                      m_objRoot.path("/tmp/Debug.sign.next").c_str());
    }
    void TearDown() override
    {
        sensorObserveLooks(nullptr);
        g_pFollower = nullptr;
        lifetest::ChannelTest::TearDown();
    }

    // The first 100 rows of the current scheme, each that the library takes another value
    // for given that value; the others as they stand (a set skips them).
    std::string hundredKeySet(lifetest::LifeController& p_objCtl) const
    {
        std::string strText;
        const std::vector<KeyVal> vecRows = p_objCtl.table(p_objCtl.m_nCurScheme);
        for (size_t i = 0; i < 100 && i < vecRows.size(); ++i) {
            const KeyVal& stRow = vecRows[i];
            auto itOther = m_mapOther.find(stRow.key);
            int nValue = stRow.value;
            if (itOther != m_mapOther.end())
                nValue = stRow.value == itOther->second.first ? itOther->second.second
                                                              : itOther->second.first;
            strText += "(" + std::to_string(stRow.key) + "," + std::to_string(nValue) + ")";
        }
        return strText;
    }

    // For each row of scheme 0 whose key takes a neighbouring value: (its value, the other).
    void findSettableValues(lifetest::LifeController& p_objCtl)
    {
        for (const KeyVal& stRow : p_objCtl.table(0)) {
            for (int nOther : {stRow.value + 1, stRow.value - 1}) {
                if (p_objCtl.setParameter(static_cast<int>(stRow.key), nOther, true) ==
                        SNS_SUCCESS &&
                    p_objCtl.value(0, stRow.key) == nOther) {
                    m_mapOther[stRow.key] = {stRow.value, nOther};
                    p_objCtl.setParameter(static_cast<int>(stRow.key), stRow.value, true);
                    break;
                }
            }
        }
    }

    SwitchPaths m_stPaths;
    std::map<u32, std::pair<int, int>> m_mapOther;
};

TEST_F(DebugSwitchDuringCallsTest, EveryReportAfterAChangeRunsAtTheNewLevel)
{
    // The writer process is started before any thread of the channel exists.
    ProcessWriter objProcess(m_stPaths);
    ASSERT_TRUE(objProcess.started());
    ThreadWriter objThread(m_stPaths);

    lifetest::LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    findSettableValues(objCtl);
    ASSERT_GE(m_mapOther.size(), 50u);

    const ModuleConfigure objModule = module("(max_scheme=4)(lensId=1)");
    std::string strAll;
    struct Call {
        const char* szName;
        int nChanges;
        std::function<void()> fnCall;
        int nReports;
    };
    std::vector<Call> vecCalls = {
        {"init", 8,
         [&] {
             objCtl.init(objModule);
             objCtl.freezeThread();
         },
         0},
        {"a 100-key setParameters", 8,
         [&] { EXPECT_EQ(SNS_SUCCESS, objCtl.setParameters(hundredKeySet(objCtl), true)); }, 0},
        {"a scheme switch", 8,
         [&] { EXPECT_TRUE(objCtl.setParamScheme(objCtl.m_nCurScheme == 0 ? 1 : 0)); }, 0},
        {"getAllParameters", 4, [&] { EXPECT_TRUE(objCtl.getAllParameters(strAll)); }, 0},
    };

    LookFollower objFollower;
    objFollower.idCaller = std::this_thread::get_id();
    g_pFollower = &objFollower;
    sensorObserveLooks(&followLook);
    // A round without changes tells how many reports each call makes.
    for (Call& stCall : vecCalls) {
        objFollower.run(stCall.szName, 1, 0, stCall.fnCall);
        stCall.nReports = objFollower.nLooks;
        ASSERT_GT(stCall.nReports, 0) << stCall.szName;
    }
    for (SwitchWriter* pWriter :
         {static_cast<SwitchWriter*>(&objThread), static_cast<SwitchWriter*>(&objProcess)}) {
        objFollower.pWriter = pWriter;
        for (int nRound = 0; nRound < kRounds; ++nRound) {
            for (const Call& stCall : vecCalls)
                objFollower.run(stCall.szName, stCall.nReports, stCall.nChanges, stCall.fnCall);
        }
    }
    // The last change is followed by one report more.
    objFollower.szCall = "the report after the calls";
    SENSOR_DBG("after the calls\n");
    sensorObserveLooks(nullptr);

    EXPECT_EQ(0, objFollower.nFailedChanges);
    EXPECT_EQ(0, objFollower.nWrongLooks) << objFollower.strWrong;
    EXPECT_EQ(objFollower.nChanges, objFollower.nFirstLooks);
    EXPECT_GE(objFollower.nChanges, 1000);
}

}  // namespace
