// End-to-end runs of sensorctl's channel commands on scratch copies of the sample cameras.
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

#include "tests/tool/ToolTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";
const char* const kVersionFile = "/mnt/mtd/code/config_file/snsversion.cfg";

bool hasLine(const ToolRun& p_stRun, const std::string& p_strLine)
{
    for (const std::string& strLine : p_stRun.outLines()) {
        if (strLine == p_strLine)
            return true;
    }
    return false;
}

int valueOf(const std::vector<std::pair<unsigned, int>>& p_vecPairs, unsigned p_nKey)
{
    for (const auto& stPair : p_vecPairs) {
        if (stPair.first == p_nKey)
            return stPair.second;
    }
    return -999999;
}

}  // namespace

// Brightness 50 on channel 1: the set reaches the library as command 34 on library channel 0
// (the factory value is 50, so 40 first makes the value differ), and flush writes scheme 0's
// table to its file exactly as the channel holds it.
TEST_F(ToolTest, WorkedExampleSetsBrightnessAndFlushesSchemeZero)
{
    ToolRun stRun = run(
        {"--keep", "--trace", "set", "(34,40)", "set", "(34,50)", "get", "(34)", "flush", "all"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::string strRoot = copiedRoot(stRun);
    ASSERT_FALSE(strRoot.empty());
    // The trace goes to standard error, never into the results.
    EXPECT_THAT(stRun.strErr, HasSubstr("ia ch=0 cmd=34 opt=set value=40 -> 0\n"));
    EXPECT_THAT(stRun.strErr, HasSubstr("ia ch=0 cmd=34 opt=set value=50 -> 0\n"));
    EXPECT_THAT(stRun.strOut, Not(HasSubstr("ia ch=")));
    EXPECT_THAT(stRun.strOut, HasSubstr("set (34,40): ok\nset (34,50): ok\n"));
    EXPECT_TRUE(hasLine(stRun, "(34,50)             KEY_BRIGHTNESS"));
    EXPECT_TRUE(
        hasLine(stRun, "flush: scheme 0 -> /mnt/mtd/code/config_file/sensor1_0.cfg (101 records)"));

    // "all" shows the current table; the file holds exactly those records.
    std::string strAll = stRun.strOut.substr(stRun.strOut.find("records)\n") + 9);
    std::vector<std::pair<unsigned, int>> vecAll = pairsOf(strAll);
    ASSERT_EQ(101u, vecAll.size());
    EXPECT_EQ(50, valueOf(vecAll, 34));
    EXPECT_EQ(recordBytes(vecAll), readTestFile(strRoot + kScheme0File));
    EXPECT_EQ(recordBytes({{8, 0}}).substr(0, 4), readTestFile(strRoot + kVersionFile));

    ToolRun stDecode = run({"--root", strRoot, "decode", strRoot + kScheme0File});
    ASSERT_EQ(0, stDecode.nExit) << stDecode.strErr;
    EXPECT_EQ(vecAll, pairsOf(stDecode.strOut));
    EXPECT_TRUE(hasLine(stDecode, "(34,50)             KEY_BRIGHTNESS"));
}

// A value stored by flush is what the next start of the channel loads from the file.
TEST_F(ToolTest, FlushedValueSurvivesTheNextStart)
{
    ToolRun stFirst = run({"--keep", "set", "(2353,61)", "flush"});
    ASSERT_EQ(0, stFirst.nExit) << stFirst.strErr;
    std::string strRoot = copiedRoot(stFirst);
    ToolRun stSecond = run({"--root", strRoot, "get", "(2353,34)"});
    ASSERT_EQ(0, stSecond.nExit) << stSecond.strErr;
    EXPECT_THAT(stSecond.outLines(), ElementsAre("(2353,61)           KEY_CONTRAST",
                                                 "(34,50)             KEY_BRIGHTNESS"));
}

// Each sample camera carries its own sensor profile; --profile still overrides it.
TEST_F(ToolTest, CameraTreeProfileDrivesTheSimulatedSensor)
{
    ToolRun stOwn = run({"--camera", "thermal-dual", "version"});
    ASSERT_EQ(0, stOwn.nExit) << stOwn.strErr;
    EXPECT_TRUE(hasLine(stOwn, "version: SIMSENSOR-DUAL 1080P V2.0.4 20240602"));
    // Each channel has its own sensor: the thermal core answers for channel 2.
    ToolRun stThermal = run({"--camera", "thermal-dual", "--channel", "2", "version"});
    ASSERT_EQ(0, stThermal.nExit) << stThermal.strErr;
    EXPECT_TRUE(hasLine(stThermal, "version: SIMSENSOR-TH384 CORE V1.3.0 20240602"));
    ToolRun stNamed =
        run({"--camera", "thermal-dual", "--profile",
             std::string(SENSOR_SOURCE_DIR) + "/sim/profiles/default_1080p.profile", "version"});
    ASSERT_EQ(0, stNamed.nExit) << stNamed.strErr;
    EXPECT_TRUE(hasLine(stNamed, "version: SIMSENSOR-1080P ISP V3.2.1 build 20240315"));
}

// A profile line of nothing but a form feed or a vertical tab is blank (it crashed the reader).
TEST_F(ToolTest, ProfileLinesOfFormFeedsAndVerticalTabsAreBlank)
{
    std::string strProfile = scratch("blank.profile");
    std::ofstream(strProfile) << "\f\n\v\n"
                              << readTestFile(std::string(SENSOR_SOURCE_DIR) +
                                              "/sim/profiles/default_1080p.profile")
                              << "\f\v\n";
    ToolRun stRun = run({"--profile", strProfile, "version"});
    EXPECT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_TRUE(hasLine(stRun, "version: SIMSENSOR-1080P ISP V3.2.1 build 20240315"));
}

TEST_F(ToolTest, ThermalChannelTwoUsesTheThermalFiles)
{
    ToolRun stRun = run({"--keep", "--camera", "thermal-dual", "--channel", "2", "status", "set",
                         "(8205,70)", "flush"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::string strRoot = copiedRoot(stRun);
    EXPECT_TRUE(hasLine(stRun, "channel: 2"));
    EXPECT_TRUE(hasLine(stRun, "device type: 14"));
    EXPECT_TRUE(hasLine(stRun, "thermal: yes"));
    EXPECT_TRUE(hasLine(stRun, "lens: no"));
    EXPECT_TRUE(hasLine(stRun, "schemes: 2"));
    EXPECT_THAT(stRun.strOut,
                HasSubstr("flush: scheme 0 -> /mnt/mtd/code/config_file/sensor-thermal0.cfg"));
    namespace fs = std::filesystem;
    std::string strFiles = strRoot + "/mnt/mtd/code/config_file/";
    EXPECT_TRUE(fs::exists(strFiles + "sensor-thermal0.cfg"));
    EXPECT_TRUE(fs::exists(strFiles + "sensor-thermal1.cfg"));
    EXPECT_FALSE(fs::exists(strFiles + "sensor-thermal2.cfg"));
    EXPECT_FALSE(fs::exists(strFiles + "sensor2_0.cfg"));
    ToolRun stDecode = run({"--root", strRoot, "decode", strFiles + "sensor-thermal0.cfg"});
    EXPECT_EQ(70, valueOf(pairsOf(stDecode.strOut), 8205));
    // The merged style of the thermal channel has no lens tab: its lens is fixed (lensId=0).
    EXPECT_THAT(readTestFile(strRoot + "/tmp/merge_style_ch2.xml"), Not(HasSubstr("key=\"lens\"")));
}

// Scheme 1 gets the evening window; with scheme 0 on the time rule the sensor thread moves to
// scheme 1 when the clock, moved on by wait, reaches 20:00.
TEST_F(ToolTest, TimeRuleSwitchesSchemeWhenTheClockReachesTheWindow)
{
    ToolRun stRun = run({"--time", "19:59", "scheme", "1", "set", "(8001,20)(8003,24)", "scheme",
                         "0", "set", "(8000,1)", "wait", "30", "wait", "30", "scheme", "status"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_TRUE(hasLine(stRun, "wait: 30 s, clock 19:59:30, scheme 0"));
    EXPECT_TRUE(hasLine(stRun, "wait: 30 s, clock 20:00:00, scheme 1"));
    EXPECT_TRUE(hasLine(stRun, "scheme: 1"));
    EXPECT_TRUE(hasLine(stRun, "rule: by time"));
}

TEST_F(ToolTest, NightSwitchesToSchemeOneUnderTheDayNightRule)
{
    ToolRun stRun = run({"--night", "set", "(8000,2)", "wait", "1", "scheme", "day-night", "0",
                         "wait", "1", "scheme"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.outLines(),
                ElementsAre("set (8000,2): ok", "wait: 1 s, scheme 1", "scheme: 1", "day-night: 0",
                            "wait: 1 s, scheme 0", "scheme: 0"));
}

// A reset removes the channel's files and brings it up again on the factory values.
TEST_F(ToolTest, ResetReturnsToFactoryValuesAndFiles)
{
    ToolRun stRun = run({"--keep", "set", "(34,40)", "flush", "reset", "get", "(34)", "status"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::string strRoot = copiedRoot(stRun);
    EXPECT_TRUE(hasLine(stRun, "reset: factory values, scheme 0"));
    EXPECT_TRUE(hasLine(stRun, "(34,50)             KEY_BRIGHTNESS"));
    EXPECT_TRUE(hasLine(stRun, "status: up"));
    ToolRun stDecode = run({"--root", strRoot, "decode", strRoot + kScheme0File});
    EXPECT_EQ(50, valueOf(pairsOf(stDecode.strOut), 34));
}

// "last" applies again what the file holds, dropping what was set since the last flush.
TEST_F(ToolTest, LastReturnsToTheFlushedValues)
{
    ToolRun stRun = run({"set", "(34,40)", "flush", "set", "(34,45)", "last", "get", "(34)"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(
        stRun.outLines(),
        ElementsAre("set (34,40): ok",
                    "flush: scheme 0 -> /mnt/mtd/code/config_file/sensor1_0.cfg (101 records)",
                    "set (34,45): ok", "last: scheme 0 as in its file",
                    "(34,40)             KEY_BRIGHTNESS"));
}

// The listing groups the controls under the style's tabs and sections, marks the current
// choice, leaves the layout placeholders out unless --all, and shows every row of the table.
TEST_F(ToolTest, ListGroupsTheControlsUnderTabsAndSections)
{
    ToolRun stRun = run({"status", "list"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.strOut, HasSubstr("\nImage\n  KEY_BRIGHTNESS"));
    EXPECT_THAT(
        stRun.strOut,
        HasSubstr(
            "  KEY_BRIGHTNESS                      34 (slider): min=0 max=100 default=50 value=50  "
            "\"Brightness\"\n"));
    EXPECT_THAT(stRun.strOut, HasSubstr("\n Shutter (exposure time in microseconds)\n"));
    // The mirror is off: its first choice carries the mark.
    EXPECT_THAT(stRun.strOut, HasSubstr("* 0: Off\n"));
    EXPECT_THAT(stRun.strOut, HasSubstr("  1: Horizontal\n"));
    EXPECT_THAT(stRun.strOut, Not(HasSubstr("KEY_EMPTY3")));
    size_t nRows = 0;
    for (const std::string& strLine : stRun.outLines())
        nRows += strLine.find("default=") != std::string::npos;

    ToolRun stAll = run({"list", "--all", "status"});
    ASSERT_EQ(0, stAll.nExit) << stAll.strErr;
    EXPECT_THAT(stAll.strOut, HasSubstr("KEY_EMPTY3"));
    size_t nAllRows = 0;
    for (const std::string& strLine : stAll.outLines())
        nAllRows += strLine.find("default=") != std::string::npos;
    EXPECT_TRUE(hasLine(stAll, "rows: " + std::to_string(nAllRows)));
    EXPECT_LT(nRows, nAllRows);
}

// A stored value outside the style's range (a file written by another tool) is flagged.
TEST_F(ToolTest, ListFlagsAStoredValueOutsideTheStyle)
{
    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());  // else the file written below is the machine's own
    ASSERT_EQ(0, run({"--root", strRoot, "flush"}).nExit);
    std::string strFile = strRoot + kScheme0File;
    ToolRun stDecode = run({"--root", strRoot, "decode", strFile});
    std::vector<std::pair<unsigned, int>> vecPairs = pairsOf(stDecode.strOut);
    for (auto& stPair : vecPairs) {
        if (stPair.first == 34)
            stPair.second = 1000;
    }
    std::ofstream(strFile, std::ios::binary | std::ios::trunc) << recordBytes(vecPairs);
    ToolRun stRun = run({"--root", strRoot, "list"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(stRun.strOut, HasSubstr("value=1000 ! outside 0..100  \"Brightness\""));
}

TEST_F(ToolTest, LensAndLightOperationsAnswerInTheirForm)
{
    // The zoom lens takes its time: 8192 positions at 3008 a second are under way after 2 s.
    ToolRun stRun = run({"--time",  "12:00", "zoom", "zoom",  "24576",   "zoom",    "wait",
                         "2",       "zoom",  "wait", "1",     "zoom",    "shutter", "shutter-up",
                         "shutter", "white", "1",    "ir",    "1",       "white",   "range",
                         "49",      "range", "82",   "check", "(1,2,3)", "version"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_THAT(
        stRun.outLines(),
        ElementsAre(
            "zoom: position 16384 ratio 1.000x", "zoom: position 16384 ratio 1.000x, moving",
            "zoom: position 16384 ratio 1.000x, moving", "wait: 2 s, clock 12:00:02, scheme 0",
            "zoom: position 22400 ratio 1.735x, moving", "wait: 1 s, clock 12:00:03, scheme 0",
            "zoom: position 24576 ratio 2.000x", "shutter: 0", "shutter-up: ok", "shutter: 1",
            "white: 1", "ir: 1", "white: 0",
            ::testing::StartsWith("range 49: default 40000 values 40000 33333 "),
            "range 82: continuous, default 1024 min 256 max 25600 step 1",
            "check (1,2,3): result 0, text 1",
            "version: SIMSENSOR-1080P ISP V3.2.1 build 20240315"));
}

// Commands typed one per line: each line runs, a bad line fails alone.
TEST_F(ToolTest, StandardInputRunsLineByLine)
{
    ToolRun stRun = run({"-"}, "# a comment\nset (34,41)\n\nbogus\nget (34)\nquit\nget (2353)\n");
    // A bad line is a bad command line: nothing of it ran.
    EXPECT_EQ(2, stRun.nExit);
    EXPECT_THAT(stRun.outLines(),
                ElementsAre("set (34,41): ok", "(34,41)             KEY_BRIGHTNESS"));
    EXPECT_THAT(stRun.strErr, HasSubstr("sensorctl: bogus: unknown command (see --help)\n"));
}

// A run without --root works on a copy below TMPDIR and leaves the repository's sample alone.
TEST_F(ToolTest, ScratchCopyIsNeverTheRepository)
{
    ToolRun stRun = run({"flush", "--keep"});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::string strRoot = copiedRoot(stRun);
    EXPECT_EQ(0u, strRoot.find(scratch("sensorctl-")));
    EXPECT_TRUE(std::filesystem::exists(strRoot + kScheme0File));
    EXPECT_TRUE(
        std::filesystem::exists(strRoot + "/hd1/moduleConfig/sensorConfig/style/Style.xml"));
    EXPECT_FALSE(std::filesystem::exists(std::string(SENSOR_SAMPLE_DIR) + "/cameras/ipc-zoom" +
                                         kScheme0File));
    EXPECT_THAT(
        stRun.strErr,
        HasSubstr("bringing up channel 1 (the sensor thread's first pass takes a second) ...\n"));
}

// style FILE and encode TEXT FILE replace the file a link points to and keep the link.
TEST_F(ToolTest, WritersKeepASymlinkAndWriteItsTarget)
{
    std::filesystem::create_directories(scratch("real"));
    std::filesystem::create_symlink("real/style.xml", scratch("style.xml"));
    std::filesystem::create_symlink("real/two.cfg", scratch("two.cfg"));
    ToolRun stRun =
        run({"style", scratch("style.xml"), "encode", "(34,50)(2353,-7)", scratch("two.cfg")});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_TRUE(std::filesystem::is_symlink(scratch("style.xml")));
    EXPECT_TRUE(std::filesystem::is_symlink(scratch("two.cfg")));
    EXPECT_THAT(readTestFile(scratch("real/style.xml")), HasSubstr("<SensorStyle"));
    EXPECT_EQ(readTestFile(scratch("real/two.cfg")), recordBytes({{34, 50}, {2353, -7}}));
}
