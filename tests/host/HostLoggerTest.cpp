// Tests of the PC OVLogger: entry format, directory creation, rotation limits and failures.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/HostTestControls.h"
#include "interfaces/OVLogger.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// Writes entries through OVLogger into a scratch directory and reads the resulting files back line
// by line. The fixture fixes the clock at 07:30 so that the time part of each stamp is known,
// while the date is checked for its shape only. Two helpers take lines apart: afterStamp validates
// the stamp and returns the tag and text, and textsOf keeps just the last word. A logger needs a
// successful init() before writeLog(), and tests often create a new logger for each entry, so size
// and rotation state must come from the files and not from the object.
std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text after "<date> <time> <tag> " of every entry of a log file.
std::vector<std::string> textsOf(const std::string& path)
{
    std::vector<std::string> texts;
    // Cuts behind the last space, so it suits only texts without spaces: "no newline" would come
    // back as "newline".
    for (const std::string& line : linesOf(path))
        texts.push_back(line.substr(line.rfind(' ') + 1));
    return texts;
}

// The rest of a log line after "YYYY-MM-DD <clock> "; "" when the line does not start so.
std::string afterStamp(const std::string& line, const std::string& clock)
{
    // A 'd' stands for any digit and the other characters for themselves, including the space at
    // the end, 11 characters in all.
    const std::string kDateShape = "dddd-dd-dd ";
    // Must come first, since the checks below index the line without testing its length. With
    // "07:30:00" a line needs at least 11 + 8 + 1 = 20 characters.
    if (line.size() < kDateShape.size() + clock.size() + 1)
        return "";
    for (size_t i = 0; i < kDateShape.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold.
        bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (kDateShape[i] == 'd' ? !digit : line[i] != kDateShape[i])
            return "";
    }
    if (line.compare(kDateShape.size(), clock.size(), clock) != 0 ||
        line[kDateShape.size() + clock.size()] != ' ')
        return "";
    return line.substr(kDateShape.size() + clock.size() + 1);
}

class OVLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { hosttest::setClock(7, 30); }
    // Undoes the fixed clock, so that later tests do not run with it.
    void TearDown() override { hosttest::clearAll(); }

    std::string logPath() const { return m_objRoot.path("/mnt/mtd/log/SensorError.log"); }

    ScratchRoot m_objRoot;
};

TEST_F(OVLoggerTest, CreatesTheDirectoryAndWritesOneStampedLinePerEntry)
{
    // Makes sure the directory is really missing, so that its later existence is the logger's
    // doing.
    ASSERT_FALSE(std::filesystem::exists(m_objRoot.path("/mnt/mtd/log")));
    OVLogger objLogger;
    ASSERT_TRUE(objLogger.init(logPath(), 10240, 3));
    // The three texts cover a newline of their own, none, and no text at all. A second newline
    // after "header" would show up as a fourth line.
    EXPECT_TRUE(objLogger.writeLog("[sensor assert]", "header\n"));
    EXPECT_TRUE(objLogger.writeLog("[sensor assert]", "no newline"));
    EXPECT_TRUE(objLogger.writeLog("[sensor warn]", ""));

    std::vector<std::string> lines = linesOf(logPath());
    ASSERT_EQ(3u, lines.size()) << readTestFile(logPath());
    // The entry with empty text ends directly after its tag, without a trailing space.
    const char* const kExpected[] = {"[sensor assert] header", "[sensor assert] no newline",
                                     "[sensor warn]"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(kExpected[i], afterStamp(lines[i], "07:30:00")) << lines[i];
}

// A log already past 4 GiB (sparse here) is measured whole, also on a 32-bit board, and so is
// rotated away before the next entry instead of being appended to.
TEST_F(OVLoggerTest, ALogPastFourGibibytesIsRotated)
{
    // In 32 bits this size would be 10, far below the limit of 10240, and the log would wrongly
    // count as small.
    const std::uintmax_t kHugeLog = (std::uintmax_t(1) << 32) + 10;
    // resize_file can only extend a file that exists.
    m_objRoot.writeFile("/mnt/mtd/log/SensorError.log", "");
    std::filesystem::resize_file(logPath(), kHugeLog);
    OVLogger objLogger;
    ASSERT_TRUE(objLogger.init(logPath(), 10240, 3));
    EXPECT_TRUE(objLogger.writeLog("[sensor warn]", "after the huge log"));
    EXPECT_EQ(kHugeLog, std::filesystem::file_size(logPath() + ".1"));
    std::vector<std::string> lines = linesOf(logPath());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("[sensor warn] after the huge log", afterStamp(lines[0], "07:30:00"));
}

TEST_F(OVLoggerTest, LongTextIsLoggedWhole)
{
    const std::string kCheck(926, 'c');
    OVLogger objLogger;
    ASSERT_TRUE(objLogger.init(logPath(), 10240, 3));
    ASSERT_TRUE(objLogger.writeLog("[sensor assert]", kCheck + "\n"));
    // The space before and the newline after the text in the search pattern prove that it was
    // neither cut nor split over two lines.
    EXPECT_NE(std::string::npos, readTestFile(logPath()).find(" " + kCheck + "\n"));
}

struct RotationCase {
    const char* szName;
    int nMaxCount;
    int nEntries;
    // Entry numbers expected in the log and then in .1, .2, ...; the file after the last
    // one listed must not exist.
    std::vector<std::vector<std::string>> vecFiles;
};

TEST_F(OVLoggerTest, RotatesBySizeAndKeepsCountFiles)
{
    // Every entry is "YYYY-MM-DD 07:30:00 T NN\n", 25 bytes: three fit into 80 bytes.
    const int kMaxSize = 80;
    // In the first row entries 00 to 02 fill the log, 03 pushes them to .1, 06 pushes them to .2,
    // and 09 drops them because only three files are kept. With a count of one there is no .1, and
    // the full log is simply discarded. Three entries make 75 bytes; a fourth would make 100.
    const RotationCase kCases[] = {
        {"three files", 3, 10, {{"09"}, {"06", "07", "08"}, {"03", "04", "05"}}},
        {"exactly full", 3, 3, {{"00", "01", "02"}}},
        {"two files", 2, 7, {{"06"}, {"03", "04", "05"}}},
        {"one file", 1, 5, {{"03", "04"}}},
    };
    for (const RotationCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        // Rotated files of the previous row would otherwise be found by the check that no further
        // file exists.
        std::filesystem::remove_all(m_objRoot.path("/mnt"));
        for (int n = 0; n < c.nEntries; ++n) {
            OVLogger objLogger;  // one logger per entry, as the library uses it
            // Setting up a logger on an existing log must neither empty it nor lose count of its
            // size.
            ASSERT_TRUE(objLogger.init(logPath(), kMaxSize, c.nMaxCount));
            char text[16];
            std::snprintf(text, sizeof(text), "%02d", n);
            ASSERT_TRUE(objLogger.writeLog("T", text));
        }
        for (size_t i = 0; i < c.vecFiles.size(); ++i) {
            std::string path = i == 0 ? logPath() : logPath() + "." + std::to_string(i);
            EXPECT_EQ(c.vecFiles[i], textsOf(path)) << path;
            EXPECT_LE(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kMaxSize));
        }
        // With three files listed, ".3" must be missing. In the "exactly full" row it is ".1", so
        // a full log is not rotated until another entry needs room.
        EXPECT_FALSE(std::filesystem::exists(logPath() + "." + std::to_string(c.vecFiles.size())));
    }
}

TEST_F(OVLoggerTest, EntryLargerThanTheLimitGoesAloneIntoAFreshFile)
{
    OVLogger objLogger;
    // The "small" entry takes 28 bytes. The next takes 123, more than 40 even in an empty file, so
    // it is written there after one rotation rather than refused.
    ASSERT_TRUE(objLogger.init(logPath(), 40, 2));
    ASSERT_TRUE(objLogger.writeLog("T", "small"));
    ASSERT_TRUE(objLogger.writeLog("T", std::string(100, 'L')));
    EXPECT_EQ(std::vector<std::string>{"small"}, textsOf(logPath() + ".1"));
    EXPECT_EQ(std::vector<std::string>{std::string(100, 'L')}, textsOf(logPath()));
}

TEST_F(OVLoggerTest, FailuresGiveFalseWithoutThrowing)
{
    OVLogger objUnset;
    EXPECT_FALSE(objUnset.writeLog("T", "never initialised"));

    OVLogger objBad;
    EXPECT_FALSE(objBad.init("", 10240, 3));
    EXPECT_FALSE(objBad.init(logPath(), 0, 3));
    EXPECT_FALSE(objBad.init(logPath(), 10240, 0));
    // A refused init leaves the logger unusable, just like one that was never initialised.
    EXPECT_FALSE(objBad.writeLog("T", "after a refused init"));
    EXPECT_FALSE(std::filesystem::exists(logPath()));

    // A regular file where the log's directory should be: nothing can be created below it.
    std::string blocker = m_objRoot.path("/blocker");
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // logger is used.
    std::ofstream(blocker) << "x";
    OVLogger objBlocked;
    // init() accepts a path that cannot be written; the failure shows only in writeLog().
    ASSERT_TRUE(objBlocked.init(blocker + "/log/SensorError.log", 10240, 3));
    EXPECT_FALSE(objBlocked.writeLog("T", "text"));

    // The log path itself is a directory.
    std::filesystem::create_directories(logPath());
    OVLogger objDirectory;
    ASSERT_TRUE(objDirectory.init(logPath(), 10240, 3));
    EXPECT_FALSE(objDirectory.writeLog("T", "text"));
}

TEST_F(OVLoggerTest, ConcurrentLoggersLoseNoEntry)
{
    const int kThreads = 4;
    const int kEntriesEach = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            // Each entry has its own logger, so whatever keeps the entries apart must work across
            // objects and not just within one.
            for (int n = 0; n < kEntriesEach; ++n) {
                OVLogger objLogger;
                // The limit of 1048576 bytes is far above the 800 entries of at most 28 bytes, so
                // no rotation moves entries out of the file that is counted. A failed write is not
                // reported here but shows as a missing entry.
                if (objLogger.init(logPath(), 1 << 20, 3))
                    objLogger.writeLog("T", std::to_string(t) + "-" + std::to_string(n));
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    std::vector<std::string> texts = textsOf(logPath());
    EXPECT_EQ(static_cast<size_t>(kThreads * kEntriesEach), texts.size());
    // unique only compares neighbours, hence the sort. Count and uniqueness together prove the
    // result: a lost entry could otherwise be hidden by a doubled one.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts.end(), std::unique(texts.begin(), texts.end()));
}

}  // namespace
