// Tests of a boot that finds every file in place: nothing is rewritten, and what getAllParameters
// keeps of the merged style follows the file at once when it changes.
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/controller_life/LifeTestSupport.h"

namespace lifetest {
namespace {

const char* const kMergedStyle = "/tmp/merge_style_ch1.xml";

// What tells a rewritten file from one left alone.
struct FileState {
    ino_t nInode = 0;
    timespec stModified = {0, 0};
    std::string strContent;
};

FileState stateOf(const ScratchRoot& p_objRoot, const std::string& p_strCameraPath)
{
    FileState stState;
    struct stat stInfo;
    if (stat(p_objRoot.path(p_strCameraPath).c_str(), &stInfo) == 0) {
        stState.nInode = stInfo.st_ino;
        stState.stModified = stInfo.st_mtim;
    }
    stState.strContent = p_objRoot.readFile(p_strCameraPath);
    return stState;
}

class WarmBootTest : public ChannelTest {};

TEST_F(WarmBootTest, WarmBootRewritesNoParameterOrVersionFile)
{
    LifeController& objFirst = bringUp(1);
    objFirst.uinit();
    std::vector<std::string> vecFiles = {kVersionFile};
    for (int nScheme = 0; nScheme < 4; ++nScheme)
        vecFiles.push_back(schemeFile(1, nScheme));
    std::vector<FileState> vecBefore;
    for (const std::string& strFile : vecFiles) {
        vecBefore.push_back(stateOf(m_objRoot, strFile));
        ASSERT_FALSE(vecBefore.back().strContent.empty()) << strFile;
    }
    const std::string strMergedBefore = m_objRoot.readFile(kMergedStyle);

    LifeController& objSecond = bringUp(1);
    for (size_t i = 0; i < vecFiles.size(); ++i) {
        FileState stAfter = stateOf(m_objRoot, vecFiles[i]);
        EXPECT_EQ(vecBefore[i].nInode, stAfter.nInode) << vecFiles[i];
        EXPECT_EQ(vecBefore[i].stModified.tv_sec, stAfter.stModified.tv_sec) << vecFiles[i];
        EXPECT_EQ(vecBefore[i].stModified.tv_nsec, stAfter.stModified.tv_nsec) << vecFiles[i];
        EXPECT_EQ(vecBefore[i].strContent, stAfter.strContent) << vecFiles[i];
    }
    EXPECT_EQ(strMergedBefore, m_objRoot.readFile(kMergedStyle));
    // The second boot loaded what the files hold.
    EXPECT_EQ(objFirst.m_nVersion, objSecond.m_nVersion);
    std::vector<KeyVal> vecStored = readTable(m_objRoot, schemeFile(1, 0));
    std::vector<KeyVal> vecLoaded = objSecond.table(0);
    ASSERT_EQ(vecStored.size(), vecLoaded.size());
    for (size_t i = 0; i < vecStored.size(); ++i) {
        EXPECT_EQ(vecStored[i].key, vecLoaded[i].key) << i;
        EXPECT_EQ(vecStored[i].value, vecLoaded[i].value) << i;
    }
}

TEST_F(WarmBootTest, VersionFileHoldingAnotherVersionIsStillReplaced)
{
    LifeController& objFirst = bringUp(1);
    objFirst.uinit();
    m_objRoot.writeFile(kVersionFile, std::string("\x07\x07\x07\x07", 4));
    LifeController& objSecond = bringUp(1);
    const u32 nVersion = objSecond.m_nVersion;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&nVersion), 4),
              m_objRoot.readFile(kVersionFile));
}

// The merged style with the longest-shutter control's value replaced by one of the same length,
// so that only the content (and perhaps the times) tell the two files apart.
std::string withShutterValue(const std::string& p_strStyle, const std::string& p_strValue)
{
    const std::string strControl = "id=\"49\" label=\"Longest shutter\" value=\"";
    size_t nAt = p_strStyle.find(strControl);
    EXPECT_NE(std::string::npos, nAt);
    std::string strChanged = p_strStyle;
    if (nAt != std::string::npos)
        strChanged.replace(nAt + strControl.size(), p_strValue.size(), p_strValue);
    return strChanged;
}

TEST_F(WarmBootTest, ChangedMergedStyleIsSeenByTheNextGetAllParameters)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    // The table now differs from scheme 0's file in the brightness row.
    ASSERT_EQ(0, objCtl.setParameters("(34,77)", true));
    const std::string strOriginal = m_objRoot.readFile(kMergedStyle);
    ASSERT_NE(std::string::npos,
              strOriginal.find("id=\"49\" label=\"Longest shutter\" value=\"100\""));
    const std::string strFromTable = "(34,77)";
    const std::string strFromFile =
        "(34," + std::to_string(valueOf(readTable(m_objRoot, schemeFile(1, 0)), 34)) + ")";
    ASSERT_NE(strFromTable, strFromFile);

    // A style value from 200 up makes the set the file's; below, the table's. Each change is
    // made right after the previous read, within the same tick of the file clock as a rule.
    struct Step {
        const char* szValue;
        const std::string& strExpected;
    };
    const Step arrSteps[] = {{"100", strFromTable}, {"201", strFromFile}, {"100", strFromTable},
                             {"100", strFromTable}, {"250", strFromFile}, {"199", strFromTable}};
    for (const Step& stStep : arrSteps) {
        m_objRoot.writeFile(kMergedStyle, withShutterValue(strOriginal, stStep.szValue));
        std::string strAll;
        ASSERT_TRUE(objCtl.getAllParameters(strAll));
        EXPECT_NE(std::string::npos, strAll.find(stStep.strExpected))
            << "style value " << stStep.szValue << ": " << strAll;
    }

    // A file replaced by another one (a new inode) and one that is gone are seen as well.
    m_objRoot.writeFile("/tmp/replacement.xml", withShutterValue(strOriginal, "201"));
    ASSERT_EQ(0, rename(m_objRoot.path("/tmp/replacement.xml").c_str(),
                        m_objRoot.path(kMergedStyle).c_str()));
    std::string strAll;
    ASSERT_TRUE(objCtl.getAllParameters(strAll));
    EXPECT_NE(std::string::npos, strAll.find(strFromFile)) << strAll;
    ASSERT_EQ(0, std::remove(m_objRoot.path(kMergedStyle).c_str()));
    strAll.clear();
    ::testing::internal::CaptureStdout();
    const bool bRead = objCtl.getAllParameters(strAll);
    const std::string strOutput = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bRead);
    // Without a style the maximum shutter keeps its custom default: the file's set.
    EXPECT_NE(std::string::npos, strOutput.find("LoadFile")) << strOutput;
    EXPECT_NE(std::string::npos, strAll.find(strFromFile)) << strAll;
}

// Once the style was found unchanged twice in a row (the second time with nothing to check but
// the watch), each kind of change is still seen by the next call: the file rewritten in place
// with the same length, also through another name of it, replaced by rename, moved away and
// another written in its place, removed, or a
// symbolic link or a directory put in its place. Each makes the set the file's, where a change
// missed would leave it the table's.
TEST_F(WarmBootTest, MergedStyleLeftAloneAndThenChangedIsSeenAtOnce)
{
    LifeController& objCtl = bringUp(1);
    objCtl.freezeThread();
    ASSERT_EQ(0, objCtl.setParameters("(34,77)", true));
    const std::string strOriginal = m_objRoot.readFile(kMergedStyle);
    const std::string strFromTable = "(34,77)";
    const std::string strFromFile =
        "(34," + std::to_string(valueOf(readTable(m_objRoot, schemeFile(1, 0)), 34)) + ")";
    ASSERT_NE(strFromTable, strFromFile);
    const std::string strCustom = withShutterValue(strOriginal, "201");
    const std::string strOtherName = m_objRoot.path("/tmp/other_name_of_the_style.xml");
    const std::string strStyle = m_objRoot.path(kMergedStyle);

    static const char* const kThroughOtherName = "rewritten through another name";
    struct Change {
        const char* szName;
        void (*pfnMake)(const ScratchRoot&, const std::string& p_strStyle,
                        const std::string& p_strOther, const std::string& p_strCustom);
    };
    const Change arrChanges[] = {
        {"rewritten in place",
         [](const ScratchRoot& p_objRoot, const std::string&, const std::string&,
            const std::string& p_strCustom) {
             p_objRoot.writeFile(kMergedStyle, p_strCustom);
         }},
        {kThroughOtherName,
         [](const ScratchRoot&, const std::string&, const std::string& p_strOther,
            const std::string& p_strCustom) {
             writeTestFile(p_strOther, p_strCustom);
         }},
        {"replaced by rename",
         [](const ScratchRoot& p_objRoot, const std::string& p_strStyle, const std::string&,
            const std::string& p_strCustom) {
             p_objRoot.writeFile("/tmp/replacement.xml", p_strCustom);
             ASSERT_EQ(0,
                       rename(p_objRoot.path("/tmp/replacement.xml").c_str(), p_strStyle.c_str()));
         }},
        {"moved away and another written in its place",
         [](const ScratchRoot& p_objRoot, const std::string& p_strStyle, const std::string&,
            const std::string& p_strCustom) {
             ASSERT_EQ(0, rename(p_strStyle.c_str(), p_objRoot.path("/tmp/moved.xml").c_str()));
             p_objRoot.writeFile(kMergedStyle, p_strCustom);
         }},
        {"removed",
         [](const ScratchRoot&, const std::string& p_strStyle, const std::string&,
            const std::string&) {
             ASSERT_EQ(0, std::remove(p_strStyle.c_str()));
         }},
        {"a symbolic link put in its place",
         [](const ScratchRoot& p_objRoot, const std::string& p_strStyle, const std::string&,
            const std::string& p_strCustom) {
             p_objRoot.writeFile("/tmp/linked.xml", p_strCustom);
             ASSERT_EQ(0, std::remove(p_strStyle.c_str()));
             ASSERT_EQ(0, symlink(p_objRoot.path("/tmp/linked.xml").c_str(), p_strStyle.c_str()));
         }},
        {"a directory put in its place",
         [](const ScratchRoot&, const std::string& p_strStyle, const std::string&,
            const std::string&) {
             ASSERT_EQ(0, std::remove(p_strStyle.c_str()));
             ASSERT_EQ(0, mkdir(p_strStyle.c_str(), 0755));
         }},
    };
    for (const Change& stChange : arrChanges) {
        SCOPED_TRACE(stChange.szName);
        rmdir(strStyle.c_str());
        std::remove(strStyle.c_str());
        m_objRoot.writeFile(kMergedStyle, strOriginal);
        std::remove(strOtherName.c_str());
        if (std::strcmp(stChange.szName, kThroughOtherName) == 0) {
            ASSERT_EQ(0, link(strStyle.c_str(), strOtherName.c_str()));
        }
        for (int nCall = 0; nCall < 3; ++nCall) {
            std::string strAll;
            ASSERT_TRUE(objCtl.getAllParameters(strAll));
            ASSERT_NE(std::string::npos, strAll.find(strFromTable)) << nCall << ": " << strAll;
        }
        stChange.pfnMake(m_objRoot, strStyle, strOtherName, strCustom);
        std::string strAll;
        ::testing::internal::CaptureStdout();
        const bool bRead = objCtl.getAllParameters(strAll);
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(bRead);
        // A custom style value and a style that cannot be read both make the set the file's.
        EXPECT_NE(std::string::npos, strAll.find(strFromFile)) << strAll;
    }
}

}  // namespace
}  // namespace lifetest
