// Camera roots whose names a shell or a careless path join would misread: spaces, quotes,
// command substitutions, separators, newlines, globs, a leading '-', a path of about 4 KB.
// init, flush, reset and sensorctl work inside each and touch nothing outside it.
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/faults/FaultSupport.h"

extern char** environ;

namespace faulttest {
namespace {

namespace fs = std::filesystem;

// Files outside every root that must stay as they are, and the name every injected command
// would create.
const char* const kCanaries[] = {"canary.txt", "with", "space", "a", "b", "-x", "touch", "line"};
const char* const kInjected = "injected";
// The longest root: its deepest file (a temporary sibling of a parameter file) must still fit
// into PATH_MAX.
const size_t kLongRoot = 3900;
const size_t kLongComponent = 200;

struct HostileRoot {
    const char* szWhy;
    std::string strName;  // relative to the base directory, which is the working directory
};

std::vector<HostileRoot> hostileRoots()
{
    std::vector<HostileRoot> vecRoots = {
        {"spaces", "with space"},
        {"single quote", "it's"},
        {"double quote", "say \"x\""},
        {"command substitution", "$(touch injected)"},
        {"backticks", "`touch injected`"},
        {"separator", "a;touch injected;b"},
        {"newline", "line\ntouch injected"},
        {"globs", "g*?[ab]"},
        {"leading dash", "-rf"},
        {"all at once", "-x $(touch injected) `touch injected`;'\"\n*"},
    };
    return vecRoots;
}

class HostileRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        hosttest::clearAll();
        hosttest::setWaitScale(0);
        char szCwd[PATH_MAX];
        ASSERT_NE(getcwd(szCwd, sizeof(szCwd)), nullptr);
        m_strCwd = szCwd;
        // Relative roots count from here, and so would a command run in the wrong place.
        ASSERT_EQ(chdir(m_objBase.root().c_str()), 0);
        for (const char* szCanary : kCanaries)
            writeTestFile(m_objBase.root() + "/" + szCanary, std::string("keep ") + szCanary);
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(m_strCwd.c_str()), 0);
        hosttest::clearAll();
        sim::reset();
    }

    // A camera tree in the root: the sample camera and the style documents.
    void installCamera(const std::string& p_strRoot)
    {
        fs::create_directories(p_strRoot);
        fs::copy(std::string(SENSOR_SAMPLE_DIR) + "/cameras/ipc-zoom", p_strRoot,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(p_strRoot + "/hd1/moduleConfig/sensorConfig");
        fs::copy(std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig",
                 p_strRoot + "/hd1/moduleConfig/sensorConfig",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* szDir : {"/tmp", "/mnt/mtd/code/config_file", "/mnt/mtd/log"})
            fs::create_directories(p_strRoot + szDir);
    }

    // Empty when the canaries are as written, nothing else appeared beside the roots and no
    // injected command left its file anywhere; otherwise what is wrong.
    std::string outsideProblems(const std::set<std::string>& p_setRootTops) const
    {
        std::string strProblems;
        for (const char* szCanary : kCanaries) {
            if (readTestFile(m_objBase.root() + "/" + szCanary) != std::string("keep ") + szCanary)
                strProblems += std::string("canary ") + szCanary + " changed; ";
        }
        std::error_code ignored;
        for (const auto& objEntry : fs::directory_iterator(m_objBase.root(), ignored)) {
            std::string strName = objEntry.path().filename().string();
            bool bCanary = false;
            for (const char* szCanary : kCanaries)
                bCanary = bCanary || strName == szCanary;
            if (!bCanary && p_setRootTops.count(strName) == 0)
                strProblems += "'" + strName + "' appeared outside the roots; ";
        }
        for (const auto& objEntry : fs::recursive_directory_iterator(m_objBase.root(), ignored)) {
            if (objEntry.path().filename() == kInjected)
                strProblems += "a command ran: " + objEntry.path().string() + "; ";
        }
        return strProblems;
    }

    // init, a saved set and a flush, a reset and uinit with SENSOR_ROOT at p_strRoot.
    void runChannel(const std::string& p_strWhy, const std::string& p_strRoot)
    {
        setenv("SENSOR_ROOT", p_strRoot.c_str(), 1);
        {
            LifeController objCtl;
            objCtl.setChannelID(1);
            ASSERT_TRUE(objCtl.init(sweepModule())) << p_strWhy;
            EXPECT_EQ(objCtl.setParameter(34, 77, true), SNS_SUCCESS) << p_strWhy;
            EXPECT_EQ(objCtl.flush(), SNS_SUCCESS) << p_strWhy;
            std::string strBytes =
                readTestFile(p_strRoot + "/mnt/mtd/code/config_file/sensor1_0.cfg");
            std::vector<KeyVal> vecStored(strBytes.size() / sizeof(KeyVal));
            if (!vecStored.empty())
                memcpy(vecStored.data(), strBytes.data(), vecStored.size() * sizeof(KeyVal));
            EXPECT_EQ(lifetest::valueOf(vecStored, 34), 77) << p_strWhy;
            EXPECT_TRUE(objCtl.resetParameters()) << p_strWhy;
            objCtl.uinit();
        }
        for (int s = 0; s < 4; ++s) {
            EXPECT_TRUE(fs::exists(p_strRoot + "/mnt/mtd/code/config_file/sensor1_" +
                                   std::to_string(s) + ".cfg"))
                << p_strWhy << " scheme " << s;
        }
        EXPECT_TRUE(fs::exists(p_strRoot + "/tmp/merge_style_ch1.xml")) << p_strWhy;
        setenv("SENSOR_ROOT", m_objBase.root().c_str(), 1);
    }

    // sensorctl on the root as it stands, started without a shell; its exit status.
    int runSensorctl(const std::string& p_strRoot)
    {
        std::vector<std::string> vecArgs = {
            SENSORCTL_PATH, "--quiet", "--root", p_strRoot, "set",   "(34,66)",
            "flush",        "get",     "(34)",   "reset",   "style", p_strRoot + "/styled.xml"};
        std::vector<char*> vecArgv;
        for (std::string& strArg : vecArgs)
            vecArgv.push_back(&strArg[0]);
        vecArgv.push_back(nullptr);
        posix_spawn_file_actions_t stActions;
        posix_spawn_file_actions_init(&stActions);
        posix_spawn_file_actions_addopen(&stActions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t nPid = 0;
        int nSpawn =
            posix_spawn(&nPid, SENSORCTL_PATH, &stActions, nullptr, vecArgv.data(), environ);
        posix_spawn_file_actions_destroy(&stActions);
        if (nSpawn != 0)
            return -1;
        int nStatus = 0;
        waitpid(nPid, &nStatus, 0);
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    }

    ScratchRoot m_objBase;
    std::string m_strCwd;
};

TEST_F(HostileRootTest, ChannelAndToolStayInsideEveryRoot)
{
    std::vector<HostileRoot> vecRoots = hostileRoots();
    // About 4 KB of nested directories.
    std::string strLong = "long";
    while (m_objBase.root().size() + 1 + strLong.size() + 1 + kLongComponent < kLongRoot)
        strLong += "/" + std::string(kLongComponent, 'L');
    vecRoots.push_back({"4 KB long", strLong});

    std::set<std::string> setTops;
    for (const HostileRoot& stRoot : vecRoots) {
        setTops.insert(stRoot.strName.substr(0, stRoot.strName.find('/')));
        // Absolute, and for the leading dash also relative to the working directory, as a
        // command line would hand it over.
        std::vector<std::string> vecForms = {m_objBase.root() + "/" + stRoot.strName};
        if (stRoot.strName[0] == '-')
            vecForms.push_back(stRoot.strName);
        for (const std::string& strRoot : vecForms) {
            installCamera(strRoot);
            runChannel(stRoot.szWhy, strRoot);
            EXPECT_EQ(runSensorctl(strRoot), 0) << stRoot.szWhy << ": " << strRoot;
            EXPECT_TRUE(fs::exists(strRoot + "/mnt/mtd/code/config_file/sensor1_0.cfg"))
                << stRoot.szWhy;
            EXPECT_TRUE(fs::exists(strRoot + "/styled.xml")) << stRoot.szWhy;
            EXPECT_EQ(outsideProblems(setTops), "") << stRoot.szWhy;
        }
    }
}

}  // namespace
}  // namespace faulttest
