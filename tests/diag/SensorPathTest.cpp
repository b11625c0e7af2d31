// Tests of the root that every camera path and shell command of the library goes through.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "diag/SensorPath.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// Runs a command through /bin/sh and returns its standard output.
std::string shellOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // An empty result makes the caller's comparison fail, so a command that could not be
        // started does not pass unnoticed.
        return output;
    }
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        // fread adds no terminating zero, so the length has to be passed along.
        output.append(chunk, got);
    }
    // Waits until the command has ended, so a caller can check the files it removed right
    // afterwards. The exit status is dropped.
    pclose(pipe);
    return output;
}

// Restores SENSOR_ROOT as the test found it.
class RootEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = getenv("SENSOR_ROOT");
        m_bHadRoot = root != nullptr;
        m_strOldRoot = m_bHadRoot ? root : "";
    }
    void TearDown() override
    {
        if (m_bHadRoot) {
            setenv("SENSOR_ROOT", m_strOldRoot.c_str(), 1);
        } else {
            unsetenv("SENSOR_ROOT");
        }
        sensorReloadRoot();
    }

    // Moves the root as a tool does: the environment, then the library reads it again.
    static void useRoot(const char* root)
    {
        if (root == nullptr) {
            unsetenv("SENSOR_ROOT");
        } else {
            setenv("SENSOR_ROOT", root, 1);
        }
        sensorReloadRoot();
    }

private:
    bool m_bHadRoot = false;
    std::string m_strOldRoot;
};

// One value of SENSOR_ROOT with the file path and the quoted shell word it must lead to. An unset
// and an empty root both give the bare path and an empty word.
struct RootCase {
    const char* name;
    const char* root;  // nullptr: unset
    const char* path;
    const char* shellRoot;
};

// Names a case in failure messages.
inline void PrintTo(const RootCase& c, std::ostream* out)
{
    *out << c.name;
}

// A single quote cannot stand inside single quotes in the shell, so the last case closes them,
// adds an escaped quote and opens them again: it's becomes 'it'\''s'.
const RootCase kRootCases[] = {
    {"Unset", nullptr, "/tmp/Debug.sign", ""},
    {"Empty", "", "/tmp/Debug.sign", ""},
    {"Plain", "/scratch/cam", "/scratch/cam/tmp/Debug.sign", "'/scratch/cam'"},
    {"QuoteAndBlank", "/s/it's here", "/s/it's here/tmp/Debug.sign", "'/s/it'\\''s here'"},
};

class RootCaseTest : public RootEnvironment, public ::testing::WithParamInterface<RootCase> {};

}  // namespace

TEST_P(RootCaseTest, PathAndShellWord)
{
    const RootCase& c = GetParam();
    useRoot(c.root);
    EXPECT_EQ(c.path, sensorPath("/tmp/Debug.sign"));
    EXPECT_EQ(c.shellRoot, sensorShellRoot());
}

INSTANTIATE_TEST_SUITE_P(Diag, RootCaseTest, ::testing::ValuesIn(kRootCases),
                         [](const ::testing::TestParamInfo<RootCase>& info) {
                             // Used as the suffix of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

using SensorRootTest = RootEnvironment;

TEST_F(SensorRootTest, RootIsReadOnceUntilReloaded)
{
    useRoot("/first");
    const std::string& strFirst = sensorRoot();
    EXPECT_EQ("/first/mnt/mtd/log/SensorError.log", sensorPath("/mnt/mtd/log/SensorError.log"));
    // The environment alone does not move it: paths are not built from getenv at each look.
    setenv("SENSOR_ROOT", "/second", 1);
    EXPECT_EQ("/first/mnt/mtd/log/SensorError.log", sensorPath("/mnt/mtd/log/SensorError.log"));
    EXPECT_EQ("'/first'", sensorShellRoot());
    sensorReloadRoot();
    EXPECT_EQ("/second/mnt/mtd/log/SensorError.log", sensorPath("/mnt/mtd/log/SensorError.log"));
    EXPECT_EQ("'/second'", sensorShellRoot());
    // A text read earlier stays as it was, and an unchanged root keeps its text.
    EXPECT_EQ("/first", strFirst);
    const std::string* pSecond = &sensorRoot();
    sensorReloadRoot();
    EXPECT_EQ(pSecond, &sensorRoot());
}

TEST_F(SensorRootTest, ControllerReadsTheRootWhenMadeAndAtInit)
{
    ScratchRoot scratch;
    const std::string strOther = scratch.root() + "/other";
    setenv("SENSOR_ROOT", strOther.c_str(), 1);
    {
        ISensorController objCtl;
        EXPECT_EQ(strOther, sensorRoot());
        setenv("SENSOR_ROOT", scratch.root().c_str(), 1);
        objCtl.init(ModuleConfigure());
        EXPECT_EQ(scratch.root(), sensorRoot());
        objCtl.uinit();
    }
}

TEST_F(SensorRootTest, ShellTakesAHostileRootLiterally)
{
    ScratchRoot scratch;
    std::string root = scratch.root() + "/a b'c $HOME `false`;*\"\\";
    useRoot(root.c_str());
    EXPECT_EQ(root + "/tmp/x", shellOutput("printf '%s' " + sensorShellRoot() + "/tmp/x"));
}

TEST_F(SensorRootTest, RemovalCommandKeepsItsGlobOutsideTheQuotedRoot)
{
    ScratchRoot scratch;
    std::string root = scratch.root() + "/cam root's";
    useRoot(root.c_str());
    std::string directory = sensorPath("/mnt/mtd/code/config_file");
    std::filesystem::create_directories(directory);
    for (const char* name : {"sensor1_0.cfg", "sensor1_3.cfg", "sensor1_4.cfg", "sensor2_0.cfg"}) {
        std::ofstream(directory + "/" + name) << "x";
    }
    // A sibling that only an unquoted root broken at its blank would reach.
    std::filesystem::create_directories(scratch.root() + "/cam/mnt/mtd/code/config_file");
    std::ofstream(scratch.root() + "/cam/mnt/mtd/code/config_file/sensor1_0.cfg") << "x";

    shellOutput("rm -rf " + sensorShellRoot() + "/mnt/mtd/code/config*/sensor1_[0-3].cfg");

    EXPECT_FALSE(std::filesystem::exists(directory + "/sensor1_0.cfg"));
    EXPECT_FALSE(std::filesystem::exists(directory + "/sensor1_3.cfg"));
    EXPECT_TRUE(std::filesystem::exists(directory + "/sensor1_4.cfg"));
    EXPECT_TRUE(std::filesystem::exists(directory + "/sensor2_0.cfg"));
    EXPECT_TRUE(
        std::filesystem::exists(scratch.root() + "/cam/mnt/mtd/code/config_file/sensor1_0.cfg"));
}
