// Tests of the debug switch file, the five report kinds, the logged notice and the abort.
#define SENSOR_SOURCE_FILE "SensorDebugTest.cpp"

#include <cstring>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "diag/SensorDebug.h"
#include "tests/diag/DiagTestSupport.h"

namespace {

// Checks the diagnostic reports end to end: a test arranges the switch file, runs code holding
// report macros with stdout captured, then compares the printed text and the error log entries
// with exact expectations. The report functions store their own line in a global just before
// reporting, so an expected header can be built only after the capture has run. Level and abort
// flag are process-wide and outlive a test; they are refreshed from the switch file by
// updateDebugLevel() and by the reports themselves, so many tests only write the file and report.
// The death tests come last and run the aborting report in a child process.
const char* const kTags[] = {"[sensor assert]", "[sensor warn]", "[sensor err]", "[sensor dbg]",
                             "[sensor info]"};

// Line numbers of the report sites below, for the exact headers: each is set on the line just
// before its report.
int g_nAssertLine = 0;
int g_nPlainAssertLine = 0;
int g_nWarnLine = 0;
int g_nErrLine = 0;
int g_nDbgLine = 0;
int g_nInfoLine = 0;
int g_nNoticeLine = 0;

// A function that reports its failed check and carries on to its own result.
int halveEven(int value)
{
    // Nothing may be put between this line and the report: with one more line there, the stored
    // number would be one too low and each header built from it would stop matching.
    g_nAssertLine = __LINE__ + 1;  // the report on the next line
    SENSOR_ASSERT(value % 2 == 0, "value(%d) is odd\n", value);
    // Reached after a failed check too, as long as the abort switch is off. halveEven(5) reports
    // and still returns 2, because integer division drops the half.
    return value / 2;
}

// Covers the check without a format text; the report must then cope with an empty detail.
void checkWithoutDetail(int value)
{
    g_nPlainAssertLine = __LINE__ + 1;  // the report on the next line
    SENSOR_ASSERT(value > 0);
}

// A check whose work is done before it, reported under the text of that work.
int g_nGivenTextLine = 0;
int g_nWorkCalls = 0;
int failingWork()
{
    ++g_nWorkCalls;
    return -1;
}
void checkUnderGivenText()
{
    const int nRet = failingWork();
    g_nGivenTextLine = __LINE__ + 1;  // the report on the next line
    SENSOR_ASSERT_TEXT(0 == nRet, "0 == failingWork()", "nRet(%d)\n", nRet);
}

// Reports run from the most verbose kind down to the failed check in halveEven(3), and the
// expected output at level 7 repeats this order. Lower levels drop kinds from the front: level 4
// leaves only the warning and the assertion.
void emitEveryKind()
{
    g_nInfoLine = __LINE__ + 1;  // the report on the next line
    SENSOR_INFO("info %d\n", 7);
    g_nDbgLine = __LINE__ + 1;  // the report on the next line
    SENSOR_DBG_COLOUR(SENSOR_COLOUR_WHITE, "dbg %s\n", "trace");
    g_nErrLine = __LINE__ + 1;  // the report on the next line
    SENSOR_ERR("err %d\n", 6);
    g_nWarnLine = __LINE__ + 1;  // the report on the next line
    SENSOR_WARN("warn %d\n", 4);
    halveEven(3);
}

void emitNotice()
{
    g_nNoticeLine = __LINE__ + 1;  // the report on the next line
    SENSOR_NOTICE("cmd_list[%d]=%d\n", 1, 777);
}

std::string header(const char* tag, const char* function, int line)
{
    return std::string(tag) + " file:SensorDebugTest.cpp fun:" + function +
           " line:" + std::to_string(line) + "\n";
}

// Same text as header() but without the tag, because logEntries() splits the tag off into its own
// field.
std::string logHeader(const char* function, int line)
{
    return "file:SensorDebugTest.cpp fun:" + std::string(function) +
           " line:" + std::to_string(line) + "\n";
}

std::set<std::string> tagsShown(const std::string& output)
{
    std::set<std::string> shown;
    for (const char* tag : kTags) {
        // The " file:" after the tag ties the match to a report's header, so a tag appearing
        // inside some message text would not count as a shown report.
        if (output.find(std::string(tag) + " file:") != std::string::npos) {
            shown.insert(tag);
        }
    }
    return shown;
}

// One content of the switch file (or none) and what it must lead to.
struct SwitchCase {
    const char* name;
    // False leaves the file out altogether, which is a different case from a file that exists with
    // empty content.
    bool present;
    const char* content;
    int level;
    // When true, the test stops after the two values, so shown and logEntries are not compared for
    // that case.
    bool abort;
    std::set<std::string> shown;
    // A failed check with detail logs three entries (header, condition, detail) and a warning two
    // (header, text). Info, debug and error reports add none, which is why the count is 3, 5 or 0.
    size_t logEntries;
};

// Names a case in failure messages.
inline void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

// The first line gives the level and the second the abort flag, each read from its leading number.
// "6abc" gives 6 and "abc" gives 0, while an empty file keeps the default 1. For the flag, "-3x"
// counts as on because it is not zero, and "none" counts as off.
const SwitchCase kSwitchCases[] = {
    {"NoFile", false, "", 1, false, {"[sensor assert]"}, 3},
    {"Level7Abort0",
     true,
     "7\n0\n",
     7,
     false,
     {"[sensor assert]", "[sensor warn]", "[sensor err]", "[sensor dbg]", "[sensor info]"},
     5},
    {"LevelMinus1", true, "-1\n", -1, false, {}, 0},
    {"SixThenLetters",
     true,
     "6abc\n",
     6,
     false,
     {"[sensor assert]", "[sensor warn]", "[sensor err]", "[sensor dbg]"},
     5},
    {"Level4ShowsWarnings", true, "4\n", 4, false, {"[sensor assert]", "[sensor warn]"}, 5},
    {"LettersGiveLevel0", true, "abc\n", 0, false, {"[sensor assert]"}, 3},
    {"EmptyFile", true, "", 1, false, {"[sensor assert]"}, 3},
    {"BlanksAndSign", true, "  +5\n  -3x\n", 5, true, {}, 0},
    {"SecondLineWithoutNumber", true, "2\nnone\n", 2, false, {"[sensor assert]"}, 3},
};

class SwitchFileTest : public DiagFixture, public ::testing::WithParamInterface<SwitchCase> {};

}  // namespace

TEST_P(SwitchFileTest, LevelAbortShownKindsAndLog)
{
    const SwitchCase& c = GetParam();
    if (c.present) {
        writeSwitch(c.content);
    }
    // Needed without a file as well: the globals may still hold the values of the previous case,
    // and this call brings them back to the defaults.
    updateDebugLevel();
    EXPECT_EQ(c.level, g_nDebugLevel.load());
    EXPECT_EQ(c.abort, g_bEnAssert.load());
    if (c.abort) {
        return;  // reports would abort; the abort itself has its death test
    }
    std::string output = captureStdout(emitEveryKind);
    EXPECT_EQ(c.shown, tagsShown(output)) << output;
    EXPECT_EQ(c.logEntries, logEntries().size());
}

INSTANTIATE_TEST_SUITE_P(Diag, SwitchFileTest, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             // The name becomes part of the test's name, so googletest accepts
                             // only letters, digits and underscores here, and each name must be
                             // unique.
                             return std::string(info.param.name);
                         });

using ReportFormatTest = DiagFixture;

TEST_F(ReportFormatTest, AssertionWithoutSwitchFileIsTwoRedBlocksAndThreeLogEntries)
{
    int result = 0;
    std::string output = captureStdout([&] { result = halveEven(5); });
    EXPECT_EQ(2, result);
    std::string red = colourPrefix(0, 31);
    EXPECT_EQ(red + header(kAssertTag, "halveEven", g_nAssertLine) +
                  "value % 2 == 0   ~~~Assertion failed.\n" + kColourReset + red +
                  "value(5) is odd\n" + kColourReset,
              output);
    // The console shows header and condition as one coloured block, but the log holds them as
    // separate entries, so two blocks become three entries.
    std::vector<LogEntry> expected = {
        {kAssertTag, logHeader("halveEven", g_nAssertLine)},
        {kAssertTag, "value % 2 == 0   ~~~Assertion failed.\n"},
        {kAssertTag, "value(5) is odd\n"},
    };
    EXPECT_EQ(expected, logEntries());
}

TEST_F(ReportFormatTest, AssertionWithoutDetailGivesBareColoursAndAnEmptyLogEntry)
{
    std::string output = captureStdout([] { checkWithoutDetail(-4); });
    std::string red = colourPrefix(0, 31);
    // The second block is still printed for the empty detail, as a colour prefix followed directly
    // by the reset.
    EXPECT_EQ(red + header(kAssertTag, "checkWithoutDetail", g_nPlainAssertLine) +
                  "value > 0   ~~~Assertion failed.\n" + kColourReset + red + kColourReset,
              output);
    std::vector<LogEntry> entries = logEntries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ((LogEntry{kAssertTag, "value > 0   ~~~Assertion failed.\n"}), entries[1]);
    // The text has no newline here: logEntries() adds one only when something follows the tag on
    // the line.
    EXPECT_EQ((LogEntry{kAssertTag, ""}), entries[2]);
}

TEST_F(ReportFormatTest, AssertionUnderAGivenTextPrintsThatTextAndDoesTheWorkOnce)
{
    g_nWorkCalls = 0;
    std::string output = captureStdout(checkUnderGivenText);
    EXPECT_EQ(1, g_nWorkCalls);
    std::string red = colourPrefix(0, 31);
    EXPECT_EQ(red + header(kAssertTag, "checkUnderGivenText", g_nGivenTextLine) +
                  "0 == failingWork()   ~~~Assertion failed.\n" + kColourReset + red +
                  "nRet(-1)\n" + kColourReset,
              output);
}

TEST_F(ReportFormatTest, EveryKindAtLevel7HasItsTagColourAndLogRule)
{
    writeSwitch("7\n0\n");
    std::string output = captureStdout(emitEveryKind);
    // Errors and warnings use colour 0, so their prefix is two resets in a row and not a colour of
    // their own.
    std::string plain = colourPrefix(0, 0);
    std::string red = colourPrefix(0, 31);
    std::string expected =
        colourPrefix(0, 35) + header("[sensor info]", "emitEveryKind", g_nInfoLine) + "info 7\n" +
        kColourReset + colourPrefix(0, 37) + header("[sensor dbg]", "emitEveryKind", g_nDbgLine) +
        "dbg trace\n" + kColourReset + plain + header("[sensor err]", "emitEveryKind", g_nErrLine) +
        "err 6\n" + kColourReset + plain + header(kWarnTag, "emitEveryKind", g_nWarnLine) +
        "warn 4\n" + kColourReset + red + header(kAssertTag, "halveEven", g_nAssertLine) +
        "value % 2 == 0   ~~~Assertion failed.\n" + kColourReset + red + "value(3) is odd\n" +
        kColourReset;
    EXPECT_EQ(expected, output);
    // Five kinds are printed, yet only the warning and the assertion reach the log.
    std::vector<LogEntry> expectedLog = {
        {kWarnTag, logHeader("emitEveryKind", g_nWarnLine)},
        {kWarnTag, "warn 4\n"},
        {kAssertTag, logHeader("halveEven", g_nAssertLine)},
        {kAssertTag, "value % 2 == 0   ~~~Assertion failed.\n"},
        {kAssertTag, "value(3) is odd\n"},
    };
    EXPECT_EQ(expectedLog, logEntries());
}

TEST_F(ReportFormatTest, PlainDebugTraceHasNoColourOfItsOwn)
{
    writeSwitch("6\n");
    int line = 0;
    std::string output = captureStdout([&] {
        line = __LINE__ + 1;  // the report on the next line
        SENSOR_DBG("x=%d\n", 1);
    });
    // The report sits inside a lambda, whose function name is operator(), so that is what the
    // header carries.
    EXPECT_EQ(colourPrefix(0, 0) + "[sensor dbg] file:SensorDebugTest.cpp fun:operator() line:" +
                  std::to_string(line) + "\nx=1\n" + kColourReset,
              output);
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(ReportFormatTest, NoticeIsLoggedUnderTheAssertTagWithoutRedAndNeverAborts)
{
    // Level 0 still shows the notice, and the abort switch is on. The checks after the capture run
    // in this same process, so they are reached only because a notice does not abort.
    writeSwitch("0\n1\n");
    std::string output = captureStdout(emitNotice);
    EXPECT_EQ(colourPrefix(0, 0) + header(kAssertTag, "emitNotice", g_nNoticeLine) +
                  "cmd_list[1]=777\n" + kColourReset,
              output);
    std::vector<LogEntry> expected = {{kAssertTag, logHeader("emitNotice", g_nNoticeLine)},
                                      {kAssertTag, "cmd_list[1]=777\n"}};
    EXPECT_EQ(expected, logEntries());
}

TEST_F(ReportFormatTest, NoticeIsSilencedByANegativeLevel)
{
    writeSwitch("-1\n");
    EXPECT_EQ("", captureStdout(emitNotice));
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(ReportFormatTest, BareColouredLineFollowsItsThreshold)
{
    auto line = [] {
        // The first argument is the threshold: nothing is printed at the default level 1, and the
        // line appears at level 6. It carries no header and leaves no log entry.
        sensorColourLine(5, SENSOR_COLOUR_GREEN, "not find (%d) \n", 42);
    };
    EXPECT_EQ("", captureStdout(line));
    writeSwitch("6\n");
    EXPECT_EQ(colourPrefix(0, 32) + "not find (42) \n" + kColourReset, captureStdout(line));
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(ReportFormatTest, LongCheckTextIsPrintedAndLoggedWhole)
{
    // As long as the longest check of the library (the accepted device types).
    const std::string check(926, 'c');
    const std::string detail(5000, 'd');
    std::string output = captureStdout([&] {
        // Called directly and not through the macro, so that the test can choose file, function,
        // line and a check text of any length.
        sensorReportAssert("sensor.cpp", "initSysConf", 77, check.c_str(), "int initSysConf()",
                           "%s\n", detail.c_str());
    });
    std::string assertionLine = check + "   ~~~Assertion failed.\n";
    EXPECT_NE(std::string::npos, output.find(assertionLine));
    // Looking for the reset right behind the detail proves that the end of the 5000 characters was
    // not cut off.
    EXPECT_NE(std::string::npos, output.find(detail + "\n" + kColourReset));
    std::vector<LogEntry> expected = {{kAssertTag, "file:sensor.cpp fun:initSysConf line:77\n"},
                                      {kAssertTag, assertionLine},
                                      {kAssertTag, detail + "\n"}};
    EXPECT_EQ(expected, logEntries());
}

TEST_F(ReportFormatTest, RemovingTheSwitchFileRestoresTheDefaultsAtTheNextReport)
{
    writeSwitch("7\n1\n");
    updateDebugLevel();
    // Fatal on purpose: if the values did not differ from the defaults here, the later checks
    // would prove nothing.
    ASSERT_EQ(7, g_nDebugLevel.load());
    ASSERT_TRUE(g_bEnAssert.load());
    removeSwitch();
    // No updateDebugLevel() comes first, so the report itself has to notice the missing file. With
    // the old values it would have printed, since level 7 shows debug traces.
    EXPECT_EQ("", captureStdout([] { SENSOR_DBG("hidden\n"); }));
    EXPECT_EQ(1, g_nDebugLevel.load());
    EXPECT_FALSE(g_bEnAssert.load());
}

// Things at the switch path that are there but are no file to read; each is made at the path.
struct NonFileCase {
    const char* szWhat;
    bool (*fnMake)(const std::string& p_strPath);
};

const NonFileCase kNonFileCases[] = {
    // Opened for reading the ordinary way, a FIFO without a writer holds the reader forever.
    {"a FIFO",
     [](const std::string& p_strPath) {
         return mkfifo(p_strPath.c_str(), 0666) == 0;
     }},
    {"a socket",
     [](const std::string& p_strPath) {
         sockaddr_un stAddress = {};
         stAddress.sun_family = AF_UNIX;
         if (p_strPath.size() >= sizeof(stAddress.sun_path))
             return false;
         std::memcpy(stAddress.sun_path, p_strPath.c_str(), p_strPath.size() + 1);
         const int nSocket = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bBound = nSocket >= 0 && bind(nSocket, reinterpret_cast<sockaddr*>(&stAddress),
                                                  sizeof(stAddress)) == 0;
         if (nSocket >= 0)
             close(nSocket);
         return bBound;
     }},
    {"a directory",
     [](const std::string& p_strPath) {
         return mkdir(p_strPath.c_str(), 0755) == 0;
     }},
};

// Long enough for any report on a loaded machine; only a report that blocks reaches it.
const unsigned kHangSeconds = 60;

TEST_F(ReportFormatTest, WhatIsNoFileAtTheSwitchPathKeepsThePreviousValuesWithoutBlocking)
{
    const std::string strPath = m_objRoot.path(kSwitchFile);
    for (const NonFileCase& stCase : kNonFileCases) {
        writeSwitch("6\n1\n");
        updateDebugLevel();
        ASSERT_EQ(6, g_nDebugLevel.load()) << stCase.szWhat;
        removeSwitch();
        ASSERT_TRUE(stCase.fnMake(strPath)) << stCase.szWhat;
        // A report that blocked would end the whole program here rather than wait for ever.
        alarm(kHangSeconds);
        const std::string strShown = captureStdout([] { SENSOR_DBG("shown\n"); });
        updateDebugLevel();
        alarm(0);
        EXPECT_NE(std::string::npos, strShown.find("shown")) << stCase.szWhat;
        EXPECT_EQ(6, g_nDebugLevel.load()) << stCase.szWhat;
        EXPECT_TRUE(g_bEnAssert.load()) << stCase.szWhat;
        // Replaced by a file again, it counts at the next report.
        std::filesystem::remove(strPath);
        writeSwitch("2\n");
        EXPECT_EQ("", captureStdout([] { SENSOR_DBG("hidden\n"); })) << stCase.szWhat;
        EXPECT_EQ(2, g_nDebugLevel.load()) << stCase.szWhat;
        EXPECT_FALSE(g_bEnAssert.load()) << stCase.szWhat;
        removeSwitch();
    }
}

TEST_F(ReportFormatTest, UnwritableLogNeverChangesTheCallersResult)
{
    // A plain file where the log's directory should be: the logger cannot create the log.
    std::filesystem::remove_all(m_objRoot.path("/mnt/mtd/log"));
    std::ofstream(m_objRoot.path("/mnt/mtd/log")) << "not a directory";
    int result = 0;
    std::string output = captureStdout([&] { result = halveEven(9); });
    EXPECT_EQ(4, result);
    EXPECT_NE(std::string::npos, output.find("value(9) is odd\n"));
}

using AbortDeathTest = DiagFixture;

TEST_F(AbortDeathTest, EmptyFirstLineAndSecondLine1AbortAfterTheReport)
{
    // The fast style forks the running test without starting the program again, so the child works
    // on this test's scratch root and its log can be read here.
    GTEST_FLAG_SET(death_test_style, "fast");
    writeSwitch("\n1\n");
    updateDebugLevel();
    EXPECT_EQ(1, g_nDebugLevel.load());
    EXPECT_TRUE(g_bEnAssert.load());
    // The pattern takes any line number because g_nAssertLine is set only in the child; this
    // process never sees the new value.
    EXPECT_DEATH(halveEven(1),
                 "SensorDebugTest.cpp:[0-9]+: int \\{anonymous\\}::halveEven\\(int\\): "
                 "Assertion `bRet' failed");
    // The forked child shared this root: its report reached the log before the abort.
    std::vector<LogEntry> entries = logEntries();
    ASSERT_EQ(3u, entries.size());
    // The detail is the last thing logged, so finding it shows that the whole report was written
    // before the abort.
    EXPECT_EQ((LogEntry{kAssertTag, "value(1) is odd\n"}), entries[2]);
}

TEST_F(AbortDeathTest, AbortSwitchAloneAbortsEvenWhenSilenced)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    writeSwitch("-1\n1\n");
    // Level -1 hides both the printed and the logged report, but a failed check still ends the
    // process when the second line is 1.
    EXPECT_DEATH(checkWithoutDetail(0), "Assertion `bRet' failed");
    EXPECT_TRUE(logEntries().empty());
}
