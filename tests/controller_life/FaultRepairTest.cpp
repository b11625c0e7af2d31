// Faults a host meets from outside: a second init, stores that did not land, resets that miss
// schemes, copies into schemes that do not exist, reads that depend on earlier requests, and
// a controller destroyed without uinit.
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "storage/SensorKeyVal.h"
#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

const char* const kAssertionMark = "~~~Assertion failed.";
const char* const kStartCheck = "m_pSensorThread->start()";
const std::string kMergedStyle = "/tmp/merge_style_ch1.xml";

std::string detail(u32 p_nSchemes)
{
    return "(max_scheme=" + std::to_string(p_nSchemes) + ")(lensId=1)";
}

class FaultRepairTest : public ChannelTest {
protected:
    std::vector<KeyVal> factory(const LifeController& p_objCtl) const
    {
        return p_objCtl.table(p_objCtl.m_stSysConf.nSchemeSum);
    }
    // Sets key 34 in scheme p_nScheme and saves it, as a host does.
    void saveBrightness(LifeController& p_objCtl, int p_nScheme, int p_nValue)
    {
        ASSERT_TRUE(p_objCtl.setParamScheme(p_nScheme));
        ASSERT_EQ(p_objCtl.setParameter(34, p_nValue, true), 0);
        ASSERT_EQ(p_objCtl.flush(), 0);
        ASSERT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, p_nScheme)), 34), p_nValue);
    }
};

// --- a second init without uinit: shut down as uinit does, then start anew -------------------

struct ReinitCase {
    const char* szName;
    std::vector<u32> vecSchemes;  // max_scheme of the first init and of each init after it
};

inline void PrintTo(const ReinitCase& p_stCase, std::ostream* p_pOut)
{
    *p_pOut << p_stCase.szName;
}

const ReinitCase kReinitCases[] = {
    {"GrowThenShrink", {2, 8, 4}},
    {"SameConfigurationTwice", {4, 4}},
};

class ReinitTest : public FaultRepairTest, public ::testing::WithParamInterface<ReinitCase> {};

TEST_P(ReinitTest, EachInitStartsFromItsOwnConfiguration)
{
    const std::vector<u32>& vecSchemes = GetParam().vecSchemes;
    LifeController& objCtl = makeChannel(1);
    u32 nFiles = 0;  // scheme files the inits so far have created
    for (u32 nSchemes : vecSchemes) {
        testing::internal::CaptureStdout();
        bool bInit = objCtl.init(module(detail(nSchemes)));
        std::string strOut = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(bInit);
        // A thread started twice fails its start, and that is reported.
        EXPECT_EQ(strOut.find(kStartCheck), std::string::npos) << strOut;
        EXPECT_EQ(strOut.find(kAssertionMark), std::string::npos) << strOut;
        EXPECT_EQ(objCtl.getSensorStatus(), 1);
        EXPECT_TRUE(objCtl.threadRunning());
        ASSERT_EQ(objCtl.m_stSysConf.nSchemeSum, nSchemes);

        // Every scheme of the new configuration is a whole table with its own file; the files
        // this init created hold its rows (the display flags of the previous init may change
        // which rows the style gives, so older files may hold others).
        std::vector<u32> vecKeys = keysOf(factory(objCtl));
        ASSERT_GE(vecKeys.size(), 5u);
        for (u32 s = 0; s < nSchemes; ++s) {
            EXPECT_EQ(keysOf(objCtl.table(s)), vecKeys) << "scheme " << s;
            std::vector<KeyVal> vecFile = readTable(m_objRoot, schemeFile(1, static_cast<int>(s)));
            EXPECT_FALSE(vecFile.empty()) << "file " << s;
            if (s >= nFiles) {
                EXPECT_EQ(keysOf(vecFile), vecKeys) << "file " << s;
            }
        }
        nFiles = std::max(nFiles, nSchemes);
        int nLast = static_cast<int>(nSchemes) - 1;
        saveBrightness(objCtl, nLast, 40 + nLast);
        int nScheme = -1;
        EXPECT_TRUE(objCtl.getParamScheme(nScheme));
        EXPECT_EQ(nScheme, nLast);
        EXPECT_FALSE(objCtl.setParamScheme(static_cast<int>(nSchemes) + 1));
        ASSERT_TRUE(objCtl.setParamScheme(0));
    }
    // The log holds no failed check either (a second start of the thread would be one).
    EXPECT_EQ(errorLog().find(kStartCheck), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, ReinitTest, ::testing::ValuesIn(kReinitCases),
                         [](const ::testing::TestParamInfo<ReinitCase>& p_stInfo) {
                             return std::string(p_stInfo.param.szName);
                         });

// --- a store that did not land is a failure -------------------------------------------------

struct StoreFaultCase {
    const char* szName;
    // Runs the operation with every file write failing; true when it answered success.
    std::function<bool(LifeController&)> fnOperation;
};

inline void PrintTo(const StoreFaultCase& p_stCase, std::ostream* p_pOut)
{
    *p_pOut << p_stCase.szName;
}

const StoreFaultCase kStoreFaults[] = {
    {"Flush",
     [](LifeController& c) {
         EXPECT_EQ(c.setParameter(34, 66, true), 0);
         return c.flush() == 0;
     }},
    {"SetMirrorMode",
     [](LifeController& c) {
         EXPECT_EQ(c.setParameter(34, 66, true), 0);
         return c.setMirrorMode(1);
     }},
    {"ResetOnAFullFlash",
     [](LifeController& c) {
         return c.resetParameters();
     }},
};

class StoreFaultTest : public FaultRepairTest,
                       public ::testing::WithParamInterface<StoreFaultCase> {};

TEST_P(StoreFaultTest, OperationAnswersFailureAndTheFileKeepsWhatItHeld)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    std::vector<KeyVal> vecFactory = factory(objCtl);
    int nFactory = valueOf(vecFactory, 34);
    saveBrightness(objCtl, 0, nFactory + 3);

    hosttest::limitWrites(0);
    testing::internal::CaptureStdout();
    bool bAnswer = GetParam().fnOperation(objCtl);
    testing::internal::GetCapturedStdout();
    hosttest::clearWriteLimit();
    EXPECT_FALSE(bAnswer);

    if (std::string(GetParam().szName) == "ResetOnAFullFlash") {
        // The files are gone and none could be written: memory holds the factory values, and
        // so does the next start, which finds no file to load.
        EXPECT_FALSE(exists(m_objRoot, schemeFile(1, 0)));
        EXPECT_EQ(objCtl.value(0, 34), nFactory);
        objCtl.uinit();
        ASSERT_TRUE(objCtl.init(module(detail(4))));
        objCtl.freezeThread();
        EXPECT_EQ(objCtl.value(0, 34), nFactory);
        EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, 0)), 34), nFactory);
    } else {
        EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, 0)), 34), nFactory + 3);
    }
    // Nothing half-written stays behind.
    for (const auto& objEntry :
         std::filesystem::directory_iterator(m_objRoot.path("/mnt/mtd/code/config_file")))
        EXPECT_EQ(objEntry.path().extension(), ".cfg") << objEntry.path();
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(kStoreFaults),
                         [](const ::testing::TestParamInfo<StoreFaultCase>& p_stInfo) {
                             return std::string(p_stInfo.param.szName);
                         });

// Keeps a file from being removed for the life of the object: the immutable flag where the
// process may set it (root), else a directory without write permission (everyone else).
class UnremovableFile {
public:
    UnremovableFile(const std::string& p_strDir, const std::string& p_strFile)
        : m_strDir(p_strDir), m_strFile(p_strFile)
    {
        m_bImmutable = setImmutable(true);
        if (!m_bImmutable)
            m_bReadOnlyDir = chmod(m_strDir.c_str(), 0555) == 0;
    }
    ~UnremovableFile()
    {
        if (m_bImmutable)
            setImmutable(false);
        if (m_bReadOnlyDir)
            chmod(m_strDir.c_str(), 0755);
    }
    UnremovableFile(const UnremovableFile&) = delete;
    UnremovableFile& operator=(const UnremovableFile&) = delete;

    // True when an attempt to remove the file fails now.
    bool holds() const
    {
        std::string strProbe = m_strDir + "/probe";
        bool bWritable = std::ofstream(strProbe).good();
        std::remove(strProbe.c_str());
        return m_bImmutable || (m_bReadOnlyDir && !bWritable);
    }

private:
    bool setImmutable(bool p_bOn)
    {
        int nFd = open(m_strFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (nFd < 0)
            return false;
        int nFlags = 0;
        bool bDone = ioctl(nFd, FS_IOC_GETFLAGS, &nFlags) == 0;
        nFlags = p_bOn ? (nFlags | FS_IMMUTABLE_FL) : (nFlags & ~FS_IMMUTABLE_FL);
        bDone = bDone && ioctl(nFd, FS_IOC_SETFLAGS, &nFlags) == 0;
        close(nFd);
        return bDone;
    }

    std::string m_strDir;
    std::string m_strFile;
    bool m_bImmutable = false;
    bool m_bReadOnlyDir = false;
};

// A reset whose files cannot be removed leaves the user's values on flash: not a reset.
TEST_F(FaultRepairTest, ResetThatCannotRemoveAFileAnswersFalse)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    // A file of scheme 1 in a directory that the removal pattern matches.
    const std::string strFile = "/mnt/mtd/code/config_ro/sensor1_1.cfg";
    writeTable(m_objRoot, strFile, {{34, 1}});
    bool bReset = true;
    {
        UnremovableFile objGuard(m_objRoot.path("/mnt/mtd/code/config_ro"),
                                 m_objRoot.path(strFile));
        if (!objGuard.holds())
            GTEST_SKIP() << "this file system lets the process remove any file";
        testing::internal::CaptureStdout();
        bReset = objCtl.resetParameters();
        testing::internal::GetCapturedStdout();
    }
    EXPECT_FALSE(bReset);
    EXPECT_TRUE(exists(m_objRoot, strFile));
    EXPECT_EQ(objCtl.getSensorStatus(), 1);
}

// --- a reset and a version change reach every scheme ----------------------------------------

TEST_F(FaultRepairTest, ResetReturnsSchemesFromFourUpToTheirFactoryValues)
{
    LifeController& objCtl = bringUp(1, detail(6));
    objCtl.freezeThread();
    int nFactory = valueOf(factory(objCtl), 34);
    for (int s : {1, 4, 5})
        saveBrightness(objCtl, s, nFactory + 10 + s);
    // What the removal must not reach: other channels, other names, a scheme past S.
    const std::vector<std::string> vecCanaries = {
        schemeFile(2, 4), schemeFile(1, 40), schemeFile(1, 6),
        "/mnt/mtd/code/config_file/sensor1_4.cfg.bak", "/mnt/mtd/code/other/sensor1_4.cfg"};
    for (const std::string& strCanary : vecCanaries)
        writeTable(m_objRoot, strCanary, {{34, 1}});

    EXPECT_TRUE(objCtl.resetParameters());
    objCtl.freezeThread();
    for (int s : {1, 4, 5}) {
        EXPECT_EQ(objCtl.value(static_cast<u32>(s), 34), nFactory) << "scheme " << s;
        EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, s)), 34), nFactory) << "file " << s;
    }
    for (const std::string& strCanary : vecCanaries)
        EXPECT_TRUE(exists(m_objRoot, strCanary)) << strCanary;
}

TEST_F(FaultRepairTest, VersionChangeReturnsSchemesFromFourUpToTheirFactoryValues)
{
    LifeController& objCtl = bringUp(1, detail(6));
    objCtl.freezeThread();
    int nFactory = valueOf(factory(objCtl), 34);
    for (int s : {0, 4, 5})
        saveBrightness(objCtl, s, nFactory + 10 + s);
    objCtl.uinit();
    m_objRoot.writeFile(kVersionFile, std::string("\x07\x00\x00\x00", 4));

    ASSERT_TRUE(objCtl.init(module(detail(6))));
    objCtl.freezeThread();
    for (int s : {0, 4, 5}) {
        EXPECT_EQ(objCtl.value(static_cast<u32>(s), 34), nFactory) << "scheme " << s;
        EXPECT_EQ(valueOf(readTable(m_objRoot, schemeFile(1, s)), 34), nFactory) << "file " << s;
    }
}

// The root is taken literally: wildcards in it match only themselves.
TEST_F(FaultRepairTest, RemovalUnderARootWithWildcardsReachesOnlyThatRoot)
{
    std::string strRoot = m_objRoot.path("/r*[a]?");
    std::string strSibling = m_objRoot.path("/rXaY");  // what the root would match as a pattern
    for (const std::string& strDir : {strRoot, strSibling})
        std::filesystem::create_directories(strDir + "/mnt/mtd/code/config_file");
    std::ofstream(strSibling + schemeFile(1, 0)) << "canary";
    std::filesystem::copy(m_objRoot.path("/hd1"), strRoot + "/hd1",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(m_objRoot.path("/mnt/mtd/code/factory_setting"),
                          strRoot + "/mnt/mtd/code/factory_setting",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(strRoot + "/tmp");
    setenv("SENSOR_ROOT", strRoot.c_str(), 1);

    LifeController& objCtl = bringUp(1);  // no version file: the removal runs
    objCtl.freezeThread();
    EXPECT_TRUE(objCtl.resetParameters());
    objCtl.freezeThread();
    EXPECT_TRUE(std::ifstream(strRoot + schemeFile(1, 0)).good());
    EXPECT_EQ(readTestFile(strSibling + schemeFile(1, 0)), "canary");
    objCtl.uinit();
    setenv("SENSOR_ROOT", m_objRoot.root().c_str(), 1);
}

// A power cut between the write of a temporary sibling and its rename leaves the sibling.
TEST_F(FaultRepairTest, InitRemovesTemporariesLeftBesideTheParameterFiles)
{
    const std::string strDir = "/mnt/mtd/code/config_file/";
    // Left by writers that no longer run (process ids past any system's limit).
    const std::vector<std::string> vecLeft = {"sensor1_0.cfg.2100000001.0.tmp",
                                              "sensor1_3.cfg.2100000002.12.tmp",
                                              "snsversion.cfg.2100000003.1.tmp"};
    // Names that only look alike: another channel's, another file's, other suffixes.
    const std::vector<std::string> vecKept = {
        "sensor2_0.cfg.2100000001.0.tmp",     "sensor1_0.cfg.tmp",      "sensor1_0.cfg.x.1.tmp",
        "sensor1_0.cfg.2100000001.2.tmp.bak", "notes.2100000001.2.tmp", "sensor1_0.cfg.bak"};
    writeTable(m_objRoot, schemeFile(1, 0), {{34, 1}});
    for (const std::string& strName : vecLeft)
        m_objRoot.writeFile(strDir + strName, "half");
    for (const std::string& strName : vecKept)
        m_objRoot.writeFile(strDir + strName, "keep");

    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    for (const std::string& strName : vecLeft)
        EXPECT_FALSE(exists(m_objRoot, strDir + strName)) << strName;
    for (const std::string& strName : vecKept)
        EXPECT_EQ(m_objRoot.readFile(strDir + strName), "keep") << strName;
}

// --- with one scheme the night is the factory table, and it shows what the day set ---------

TEST_F(FaultRepairTest, OneSchemeNightReadsTheSharedValuesAndTheMorningSendsNothingNew)
{
    LifeController& objCtl = bringUp(1, detail(1));
    objCtl.freezeThread();
    ASSERT_EQ(objCtl.m_stSysConf.nSchemeSum, 1u);
    int nThreshold = valueOf(factory(objCtl), 145);
    ASSERT_NE(nThreshold, kNoRow);

    // Schemes follow day and night; the day sets the threshold they share.
    ASSERT_EQ(objCtl.setParameter(8000, 2, true), 0);
    ASSERT_EQ(objCtl.setParameter(145, nThreshold + 5, true), 0);
    EXPECT_EQ(valueOf(factory(objCtl), 145), nThreshold + 5);

    sim::setDayNight(0, 1);
    sim::clearCalls();
    objCtl.sensorThread();
    int nScheme = -1;
    EXPECT_TRUE(objCtl.getParamScheme(nScheme));
    EXPECT_EQ(nScheme, 1);
    EXPECT_EQ(countCalls(145, IA_CMD_OPT_SET), 0) << "the sensor already holds it";
    int nValue = 0;
    EXPECT_TRUE(objCtl.getParameter(145, nValue));
    EXPECT_EQ(nValue, nThreshold + 5);

    sim::setDayNight(0, 0);
    sim::clearCalls();
    objCtl.sensorThread();
    EXPECT_TRUE(objCtl.getParamScheme(nScheme));
    EXPECT_EQ(nScheme, 0);
    EXPECT_EQ(countCalls(145, IA_CMD_OPT_SET), 0) << "a value that did not change is not sent";
    EXPECT_TRUE(objCtl.getParameter(145, nValue));
    EXPECT_EQ(nValue, nThreshold + 5);

    // The next start reads the factory rows from the style again.
    objCtl.uinit();
    ASSERT_TRUE(objCtl.init(module(detail(1))));
    objCtl.freezeThread();
    EXPECT_EQ(valueOf(factory(objCtl), 145), nThreshold);
}

// --- a scheme's file read back does not depend on an earlier request --------------------------

TEST_F(FaultRepairTest, ShortSchemeFileReadsTheFactoryValuesForTheRowsItLacks)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    std::vector<KeyVal> vecFactory = factory(objCtl);
    ASSERT_GT(vecFactory.size(), 30u);
    // The merged style names no maximum-shutter list: the scheme's file is read back.
    m_objRoot.writeFile(kMergedStyle, "<SensorStyle><tab key=\"exposure\"></tab></SensorStyle>");
    std::vector<KeyVal> vecFile = readTable(m_objRoot, schemeFile(1, 0));
    vecFile.resize(5);
    writeTable(m_objRoot, schemeFile(1, 0), vecFile);
    std::vector<KeyVal> vecExpected = vecFile;
    vecExpected.insert(vecExpected.end(), vecFactory.begin() + 5, vecFactory.end());

    // An earlier request of the text entry leaves its decoded records in the scratch table.
    std::string strEarlier;
    for (int i = 0; i < 30; ++i)
        strEarlier += "(10," + std::to_string(1000 + i) + ")";
    testing::internal::CaptureStdout();
    objCtl.setParameters(strEarlier, false);
    std::string strText;
    EXPECT_TRUE(objCtl.getAllParameters(strText));
    testing::internal::GetCapturedStdout();

    std::vector<KeyVal> vecRead(vecFactory.size() + 1);
    u32 nCount = 0;
    keyval_str2st(strText, vecRead.data(), &nCount, static_cast<u32>(vecRead.size()));
    vecRead.resize(nCount);
    ASSERT_EQ(vecRead.size(), vecExpected.size());
    for (size_t i = 0; i < vecRead.size(); ++i) {
        EXPECT_EQ(vecRead[i].key, vecExpected[i].key) << "row " << i;
        EXPECT_EQ(vecRead[i].value, vecExpected[i].value) << "row " << i;
    }
}

// --- destroyed without uinit: everything init allocated is released ---------------------------

#if !defined(__SANITIZE_ADDRESS__)
size_t heapInUse()
{
    struct mallinfo2 stInfo = mallinfo2();
    return stInfo.uordblks + stInfo.hblkhd;
}
#endif

TEST_F(FaultRepairTest, ControllerDestroyedWithoutUinitReleasesItsStyle)
{
    const int kWarmUps = 2;
    const int kRounds = 8;
    size_t nStyleBytes = 0;
    auto runOnce = [&] {
        std::unique_ptr<LifeController> pCtl(new LifeController());
        pCtl->setChannelID(1);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(pCtl->init(module(detail(4))));
        testing::internal::GetCapturedStdout();
        ASSERT_NE(pCtl->m_stSysConf.szUIStyle, nullptr);
        nStyleBytes = std::strlen(pCtl->m_stSysConf.szUIStyle) + 1;
    };  // destroyed while initialised
    for (int i = 0; i < kWarmUps; ++i)
        runOnce();
#if defined(__SANITIZE_ADDRESS__)
    for (int i = 0; i < kRounds; ++i)
        runOnce();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
    size_t nBefore = heapInUse();
    for (int i = 0; i < kRounds; ++i)
        runOnce();
    size_t nAfter = heapInUse();
    ASSERT_GT(nStyleBytes, 1000u);
    // A style text kept per round would add kRounds times its size.
    EXPECT_LT(nAfter, nBefore + nStyleBytes * kRounds / 2)
        << "grew by " << (nAfter - nBefore) << " bytes, style " << nStyleBytes;
#endif
}

}  // namespace
}  // namespace lifetest
