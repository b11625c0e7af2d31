// Tests of the PC OVFile: opening modes, lengths, line reading and the test write limit.
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostTestControls.h"
#include "interfaces/OVFile.h"
#include "tests/common/SensorTestSupport.h"

namespace {

// Opens, reads, writes and measures real files through OVFile and compares the return values with
// what is then on disk. The fixture supplies a scratch directory and clears the host's test
// controls after every test, so a write limit cannot leak into the next one. Input files are laid
// down with writeTestFile and results read back with readTestFile, and an OVFile that wrote is
// closed or destroyed before its file is read back. Most calls follow one convention: 0 from
// open() is failure, and -1 from read, write or getLength is failure, while 0 there is a valid
// count.
bool exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

class OVFileTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves a test early, which matters for the tests that set a write
    // limit: that limit is not tied to one OVFile object.
    void TearDown() override { hosttest::clearAll(); }

    // Adds the leading slash that ScratchRoot::path is given, so tests pass bare names such as
    // "mode.bin".
    std::string file(const std::string& name) const { return m_objRoot.path("/" + name); }

    ScratchRoot m_objRoot;
};

// One row per opening mode. When nOpenResult is 0 the write is not attempted, so nWriteResult is
// then a filler and not an expectation.
struct ModeCase {
    const char* szName;
    bool bFileExists;  // the file holds "hello" before the open
    int nMode;
    int nOpenResult;
    int nWriteResult;     // of writing "xy", when the open succeeded
    const char* szAfter;  // content afterwards; nullptr: the file does not exist
};

// Writing "xy" over "hello" tells the modes apart: truncation leaves "xy", a plain write replaces
// two bytes and leaves "xyllo", and append gives "helloxy".
const ModeCase kModeCases[] = {
    {"read of a missing file", false, OVFile::modeRead, 0, 0, nullptr},
    {"truncating write creates", false, OVFile::modeWrite | OVFile::modeTruncate, 1, 2, "xy"},
    {"plain write creates", false, OVFile::modeWrite, 1, 2, "xy"},
    {"truncating write empties", true, OVFile::modeWrite | OVFile::modeTruncate, 1, 2, "xy"},
    {"plain write overwrites the start", true, OVFile::modeWrite, 1, 2, "xyllo"},
    {"append adds at the end", true, OVFile::modeAppend, 1, 2, "helloxy"},
    {"append creates", false, OVFile::modeAppend, 1, 2, "xy"},
    {"read mode refuses writes", true, OVFile::modeRead, 1, -1, "hello"},
};

TEST_F(OVFileTest, OpenModesCreateTruncateAppendOrRefuse)
{
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.szName);
        std::string path = file("mode.bin");
        // The rows share one path, so a file left by the previous row would spoil the rows that
        // expect the open to create it. Removing a missing file is no error.
        std::filesystem::remove(path);
        if (c.bFileExists)
            writeTestFile(path, "hello");
        {
            // The block destroys the object before the content is checked. Nothing calls close()
            // here, so the row also relies on the destructor to get the written bytes to disk.
            OVFile objFile;
            ASSERT_EQ(c.nOpenResult, objFile.open(path.c_str(), c.nMode));
            EXPECT_EQ(c.nOpenResult != 0, objFile.isOpen());
            if (c.nOpenResult != 0) {
                EXPECT_EQ(c.nWriteResult, objFile.write("xy", 2));
            }
        }
        if (c.szAfter == nullptr) {
            // A failed open for reading must not leave an empty file behind.
            EXPECT_FALSE(exists(path));
        } else {
            EXPECT_EQ(c.szAfter, readTestFile(path));
        }
    }
}

TEST_F(OVFileTest, DefaultModeReads)
{
    writeTestFile(file("plain.txt"), "abc");
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("plain.txt").c_str()));
    // Three bytes for the text and one that stays zero, because read() adds no terminator that
    // EXPECT_STREQ could rely on.
    char buffer[4] = {};
    EXPECT_EQ(3, objFile.read(buffer, 3));
    EXPECT_STREQ("abc", buffer);
    // The refused write shows that the default mode is read only, not read and write.
    EXPECT_EQ(-1, objFile.write("x", 1));
}

TEST_F(OVFileTest, DirectoriesAndNullPathsDoNotOpen)
{
    OVFile objFile;
    EXPECT_EQ(0, objFile.open(m_objRoot.root().c_str()));
    EXPECT_EQ(0, objFile.open(nullptr));
    // Write mode creates a missing file, as the mode table shows, but not the missing directories
    // above it.
    EXPECT_EQ(0, objFile.open(file("no/such/dir/file").c_str(), OVFile::modeWrite));
    EXPECT_FALSE(objFile.isOpen());
}

TEST_F(OVFileTest, ClosedFileFailsEveryOperation)
{
    OVFile objFile;
    char buffer[4];
    EXPECT_EQ(-1, objFile.read(buffer, 4));
    EXPECT_EQ(-1, objFile.write("x", 1));
    EXPECT_EQ(-1, objFile.getLength());
    EXPECT_EQ("", objFile.ReadOneLine());
    std::vector<std::string> lines;
    // ReadLines returns the number of lines added, so a closed file gives 0 here where the byte
    // calls give -1.
    EXPECT_EQ(0, objFile.ReadLines(lines));

    writeTestFile(file("once.txt"), "data");
    ASSERT_NE(0, objFile.open(file("once.txt").c_str()));
    objFile.close();
    EXPECT_FALSE(objFile.isOpen());
    EXPECT_EQ(-1, objFile.read(buffer, 4));
}

TEST_F(OVFileTest, ReadMovesWhatIsLeftAndZeroAtTheEnd)
{
    // The explicit length 5 keeps the embedded zero byte; without it the string would end after
    // the first byte.
    writeTestFile(file("data.bin"), std::string("\x01\x00\x02\x03\xff", 5));
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("data.bin").c_str(), OVFile::modeRead));
    EXPECT_EQ(5, objFile.getLength());
    unsigned char buffer[8] = {};
    EXPECT_EQ(3, objFile.read(buffer, 3));
    EXPECT_EQ(2, objFile.read(buffer + 3, 8));
    EXPECT_EQ(0, objFile.read(buffer, 8));
    // The byte behind the embedded zero arrived, so the zero did not end the read. The buffer is
    // unsigned because 0xff in a signed char would compare as -1.
    EXPECT_EQ(0x02, buffer[2]);
    EXPECT_EQ(0xff, buffer[4]);
    // Both calls are made at the end of the file, where a valid request gives 0, so -1 can only
    // come from the bad argument.
    EXPECT_EQ(-1, objFile.read(buffer, -1));
    EXPECT_EQ(-1, objFile.read(nullptr, 1));
}

TEST_F(OVFileTest, LengthFollowsWritesAndIsSixtyFourBit)
{
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("grow.bin").c_str(), OVFile::modeWrite | OVFile::modeTruncate));
    EXPECT_EQ(0, objFile.getLength());
    std::string block(1000, 'z');
    EXPECT_EQ(1000, objFile.write(block.data(), 1000));
    // The length already counts the 1000 bytes while the file is still open for writing.
    EXPECT_EQ(1000, objFile.getLength());
    objFile.close();

    // A sparse file past 4 GiB proves the length is not cut to 32 bits.
    const INT64 kFarOffset = (INT64(1) << 32) + 10;
    // The offset is 4294967306; a length cut to 32 bits would come back as 10.
    std::filesystem::resize_file(file("grow.bin"), static_cast<std::uintmax_t>(kFarOffset));
    ASSERT_NE(0, objFile.open(file("grow.bin").c_str()));
    EXPECT_EQ(kFarOffset, objFile.getLength());
}

struct LineCase {
    const char* szName;
    std::string strContent;
    std::vector<std::string> vecLines;
};

TEST_F(OVFileTest, ReadLinesSplitsAtEveryLineEnd)
{
    const std::string kLong(10000, 'q');  // longer than one read chunk
    const LineCase kCases[] = {
        {"final newline", "a\nb\n", {"a", "b"}},
        {"no final newline", "a\nb", {"a", "b"}},
        {"CRLF ends", "a\r\nb\r\n", {"a", "b"}},
        {"empty line inside", "a\n\nb", {"a", "", "b"}},
        {"only a newline", "\n", {""}},
        {"empty file", "", {}},
        {"long line", kLong + "\nend", {kLong, "end"}},
    };
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        writeTestFile(file("lines.txt"), c.strContent);
        OVFile objFile;
        ASSERT_NE(0, objFile.open(file("lines.txt").c_str()));
        // The entry placed beforehand shows that ReadLines appends. For "a\nb\n" it returns 2, the
        // lines added, although the vector then holds 3.
        std::vector<std::string> lines = {"kept"};
        EXPECT_EQ(static_cast<int>(c.vecLines.size()), objFile.ReadLines(lines));
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.vecLines.begin(), c.vecLines.end());
        EXPECT_EQ(expected, lines);
        EXPECT_EQ("", objFile.ReadOneLine());
    }
}

TEST_F(OVFileTest, ReadOneLineGivesEmptyTextAtTheEnd)
{
    writeTestFile(file("Debug.sign"), "7\n0\n");
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("Debug.sign").c_str(), 1));
    EXPECT_EQ("7", objFile.ReadOneLine());
    EXPECT_EQ("0", objFile.ReadOneLine());
    EXPECT_EQ("", objFile.ReadOneLine());
    EXPECT_EQ("", objFile.ReadOneLine());

    writeTestFile(file("single.txt"), "6abc");
    // Opens again without a close() and after the end was reached, so the end state of the first
    // file must not carry over.
    ASSERT_NE(0, objFile.open(file("single.txt").c_str(), 1));
    EXPECT_EQ("6abc", objFile.ReadOneLine());
    EXPECT_EQ("", objFile.ReadOneLine());
}

TEST_F(OVFileTest, ReadAfterALineContinuesBehindIt)
{
    writeTestFile(file("mixed.txt"), "first\nrest of it");
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("mixed.txt").c_str()));
    EXPECT_EQ("first", objFile.ReadOneLine());
    char buffer[32] = {};
    // Bytes that ReadOneLine may have fetched beyond the newline must still be delivered: all 10
    // bytes of "rest of it" come back. The size is one short of the buffer to keep a terminating
    // zero.
    EXPECT_EQ(10, objFile.read(buffer, sizeof(buffer) - 1));
    EXPECT_STREQ("rest of it", buffer);
}

TEST_F(OVFileTest, ReopeningForgetsTheFormerFile)
{
    writeTestFile(file("one.txt"), "one-a\none-b\n");
    writeTestFile(file("two.txt"), "two-a\n");
    OVFile objFile;
    ASSERT_NE(0, objFile.open(file("one.txt").c_str()));
    EXPECT_EQ("one-a", objFile.ReadOneLine());
    // "one-b" is still unread at this point. If open() kept old read-ahead text, the next line
    // would be "one-b" instead of "two-a".
    ASSERT_NE(0, objFile.open(file("two.txt").c_str()));
    EXPECT_EQ("two-a", objFile.ReadOneLine());
    EXPECT_EQ("", objFile.ReadOneLine());
}

TEST_F(OVFileTest, WriteLimitCutsShortThenFailsAcrossFiles)
{
    // The 5 bytes are one budget for both files: the first write uses 3, the second gets 2 of its
    // 4, and the next finds nothing left and fails.
    hosttest::limitWrites(5);
    OVFile objFirst;
    OVFile objSecond;
    ASSERT_NE(0, objFirst.open(file("a.bin").c_str(), OVFile::modeWrite | OVFile::modeTruncate));
    ASSERT_NE(0, objSecond.open(file("b.bin").c_str(), OVFile::modeWrite | OVFile::modeTruncate));
    EXPECT_EQ(3, objFirst.write("abc", 3));
    EXPECT_EQ(2, objSecond.write("defg", 4));
    EXPECT_EQ(-1, objFirst.write("h", 1));
    // A write of no bytes needs no budget, so it gives 0 even when the limit is used up.
    EXPECT_EQ(0, objFirst.write("", 0));
    objFirst.close();
    objSecond.close();
    EXPECT_EQ("abc", readTestFile(file("a.bin")));
    EXPECT_EQ("de", readTestFile(file("b.bin")));

    hosttest::clearWriteLimit();
    ASSERT_NE(0, objFirst.open(file("a.bin").c_str(), OVFile::modeAppend));
    EXPECT_EQ(4, objFirst.write("wxyz", 4));
    objFirst.close();
    EXPECT_EQ("abcwxyz", readTestFile(file("a.bin")));
}

TEST_F(OVFileTest, ZeroWriteLimitFailsTheNextWriteButNotReads)
{
    writeTestFile(file("old.txt"), "old");
    hosttest::limitWrites(0);
    OVFile objFile;
    // Creating or truncating a file does not count against the limit; only the write that follows
    // fails.
    ASSERT_NE(0, objFile.open(file("new.txt").c_str(), OVFile::modeWrite | OVFile::modeTruncate));
    EXPECT_EQ(-1, objFile.write("new", 3));
    EXPECT_EQ(0, objFile.getLength());
    ASSERT_NE(0, objFile.open(file("old.txt").c_str()));
    EXPECT_EQ("old", objFile.ReadOneLine());
}

}  // namespace
