// What a local user can place at the paths a channel reads and writes: a FIFO, a socket or a
// directory at the merged style in /tmp, a scheme file, the version file, a style document or
// never holds init or the calls after it, and a link in /tmp never
// redirects the merged style's write.
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/HostileFiles.h"
#include "tests/controller_life/LifeTestSupport.h"

namespace {

using lifetest::ChannelTest;
using lifetest::LifeController;
using sensortest::Hostile;
using sensortest::kHostiles;

// Far longer than a channel's whole life here takes (milliseconds, waits scaled to 0); a
// channel held by a FIFO never ends, and the alarm then fails the test instead of hanging it.
const unsigned kHangSeconds = 60;

const char* const kMergedStyle = "/tmp/merge_style_ch1.xml";

const char* const kPaths[] = {
    kMergedStyle,
    "/mnt/mtd/code/config_file/sensor1_0.cfg",
    "/mnt/mtd/code/config_file/sensor1_2.cfg",
    lifetest::kVersionFile,
    "/hd1/moduleConfig/sensorConfig/style/Style.xml",
    "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
};

struct BlockingCase {
    const char* szPath;
    Hostile stHostile;
};

std::vector<BlockingCase> blockingCases()
{
    std::vector<BlockingCase> vecCases;
    for (const char* szPath : kPaths) {
        for (const Hostile& stHostile : kHostiles)
            vecCases.push_back({szPath, stHostile});
    }
    return vecCases;
}

class BlockingPathTest : public ChannelTest, public ::testing::WithParamInterface<BlockingCase> {};

TEST_P(BlockingPathTest, ChannelNeverWaitsOnIt)
{
    // A camera that booted before: its version and scheme files are there, so none of them is
    // removed as stale before it is read.
    testing::internal::CaptureStdout();
    bringUp(1).uinit();
    m_vecControllers.clear();
    testing::internal::GetCapturedStdout();
    const std::string strPath = m_objRoot.path(GetParam().szPath);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::filesystem::remove(strPath, ignored);
    ASSERT_TRUE(GetParam().stHostile.make(strPath));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(kHangSeconds);
            testing::internal::CaptureStdout();
            LifeController& objCtl = makeChannel(1);
            objCtl.init(module("(max_scheme=4)(lensId=1)"));
            std::string strAll;
            objCtl.getAllParameters(strAll);
            objCtl.flush();
            objCtl.uinit();
            m_vecControllers.clear();
            testing::internal::GetCapturedStdout();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Nothing replaced it with a file of the library's own either.
    struct stat stInfo;
    ASSERT_EQ(0, lstat(strPath.c_str(), &stInfo));
    EXPECT_FALSE(S_ISREG(stInfo.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Paths, BlockingPathTest, ::testing::ValuesIn(blockingCases()),
                         [](const ::testing::TestParamInfo<BlockingCase>& p_stInfo) {
                             std::string strName = std::string(p_stInfo.param.stHostile.szName) +
                                                   "At" + p_stInfo.param.szPath;
                             for (char& c : strName) {
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return strName;
                         });

// /tmp is anyone's: a link at the merged style's name is replaced by the merged file, and the
// file it pointed at (any file the camera's process may write) keeps its bytes.
TEST_F(ChannelTest, MergedStyleLinkInTmpNeverRedirectsTheWrite)
{
    ASSERT_EQ(0, chmod(m_objRoot.path("/tmp").c_str(), 01777));
    const std::string strCanary = m_objRoot.path("/mnt/mtd/log/canary.txt");
    m_objRoot.writeFile("/mnt/mtd/log/canary.txt", "precious");
    std::filesystem::create_symlink(strCanary, m_objRoot.path(kMergedStyle));
    testing::internal::CaptureStdout();
    LifeController& objCtl = bringUp(1);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(objCtl.isReady());
    EXPECT_EQ("precious", m_objRoot.readFile("/mnt/mtd/log/canary.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(m_objRoot.path(kMergedStyle)));
    EXPECT_NE(std::string::npos, m_objRoot.readFile(kMergedStyle).find("<tab"));
}

}  // namespace

namespace {

// The merged style is read again at run time whenever it changed; a local user who rewrites it
// with a text TinyXML would nest past the stack must not take the channel (or serve) down.
TEST_F(ChannelTest, DeepMergedStyleWrittenAtRunTimeIsRefused)
{
    testing::internal::CaptureStdout();
    LifeController& objCtl = bringUp(1);
    std::string strBefore;
    ASSERT_TRUE(objCtl.getAllParameters(strBefore));
    std::string strLevels;
    for (int i = 0; i < 60000; ++i)
        strLevels += "<e>";
    for (const char* szPrefix : {"<a b='\xc3''>", "<a>< \"x>"}) {
        m_objRoot.writeFile(kMergedStyle, szPrefix + strLevels);
        std::string strAll;
        EXPECT_TRUE(objCtl.getAllParameters(strAll));
        EXPECT_EQ(strBefore, strAll);
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
