// The page's picture of the day: serve draws the day the channel's current settings would give,
// as `sensorctl day --plot` draws it, without touching the channel it serves.
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/serve/ServeTestSupport.h"

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using servetest::kWaitMilliseconds;
using servetest::ServeProcess;

const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";

// Runs sensorctl with the words given (its own scratch copy under p_strTmp); its exit status.
int runSensorctl(const std::string& p_strTmp, std::vector<std::string> p_vecWords)
{
    p_vecWords.insert(p_vecWords.begin(), SENSORCTL_PATH);
    std::vector<char*> vecArgv = execArgv(p_vecWords);
    pid_t nPid = fork();
    if (nPid == 0) {
        setenv("TMPDIR", p_strTmp.c_str(), 1);
        int nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, STDOUT_FILENO);
        dup2(nNull, STDERR_FILENO);
        execv(vecArgv[0], vecArgv.data());
        _exit(127);
    }
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// The scratch folders sensorctl made under p_strTmp (the server's own kept copy among them).
int scratchFolders(const std::string& p_strTmp)
{
    int nFolders = 0;
    for (const auto& objEntry : std::filesystem::directory_iterator(p_strTmp))
        nFolders += objEntry.path().filename().string().rfind("sensorctl-", 0) == 0 ? 1 : 0;
    return nFolders;
}

class ServeDayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pServer.reset(new ServeProcess(m_objScratch.root()));
        ASSERT_GT(m_pServer->port(), 0) << m_pServer->errors();
    }

    void TearDown() override
    {
        if (m_pServer != nullptr && m_pServer->port() != 0) {
            EXPECT_EQ(0, m_pServer->stop()) << m_pServer->errors();
        }
    }

    json call(const char* p_szMethod, const std::string& p_strPath, const json& p_objBody = {})
    {
        httplib::Client objClient("127.0.0.1", m_pServer->port());
        objClient.set_read_timeout(kWaitMilliseconds / 1000, 0);
        auto objResult =
            std::string(p_szMethod) == "GET"
                ? objClient.Get(p_strPath.c_str())
                : objClient.Post(p_strPath.c_str(), p_objBody.dump(), "application/json");
        if (!objResult)
            return json();
        m_nLastStatus = objResult->status;
        return json::parse(objResult->body, nullptr, false);
    }

    // What the server's channel shows of itself, the day's effects aside.
    json channelState()
    {
        json objStatus = call("GET", "/api/status");
        json objValues = call("GET", "/api/values");
        return {{"values", objValues["values"]},     {"scheme", objStatus["scheme"]},
                {"mode", objStatus["mode"]},         {"night", objStatus["night"]},
                {"clock", objStatus["clock"]},       {"unsaved", objStatus["unsaved"]},
                {"daynight", objStatus["daynight"]}, {"rule", objStatus["rule"]}};
    }

    ScratchRoot m_objScratch;
    std::unique_ptr<ServeProcess> m_pServer;
    int m_nLastStatus = 0;
};

}  // namespace

// A calm day first, then a threshold pair the lamp's own light makes oscillate, set and not
// saved: the plot follows the unsaved value, is the very picture the day command draws for the
// same settings, and the channel, its file and the scratch space are as they were.
TEST_F(ServeDayTest, PlotsTheCurrentSettingsAsTheDayCommandDoesAndTouchesNothing)
{
    json objCalm = call("GET", "/api/day");
    ASSERT_EQ(200, m_nLastStatus) << objCalm.dump();
    EXPECT_THAT(objCalm["svg"].get<std::string>(), StartsWith("<svg "));
    EXPECT_EQ(2, objCalm["flips"]) << "one morning and one evening flip";
    EXPECT_EQ(0, objCalm["quick_flips"]);
    EXPECT_TRUE(objCalm["oscillation"].is_null());
    EXPECT_EQ(json({{"day_to_night", 30}, {"night_to_day", 60}, {"delay", 5}}),
              objCalm["thresholds"]);

    ASSERT_EQ(0, call("POST", "/api/set", {{"text", "(146,40)"}})["result"]);
    const std::string strFileBefore = readTestFile(m_pServer->root() + kScheme0File);
    const json objBefore = channelState();
    ASSERT_EQ(true, objBefore["unsaved"]);

    json objDay = call("GET", "/api/day");
    ASSERT_EQ(200, m_nLastStatus) << objDay.dump();
    EXPECT_EQ(40, objDay["thresholds"]["night_to_day"]);
    EXPECT_GT(objDay["quick_flips"].get<int>(), 0);
    EXPECT_THAT(
        objDay["oscillation"].get<std::string>(),
        HasSubstr("the settings oscillate: " + objDay["quick_flips"].dump() + " day/night flips"));
    EXPECT_THAT(objDay["svg"].get<std::string>(), HasSubstr("class=\"warning\""));

    const std::string strPlot = m_objScratch.root() + "/command-day.svg";
    ASSERT_EQ(0, runSensorctl(m_objScratch.root(), {"--quiet", "--time", "00:00", "set", "146=40",
                                                    "day", "--plot", strPlot}));
    EXPECT_EQ(readTestFile(strPlot), objDay["svg"].get<std::string>());

    EXPECT_EQ(objBefore, channelState());
    EXPECT_EQ(strFileBefore, readTestFile(m_pServer->root() + kScheme0File));
    EXPECT_EQ(1, scratchFolders(m_objScratch.root())) << "the day's copies are removed";
}

// Schemes chosen by day/night: the plot names the switches the sensor's flips bring.
TEST_F(ServeDayTest, PlotsTheSchemeSwitchesOfADayNightRule)
{
    ASSERT_EQ(0, call("POST", "/api/set", {{"text", "(8000,2)"}})["result"]);
    json objDay = call("GET", "/api/day");
    ASSERT_EQ(200, m_nLastStatus) << objDay.dump();
    EXPECT_EQ(2, objDay["switches"]);
    EXPECT_THAT(objDay["svg"].get<std::string>(), HasSubstr("class=\"switch\""));
}
