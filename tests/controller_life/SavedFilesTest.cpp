// What a start, a flush and a reset leave in the saved parameter files when something goes
// wrong: a reset lays out the rows of a first start, a version file that did not land or could
// not be read, a short scheme file, a style that could not be read.
#include <filesystem>
#include <map>
#include <memory>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

const char* const kConfigDir = "/mnt/mtd/code/config_file";
const std::string kStyleFile = std::string(kSensorConfigDir) + "/style/Style.xml";
const std::string kDiversityFile =
    std::string(kSensorConfigDir) + "/styleDiversity/StyleDiversity.xml";
// The sample zoom camera's detail: its lens rows (2048, 2064) depend on the display flags.
const char* const kZoomDetail = "(max_scheme=4)(lensId=1)(sensor=IMX327)(light=IR)";
const char* const kSizeCheck = "nSize == sizeof(KeyVal)*p_nKeyValNum";
const int kUserBrightness = 77;

typedef std::map<std::string, std::string> FileSet;

class SavedFilesTest : public ChannelTest {
protected:
    // Name to content of every file in the parameter directory.
    FileSet configFiles() const
    {
        FileSet mapFiles;
        for (const auto& objEntry : std::filesystem::directory_iterator(m_objRoot.path(kConfigDir)))
            mapFiles[objEntry.path().filename().string()] = readTestFile(objEntry.path().string());
        return mapFiles;
    }
    std::vector<KeyVal> factory(const LifeController& p_objCtl) const
    {
        return p_objCtl.table(p_objCtl.m_stSysConf.nSchemeSum);
    }
    static std::vector<std::pair<u32, int>> rows(const std::vector<KeyVal>& p_vecTable)
    {
        std::vector<std::pair<u32, int>> vecRows;
        for (const KeyVal& stRow : p_vecTable)
            vecRows.push_back({stRow.key, stRow.value});
        return vecRows;
    }
    std::string version() const { return m_objRoot.readFile(kVersionFile); }
    // A channel whose scheme 0 holds the user's brightness on flash, taken down again.
    LifeController& savedChannel()
    {
        LifeController& objCtl = bringUp(1, kZoomDetail);
        objCtl.freezeThread();
        EXPECT_EQ(objCtl.setParameter(34, kUserBrightness, true), SNS_SUCCESS);
        EXPECT_EQ(objCtl.flush(), SNS_SUCCESS);
        objCtl.uinit();
        return objCtl;
    }
    // Log lines added by f.
    template <typename F>
    std::string logOf(F f)
    {
        const size_t nBefore = errorLog().size();
        f();
        return errorLog().substr(nBefore);
    }
};

// --- a reset lays out the rows of a first start -------------------------------------------

class ResetRowsTest : public SavedFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ResetRowsTest, FactoryTableFilesAndLogEqualAFreshStart)
{
    const bool bWdrHidden = GetParam();
    SimVideoStreamModule objVideo;
    LimitedFramesWDRModeParam objLimited;
    objLimited.setLimitFramesModeId(bWdrHidden ? 0 : 1);
    objLimited.setLimitWdr(1);
    objVideo.setLimitedFramesWDRModeParam(1, objLimited);

    LifeController& objCtl = bringUp(1, kZoomDetail, &objVideo);
    objCtl.freezeThread();
    ASSERT_EQ(objCtl.m_bShowWDRFalg, !bWdrHidden);
    ASSERT_FALSE(objCtl.m_bShowLDCFlag);
    const std::vector<KeyVal> vecFresh = factory(objCtl);
    const FileSet mapFresh = configFiles();
    std::string strFreshText;
    const std::string strFreshRead =
        logOf([&] { ASSERT_TRUE(objCtl.getAllParameters(strFreshText)); });
    for (u32 nKey : {2048u, 2064u, 2368u, 2369u})
        EXPECT_NE(valueOf(vecFresh, nKey), kNoRow) << nKey;

    ASSERT_TRUE(objCtl.resetParameters());
    objCtl.freezeThread();
    EXPECT_EQ(rows(factory(objCtl)), rows(vecFresh));
    EXPECT_EQ(configFiles(), mapFresh);
    std::string strText;
    const std::string strResetRead = logOf([&] { ASSERT_TRUE(objCtl.getAllParameters(strText)); });
    EXPECT_EQ(strResetRead, strFreshRead);
    EXPECT_EQ(strText, strFreshText);
    objCtl.uinit();  // before the video module goes
}

INSTANTIATE_TEST_SUITE_P(Modules, ResetRowsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p_stInfo) {
                             return p_stInfo.param ? "WdrHidden" : "WdrShown";
                         });

// --- the version file that must stand beside what was flushed -----------------------------

// How the version file stands before the reset whose version write fails.
class LostVersionTest : public SavedFilesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LostVersionTest, ResetAnswersFalseAndTheNextFlushStoresTheVersion)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    if (GetParam() == nullptr)
        std::filesystem::remove(m_objRoot.path(kVersionFile));
    else
        m_objRoot.writeFile(kVersionFile, std::string(GetParam(), 4));
    // Room for the scheme files the reset creates, none for the version after them.
    hosttest::limitWrites(static_cast<INT64>(objCtl.m_stSysConf.nSchemeSum) * objCtl.m_nKeyValSum *
                          sizeof(KeyVal));
    EXPECT_FALSE(objCtl.resetParameters());
    hosttest::clearWriteLimit();
    objCtl.freezeThread();
    ASSERT_NE(version(), std::string("\x08\x00\x00\x00", 4));

    ASSERT_EQ(objCtl.setParameter(34, kUserBrightness, true), SNS_SUCCESS);
    EXPECT_EQ(objCtl.flush(), SNS_SUCCESS);
    EXPECT_EQ(version(), std::string("\x08\x00\x00\x00", 4));
    objCtl.uinit();
    ASSERT_TRUE(objCtl.init(module("(max_scheme=4)(lensId=1)")));
    objCtl.freezeThread();
    EXPECT_EQ(objCtl.value(0, 34), kUserBrightness);
}

INSTANTIATE_TEST_SUITE_P(VersionFiles, LostVersionTest,
                         ::testing::Values(nullptr, "\x07\x00\x00\x00"),
                         [](const ::testing::TestParamInfo<const char*>& p_stInfo) {
                             return p_stInfo.param == nullptr ? "Missing" : "AnotherVersion";
                         });

// Room for one of the two files only: the version lands first, so the table that did not
// land leaves a file that the next start still loads.
TEST_F(SavedFilesTest, FlushStoresAMissingVersionBeforeTheTable)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    std::filesystem::remove(m_objRoot.path(kVersionFile));
    const std::string strBefore = m_objRoot.readFile(schemeFile(1, 0));
    ASSERT_EQ(objCtl.setParameter(34, kUserBrightness, true), SNS_SUCCESS);
    hosttest::limitWrites(static_cast<INT64>(objCtl.m_nKeyValSum * sizeof(KeyVal)));
    EXPECT_EQ(objCtl.flush(), -1);
    hosttest::clearWriteLimit();
    EXPECT_EQ(m_objRoot.readFile(schemeFile(1, 0)), strBefore);
    EXPECT_EQ(version(), std::string("\x08\x00\x00\x00", 4));
}

// --- an unreadable version file is not a version change -----------------------------------

struct VersionCase {
    const char* szName;
    std::function<void(const ScratchRoot&)> fnArrange;
    const char* szReport;
};

class UnreadVersionTest : public SavedFilesTest,
                          public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UnreadVersionTest, SchemesAreLoadedAsTheyAreAndTheFileWritten)
{
    LifeController& objCtl = savedChannel();
    std::filesystem::remove(m_objRoot.path(kVersionFile));
    GetParam().fnArrange(m_objRoot);
    const std::string strLog = logOf([&] { ASSERT_TRUE(objCtl.init(module(kZoomDetail))); });
    objCtl.freezeThread();
    EXPECT_NE(strLog.find(GetParam().szReport), std::string::npos) << strLog;
    EXPECT_EQ(strLog.find("check the sensor version"), std::string::npos) << strLog;
    EXPECT_EQ(objCtl.value(0, 34), kUserBrightness);
    EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, 0)), 34), kUserBrightness);
    const bool bRepairable = !std::filesystem::is_directory(m_objRoot.path(kVersionFile));
    if (bRepairable) {
        EXPECT_EQ(version(), std::string("\x08\x00\x00\x00", 4));
    }

    // A flush stores, since what is there removes nothing; the next start finds the same:
    // values kept, and a repaired file read as it is.
    ASSERT_EQ(objCtl.setParameter(34, kUserBrightness + 1, true), SNS_SUCCESS);
    EXPECT_EQ(objCtl.flush(), SNS_SUCCESS);
    objCtl.uinit();
    const std::string strNext = logOf([&] { ASSERT_TRUE(objCtl.init(module(kZoomDetail))); });
    objCtl.freezeThread();
    EXPECT_EQ(objCtl.value(0, 34), kUserBrightness + 1);
    EXPECT_EQ(strNext.find(GetParam().szReport) == std::string::npos, bRepairable) << strNext;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadVersionTest,
    ::testing::Values(
        VersionCase{"Empty", [](const ScratchRoot& r) { r.writeFile(kVersionFile, ""); },
                    "snsversion.cfg could not be read, the scheme files are loaded as they are"},
        VersionCase{
            "Short",
            [](const ScratchRoot& r) { r.writeFile(kVersionFile, std::string("\x08\x00\x00", 3)); },
            "snsversion.cfg could not be read, the scheme files are loaded as they are"},
        VersionCase{
            "EmptyDirectory",
            [](const ScratchRoot& r) { std::filesystem::create_directory(r.path(kVersionFile)); },
            "snsversion.cfg is a directory (removed), the scheme files are loaded"},
        VersionCase{
            "FullDirectory",
            [](const ScratchRoot& r) { r.writeFile(std::string(kVersionFile) + "/kept", "x"); },
            "snsversion.cfg is a directory (cannot be removed), the scheme files are "
            "loaded"}),
    [](const ::testing::TestParamInfo<VersionCase>& p_stInfo) { return p_stInfo.param.szName; });

// A version change removes what stands at a scheme file's name as "rm -rf" does: a directory
// with its contents, a link but not what it points to.
TEST_F(SavedFilesTest, VersionChangeRemovesDirectoriesAndLinksButNoTarget)
{
    const std::string strCanary = "/mnt/mtd/other/canary";
    m_objRoot.writeFile(strCanary, "canary");
    m_objRoot.writeFile(schemeFile(1, 2) + "/deeper/file", "x");
    m_objRoot.writeFile(schemeFile(1, 5) + "/file", "x");  // past the pattern's schemes 0 to 3
    std::filesystem::create_directory_symlink(m_objRoot.path("/mnt/mtd/other"),
                                              m_objRoot.path(schemeFile(1, 1)));
    m_objRoot.writeFile(kVersionFile, std::string("\x07\x00\x00\x00", 4));

    LifeController& objCtl = bringUp(1, "(max_scheme=6)(lensId=1)");
    objCtl.freezeThread();
    EXPECT_EQ(m_objRoot.readFile(strCanary), "canary");
    for (int s : {1, 2, 5}) {
        const std::string strPath = m_objRoot.path(schemeFile(1, s));
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(strPath)))
            << s;
        EXPECT_EQ(keysOf(readTable(m_objRoot, schemeFile(1, s))), keysOf(factory(objCtl))) << s;
    }
}

// --- a short scheme file is reported ------------------------------------------------------

TEST_F(SavedFilesTest, ShortOrEmptySchemeFileIsReportedWithTheReadersSizeCheck)
{
    LifeController& objCtl = savedChannel();
    writeTable(m_objRoot, schemeFile(1, 1), {{34, 60}, {35, 61}});  // 16 bytes
    m_objRoot.writeFile(schemeFile(1, 2), "");
    const std::string strLog = logOf([&] { ASSERT_TRUE(objCtl.init(module(kZoomDetail))); });
    objCtl.freezeThread();
    const std::string strRows =
        "sizeof(KeyVal) = 8, p_nKeyValNum(" + std::to_string(objCtl.m_nKeyValSum) + ")";
    for (const std::string& strDetail :
         {"sensor1_1.cfg) nSize(16) " + strRows, "sensor1_2.cfg) nSize(0) " + strRows})
        EXPECT_NE(strLog.find(strDetail), std::string::npos) << strDetail << "\n" << strLog;
    EXPECT_EQ(strLog.find("sensor1_0.cfg) nSize"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(kSizeCheck), std::string::npos);
    // What the short file holds is taken, the rest is the factory's.
    EXPECT_EQ(objCtl.value(1, 34), 60);
    EXPECT_EQ(objCtl.value(1, 2337), valueOf(factory(objCtl), 2337));
    EXPECT_EQ(objCtl.value(0, 34), kUserBrightness);
}

// --- a style that could not be read never replaces a saved file ---------------------------

std::string nested(int p_nLevels)
{
    std::string strText = "<style><tab key=\"image\">";
    for (int i = 0; i < p_nLevels; ++i)
        strText += "<e>";
    strText += "<ctl id=\"34\" value=\"50\"/>";
    for (int i = 0; i < p_nLevels; ++i)
        strText += "</e>";
    return strText + "</tab></style>";
}

std::string entityBomb()
{
    std::string strText = "<?xml version=\"1.0\"?><!DOCTYPE style [<!ENTITY a0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        strText += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            strText += "&a" + std::to_string(i - 1) + ";";
        strText += "\">";
    }
    return strText + "]><style>&a9;</style>";
}

struct BrokenStyleCase {
    const char* szName;
    std::function<void(const ScratchRoot&)> fnBreak;
};

void cutInHalf(const ScratchRoot& p_objRoot, const std::string& p_strFile)
{
    const std::string strText = p_objRoot.readFile(p_strFile);
    p_objRoot.writeFile(p_strFile, strText.substr(0, strText.size() / 2));
}

class BrokenStyleTest : public SavedFilesTest,
                        public ::testing::WithParamInterface<BrokenStyleCase> {};

TEST_P(BrokenStyleTest, SavedFilesStayAndEveryWriterAnswersFailure)
{
    LifeController& objCtl = savedChannel();
    // A version change and a missing scheme file: neither may lead to a removal or a file
    // created from the rows that are left.
    m_objRoot.writeFile(kVersionFile, std::string("\x07\x00\x00\x00", 4));
    std::filesystem::remove(m_objRoot.path(schemeFile(1, 3)));
    const FileSet mapSaved = configFiles();
    GetParam().fnBreak(m_objRoot);

    const std::string strLog = logOf([&] { ASSERT_TRUE(objCtl.init(module(kZoomDetail))); });
    objCtl.freezeThread();
    EXPECT_NE(strLog.find("style not read ("), std::string::npos) << strLog;
    EXPECT_EQ(configFiles(), mapSaved);

    EXPECT_EQ(objCtl.flush(), -1);
    EXPECT_FALSE(objCtl.setMirrorMode(1));
    EXPECT_FALSE(objCtl.resetParameters());
    EXPECT_EQ(configFiles(), mapSaved);
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, BrokenStyleTest,
    ::testing::Values(BrokenStyleCase{"StyleMissing",
                                      [](const ScratchRoot& r) {
                                          std::filesystem::remove(r.path(kStyleFile));
                                      }},
                      BrokenStyleCase{"StyleEmpty",
                                      [](const ScratchRoot& r) {
                                          r.writeFile(kStyleFile, "");
                                      }},
                      BrokenStyleCase{"StyleTruncated",
                                      [](const ScratchRoot& r) {
                                          cutInHalf(r, kStyleFile);
                                      }},
                      BrokenStyleCase{"StyleTooDeep",
                                      [](const ScratchRoot& r) {
                                          r.writeFile(kStyleFile, nested(5000));
                                      }},
                      BrokenStyleCase{"StyleEntityBomb",
                                      [](const ScratchRoot& r) {
                                          r.writeFile(kStyleFile, entityBomb());
                                      }},
                      BrokenStyleCase{"DiversityMissing",
                                      [](const ScratchRoot& r) {
                                          std::filesystem::remove(r.path(kDiversityFile));
                                      }},
                      BrokenStyleCase{"DiversityTruncated",
                                      [](const ScratchRoot& r) {
                                          cutInHalf(r, kDiversityFile);
                                      }}),
    [](const ::testing::TestParamInfo<BrokenStyleCase>& p_stInfo) {
        return p_stInfo.param.szName;
    });

// A merged style that cannot be written is not a broken one: the channel keeps every row.
TEST_F(SavedFilesTest, UnwritableMergedStyleServesTheChannelFromMemory)
{
    LifeController& objCtl = savedChannel();
    ASSERT_TRUE(objCtl.init(module(kZoomDetail)));
    objCtl.freezeThread();
    const std::vector<KeyVal> vecRows = factory(objCtl);
    objCtl.uinit();
    std::filesystem::remove_all(m_objRoot.path("/tmp"));
    m_objRoot.writeFile("/tmp", "not a directory");

    const std::string strLog = logOf([&] { ASSERT_TRUE(objCtl.init(module(kZoomDetail))); });
    objCtl.freezeThread();
    EXPECT_NE(strLog.find("loadFromFile(filename, *ui_style, file_len) > 0"), std::string::npos)
        << strLog;
    EXPECT_EQ(strLog.find("style not read"), std::string::npos) << strLog;
    EXPECT_EQ(rows(factory(objCtl)), rows(vecRows));
    EXPECT_EQ(objCtl.value(0, 34), kUserBrightness);
    ASSERT_EQ(objCtl.setParameter(34, kUserBrightness + 1, true), SNS_SUCCESS);
    EXPECT_EQ(objCtl.flush(), SNS_SUCCESS);
    EXPECT_EQ(keysOf(readTable(m_objRoot, schemeFile(1, 0))), keysOf(vecRows));
}

}  // namespace
}  // namespace lifetest
