// End-to-end runs of sensorctl's offline commands and of its answers to bad input.
#include <filesystem>
#include <gmock/gmock.h>
#include <tinyxml.h>

#include "tests/tool/ToolTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Runs the sensorctl program through the ToolTest fixture and compares its exit status, output
// lines and files on disk with fixed expectations. Offline commands (encode, decode, merge, adapt)
// mostly work in a root from freshRoot, while tests that need a live channel let the tool copy a
// camera and find that copy through copiedRoot. Exit status 2 stands for a command line refused
// before anything ran, 1 for a failure while running, 0 for success. A test that looks into a
// copied root after the run must pass --keep, and later runs reach that root through --root.
const char* const kScheme0File = "/mnt/mtd/code/config_file/sensor1_0.cfg";
// Like the path above, this is absolute as the camera sees it, so it must be appended to a root;
// used alone it would name a file of the machine running the tests.
const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";

// The first-level "key" attributes of a style document, in order.
std::vector<std::string> tabKeys(const std::string& p_strDocument)
{
    // Text that does not parse to a root element gives an empty list rather than a failure, so
    // callers that check for an absent key should also check for a present one. An element without
    // a key attribute adds an empty string, which keeps the list in step with the elements.
    TiXmlDocument objDocument;
    objDocument.Parse(p_strDocument.c_str(), nullptr, TIXML_ENCODING_UTF8);
    std::vector<std::string> vecKeys;
    for (const TiXmlElement* pTab = objDocument.RootElement() != nullptr
                                        ? objDocument.RootElement()->FirstChildElement()
                                        : nullptr;
         pTab != nullptr; pTab = pTab->NextSiblingElement())
        vecKeys.push_back(pTab->Attribute("key") != nullptr ? pTab->Attribute("key") : "");
    return vecKeys;
}

bool contains(const std::vector<std::string>& p_vecKeys, const std::string& p_strKey)
{
    return std::find(p_vecKeys.begin(), p_vecKeys.end(), p_strKey) != p_vecKeys.end();
}

}  // namespace

// A file the channel wrote, decoded and encoded again, comes out byte for byte the same.
TEST_F(ToolTest, DecodeThenEncodeIsByteExact)
{
    // Setting brightness to 99 before the flush puts a value other than the factory 50 into the
    // file, and --keep leaves the copied root in place for the two runs that follow.
    ToolRun stFlush = run({"--keep", "set", "(34,99)", "flush"});
    ASSERT_EQ(0, stFlush.nExit) << stFlush.strErr;
    std::string strRoot = copiedRoot(stFlush);
    std::string strFile = strRoot + kScheme0File;

    ToolRun stDecode = run({"--root", strRoot, "decode", strFile});
    ASSERT_EQ(0, stDecode.nExit) << stDecode.strErr;
    // Decode prints one pair per line with the key's name behind it, while encode wants bare
    // groups; the loop rebuilds text such as (34,99)(2353,60) in the order of the records, because
    // a different order would change the bytes.
    std::string strText;
    for (const auto& stPair : pairsOf(stDecode.strOut))
        strText += "(" + std::to_string(stPair.first) + "," + std::to_string(stPair.second) + ")";
    std::string strCopy = scratch("copy.cfg");
    ToolRun stEncode = run({"--root", strRoot, "encode", strText, strCopy});
    ASSERT_EQ(0, stEncode.nExit) << stEncode.strErr;
    // The copy goes to a separate file, so the comparison is against what the channel wrote and
    // not against encode's own output.
    EXPECT_EQ(readTestFile(strFile), readTestFile(strCopy));
    // The two counts check each other: 101 records of 8 bytes each make 808 bytes.
    EXPECT_THAT(stEncode.strOut, StartsWith("encode: " + strCopy + " (101 records, 808 bytes)"));
}

// The file is checked from both sides: its raw bytes against recordBytes, and the text that decode
// reads back from it. The negative value -7 shows that the sign survives both directions.
TEST_F(ToolTest, EncodeWritesLittleEndianRecords)
{
    std::string strRoot = freshRoot();
    std::string strFile = scratch("two.cfg");
    // Commands on one command line run from left to right, so decode reads the file that encode
    // has just written.
    ToolRun stRun =
        run({"--root", strRoot, "encode", "(34,50)(2353,-7)", strFile, "decode", strFile});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    EXPECT_EQ(recordBytes({{34, 50}, {2353, -7}}), readTestFile(strFile));
    EXPECT_THAT(stRun.outLines(),
                ElementsAre("encode: " + strFile + " (2 records, 16 bytes)",
                            "(34,50)             KEY_BRIGHTNESS",
                            "(2353,-7)           KEY_CONTRAST", "decode: 2 records"));
}

// The merge names the blocks that applied and why; the merged text is the file it wrote.
TEST_F(ToolTest, MergeExplainsTheBlocksAndWritesTheMergedStyle)
{
    // With a root given, the merged style is written below it and stays there after the run, which
    // lets the test read the file back.
    std::string strRoot = freshRoot();
    ToolRun stRun = run({"--root", strRoot, "merge", "(sensor=IMX327)(lensId=0)",
                         sampleDocument("style/Style.xml"),
                         sampleDocument("styleDiversity/StyleDiversity.xml")});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    std::vector<std::string> vecLines = stRun.outLines();
    // Six report lines, the "merged:" line and at least one line of style make eight; stopping
    // here on fewer keeps the iterator range and the index 6 below within the vector.
    ASSERT_GE(vecLines.size(), 8u);
    // Each block gives an "applies" or "skipped" line with the reason, and an applied block is
    // followed by its indented changes. For example, lensId=0 is not in "1,2", so MotorisedLens is
    // skipped, but it matches "0", so FixedLens applies and deletes the lens tab.
    EXPECT_THAT(
        std::vector<std::string>(vecLines.begin(), vecLines.begin() + 6),
        ElementsAre("applies StarlightSensor: sensor=IMX327 matches sensor=\"IMX327,IMX307\"",
                    "  Modify noisereduction",
                    "skipped MotorisedLens: lensId=0 not in lensId=\"1,2\"",
                    "applies FixedLens: lensId=0 matches lensId=\"0\"", "  Delete lens",
                    "skipped NoLight: no item light"));
    EXPECT_THAT(vecLines[6], StartsWith("merged: /tmp/merge_style_ch1.xml ("));
    // The style begins after the newline that ends the "merged:" line, so the inner find locates
    // that line and the outer one its end. Were the line missing, npos + 1 would wrap to 0 and the
    // whole output would be compared, which fails the check below.
    std::string strMerged =
        stRun.strOut.substr(stRun.strOut.find('\n', stRun.strOut.find("merged: ")) + 1);
    EXPECT_EQ(readTestFile(strRoot + "/tmp/merge_style_ch1.xml"), strMerged);
    std::vector<std::string> vecTabs = tabKeys(strMerged);
    // The tabs bear out the report: lens is gone through FixedLens, noisereduction was modified
    // but kept, and light remains because the NoLight block was skipped.
    EXPECT_FALSE(contains(vecTabs, "lens"));
    EXPECT_FALSE(contains(vecTabs, "axis"));
    EXPECT_TRUE(contains(vecTabs, "noisereduction"));
    EXPECT_TRUE(contains(vecTabs, "light"));
}

// Offline commands copy no camera; merge without a root of its own names no file that is gone
// at exit, and -o FILE writes the merged style there.
TEST_F(ToolTest, OfflineCommandsCopyNoCamera)
{
    std::string strFile = scratch("merged.xml");
    std::vector<std::string> vecMerge = {"merge", "(sensor=IMX327)(lensId=0)",
                                         sampleDocument("style/Style.xml"),
                                         sampleDocument("styleDiversity/StyleDiversity.xml")};
    ToolRun stOut = run(vecMerge);
    // The option goes in front of the same merge arguments, so the two runs differ only in where
    // the result is written.
    std::vector<std::string> vecToFile = {"-o", strFile};
    vecToFile.insert(vecToFile.end(), vecMerge.begin(), vecMerge.end());
    ToolRun stFile = run(vecToFile);
    ToolRun stAdapt = run({"adapt", sampleDocument("style/Style.xml")});
    // The tool announces a camera copy on its error output with " copied to ", so the absence of
    // that text shows that none was made.
    for (const ToolRun* pRun : {&stOut, &stFile, &stAdapt}) {
        EXPECT_EQ(0, pRun->nExit) << pRun->strErr;
        EXPECT_THAT(pRun->strErr, Not(HasSubstr(" copied to ")));
    }
    // The file written by -o serves as the reference for both runs: its size must appear in each
    // "merged:" line, and its text must appear in the output of the run without -o.
    std::string strMerged = readTestFile(strFile);
    EXPECT_THAT(stFile.outLines(),
                ::testing::Contains("merged: " + strFile + " (" + std::to_string(strMerged.size()) +
                                    " bytes)"));
    EXPECT_THAT(stOut.outLines(),
                ::testing::Contains("merged: " + std::to_string(strMerged.size()) + " bytes"));
    EXPECT_THAT(stOut.strOut, HasSubstr(strMerged));
    EXPECT_THAT(stOut.strOut, Not(HasSubstr("/tmp/merge_style_ch1.xml")));
    // scratch("") names the scratch directory itself; after three runs no entry starting with
    // "sensorctl-" may be left in it.
    for (const auto& objEntry : std::filesystem::directory_iterator(scratch("")))
        EXPECT_THAT(objEntry.path().filename().string(), Not(StartsWith("sensorctl-")));
}

// The adapted style's factory rows follow the sensor profile: the longest shutter becomes one
// of the values the simulated sensor lists.
TEST_F(ToolTest, AdaptGivesTheStyleAndItsFactoryRows)
{
    std::string strRoot = freshRoot();
    ToolRun stRun = run({"--root", strRoot, "adapt", sampleDocument("style/Style.xml")});
    ASSERT_EQ(0, stRun.nExit) << stRun.strErr;
    // This offset splits the output in two: the adapted style lies before it, the factory rows
    // from it onward. The assertion that follows is needed because substr throws on npos.
    size_t nAt = stRun.strOut.find("factory rows: ");
    ASSERT_NE(std::string::npos, nAt);
    unsigned nRows = 0;
    ASSERT_EQ(1, std::sscanf(stRun.strOut.c_str() + nAt, "factory rows: %u", &nRows));
    std::vector<std::pair<unsigned, int>> vecRows = pairsOf(stRun.strOut.substr(nAt));
    // The announced count must equal the number of pairs actually printed, so a row lost or
    // printed twice shows up here.
    EXPECT_EQ(nRows, vecRows.size());
    ASSERT_GE(vecRows.size(), 5u);
    EXPECT_EQ(8000u, vecRows[0].first);
    // The test asks only that the value of key 49 is in this list, not which entry it is, so it
    // passes whichever listed shutter the adaptation picks.
    const std::vector<int> vecShutters = {40000, 33333, 20000, 16667, 10000, 8333, 6667, 5000,
                                          4000,  3333,  2500,  2000,  1000,  500,  250,  200,
                                          125,   100,   50,    40,    20,    10};
    auto itShutter =
        std::find_if(vecRows.begin(), vecRows.end(),
                     [](const std::pair<unsigned, int>& stRow) { return stRow.first == 49; });
    // This has to stop the test when no row has key 49, since the next check dereferences the
    // iterator.
    ASSERT_NE(vecRows.end(), itShutter);
    EXPECT_NE(vecShutters.end(),
              std::find(vecShutters.begin(), vecShutters.end(), itShutter->second));
    // The part before the rows must parse as XML whose root has at least one child element.
    EXPECT_FALSE(tabKeys(stRun.strOut.substr(0, nAt)).empty());
}

// A failed check of the library is reported in its error log under the root.
TEST_F(ToolTest, RefusedRestoreFailsAndIsLogged)
{
    // An unknown key for restore is found only while running, so the status is 1, whereas get
    // refuses 99999 up front with 2. The second restore shows that the failure does not stop later
    // commands, and --keep preserves the error log for reading.
    ToolRun stRun = run({"--keep", "restore", "99999", "restore", "34"});
    EXPECT_EQ(1, stRun.nExit);
    EXPECT_THAT(
        stRun.strErr,
        HasSubstr("sensorctl: restore: key 99999 is not in the current scheme or was refused\n"));
    EXPECT_THAT(stRun.outLines(), ElementsAre("restore: (34,50)             KEY_BRIGHTNESS"));
    EXPECT_THAT(readTestFile(copiedRoot(stRun) + kErrorLog),
                HasSubstr("restore key(99999) failed"));
}

// Bad command lines: one error line naming the problem, exit status 2, and nothing ran.
struct BadCommandLine {
    // Handed to the tool unchanged; an empty list is a valid case and stands for a call without
    // arguments.
    std::vector<std::string> vecArgs;
    // The complete error line without its newline, compared for equality, so a change in the
    // tool's wording has to be repeated here.
    std::string strError;
};

// Joins the ToolTest helpers with a parameter, so that each table entry becomes a test of its own
// with its own fixture.
class ToolBadCommandLineTest : public ToolTest,
                               public ::testing::WithParamInterface<BadCommandLine> {};

TEST_P(ToolBadCommandLineTest, NamesTheProblemInOneLine)
{
    ToolRun stRun = run(GetParam().vecArgs);
    EXPECT_EQ(2, stRun.nExit);
    EXPECT_THAT(stRun.errLines(), ElementsAre(GetParam().strError));
    // Several cases put a valid command such as status next to the bad part; empty output shows
    // that the whole line is checked before the first command runs.
    EXPECT_EQ("", stRun.strOut);
    EXPECT_FALSE(std::filesystem::exists(scratch("never.cfg")));
}

// The cases also fix some finer rules: -c reports its errors under "set", "-1" after wait is read
// as its operand and not as an option, and a near miss such as "contrats" names the nearest key
// while "nosuchkey" gets no suggestion. A good assignment before a bad one does not get carried
// out: brightness=60 followed by contrats=5 still ends with status 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolBadCommandLineTest,
    ::testing::Values(
        BadCommandLine{{"status", "frobnicate"},
                       "sensorctl: frobnicate: unknown command (see --help)"},
        BadCommandLine{{"scheme", "two"},
                       "sensorctl: scheme: bad N 'two': expected a whole number"},
        BadCommandLine{{"wait", "1s"},
                       "sensorctl: wait: bad SECONDS '1s': expected a whole number from 0"},
        BadCommandLine{{"wait", "-1"},
                       "sensorctl: wait: bad SECONDS '-1': expected a whole number from 0"},
        BadCommandLine{{"mode", "5"}, "sensorctl: mode: bad N '5': expected 0 or 1"},
        BadCommandLine{
            {"set", "(34,5x)"},
            "sensorctl: set: bad ASSIGNMENT... '(34,5x)': expected NAME=VALUE such as "
            "brightness=60, or "
            "(key,value) groups such as (34,50)(2353,60) (sensorctl keys lists the names)"},
        BadCommandLine{{"set", "brightnes=60"},
                       "sensorctl: set: unknown key 'brightnes' (nearest: brightness; sensorctl "
                       "keys lists them)"},
        BadCommandLine{{"set", "brightness=60", "contrats=5"},
                       "sensorctl: set: unknown key 'contrats' (nearest: contrast; sensorctl keys "
                       "lists them)"},
        BadCommandLine{{"-c", "brightness=60,nosuchkey=5"},
                       "sensorctl: set: unknown key 'nosuchkey' (sensorctl keys lists them)"},
        BadCommandLine{{"get", "99999"},
                       "sensorctl: get: unknown key '99999' (sensorctl keys lists them)"},
        BadCommandLine{{"get", "(34,99999)"},
                       "sensorctl: get: unknown key '99999' (sensorctl keys lists them)"},
        BadCommandLine{{"get", "34,2337"},
                       "sensorctl: get: bad KEY... '34,2337': expected key names or numbers such "
                       "as brightness 2353, "
                       "or a key list such as (34,2337) (sensorctl keys lists the names)"},
        BadCommandLine{{"restore"}, "sensorctl: restore: missing KEY (usage: restore KEY)"},
        BadCommandLine{{"--time", "25:00", "status"},
                       "sensorctl: --time: bad time '25:00': HH:MM from 00:00 to 23:59"},
        BadCommandLine{{"--channel", "0", "status"},
                       "sensorctl: --channel: bad channel '0': a number from 1 to 16"},
        BadCommandLine{
            {"--camera", "nosuch", "status"},
            "sensorctl: --camera: no sample camera 'nosuch' (samples: ipc-zoom thermal-dual)"},
        BadCommandLine{{"--root", "/nonexistent/camera", "status"},
                       "sensorctl: --root: /nonexistent/camera is not a directory"},
        BadCommandLine{{"--profile", "/nonexistent.profile", "status"},
                       "sensorctl: --profile: cannot read /nonexistent.profile"},
        BadCommandLine{{"status", "--lux", "bright"},
                       "sensorctl: --lux: bad brightness 'bright': a whole number of lux from 0"},
        BadCommandLine{{"--bogus", "status"}, "sensorctl: --bogus: unknown option (see --help)"},
        BadCommandLine{{}, "sensorctl: usage: no command given (see --help)"}));

// Failures while running: one error line, exit status 1, the other commands still run.
TEST_F(ToolTest, MissingFileFailsInOneLineAndTheRestRuns)
{
    std::string strRoot = freshRoot();
    // The failing command comes first on purpose: the encode behind it must still run, and its
    // success must not turn the exit status back to 0.
    ToolRun stRun = run({"--root", strRoot, "decode", scratch("missing.cfg"), "encode", "(34,50)",
                         scratch("ok.cfg")});
    EXPECT_EQ(1, stRun.nExit);
    EXPECT_THAT(stRun.errLines(),
                ElementsAre("sensorctl: decode: no such file: " + scratch("missing.cfg")));
    EXPECT_THAT(stRun.outLines(),
                ElementsAre("encode: " + scratch("ok.cfg") + " (1 records, 8 bytes)"));
}

// Covers two kinds of failure: malformed text, refused with status 2 before running, and a target
// directory that does not exist, which fails with status 1 while running.
TEST_F(ToolTest, FailedEncodeLeavesTheExistingFileAsItWas)
{
    std::string strRoot = freshRoot();
    std::string strFile = scratch("kept.cfg");
    ASSERT_EQ(0, run({"--root", strRoot, "encode", "(34,50)", strFile}).nExit);
    std::string strBefore = readTestFile(strFile);
    // The text starts with a complete group and breaks off inside the second, so it is refused as
    // a whole even though its first part is valid.
    ToolRun stBad = run({"--root", strRoot, "encode", "(34,50)(35,", strFile});
    EXPECT_EQ(2, stBad.nExit);
    ToolRun stNoDir = run({"--root", strRoot, "encode", "(34,60)", scratch("nodir/x.cfg")});
    EXPECT_EQ(1, stNoDir.nExit);
    EXPECT_THAT(stNoDir.errLines(),
                ElementsAre("sensorctl: encode: no directory " + scratch("nodir") + " for " +
                            scratch("nodir/x.cfg")));
    EXPECT_EQ(strBefore, readTestFile(strFile));
    // Encode must not create the missing parent directory on its own.
    EXPECT_FALSE(std::filesystem::exists(scratch("nodir")));
}

// A root without the camera's machine file cannot bring a channel up: that is said once, and
// later channel commands only say that the channel is not up.
TEST_F(ToolTest, RootWithoutModuleConfigurationCannotBringTheChannelUp)
{
    std::string strRoot = freshRoot();
    ASSERT_FALSE(strRoot.empty());  // else the file removed below is the machine's own
    std::filesystem::remove(strRoot + "/hd1/moduleConfig/moduleConfig.xml");
    // Both commands need the channel. The first triggers the bring-up, whose failure is reported
    // under "root" and not under "status"; get then adds only its short line, which makes exactly
    // two.
    ToolRun stRun = run({"--root", strRoot, "status", "get", "(34)"});
    EXPECT_EQ(1, stRun.nExit);
    EXPECT_THAT(stRun.errLines(),
                ElementsAre("sensorctl: root: cannot read the module configuration " + strRoot +
                                "/hd1/moduleConfig/moduleConfig.xml",
                            "sensorctl: get: channel 1 is not up"));
    EXPECT_EQ("", stRun.strOut);
}

TEST_F(ToolTest, HelpListsEveryCommand)
{
    ToolRun stRun = run({"--help"});
    ASSERT_EQ(0, stRun.nExit);
    // The two spaces put before each entry match the indentation of the help's entries, so a word
    // inside a description is less likely to satisfy the check. A new command or option is covered
    // only once it is added to this list.
    for (const char* szCommand : {"status",
                                  "list",
                                  "set ASSIGNMENT...",
                                  "get KEY...",
                                  "keys",
                                  "all",
                                  "style [FILE]",
                                  "defaults",
                                  "flush",
                                  "scheme [N]",
                                  "mode [N]",
                                  "restore KEY",
                                  "restore-ae",
                                  "last",
                                  "reset",
                                  "range CMD",
                                  "check TEXT",
                                  "wait SECONDS",
                                  "decode FILE",
                                  "encode TEXT FILE",
                                  "merge DETAIL STYLE DIVERSITY",
                                  "adapt STYLE",
                                  "help [COMMAND]",
                                  "--trace",
                                  "--time HH:MM",
                                  "--night",
                                  "--json",
                                  "--force",
                                  "--keep",
                                  "--all",
                                  "--lux N",
                                  "-h, --help",
                                  "--version"})
        EXPECT_THAT(stRun.strOut, HasSubstr(std::string("  ") + szCommand)) << szCommand;
    // The longest usage still leaves room before its text.
    EXPECT_THAT(stRun.strOut, HasSubstr("merge DETAIL STYLE DIVERSITY  merge"));
}

// The library's writer answers success whatever happened, so flush checks the file itself.
TEST_F(ToolTest, FlushThatWroteNothingFails)
{
    // This run only serves to obtain a kept camera copy whose files can be tampered with before
    // the real run.
    ToolRun stFirst = run({"status", "--keep"});
    ASSERT_EQ(0, stFirst.nExit) << stFirst.strErr;
    std::string strRoot = copiedRoot(stFirst);
    ASSERT_FALSE(strRoot.empty());  // else the file replaced below is the machine's own
    std::string strFile = strRoot + "/mnt/mtd/code/config_file/sensor1_0.cfg";
    std::filesystem::remove(strFile);
    // A directory now stands where the scheme file belongs, so it cannot be opened for writing.
    // The entry inside keeps it from being empty, so a plain remove or a rename over it fails as
    // well.
    std::filesystem::create_directories(strFile + "/occupied");
    ToolRun stRun = run({"--root", strRoot, "set", "(34,61)", "flush"});
    EXPECT_EQ(1, stRun.nExit);
    // The message gives the path as the camera sees it, without the root in front, so the expected
    // text does not depend on where the copy lies.
    EXPECT_THAT(stRun.strErr,
                HasSubstr("sensorctl: flush: scheme 0 was not written to "
                          "/mnt/mtd/code/config_file/sensor1_0.cfg (see the error log)\n"));
    // The failed flush must also leave what occupies the path alone, not clear it away to make
    // room.
    EXPECT_TRUE(std::filesystem::is_directory(strFile));
}
