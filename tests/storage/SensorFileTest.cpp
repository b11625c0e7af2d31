// Tests of the parameter files, the version file and the whole-file helpers.
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/HostileFiles.h"
#include "tests/storage/StorageTestSupport.h"

namespace {

// Ordered as the rows must appear in the file. 2337 and 8000 need two bytes each, so a writer that
// swapped or dropped key bytes would show.
const KeyVal kThreeRows[] = {{34, 50}, {2337, 60}, {8000, 1}};
// Each row takes eight bytes, the key first and then the value, both as four bytes with the lowest
// first. 2337 is 0x0921 and so begins the second row as 21 09; 8000 is 0x1F40 and begins the third
// as 40 1F.
const Bytes kThreeRowBytes = {0x22, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
                              0x21, 0x09, 0x00, 0x00, 0x3C, 0x00, 0x00, 0x00,
                              0x40, 0x1F, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
// A value no file in these tests holds, to see which rows a read left alone.
const KeyVal kUntouched = {0xDEAD, -77};

// Gives a table in which every row is the marker, so that a row a read leaves alone can be told
// from one it filled, and a whole table can be compared at once.
std::vector<KeyVal> untouchedTable(size_t rows)
{
    return std::vector<KeyVal>(rows, kUntouched);
}

}  // namespace

using ParamFileTest = StorageFixture;

TEST_F(ParamFileTest, ThreeRowsGiveTheTwentyFourLittleEndianBytes)
{
    std::string path = paramFile("sensor1_0.cfg");
    std::vector<KeyVal> table(std::begin(kThreeRows), std::end(kThreeRows));
    std::string output;
    // The writer takes its path as a plain char*, so the string's own buffer is passed instead of
    // c_str(), here and wherever &path[0] appears below.
    output =
        captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyValToFile(&path[0], table.data(), 3)); });
    EXPECT_EQ("", output);
    EXPECT_EQ(kThreeRowBytes, readBytes(path));
    // Comparing the whole directory listing also proves that no temporary sibling is left after a
    // successful write.
    EXPECT_EQ(std::vector<std::string>{"sensor1_0.cfg"}, paramDirNames());
}

TEST_F(ParamFileTest, MinusOneIsStoredAsFourFFBytesAndReadBack)
{
    std::string path = paramFile("sensor1_1.cfg");
    // INT_MAX is 0x7FFFFFFF, so the key ends in 7F and only the value's four bytes are all FF; a
    // row written value first would not match.
    KeyVal row[] = {{INT_MAX, -1}};
    keyValToFile(&path[0], row, 1);
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}), readBytes(path));
    KeyVal back[] = {kUntouched};
    EXPECT_EQ(SNS_SUCCESS, keyValFromFile(&path[0], back, 1));
    EXPECT_EQ(row[0], back[0]);
}

TEST_F(ParamFileTest, RewriteReplacesALongerFileWhole)
{
    std::string path = paramFile("sensor1_0.cfg");
    // 64 bytes are more than the 24 written, so a rewrite that did not drop the old tail would
    // leave 40 bytes of 0xAB behind.
    writeBytes(path, Bytes(64, 0xAB));
    std::vector<KeyVal> table(std::begin(kThreeRows), std::end(kThreeRows));
    keyValToFile(&path[0], table.data(), 3);
    EXPECT_EQ(kThreeRowBytes, readBytes(path));
}

// A file of some bytes read into a three-row table.
struct ReadCase {
    const char* name;
    size_t fileBytes;  // taken from the 24 bytes, then padded with 0x55
    // What keyValFromFile must answer when asked for three rows.
    int result;
    // Rows from the front that must hold the file's data; the rows after them must still hold the
    // marker.
    size_t rowsFilled;
    // Whether the check of the size read must print its report; when false, the read must print
    // nothing at all.
    bool sizeReport;
};

// Names a case in failure messages.
inline void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Three rows need 24 bytes. With 16 the read fails, yet 16 / 8 = 2 rows are already in the
// caller's table, so a failed read does not mean an unchanged table. With 40 the surplus is
// ignored and the read succeeds.
const ReadCase kReadCases[] = {
    {"Exact", 24, SNS_SUCCESS, 3, false},
    {"Short16", 16, -1, 2, true},
    {"Empty", 0, -1, 0, true},
    {"Longer40", 40, SNS_SUCCESS, 3, false},
};

class ParamFileReadTest : public StorageFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ParamFileReadTest, FillsTheRowsTheFileCoversAndReportsShortFiles)
{
    const ReadCase& c = GetParam();
    Bytes bytes = kThreeRowBytes;
    // Both cuts and pads: for 16 the first two rows remain, for 40 sixteen bytes of 0x55 follow
    // the three rows, which would be seen if they reached the table.
    bytes.resize(c.fileBytes, 0x55);
    std::string path = paramFile("sensor1_0.cfg");
    writeBytes(path, bytes);
    std::vector<KeyVal> table = untouchedTable(3);
    int result = 0;
    std::string output = captureStdout([&] { result = keyValFromFile(&path[0], table.data(), 3); });
    EXPECT_EQ(c.result, result);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(i < c.rowsFilled ? kThreeRows[i] : kUntouched, table[i]) << "row " << i;
    }
    if (c.sizeReport) {
        EXPECT_EQ(1u, countOf(output, kAssertionMark)) << output;
        // The text stops before the line number, so that edits which move the check within
        // SensorFile.cpp do not fail the test.
        EXPECT_NE(std::string::npos,
                  output.find("[sensor assert] file:SensorFile.cpp fun:keyValFromFile line:"));
        EXPECT_NE(std::string::npos,
                  output.find("nSize == sizeof(KeyVal)*p_nKeyValNum   ~~~Assertion failed.\n"));
        // The detail carries the size really read, so Short16 must print nSize(16) and Empty
        // nSize(0), both against a row count of 3.
        EXPECT_NE(std::string::npos,
                  output.find("file_name(" + path + ") nSize(" + std::to_string(c.fileBytes) +
                              ") sizeof(KeyVal) = 8, p_nKeyValNum(3)\n"));
    } else {
        EXPECT_EQ("", output);
    }
}

// The case's name becomes the last part of the test's name. GoogleTest accepts only letters,
// digits and underscores there and wants each name once per suite, which binds any case added to
// the table.
INSTANTIATE_TEST_SUITE_P(Storage, ParamFileReadTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ParamFileTest, MissingFileGivesMinusOneAfterTwoReports)
{
    std::string path = paramFile("sensor9_0.cfg");
    std::vector<KeyVal> table = untouchedTable(3);
    int result = 0;
    std::string output = captureStdout([&] { result = keyValFromFile(&path[0], table.data(), 3); });
    EXPECT_EQ(-1, result);
    // One failed open makes two checks fail, so the mark is counted rather than merely searched
    // for.
    EXPECT_EQ(2u, countOf(output, kAssertionMark)) << output;
    EXPECT_NE(std::string::npos, output.find("file.open(file_name)   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, output.find("file_name(" + path + ")\n"));
    // Unlike a short file, a file that cannot be opened must leave every row of the caller's table
    // as it was.
    EXPECT_EQ(untouchedTable(3), table);
}

TEST_F(ParamFileTest, WriteIntoAMissingDirectoryReportsTwiceAndFails)
{
    std::string path = m_objRoot.path("/no/such/dir/sensor1_0.cfg");
    std::vector<KeyVal> table(std::begin(kThreeRows), std::end(kThreeRows));
    // Starts at a value other than the -1 expected, so that a call whose answer never arrived
    // could not pass; the other tests that start from -5 do so for the same reason.
    int result = -5;
    std::string output = captureStdout([&] { result = keyValToFile(&path[0], table.data(), 3); });
    EXPECT_EQ(-1, result);
    EXPECT_EQ(2u, countOf(output, kAssertionMark)) << output;
    EXPECT_NE(std::string::npos,
              output.find("file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate)"
                          "   ~~~Assertion failed.\n"));
    // With no file open there is no byte count, and the report shows -1 in its place.
    EXPECT_NE(std::string::npos, output.find("nSize(-1) sizeof(KeyVal) = 8, p_nKeyValNum(3)\n"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Written whole but not renamed over the target (a directory stands there): reported, and
// the table that did not land is a failure.
TEST_F(ParamFileTest, TableThatCannotReplaceItsTargetIsReportedAndFails)
{
    std::string path = paramFile("sensor1_0.cfg");
    // The entry inside makes the path a directory that is not empty, which a rename of a file
    // cannot replace. The write itself still works, so only the last step fails.
    std::filesystem::create_directories(path + "/occupied");
    std::vector<KeyVal> table(std::begin(kThreeRows), std::end(kThreeRows));
    int result = -5;
    std::string output = captureStdout([&] { result = keyValToFile(&path[0], table.data(), 3); });
    EXPECT_EQ(-1, result);
    // A single report sets this case apart from a failed open, which gives two: here the bytes
    // were written in full and only the check of the replacement fails.
    EXPECT_EQ(1u, countOf(output, kAssertionMark)) << output;
    EXPECT_NE(std::string::npos, output.find("bReplaced   ~~~Assertion failed.\n")) << output;
    EXPECT_NE(std::string::npos, output.find("file_name(" + path + ")\n")) << output;
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ParamFileTest, UnwritableErrorLogLeavesTheResultsAlone)
{
    std::filesystem::create_directories(m_objRoot.path("/mnt/mtd"));
    // With a regular file at this name nothing can be created below it, so logging an error must
    // fail. The reports on standard output and the results of the calls must come out as they do
    // without that trouble.
    std::ofstream(m_objRoot.path("/mnt/mtd/log")) << "a file where the log directory belongs";
    std::string path = paramFile("sensor9_0.cfg");
    std::vector<KeyVal> table = untouchedTable(2);
    std::string output =
        captureStdout([&] { EXPECT_EQ(-1, keyValFromFile(&path[0], table.data(), 2)); });
    EXPECT_EQ(2u, countOf(output, kAssertionMark));
    std::string missingDir = m_objRoot.path("/no/dir/x.cfg");
    // The same for the writing side: its failed open also reports, and the answer must still be
    // -1.
    captureStdout([&] { EXPECT_EQ(-1, keyValToFile(&missingDir[0], table.data(), 2)); });
}

// A write that the device cuts short after the file was opened.
struct WriteFaultCase {
    const char* name;
    // Bytes the simulated device still takes before writes fail; 0 lets nothing through.
    INT64 bytesAllowed;
};

// Names a case in failure messages.
inline void PrintTo(const WriteFaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// Measured against the 24 bytes both tests write: nothing at all, a cut inside the second row
// (bytes 8 to 15), and a cut one byte before the end, which a check for "something was written"
// would miss.
const WriteFaultCase kWriteFaults[] = {
    {"NothingWritten", 0}, {"CutAfter10", 10}, {"CutAfter23", 23}};

class WriteFaultTest : public StorageFixture,
                       public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(WriteFaultTest, ParameterFileKeepsItsOldBytes)
{
    std::string path = paramFile("sensor1_0.cfg");
    // Sixteen differing bytes, none of them part of the new table's beginning, so that an
    // overwritten start, a cut file and an emptied one would each be noticed.
    Bytes old = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    writeBytes(path, old);
    std::vector<KeyVal> table(std::begin(kThreeRows), std::end(kThreeRows));
    hosttest::limitWrites(GetParam().bytesAllowed);
    int result = -5;
    std::string output = captureStdout([&] { result = keyValToFile(&path[0], table.data(), 3); });
    // Ends the limit once the call under test is done, so that it does not reach any later write.
    hosttest::clearWriteLimit();
    EXPECT_EQ(-1, result);
    EXPECT_EQ(old, readBytes(path));
    // The failed write must also clear away its temporary sibling, leaving the target as the only
    // name.
    EXPECT_EQ(std::vector<std::string>{"sensor1_0.cfg"}, paramDirNames());
    // A write that passes nothing is reported as -1, a partial one by its count: a limit of 10
    // gives nSize(10), a limit of 0 gives nSize(-1). The function's own answer is -1 in both
    // cases.
    int reported = GetParam().bytesAllowed == 0 ? -1 : static_cast<int>(GetParam().bytesAllowed);
    EXPECT_NE(std::string::npos, output.find("nSize(" + std::to_string(reported) +
                                             ") sizeof(KeyVal) = 8, p_nKeyValNum(3)\n"))
        << output;
}

TEST_P(WriteFaultTest, WholeFileKeepsItsOldBytesAndAnswersTheCount)
{
    std::string path = paramFile("style.xml");
    // Longer than the new text and of another letter, so that a write in place would show as a
    // mixture of both and a truncation as a shorter file.
    Bytes old(40, 'o');
    writeBytes(path, old);
    std::string data(24, 'n');
    hosttest::limitWrites(GetParam().bytesAllowed);
    int result = 0;
    std::string output = captureStdout([&] { result = saveToFile(&path[0], &data[0], 24); });
    hosttest::clearWriteLimit();
    // Unlike keyValToFile, this function answers a partial write with the count that went through:
    // 10 for a limit of 10, and -1 only when nothing was written. A caller must therefore compare
    // the answer with the length it asked for; an answer above zero alone does not mean that the
    // file was replaced.
    EXPECT_EQ(GetParam().bytesAllowed == 0 ? -1 : GetParam().bytesAllowed, result);
    EXPECT_EQ(old, readBytes(path));
    EXPECT_EQ(std::vector<std::string>{"style.xml"}, paramDirNames());
    EXPECT_NE(
        std::string::npos,
        output.find("file_len == (nSize=file.write(data, file_len))   ~~~Assertion failed.\n"));
    EXPECT_NE(std::string::npos, output.find("file_len(24)\n"));
}

// Both tests of the suite run for each of the three faults, which makes six tests.
INSTANTIATE_TEST_SUITE_P(Storage, WriteFaultTest, ::testing::ValuesIn(kWriteFaults),
                         [](const ::testing::TestParamInfo<WriteFaultCase>& info) {
                             return std::string(info.param.name);
                         });

using VersionFileTest = StorageFixture;

TEST_F(VersionFileTest, FailedWriteKeepsTheOldVersionFile)
{
    std::string path = paramFile("snsversion.cfg");
    writeBytes(path, {7, 0, 0, 0});
    // Nothing written: the write's count is negative and the version is not stored.
    hosttest::limitWrites(0);
    int result = 0;
    // The output is captured only to keep the expected reports out of the test log.
    captureStdout([&] { result = setVersion(8); });
    EXPECT_EQ(-1, result);
    EXPECT_EQ((Bytes{7, 0, 0, 0}), readBytes(path));
    // Cut short after two bytes: the old file stands whole, so the new version was not stored.
    hosttest::limitWrites(2);
    std::string output = captureStdout([&] { result = setVersion(8); });
    hosttest::clearWriteLimit();
    // setVersion turns the partial count of saveToFile into a plain failure, so its callers need
    // to know only 0 and -1.
    EXPECT_EQ(-1, result);
    // The length in the detail is that of the whole version, four bytes, not the two that went
    // through.
    EXPECT_NE(std::string::npos, output.find("file_len(4)\n"));
    EXPECT_EQ((Bytes{7, 0, 0, 0}), readBytes(path));
    EXPECT_EQ(std::vector<std::string>{"snsversion.cfg"}, paramDirNames());
}

TEST_F(VersionFileTest, ReadsOnlyAFileOfExactlyFourBytes)
{
    const u32 kUnchanged = 12345;
    u32 version = kUnchanged;
    // Nothing is stored yet at this point, and a missing version file must fail without touching
    // the caller's variable.
    EXPECT_EQ(-1, getVersion(&version));
    EXPECT_EQ(kUnchanged, version);
    // One byte short: the three bytes must not be taken as part of a number, and the variable
    // stays as it was.
    writeBytes(paramFile("snsversion.cfg"), {8, 0, 0});
    EXPECT_EQ(-1, getVersion(&version));
    EXPECT_EQ(kUnchanged, version);
    // Four different bytes, lowest first, make 0x01020304; any other byte order would give another
    // number.
    writeBytes(paramFile("snsversion.cfg"), {0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(0, getVersion(&version));
    EXPECT_EQ(0x01020304u, version);
}

TEST_F(VersionFileTest, SetVersionWritesFourLittleEndianBytes)
{
    std::string output = captureStdout([] { EXPECT_EQ(0, setVersion(8)); });
    EXPECT_EQ("", output);
    EXPECT_EQ((Bytes{8, 0, 0, 0}), readBytes(paramFile("snsversion.cfg")));
    // Starts from a value other than 8, so that the match below can come only from the file.
    u32 version = 0;
    EXPECT_EQ(0, getVersion(&version));
    EXPECT_EQ(8u, version);
    EXPECT_EQ(std::vector<std::string>{"snsversion.cfg"}, paramDirNames());
}

TEST_F(VersionFileTest, SetVersionWithoutItsDirectoryFails)
{
    // setVersion does not create the directory it writes into, so its failure comes from the open
    // in saveToFile, whose two reports are counted below.
    std::filesystem::remove_all(m_objRoot.path(kParamDir));
    std::string output = captureStdout([] { EXPECT_EQ(-1, setVersion(8)); });
    EXPECT_EQ(2u, countOf(output, kAssertionMark));
    EXPECT_NE(std::string::npos,
              output.find("[sensor assert] file:SensorFile.cpp fun:saveToFile line:"));
}

using FileStampTest = StorageFixture;

// A stamp tells a rewrite or a touch of the file, and counts as settled only beyond a second
// past the later of its modification and change times, whichever of the two that is.
TEST_F(FileStampTest, ChangesWithTheFileAndSettlesASecondPastItsLatestTime)
{
    std::string path = paramFile("doc.xml");
    SensorFileStamp stMissing;
    // A missing file has no stamp: the answer is false, which callers must check before they use
    // the stamp.
    EXPECT_FALSE(SensorFileStamp::of(path.c_str(), stMissing));
    std::string text = "<style/>";
    ASSERT_EQ(8, saveToFile(&path[0], &text[0], 8));
    SensorFileStamp stFirst;
    SensorFileStamp stAgain;
    ASSERT_TRUE(SensorFileStamp::of(path.c_str(), stFirst));
    ASSERT_TRUE(SensorFileStamp::of(path.c_str(), stAgain));
    // Two stamps taken with no change between them must be equal; otherwise a file left alone
    // would look changed.
    EXPECT_TRUE(stFirst == stAgain);
    SensorFileStamp stRead;
    std::string content;
    // Reads the bytes together with their stamp, and that stamp must equal one taken separately
    // while the file stands unchanged.
    ASSERT_TRUE(readStamped(path.c_str(), stRead, content));
    EXPECT_EQ(text, content);
    EXPECT_TRUE(stRead == stFirst);

    // Times set by hand: modification long ago, then far ahead of the change time.
    SensorFileStamp stTouched;
    // Lies 100 seconds before the change time, so that the change time is the later of the two in
    // the first part of this check.
    const time_t nPast = stFirst.stChanged.tv_sec - 100;
    struct timespec astTimes[2] = {{nPast, 0}, {nPast, 0}};
    // The first entry is the access time, the second the modification time. The change time cannot
    // be set this way: the system moves it to the present on each such call, which is why it is
    // read back below.
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), astTimes, 0));
    ASSERT_TRUE(SensorFileStamp::of(path.c_str(), stTouched));
    EXPECT_TRUE(stTouched != stFirst);
    const time_t nChanged = stTouched.stChanged.tv_sec;
    // With the change time in second nChanged, one second later is still too early and two seconds
    // later is enough. Until then another write could fall within the same time and go unseen.
    EXPECT_FALSE(stTouched.settledAt(nChanged + 1));
    EXPECT_TRUE(stTouched.settledAt(nChanged + 2));
    // Now the modification time is the later one, so the limit moves with it: nChanged + 2,
    // settled a moment ago, no longer is, while nChanged + 102 lies two seconds past nChanged +
    // 100.
    astTimes[1] = {nChanged + 100, 0};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), astTimes, 0));
    ASSERT_TRUE(SensorFileStamp::of(path.c_str(), stTouched));
    EXPECT_FALSE(stTouched.settledAt(nChanged + 2));
    EXPECT_TRUE(stTouched.settledAt(nChanged + 102));

    // Another length is another stamp, whatever the times.
    std::string longer = "<style></style>";
    ASSERT_EQ(15, saveToFile(&path[0], &longer[0], 15));
    ASSERT_TRUE(readStamped(path.c_str(), stRead, content));
    EXPECT_EQ(longer, content);
    EXPECT_EQ(15, stRead.nSize);
    EXPECT_TRUE(stRead != stFirst);
}

using WholeFileTest = StorageFixture;

TEST_F(WholeFileTest, LengthLoadAndSave)
{
    std::string path = paramFile("doc.xml");
    std::string text = "<style/>";
    EXPECT_EQ(8, saveToFile(&path[0], &text[0], 8));
    EXPECT_EQ(8, getFileLen(path.c_str()));
    std::string back(8, '\0');
    EXPECT_EQ(8, loadFromFile(path.c_str(), &back[0], 8));
    EXPECT_EQ(text, back);
    std::string longer(9, '\0');
    // A request for more than the file holds, 9 of 8 bytes, is a failure and not a short count, so
    // a caller that gets its length back knows the buffer is filled.
    EXPECT_EQ(-1, loadFromFile(path.c_str(), &longer[0], 9));
    EXPECT_EQ(-1, loadFromFile(paramFile("none.xml").c_str(), &longer[0], 9));
}

TEST_F(WholeFileTest, LengthOfAMissingFileIsZeroAfterItsReport)
{
    std::string path = paramFile("none.xml");
    INT64 length = -5;
    std::string output = captureStdout([&] { length = getFileLen(path.c_str()); });
    // The failure is not visible as a negative length; only the report tells that the file could
    // not be opened.
    EXPECT_EQ(0, length);
    EXPECT_EQ(1u, countOf(output, kAssertionMark));
    EXPECT_NE(std::string::npos,
              output.find("[sensor assert] file:SensorFile.cpp fun:getFileLen line:"));
    // The detail of this check carries no newline of its own.
    EXPECT_NE(std::string::npos, output.find("file_name(" + path + ")\x1b[0m"));
}

TEST_F(WholeFileTest, LoadTraceAppearsInWhiteAboveLevel5)
{
    std::string path = paramFile("doc.xml");
    // Loads once and returns all that was printed. The file is never created here, so the load
    // itself fails; its result is ignored because only the trace matters.
    auto loadOutput = [&] {
        return captureStdout([&] {
            char byte;
            loadFromFile(path.c_str(), &byte, 1);
        });
    };
    // The switch is written before each load, and the new level must hold for the very next call
    // without a restart.
    writeSwitch("5\n");
    EXPECT_EQ("", loadOutput());

    writeSwitch("6\n");
    std::string output = loadOutput();
    // Position 0 means that nothing is printed before the trace. The escape sequences reset the
    // terminal's colours and then select white.
    EXPECT_EQ(
        0u, output.find("\x1b[0m\x1b[37m[sensor dbg] file:SensorFile.cpp fun:loadFromFile line:"));
    EXPECT_NE(std::string::npos, output.find("open file:" + path + "\n\x1b[0m"));
}

// A file derived from the 20000-byte text by a change of length, of one byte, or of nothing.
struct HoldsCase {
    const char* szName;
    // Length the text is cut or padded to before it is written as the file.
    size_t nFileLen;
    long nChangedAt;  // the byte of the file that differs from the text, or -1
    bool bHolds;
};

// The text is 20000 bytes: more than two of the pieces the file is compared in.
const HoldsCase HOLDS_CASES[] = {
    {"SameBytes", 20000, -1, true},
    {"FirstByteDiffers", 20000, 0, false},
    {"FirstByteOfSecondPieceDiffers", 20000, 8192, false},
    {"LastByteDiffers", 20000, 19999, false},
    {"FileOneByteShorter", 19999, -1, false},
    {"FileOneByteLonger", 20001, -1, false},
};

class FileHoldsTest : public StorageFixture, public ::testing::WithParamInterface<HoldsCase> {};

TEST_P(FileHoldsTest, OnlyTheVeryBytesCount)
{
    const HoldsCase& stCase = GetParam();
    std::string strText(20000, '\0');
    // Letters a to w in a period of 23, which does not divide 8192: byte 0 is 'a' and byte 8192 is
    // 'e'. A comparison that held a later piece of the file against the wrong part of the text
    // would therefore fail.
    for (size_t i = 0; i < strText.size(); ++i)
        strText[i] = static_cast<char>('a' + i % 23);
    std::string strFile = strText;
    // For 19999 the last byte goes, for 20001 a 'z' is added, a letter the text does not contain.
    // In both cases all the bytes in common are equal, so only the length can tell.
    strFile.resize(stCase.nFileLen, 'z');
    // Flipping the lowest bit gives a different byte whatever stood there; -1 leaves the bytes
    // alone.
    if (stCase.nChangedAt >= 0)
        strFile[static_cast<size_t>(stCase.nChangedAt)] ^= 1;
    const std::string strPath = paramFile("merged.xml");
    writeBytes(strPath, Bytes(strFile.begin(), strFile.end()));
    EXPECT_EQ(stCase.bHolds, fileHoldsExactly(strPath.c_str(), strText.data(), strText.size()));
}

INSTANTIATE_TEST_SUITE_P(Files, FileHoldsTest, ::testing::ValuesIn(HOLDS_CASES),
                         [](const ::testing::TestParamInfo<HoldsCase>& info) {
                             return std::string(info.param.szName);
                         });

TEST_F(WholeFileTest, MissingOrEmptyFileHoldsOnlyTheEmptyText)
{
    const std::string strPath = paramFile("merged.xml");
    // A missing file is not the same as an empty one: it does not match even the empty text, so a
    // caller that writes on a mismatch would still create the file.
    EXPECT_FALSE(fileHoldsExactly(strPath.c_str(), "", 0));
    writeBytes(strPath, Bytes());
    EXPECT_TRUE(fileHoldsExactly(strPath.c_str(), "", 0));
    EXPECT_FALSE(fileHoldsExactly(strPath.c_str(), "x", 1));
}

TEST(ParamFileNameTest, ThermalAndOrdinaryChannelsUseTheirNames)
{
    // Must exist before the names are asked for, because the expected paths lie below it. This
    // test uses no fixture and so makes its own.
    ScratchRoot root;
    EXPECT_EQ(root.path("/mnt/mtd/code/config_file/sensor-thermal2.cfg"),
              paramFilePath(1, 2, true));
    // An ordinary name carries both numbers, the first argument before the underscore and the
    // second after it. The thermal name above carries the second only: (1, 2, true) gives
    // sensor-thermal2.cfg.
    EXPECT_EQ(root.path("/mnt/mtd/code/config_file/sensor1_0.cfg"), paramFilePath(1, 0, false));
    EXPECT_EQ(root.path("/mnt/mtd/code/config_file/sensor2_3.cfg"), paramFilePath(2, 3, false));
}

// An aborting check hands the C library its file, its line and the function's signature.
struct AbortCase {
    const char* name;
    // Calls the function with a path that cannot be opened. A plain function pointer, so the
    // lambdas in the table cannot capture anything and get the path as an argument.
    void (*call)(const std::string& missing);
    // Part of a regular expression, hence the escaped parentheses and asterisks. It must follow
    // the function's declaration: a changed parameter type changes the text printed on abort.
    const char* signature;
};

// Names a case in failure messages.
inline void PrintTo(const AbortCase& c, std::ostream* out)
{
    *out << c.name;
}

const AbortCase kAbortCases[] = {
    {"getFileLen", [](const std::string& p) { getFileLen(p.c_str()); },
     "INT64 getFileLen\\(const char\\*\\)"},
    {"saveToFile",
     [](const std::string& p) {
         // The function wants a writable char*, while the case gets its path const.
         std::string copy = p;
         char data = 0;
         saveToFile(&copy[0], &data, 1);
     },
     "int saveToFile\\(char\\*, char\\*, INT64\\)"},
    {"keyValFromFile",
     [](const std::string& p) {
         std::string copy = p;
         KeyVal row;
         keyValFromFile(&copy[0], &row, 1);
     },
     "int keyValFromFile\\(char\\*, KeyVal\\*, u32\\)"},
    {"keyValToFile",
     [](const std::string& p) {
         std::string copy = p;
         KeyVal row = {1, 2};
         keyValToFile(&copy[0], &row, 1);
     },
     "int keyValToFile\\(char\\*, KeyVal\\*, u32\\)"},
};

class StorageAbortDeathTest : public StorageFixture,
                              public ::testing::WithParamInterface<AbortCase> {};

TEST_P(StorageAbortDeathTest, AbortCarriesTheSignature)
{
    // In this style the child process goes on straight from the fork, with the scratch root and
    // the switch already in place, instead of starting the program anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    // With these two lines a failed check ends the process; without them the same failures only
    // report and return, as the tests above rely on.
    writeSwitch("1\n1\n");
    std::string missing = m_objRoot.path("/no/such/dir/file.cfg");
    // Any line number is accepted, but the file, the signature and the expression must match in
    // the form in which the C library prints a failed assertion.
    EXPECT_DEATH(GetParam().call(missing), std::string("SensorFile.cpp:[0-9]+: ") +
                                               GetParam().signature + ": Assertion `bRet' failed");
}

INSTANTIATE_TEST_SUITE_P(Storage, StorageAbortDeathTest, ::testing::ValuesIn(kAbortCases),
                         [](const ::testing::TestParamInfo<AbortCase>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// What stands at the path a writer is given, and where the written bytes must end up.
struct TargetCase {
    const char* name;
    // Builds the target below dir; returns the file that must receive the bytes.
    std::string (*arrange)(const std::string& dir);
};

// Has to stand in the same namespace as TargetCase, since GoogleTest finds it through the type of
// its argument; elsewhere the case would be printed as raw bytes.
inline void PrintTo(const TargetCase& c, std::ostream* out)
{
    *out << c.name;
}

// Makes dir/target.cfg a link to the given name and returns the file below dir/real where the
// bytes are expected. That file is not created here, so a case that adds nothing leaves the link
// dangling.
std::string makeLink(const std::string& dir, const std::string& to)
{
    std::filesystem::create_directories(dir + "/real");
    // The name is stored as given. A relative one counts from the directory of the link, not from
    // the working directory, and a writer that resolves links itself must do the same.
    std::filesystem::create_symlink(to, dir + "/target.cfg");
    return dir + "/real/file.cfg";
}

const TargetCase kTargetCases[] = {
    {"RelativeLink",
     [](const std::string& dir) {
         std::string file = makeLink(dir, "real/file.cfg");
         // 30 characters, longer than the 24 bytes written later, so a leftover tail would be
         // seen.
         std::ofstream(file) << "old content of the linked file";
         return file;
     }},
    {"AbsoluteLink",
     [](const std::string& dir) {
         std::string file = makeLink(dir, dir + "/real/file.cfg");
         std::ofstream(file) << "old";
         return file;
     }},
    {"DanglingLink",
     [](const std::string& dir) {
         // The linked file does not exist, but its directory does: the writer must create the file
         // there and not put one in place of the link.
         return makeLink(dir, "real/file.cfg");
     }},
    {"ChainOfLinks",
     [](const std::string& dir) {
         // target.cfg leads to middle.cfg and that one to real/file.cfg, so following a single
         // link is not enough; the middle link would be replaced by a file.
         std::string file = makeLink(dir, "middle.cfg");
         std::filesystem::create_symlink("real/file.cfg", dir + "/middle.cfg");
         std::ofstream(file) << "old";
         return file;
     }},
};

// A writer of the library, given the path and the bytes; true when it answered success.
struct Writer {
    const char* name;
    // Takes the path by value because the functions want a writable buffer.
    bool (*write)(std::string path, const Bytes& bytes);
};

// Brings both functions to one form, so that the tests on links, FIFOs and sockets can demand the
// same of each. A further writer added here is covered by all of them.
const Writer kWriters[] = {
    {"keyValToFile",
     [](std::string path, const Bytes& bytes) {
         // The bytes must make up whole rows: 24 / 8 gives three. They are copied into the rows as
         // they are, so the file must come out equal to them again.
         std::vector<KeyVal> rows(bytes.size() / sizeof(KeyVal));
         std::memcpy(rows.data(), bytes.data(), bytes.size());
         return keyValToFile(&path[0], rows.data(), static_cast<u32>(rows.size())) == SNS_SUCCESS;
     }},
    {"saveToFile",
     [](std::string path, const Bytes& bytes) {
         Bytes copy = bytes;
         // Only the full count is success here, since a partial write also answers with a number
         // above zero.
         return saveToFile(&path[0], reinterpret_cast<char*>(copy.data()),
                           static_cast<INT64>(copy.size())) == static_cast<int>(copy.size());
     }},
};

class ReplaceTargetTest : public StorageFixture,
                          public ::testing::WithParamInterface<TargetCase> {};

}  // namespace

TEST_P(ReplaceTargetTest, LinkStaysAndItsTargetGetsTheContent)
{
    for (const Writer& writer : kWriters) {
        // Each writer gets a directory of its own, because the links and files are arranged afresh
        // for each and the names would already be taken.
        std::string dir = m_objRoot.path(std::string("/links-") + writer.name);
        std::filesystem::create_directories(dir);
        std::string file = GetParam().arrange(dir);
        EXPECT_TRUE(writer.write(dir + "/target.cfg", kThreeRowBytes)) << writer.name;
        // A rename onto the link's own name would leave a regular file here and the real file with
        // its old content.
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/target.cfg")) << writer.name;
        EXPECT_EQ(kThreeRowBytes, readBytes(file)) << writer.name;
        // No temporary sibling stays, beside the link or beside its target.
        for (const std::string& where : {dir, dir + "/real"}) {
            for (const auto& entry : std::filesystem::directory_iterator(where))
                EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, ReplaceTargetTest, ::testing::ValuesIn(kTargetCases),
                         [](const ::testing::TestParamInfo<TargetCase>& info) {
                             return std::string(info.param.name);
                         });

// A FIFO (like a device) takes the bytes itself; replacing it would leave it unwritten.
TEST_F(ParamFileTest, FifoIsWrittenThroughAndStaysAFifo)
{
    for (const Writer& writer : kWriters) {
        std::string fifo = m_objRoot.path(std::string("/pipe-") + writer.name);
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        // A reader that is already there, so that the writer's open does not wait.
        int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_TRUE(writer.write(fifo, kThreeRowBytes)) << writer.name;
        // More room than the 24 bytes expected, so that surplus bytes would be read too and fail
        // the comparison.
        Bytes got(64);
        // The writer is done by now and its few bytes fit into the pipe, so one read gets them
        // all. As the reader does not block, an empty pipe ends the read at once.
        ssize_t n = ::read(reader, got.data(), got.size());
        ::close(reader);
        // An error or an empty pipe becomes an empty vector, which the comparison then reports.
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_EQ(kThreeRowBytes, got) << writer.name;
        struct stat info;
        ASSERT_EQ(0, lstat(fifo.c_str(), &info));
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << writer.name;
    }
}

// A power cut between the write of the temporary sibling and its rename leaves the sibling;
// only such names are taken away, and only when no running process may still be writing them.
TEST_F(ParamFileTest, StaleTemporariesOfAFileAreRemovedAndNothingElse)
{
    // Process ids past any system's limit: no such process runs.
    const std::vector<std::string> stale = {"sensor1_0.cfg.2100000001.0.tmp",
                                            "sensor1_0.cfg.2100000002.17.tmp"};
    // The test's own process is certainly running, so a temporary that bears its id must count as
    // still being written.
    const std::string ownPid = std::to_string(getpid());
    // A temporary is the file's full name, a process id, a number and .tmp, joined by dots. These
    // names miss that form by an empty, extra or non-numeric part, another ending or another file
    // name, have an id too large for a 32-bit number, or belong to a running process. The
    // parameter file itself must stay as well.
    const std::vector<std::string> kept = {"sensor1_0.cfg." + ownPid + ".3.tmp",
                                           "sensor1_0.cfg.1.4.tmp",  // this process, init
                                           "sensor1_0.cfg",
                                           "sensor1_0.cfg.tmp",
                                           "sensor1_0.cfg..1.tmp",
                                           "sensor1_0.cfg.1..tmp",
                                           "sensor1_0.cfg.1.2.3.tmp",
                                           "sensor1_0.cfg.a.1.tmp",
                                           "sensor1_0.cfg.1.2.tmpx",
                                           "sensor1_00.cfg.1.2.tmp",
                                           "xsensor1_0.cfg.1.2.tmp",
                                           "sensor1_0.cfg.99999999999.2.tmp"};
    for (const std::string& name : stale)
        writeBytes(paramFile(name), {1});
    for (const std::string& name : kept)
        writeBytes(paramFile(name), {2});
    // The answer is the number of files removed, here the two stale ones.
    EXPECT_EQ(2, removeStaleTemporaries(paramFile("sensor1_0.cfg")));
    std::vector<std::string> expected = kept;
    // The directory listing is compared as an ordered list, while the names above are grouped by
    // the reason they are kept.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, paramDirNames());
}

namespace {

using sensortest::Hostile;
using sensortest::kHostiles;

class HostilePathTest : public StorageFixture, public ::testing::WithParamInterface<Hostile> {};

}  // namespace

// Reads refuse what is not a regular file, at once and as a failed open; a FIFO without a
// writer would otherwise hold the open forever.
TEST_P(HostilePathTest, ReadsRefuseItWithoutBlocking)
{
    std::string path = paramFile("sensor1_0.cfg");
    // The test stops if the object cannot be made; otherwise the reads below would fail merely
    // because the file is missing.
    ASSERT_TRUE(GetParam().make(path));
    std::vector<KeyVal> rows = {{34, 50}};
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, keyValFromFile(&path[0], rows.data(), 1));
    EXPECT_EQ(0, getFileLen(path.c_str()));
    char data[8] = {0};
    // Even a request for no bytes must answer -1. With 0 as a possible count, a refusal could be
    // mistaken for a successful empty read.
    EXPECT_EQ(-1, loadFromFile(path.c_str(), data, 0));
    std::string output = testing::internal::GetCapturedStdout();
    // keyValFromFile and getFileLen each report the failed open.
    EXPECT_NE(std::string::npos, output.find("file.open(file_name)"));
    EXPECT_EQ(34u, rows[0].key);
    char* whole = nullptr;
    INT64 length = 0;
    EXPECT_EQ(-1, loadWholeFile(path.c_str(), &whole, &length));
    // Nothing is handed out on failure, so the caller has nothing to free.
    EXPECT_EQ(nullptr, whole);
    std::vector<KeyVal> records;
    EXPECT_EQ(-1, loadKeyValRecords(path.c_str(), records, 4));
    // The empty text would match an empty regular file, so this shows that the kind of file is
    // checked and not just the bytes it gives.
    EXPECT_FALSE(fileHoldsExactly(path.c_str(), "", 0));
    EXPECT_EQ(-1, openRegularFile(path.c_str()));
    SensorFileStamp stStamp;
    std::string content;
    EXPECT_FALSE(readStamped(path.c_str(), stStamp, content));
    // The version file too.
    std::string version = m_objRoot.path(std::string(kParamDir) + "/snsversion.cfg");
    ASSERT_TRUE(GetParam().make(version));
    u32 stored = 77;
    EXPECT_EQ(-1, getVersion(&stored));
    // A refused version file leaves the caller's variable alone, just like a missing one or one of
    // the wrong length.
    EXPECT_EQ(77u, stored);
}

INSTANTIATE_TEST_SUITE_P(Storage, HostilePathTest, ::testing::ValuesIn(kHostiles),
                         [](const ::testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.szName);
                         });

// A FIFO nobody reads, or a socket: the write's open fails at once instead of waiting, the
// write reports failure, and what is at the path stays as it was.
TEST_F(ParamFileTest, WriteToAFifoWithoutReaderOrASocketFailsAtOnce)
{
    for (const Writer& writer : kWriters) {
        // Chosen by position: the first two entries of the shared table have to remain the FIFO
        // and the socket this test is about.
        for (const Hostile& hostile : {kHostiles[0], kHostiles[1]}) {
            std::string path =
                m_objRoot.path(std::string("/lone-") + writer.name + "-" + hostile.szName);
            ASSERT_TRUE(hostile.make(path));
            testing::internal::CaptureStdout();
            EXPECT_FALSE(writer.write(path, kThreeRowBytes)) << writer.name << hostile.szName;
            testing::internal::GetCapturedStdout();
            struct stat info;
            ASSERT_EQ(0, lstat(path.c_str(), &info));
            // Had the writer renamed its temporary over the path, a regular file would stand here
            // now.
            EXPECT_FALSE(S_ISREG(info.st_mode)) << writer.name << hostile.szName;
        }
    }
    std::string fifo = m_objRoot.path("/lone-whole");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The function that replaces a whole file must refuse a FIFO without a reader in the same way,
    // without waiting for one.
    EXPECT_FALSE(replaceWholeFile(fifo.c_str(), "abc", 3));
}

// In a directory anyone may write to, a link placed at the name is replaced by a file of its
// own and its target (which could be any file the camera's process may write) stays as it was.
TEST_F(ParamFileTest, LinkInASharedDirectoryIsReplacedAndItsTargetUntouched)
{
    std::string shared = m_objRoot.path("/tmp");
    // Set explicitly, since the mode given at creation is subject to the umask. World-writable
    // with the sticky bit is the mode usual for /tmp, and it is what changes how links are treated
    // here.
    ASSERT_EQ(0, chmod(shared.c_str(), 01777));
    // Lies in the parameter directory, outside the shared one, and is reached only through the
    // links.
    std::string canary = paramFile("canary.cfg");
    writeBytes(canary, Bytes{'k', 'e', 'e', 'p'});
    int n = 0;
    for (const Writer& writer : kWriters) {
        for (const char* szLinkTo : {"canary", "missing"}) {
            // A new name for each round, because the previous one is taken by the regular file
            // that replaced its link.
            std::string link = shared + "/link-" + std::to_string(n++);
            // The second target does not exist. Following that link would create a file in the
            // parameter directory, which the check after the loop looks for.
            std::string to = std::string(szLinkTo) == "canary" ? canary : paramFile("nowhere.cfg");
            std::filesystem::create_symlink(to, link);
            EXPECT_TRUE(writer.write(link, kThreeRowBytes)) << writer.name << szLinkTo;
            // The opposite of ReplaceTargetTest, where the link lies in a directory that was not
            // opened to everyone and must survive the write.
            EXPECT_FALSE(std::filesystem::is_symlink(link)) << writer.name << szLinkTo;
            EXPECT_EQ(kThreeRowBytes, readBytes(link)) << writer.name << szLinkTo;
        }
    }
    std::string link = shared + "/link-whole";
    std::filesystem::create_symlink(canary, link);
    EXPECT_TRUE(replaceWholeFile(link.c_str(), "new", 3));
    EXPECT_EQ((Bytes{'n', 'e', 'w'}), readBytes(link));
    // Checked once after all writes, so it covers both writers and replaceWholeFile.
    EXPECT_EQ((Bytes{'k', 'e', 'e', 'p'}), readBytes(canary));
    EXPECT_FALSE(std::filesystem::exists(paramFile("nowhere.cfg")));
    for (const auto& entry : std::filesystem::directory_iterator(shared))
        EXPECT_EQ(std::string::npos, entry.path().string().find(".tmp")) << entry.path();
}
