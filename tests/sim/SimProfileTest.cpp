// Tests of sensor profiles: loading, refusing bad ones, and the first-use choice of profile.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "sim/SimIa.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/sim/SimTestSupport.h"

namespace {

// Each test writes profile text to a scratch file, loads it with sim::loadProfile and then asks
// the simulator about it through ia_ioctrl_v2, the way a user of the library would. The loaded
// profile, its path and the last error text belong to the whole process, not to the fixture, so
// what one step loads is what the next step sees. A good load replaces the answers, while a
// refused one must leave them as they were and explain itself in sim::profileError. The first-use
// tests stand apart because that choice happens once per process.
class SimProfileTest : public SimIaTest {
protected:
    std::string writeProfile(const std::string& name, const std::string& text)
    {
        // The name goes straight under the scratch root, so a second call with the same name
        // overwrites the first file.
        std::string path = m_objRoot.path("/" + name);
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before a caller can load it.
        std::ofstream(path.c_str()) << text;
        return path;
    }

    ScratchRoot m_objRoot;
};

// Asks channel 0 only, so in a profile with several channels this is the command list of the first
// one.
std::vector<int> commandList()
{
    ia_dynamic_params_cmds_st list;
    // With the count zeroed first, a failed call gives an empty vector and a failed expectation
    // instead of a copy of stack garbage.
    std::memset(&list, 0, sizeof(list));
    EXPECT_EQ(0, ia_ioctrl_v2(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    return std::vector<int>(list.cmd_list, list.cmd_list + list.cmd_cnt);
}

// The layout is uneven on purpose to exercise the reader: a comment, an empty line, a tab between
// numbers, an indented directive and blanks around the version text. Command 34 gets a value but
// neither list nor range, and command 50 is not mentioned at all, which gives the two different
// errors checked below.
const char kCustomProfile[] =
    "# a small sensor\n"
    "\n"
    "version   MYSENSOR V1.0  \n"
    "commands 49\t2368\n"
    "  list 49 default 200 items 100 200 400\n"
    "list 2368 default 0 items 0 1 2\n"
    "range 82 default 1024 min -256 max 25600\n"
    "value 34 -7\n"
    "axis 1568 up 1569 down 1570 step 100 min 0 max 250\n"
    "sensor_check 3\n";

}  // namespace

TEST_F(SimProfileTest, ACustomProfileAnswersInsteadOfTheBundledOne)
{
    std::string path = writeProfile("custom.profile", kCustomProfile);
    ASSERT_TRUE(sim::loadProfile(path)) << sim::profileError();
    EXPECT_EQ(path, sim::profilePath());
    EXPECT_EQ("", sim::profileError());

    // Just the numbers of the 'commands' line are reported; 82 and 34 are missing here although
    // both answer below.
    EXPECT_EQ(std::vector<int>({49, 2368}), commandList());
    ia_dynamic_params_attr_st range;
    ASSERT_EQ(0, ia_ioctrl_v2(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    EXPECT_EQ(200, range.default_val);
    EXPECT_EQ(3, range.items_cnt);
    ASSERT_EQ(0, ia_ioctrl_v2(0, 82, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    EXPECT_EQ(-256, range.min_val);
    // A command that is known but has no limits is told apart from one the sensor does not have.
    EXPECT_EQ(SIM_IA_ERR_NO_RANGE, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(0, 50, IA_CMD_OPT_GET_PARAM_RNAGE, &range))
        << "this sensor has no command 50";

    int value = 0;
    ASSERT_EQ(0, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(-7, value);
    char version[IA_VERSION_TEXT_LEN];
    ASSERT_EQ(0, ia_ioctrl_v2(0, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, version));
    // The blanks around the version text are dropped, the one inside it stays.
    EXPECT_STREQ("MYSENSOR V1.0", version);
    value = 1;
    // Four steps of 100 are more than the whole span of 0 to 250, so the axis must stop at its
    // maximum: from 0 it goes 100, 200, 250, 250. The axis has no 'speed', and its position is
    // read without moving the clock.
    for (int step = 0; step < 4; ++step) {
        ia_ioctrl_v2(0, 1569, IA_CMD_OPT_SET, &value);
    }
    ASSERT_EQ(0, ia_ioctrl_v2(0, 1568, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(250, value);
    ia_sensor_check_st check = {1, 2, 3, 0};
    ia_ioctrl_v2(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &check);
    EXPECT_EQ(3, check.result);

    sim::reset();
    EXPECT_EQ(std::vector<int>({49, 2368}), commandList()) << "reset keeps the profile last loaded";
}

TEST_F(SimProfileTest, BadProfilesAreRefusedWholeWithTheLineAndTheProblem)
{
    struct Case {
        const char* szText;
        const char* szError;
    };
    const std::string longVersion = "version " + std::string(IA_VERSION_TEXT_LEN, 'v') + "\n";
    const Case cases[] = {
        {"list 49 default 5 items 1 2 3\n", "line 2: the default is not one of the items"},
        {"list 49 default 1 items\n", "line 2: expected 'items' and at least one value"},
        {"list 49 dflt 1 items 1\n", "line 2: expected 'default NUMBER'"},
        {"# ok\nrange 82 default 1 min 2 max 3\n", "line 3: range needs min <= default <= max"},
        {"range 82 default 1 min 0\n", "line 2: 'range' takes 7 words"},
        {"bogus 1\n", "line 2: unknown directive 'bogus'"},
        {"value 34 x\n", "line 2: 'x' is not a 32-bit number"},
        {"value 34 4294967296\n", "line 2: '4294967296' is not a 32-bit number"},
        {"value 34 1\nvalue 34 2\n", "line 3: command 34 has a value already"},
        // The switch times become seconds of the day: no hour or minute outside its field.
        {"value 149 1816384\n", "line 2: value 1816384 of command 149 is not an hour (0 to 23)"},
        {"value 150 60\n", "line 2: value 60 of command 150 is not a minute (0 to 59)"},
        {"value 151 -1\n", "line 2: value -1 of command 151 is not an hour (0 to 23)"},
        {"value 152 -2147483648\n",
         "line 2: value -2147483648 of command 152 is not a minute (0 to 59)"},
        {"list 49 default 1 items 1\nrange 49 default 1 min 0 max 2\n",
         "line 3: command 49 has a range already"},
        {"commands 1 2 3 4 5 6 7 8 9\ncommands 10 11 12 13 14 15 16 17\n",
         "line 3: more than 16 commands"},
        {"axis 1568 up 1569 down 1570 step 0 min 0 max 1\n",
         "line 2: axis needs min <= max, a positive step and a speed from 0"},
        {"axis 1568 up 1569 down 1570 step 1 min 0 max 1 speed -1\n",
         "line 2: axis needs min <= max, a positive step and a speed from 0"},
        {"axis 1568 up 1569 down 1570 step 1 min 0 max 1 pace 1\n",
         "line 2: expected 'speed NUMBER'"},
        {"channel 0\n", "line 2: channel must be 1 to 16"},
        {"channel 2\nchannel 2\n", "line 3: channel 2 is described already"},
        {"channels 1\nchannel 2\n", "line 3: 'channels 1' but channel 2 is described"},
        {"accept\n", "line 2: 'accept' needs at least one command"},
        {"light 25:00 3\n", "line 2: '25:00' is not a time HH:MM or HH:MM:SS"},
        {"light 06:00 3\nlight 05:00 4\n", "line 3: light points must follow each other in time"},
        {"light 06:00 -1\n", "line 2: light must be 0 lux or more"},
        {"clouds seed 1 depth 101 period 60\n",
         "line 2: clouds need a depth of 0 to 100 percent and a period of 1 s or more"},
        {"illuminator 160 level 25\n", "line 2: expected 'illuminator CMD level N types T...'"},
        {"autofocus 1539 axis 1552 sharp 5 delay 2\n",
         "line 2: autofocus needs an axis given before it"},
        // A line of nothing but a form feed or a vertical tab is a blank line, not a directive.
        {"\f\n\v\nbogus\n", "line 4: unknown directive 'bogus'"},
        {"version\n", "line 2: version text must have 1 to 49 characters"},
        {longVersion.c_str(), "line 2: version text must have 1 to 49 characters"},
    };
    // A good first line shows that nothing of a bad profile is taken, and shifts the lines.
    for (const Case& c : cases) {
        std::string path = writeProfile("bad.profile", std::string("commands 34\n") + c.szText);
        EXPECT_FALSE(sim::loadProfile(path)) << c.szText;
        EXPECT_EQ(path + ": " + c.szError, sim::profileError()) << c.szText;
        EXPECT_EQ(10u, commandList().size()) << "the bundled profile stays: " << c.szText;
    }
}

TEST_F(SimProfileTest, LinesOfFormFeedsAndVerticalTabsAreBlank)
{
    // The third line mixes all these blanks with a carriage return. The form feed after 34 and the
    // vertical tab after 7 must end the number and not become part of it.
    std::string path =
        writeProfile("blank.profile", "\f\n\v\n \f\v\t\r\ncommands 34\f\nvalue 34 7\v\n");
    ASSERT_TRUE(sim::loadProfile(path)) << sim::profileError();
    EXPECT_EQ(std::vector<int>({34}), commandList());
    int value = 0;
    ASSERT_EQ(0, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(7, value);
}

// Channels: the lines before any 'channel' line describe channel 1, every other channel up to
// 'channels' is that sensor again unless it has its own description.
TEST_F(SimProfileTest, ChannelsHaveTheirOwnSensorsOrShareTheFirst)
{
    // Channel 3 is counted but not described, so it must answer like channel 1. Profiles count
    // channels from 1 and ia_ioctrl_v2 from 0, so 'channel 2' is index 1 below.
    std::string path =
        writeProfile("three.profile",
                     "channels 3\nversion VISIBLE\nlist 49 default 200 items 100 200\n"
                     "channel 2\nversion THERMAL\nrange 8203 default 10 min 1 max 60\n");
    ASSERT_TRUE(sim::loadProfile(path)) << sim::profileError();
    EXPECT_EQ(3, sim::channelCount());
    const char* const versions[] = {"VISIBLE", "THERMAL", "VISIBLE"};
    for (int channel = 0; channel < 3; ++channel) {
        char version[IA_VERSION_TEXT_LEN];
        ASSERT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, version));
        EXPECT_STREQ(versions[channel], version);
    }
    int value = 100;
    // Index 2 accepts command 49 only through the description it shares with channel 1; index 1
    // has its own and refuses it.
    EXPECT_EQ(0, ia_ioctrl_v2(2, 49, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(1, 49, IA_CMD_OPT_SET, &value));
    value = 30;
    EXPECT_EQ(0, ia_ioctrl_v2(1, 8203, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(0, 8203, IA_CMD_OPT_SET, &value));
    // Index 3 is the first one past the three channels and gets the channel error, not the command
    // error.
    EXPECT_EQ(SIM_IA_ERR_CHANNEL, ia_ioctrl_v2(3, 8203, IA_CMD_OPT_SET, &value));
}

// The sample cameras' profiles load, and describe the channels their module configuration has.
TEST_F(SimProfileTest, SampleCameraProfilesMatchTheirCameras)
{
    ASSERT_TRUE(sim::loadProfile(SENSOR_SAMPLE_DIR "/cameras/ipc-zoom/sim/sensor.profile"))
        << sim::profileError();
    EXPECT_EQ(1, sim::channelCount());
    ASSERT_TRUE(sim::loadProfile(SENSOR_SAMPLE_DIR "/cameras/thermal-dual/sim/sensor.profile"))
        << sim::profileError();
    ASSERT_EQ(2, sim::channelCount());
    // Channel 1 has the zoom lens of (lensId=1); channel 2 the fixed lens of a 384x288 core.
    int position = 24576;
    EXPECT_EQ(0, ia_ioctrl_v2(0, 1568, IA_CMD_OPT_SET, &position));
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(1, 1568, IA_CMD_OPT_SET, &position));
    ia_dynamic_params_attr_st range;
    EXPECT_EQ(SIM_IA_ERR_COMMAND, ia_ioctrl_v2(1, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &range))
        << "no visible-light shutter times on the thermal core";
    ASSERT_EQ(0, ia_ioctrl_v2(1, 8202, IA_CMD_OPT_GET_PARAM_RNAGE, &range));
    EXPECT_EQ(3, range.items_cnt);
    char version[IA_VERSION_TEXT_LEN];
    ASSERT_EQ(0, ia_ioctrl_v2(1, IA_CMD_VERSION_GET, IA_CMD_OPT_GET, version));
    EXPECT_NE(nullptr, std::strstr(version, "TH384"));
    std::string config =
        readTestFile(SENSOR_SAMPLE_DIR "/cameras/thermal-dual/hd1/moduleConfig/moduleConfig.xml");
    // This is a plain text search, not XML parsing, so reordering the attributes or changing the
    // spacing in the configuration fails the test even if the meaning is the same.
    EXPECT_NE(std::string::npos,
              config.find("channel=\"1\" id=\"1\" detail=\"(max_scheme=4)(lensId=1)"));
    EXPECT_NE(
        std::string::npos,
        config.find("channel=\"2\" id=\"2\" detail=\"(max_scheme=2)(lensId=0)(sensor=VOX384)"));
}

// The example of the format's documentation is a profile that loads.
TEST_F(SimProfileTest, TheDocumentedExampleLoads)
{
    std::string text = readTestFile(SENSOR_SOURCE_DIR "/sim/profiles/README.md");
    size_t section = text.find("## Example");
    ASSERT_NE(std::string::npos, section);
    // Finds the first fence after the heading that is directly followed by a newline. An opening
    // fence with a language name would be passed over, so the example in the document has to keep
    // a bare one.
    size_t begin = text.find("```\n", section);
    ASSERT_NE(std::string::npos, begin);
    // Skips the three backticks and the newline, so that the text starts with the profile's first
    // line.
    begin += 4;
    size_t end = text.find("```", begin);
    ASSERT_NE(std::string::npos, end);
    ASSERT_TRUE(sim::loadProfile(writeProfile("example.profile", text.substr(begin, end - begin))))
        << sim::profileError();
    EXPECT_EQ(2, sim::channelCount());
    EXPECT_EQ(std::vector<int>({49, 2368}), commandList());
}

TEST_F(SimProfileTest, AMissingProfileIsRefused)
{
    std::string path = m_objRoot.path("/missing.profile");
    EXPECT_FALSE(sim::loadProfile(path));
    EXPECT_EQ("cannot read " + path, sim::profileError());
    // Relies on the bundled profile being in force when the test starts; the failed load must not
    // put its own path here.
    EXPECT_EQ(SIM_DEFAULT_PROFILE, sim::profilePath());
}

// Only a regular file of a profile's size is read: a device that never ends, a FIFO nobody
// writes (read without blocking) and a directory are refused, as is a file past the size.
TEST_F(SimProfileTest, WhatIsNoProfileFileIsRefusedWithoutReadingItWhole)
{
    std::string fifo = m_objRoot.path("/fifo.profile");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : {std::string("/dev/zero"), fifo, m_objRoot.path("/")}) {
        EXPECT_FALSE(sim::loadProfile(path)) << path;
        EXPECT_EQ(path + ": not a regular file", sim::profileError());
    }
    // Comment lines to past a mebibyte: a text far larger than any profile.
    std::string comments;
    while (comments.size() <= 1024 * 1024)
        comments += "# " + std::string(1000, 'c') + "\n";
    std::string path = writeProfile("huge.profile", "commands 34\n" + comments);
    EXPECT_FALSE(sim::loadProfile(path));
    EXPECT_NE(std::string::npos, sim::profileError().find("larger than 1048576 bytes"))
        << sim::profileError();
    EXPECT_EQ(10u, commandList().size()) << "the bundled profile stays";
    // The days' switch times in the bundled profile still load.
    EXPECT_TRUE(sim::loadProfile(writeProfile("times.profile", "commands 149\nvalue 149 23\n")))
        << sim::profileError();
}

// A set the profile's range allows may hold any number; the day/night control computes the
// switch time from it without overflow (UBSan checks the arithmetic).
TEST_F(SimProfileTest, AHugeSwitchTimeSetThroughItsRangeDoesNotOverflow)
{
    ASSERT_TRUE(sim::loadProfile(
        writeProfile("wide.profile",
                     "range 149 default 18 min 0 max 2147483647\nrange 145 default 40 min 0 "
                     "max 100\nrange 146 default 60 min 0 max 100\n")))
        << sim::profileError();
    // The switch-time record: night from hour, minute, day from hour, minute.
    int times[4] = {1816384, 0, 6, 0};
    ASSERT_EQ(0, ia_ioctrl_v2(0, 149, IA_CMD_OPT_SET, times));
    SimSceneReading reading;
    EXPECT_TRUE(sim::sceneReading(0, reading));
    EXPECT_GE(reading.state, 0);
}

TEST_F(SimProfileTest, AListOfSixtyFiveItemsIsRefused)
{
    std::string text = "list 49 default 1 items";
    // Runs one past the limit, from 1 to 65. The default 1 is among the items, so their number is
    // the only thing wrong with the line.
    for (int i = 1; i <= IA_DYNAMIC_ITEM_MAX + 1; ++i) {
        text += " " + std::to_string(i);
    }
    EXPECT_FALSE(sim::loadProfile(writeProfile("long.profile", text + "\n")));
    EXPECT_NE(std::string::npos, sim::profileError().find("line 1: more than 64 items"));
}

// The whole text of a file ("" when it cannot be read).
std::string fileText(const std::string& p_strPath)
{
    std::ifstream objIn(p_strPath.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(objIn), std::istreambuf_iterator<char>());
}

// The first use of the simulator in a fresh process picks the profile; each case runs in a
// child process started afresh, so that it sees the simulator before its first use. Without
// the environment it is the bundled copy beside the library (share/sensorparam/profiles), never
// the source tree's.
TEST(SimProfileFirstUse, WithoutTheEnvironmentTheBundledProfileIsUsed)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const std::string strBeside = "/share/sensorparam/profiles/default_1080p.profile";
    EXPECT_EXIT(
        {
            unsetenv("SENSOR_SIM_PROFILE");
            std::string strPath = sim::profilePath();
            bool bBeside = strPath.size() > strBeside.size() &&
                           strPath.compare(strPath.size() - strBeside.size(), strBeside.size(),
                                           strBeside) == 0;
            bool bSame =
                fileText(strPath) == fileText(SIM_DEFAULT_PROFILE) && !fileText(strPath).empty();
            std::exit(bBeside && bSame && strPath != SIM_DEFAULT_PROFILE &&
                              commandList().size() == 10u
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SimProfileFirstUse, TheEnvironmentNamesTheProfile)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The variable must be set and the file written before the first call into the simulator.
    // std::exit does not destroy local objects, so the inner block ends the life of root first and
    // the result is carried out in used.
    EXPECT_EXIT(
        {
            bool used;
            {
                ScratchRoot root;
                std::string path = root.path("/env.profile");
                std::ofstream(path.c_str()) << "commands 34\nlist 34 default 1 items 1 2\n";
                setenv("SENSOR_SIM_PROFILE", path.c_str(), 1);
                used = sim::profilePath() == path && commandList() == std::vector<int>({34});
            }
            std::exit(used ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
