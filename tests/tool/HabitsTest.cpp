// sensorctl as a user of v4l2-ctl types it: short options, choices by label, names in answers,
// JSON for every output, and a reader that stops early.
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tool/ToolTestSupport.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;

namespace {

// A choice set by its label is stored as its value; get and -C name the label back.
TEST_F(ToolTest, ChoicesByLabelAndNamedValues)
{
    ToolRun stRun = run({"--quiet", "set", "mirror=both", "-c", "brightness=61,gamma=2.2", "get",
                         "mirror", "-C", "mirror,brightness"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.outLines(), ElementsAre("set (2384,3): ok", "set (34,61)(2528,3): ok",
                                              "(2384,3)            KEY_MIRROR \"Both\"",
                                              "mirror: Both (3)", "brightness: 61"));
}

// A value that is neither a number nor one of the control's labels is refused with what would
// have been accepted, and nothing is sent.
TEST_F(ToolTest, ValueThatIsNoNumberNorLabelIsRefused)
{
    ToolRun stNumber = run({"--quiet", "set", "brightness=abc"});
    EXPECT_EQ(2, stNumber.nExit);
    EXPECT_THAT(stNumber.strErr,
                HasSubstr("sensorctl: set: brightness=abc: 'abc' is not a number\n"));
    ToolRun stChoice = run({"--quiet", "set", "mirror=sideways", "get", "mirror"});
    EXPECT_EQ(2, stChoice.nExit);
    EXPECT_THAT(stChoice.strErr,
                HasSubstr("sensorctl: set: mirror=sideways: no choice 'sideways' (choices: 0 Off, "
                          "1 Horizontal, 2 Vertical, 3 Both)\n"));
    EXPECT_THAT(stChoice.outLines(), ElementsAre("(2384,0)            KEY_MIRROR \"Off\""));
}

// -l: one line per control with range, step, factory value, value and the choice's label; -L
// adds the choices under it.
TEST_F(ToolTest, CompactListings)
{
    ToolRun stShort = run({"--quiet", "-l"});
    ASSERT_EQ(0, stShort.nExit) << stShort.strErr;
    EXPECT_THAT(stShort.outLines(),
                Contains("                      brightness    34 (slider): min=0 max=100 step=1 "
                         "default=50 value=50"));
    EXPECT_THAT(stShort.outLines(), Contains("                          mirror  2384 (combo) : "
                                             "min=0 max=3 default=0 value=0 (Off)"));
    ToolRun stLong = run({"--quiet", "-L"});
    ASSERT_EQ(0, stLong.nExit) << stLong.strErr;
    std::vector<std::string> vecLines = stLong.outLines();
    auto itMirror = std::find_if(vecLines.begin(), vecLines.end(), [](const std::string& strLine) {
        return strLine.find(" mirror  2384 ") != std::string::npos;
    });
    ASSERT_GE(std::distance(itMirror, vecLines.end()), 5);
    EXPECT_EQ("                                         3: Both", *(itMirror + 4));
}

// Where the sensor lists no values, range answers from the style's control; a command nothing
// is carried out through still fails.
TEST_F(ToolTest, RangeFallsBackToTheStyle)
{
    ToolRun stRun = run({"--quiet", "range", "34", "range", "2384"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.outLines(),
                ElementsAre("range 34: the sensor lists none; the style's KEY_BRIGHTNESS (34): min "
                            "0 max 100 step 1",
                            "range 2384: the sensor lists none; the style's KEY_MIRROR (2384): "
                            "values 0 1 2 3"));
    EXPECT_EQ(1, run({"--quiet", "range", "5"}).nExit);
}

// --version, --camera list and --help have a JSON form too.
TEST_F(ToolTest, JsonForVersionAndCameraList)
{
    ToolRun stVersion = run({"--json", "--version"});
    ASSERT_EQ(0, stVersion.nExit);
    nlohmann::json objVersion = nlohmann::json::parse(stVersion.strOut);
    EXPECT_EQ("sensorctl", objVersion["program"]);
    EXPECT_FALSE(objVersion["version"].get<std::string>().empty());
    ToolRun stCameras = run({"--json", "--camera", "list"});
    ASSERT_EQ(0, stCameras.nExit);
    nlohmann::json objCameras = nlohmann::json::parse(stCameras.strOut);
    EXPECT_EQ("ipc-zoom", objCameras["default"]);
    EXPECT_THAT(objCameras["cameras"].get<std::vector<std::string>>(), Contains("thermal-dual"));
    ToolRun stHelp = run({"--json", "--help"});
    ASSERT_EQ(0, stHelp.nExit);
    EXPECT_THAT(nlohmann::json::parse(stHelp.strOut)["help"].get<std::string>(),
                HasSubstr("channel commands:"));
}

// A reader that closed the pipe before the results came (`sensorctl list | head -0`): the run
// ends without an error line and leaves no scratch copy.
TEST_F(ToolTest, ClosedPipeLeavesNoScratchCopy)
{
    int anPipe[2];
    ASSERT_EQ(0, pipe(anPipe));
    std::string strErr = scratch("pipe.err");
    pid_t nChild = fork();
    if (nChild == 0) {
        dup2(anPipe[1], STDOUT_FILENO);
        close(anPipe[0]);
        close(anPipe[1]);
        int nErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(nErr, STDERR_FILENO);
        execl(SENSORCTL_PATH, SENSORCTL_PATH, "--quiet", "list", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(anPipe[0]);
    close(anPipe[1]);
    int nStatus = 0;
    ASSERT_EQ(nChild, waitpid(nChild, &nStatus, 0));
    std::string strCopy = copiedRoot(ToolRun{0, "", readTestFile(strErr)});
    ASSERT_FALSE(strCopy.empty()) << readTestFile(strErr);
    EXPECT_FALSE(fs::exists(strCopy));
    for (const std::string& strLine : ToolRun::lines(readTestFile(strErr)))
        EXPECT_THAT(strLine, ::testing::AnyOf(HasSubstr(" copied to "), HasSubstr("channel 1"),
                                              StartsWith("sensorctl: bringing up")));
}

}  // namespace
