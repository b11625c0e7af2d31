// Filling and releasing the per-channel system configuration from a scratch camera.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/sensor.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/config_merge/MergeTestSupport.h"

namespace {

using mergetest::assertionCount;

// These are paths as the camera sees them; the tests place the files at the same paths below the
// scratch root.
const char* const MACHINE_FILE = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char* const STYLE_DIR = "/hd1/moduleConfig/sensorConfig/style/";
const char* const DIVERSITY_DIR = "/hd1/moduleConfig/sensorConfig/styleDiversity/";

// The condition exactly as the console prints it, on one line; the compiler joins the pieces, so
// the spaces at their ends matter. One test asserts its length of 926 characters to catch a slip
// in the splitting.
const char* const DEVICE_TYPE_CHECK =
    "DeviceType::IPCAMERA == p_stSysConf->nDeviceType || DeviceType::FACE_DETECT == "
    "p_stSysConf->nDeviceType || DeviceType::VEHICLE_DETECT == p_stSysConf->nDeviceType || "
    "DeviceType::AIMULTI_OBJECT_DETECT == p_stSysConf->nDeviceType || DeviceType::IPDOME == "
    "p_stSysConf->nDeviceType || DeviceType::LPR == p_stSysConf->nDeviceType || DeviceType::IPP "
    "== p_stSysConf->nDeviceType || DeviceType::HUMAN_TEMPERATURE == p_stSysConf->nDeviceType || "
    "DeviceType::THERMAL_DEVICE == p_stSysConf->nDeviceType || "
    "DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE == p_stSysConf->nDeviceType || DeviceType::FISHEYE "
    "== p_stSysConf->nDeviceType || DeviceType::DOMECORE == p_stSysConf->nDeviceType || "
    "DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE == p_stSysConf->nDeviceType || "
    "DeviceType::BINOCULAR_DEVICE == p_stSysConf->nDeviceType || DeviceType::THERMAL_IPDOME == "
    "p_stSysConf->nDeviceType || DeviceType::DOMECORE_THERMAL_DEVICE == p_stSysConf->nDeviceType";
const char* const MACHINE_CHECK =
    "SystemInfoParser::parseMachineInfo(\"/mnt/mtd/code/factory_setting/machineinfo.ini\", "
    "machineInfo)";
const char* const SCHEME_CHECK = "p_stSysConf->nSchemeSum <= SENSOR_SCHEME_SUM_MAX";

// A style whose root names its family, and a diversity document that marks the style with its
// own name, so a test sees which pair of documents the configuration took.
std::string familyStyle(const std::string& p_strFamily)
{
    return "<style family=\"" + p_strFamily +
           "\"><tab key=\"image\"/><tab key=\"marker\"/></style>";
}
// The condition has to match the sensor in the detail that SetUp gives the module. The marker tab
// is then replaced by one whose "from" attribute carries p_strName, which originOf reads back.
std::string markingDiversity(const std::string& p_strName)
{
    return "<block sensor=\"IMX327\"><Modify tab_key=\"marker\"><tab key=\"marker\" from=\"" +
           p_strName + "\"/></Modify></block>";
}

// Which family and diversity document a merged style came from ("" when absent).
struct MergedOrigin {
    std::string strFamily;
    std::string strDiversity;
};
// The family comes from the style document and the "from" mark from the diversity document, so a
// wrong pairing of the two shows up as well as a wrong pair. If several tabs carried the mark, the
// last would win; an empty strDiversity means that no block was applied.
MergedOrigin originOf(const char* p_szStyle)
{
    MergedOrigin stOrigin;
    TiXmlDocument objDoc;
    objDoc.Parse(p_szStyle, nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* pRoot = objDoc.RootElement();
    if (pRoot == nullptr) {
        return stOrigin;
    }
    const char* szFamily = pRoot->Attribute("family");
    stOrigin.strFamily = szFamily != nullptr ? szFamily : "";
    for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        const char* szFrom = pTab->Attribute("from");
        if (szFrom != nullptr) {
            stOrigin.strDiversity = szFrom;
        }
    }
    return stOrigin;
}

// A scratch camera with all six documents, a machine file and the merge's /tmp.
class SysConfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // init() and TearDown both pass the record to uinitSysConf, which frees the pointers in
        // it. They must therefore be null before the first fill.
        memset(&m_stSysConf, 0, sizeof(m_stSysConf));
        m_objRoot.makeParent("/tmp/merge_style_ch1.xml");
        // Each row gives the family name, the style file and the diversity file. The family goes
        // into the style's root, and the diversity marks the style with its own file name.
        const char* const aszFamilies[][3] = {
            {"plain", "Style.xml", "StyleDiversity.xml"},
            {"dome", "Style_dome.xml", "StyleDiversity_dome.xml"},
            {"thermal", "Style_Thermal.xml", "StyleDiversity_Thermal.xml"},
        };
        for (const auto& aszFamily : aszFamilies) {
            m_objRoot.writeFile(std::string(STYLE_DIR) + aszFamily[1], familyStyle(aszFamily[0]));
            m_objRoot.writeFile(std::string(DIVERSITY_DIR) + aszFamily[2],
                                markingDiversity(aszFamily[2]));
        }
        setDeviceType(1);
        m_objModule.setModuleId(7);
        m_objModule.setDetail("(max_scheme=2)(sensor=IMX327)(lensId=1)");
        m_objModule.setParameters("(34,50)");
    }
    // Runs after a failed ASSERT too, so the style text is released however a test ends.
    void TearDown() override { uinitSysConf(&m_stSysConf); }

    // Replaces the whole machine file. The type is read when the configuration is filled, so call
    // this before init().
    void setDeviceType(int p_nDeviceType)
    {
        m_objRoot.writeFile(MACHINE_FILE, "[machine]\ndeviceType=" + std::to_string(p_nDeviceType) +
                                              "\nhardwareModel=Hi3516AV200\nhardwareCode=C1\n");
    }

    // Fills the record (releasing an earlier fill) and answers the result.
    int init(int p_nChannel = 1)
    {
        // Without this release a second fill would lose the style text of the first; the device
        // type gate test fills the record over a hundred times.
        uinitSysConf(&m_stSysConf);
        testing::internal::CaptureStdout();
        const int nResult = initSysConf(p_nChannel, m_objModule, &m_stSysConf);
        m_strOutput = testing::internal::GetCapturedStdout();
        return nResult;
    }

    ScratchRoot m_objRoot;
    ModuleConfigure m_objModule;
    SysConfig m_stSysConf;
    std::string m_strOutput;
};

TEST_F(SysConfTest, CopiesTheModuleConfiguration)
{
    ASSERT_EQ(0, init());
    EXPECT_EQ(7, m_stSysConf.moduleConfig.nModuleId);
    // SetUp sets neither of these two texts, so this is what they hold when the module leaves them
    // alone.
    EXPECT_STREQ("xxx", m_stSysConf.moduleConfig.szTextA);
    EXPECT_STREQ("xxx", m_stSysConf.moduleConfig.szTextB);
    EXPECT_STREQ("(max_scheme=2)(sensor=IMX327)(lensId=1)", m_stSysConf.moduleConfig.szDetail);
    EXPECT_STREQ("(34,50)", m_stSysConf.moduleConfig.szParameters);
    EXPECT_EQ(1, m_stSysConf.nDeviceType);
    // A plain fill sets no UI file rows, so uinitSysConf has none to release afterwards.
    EXPECT_EQ(0u, m_stSysConf.nUIFileSum);
    EXPECT_EQ(nullptr, m_stSysConf.pstUIFile);
    EXPECT_EQ(0, assertionCount(m_strOutput, ""));
}

// The detail has 714 characters and is cut to 511, the parameters have 400 and are cut to 255,
// which leaves room for a terminator. The max_scheme item stands at the front, so it survives the
// cut and still gives 3 schemes.
TEST_F(SysConfTest, LongHostTextsAreCutToTheirFields)
{
    m_objModule.setDetail("(max_scheme=3)" + std::string(700, 'd'));
    m_objModule.setParameters(std::string(400, 'p'));
    ASSERT_EQ(0, init());
    EXPECT_EQ(511u, strlen(m_stSysConf.moduleConfig.szDetail));
    EXPECT_EQ(255u, strlen(m_stSysConf.moduleConfig.szParameters));
    EXPECT_EQ(3u, m_stSysConf.nSchemeSum);
}

// bReported tells whether the range check is expected to fire; an absent or empty max_scheme
// passes without a report.
struct SchemeCase {
    const char* szDetail;
    u32 nSchemeSum;
    bool bReported;
};

// A missing item and an empty one differ: the first gives the default, the second 0. The limit is
// inclusive, so 16 is kept and 17 falls back to the default with a report. The negative values and
// the one too large for an int take the same fallback, so no huge unsigned count results.
const SchemeCase SCHEME_CASES[] = {
    {"(max_scheme=2)(sensor=IMX327)", 2, false},
    {"(sensor=IMX327)", SENSOR_SCHEME_SUM_DEFAULT, false},
    {"(max_scheme=)(sensor=IMX327)", 0, false},
    {"(max_scheme=16)", SENSOR_SCHEME_SUM_MAX, false},
    {"(max_scheme=17)", SENSOR_SCHEME_SUM_DEFAULT, true},
    {"(max_scheme=-1)", SENSOR_SCHEME_SUM_DEFAULT, true},
    {"(max_scheme=-2147483648)", SENSOR_SCHEME_SUM_DEFAULT, true},
    {"(max_scheme=999999999999)", SENSOR_SCHEME_SUM_DEFAULT, true},
};

class SchemeSumTest : public SysConfTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(SchemeSumTest, MaxSchemeGivesTheSchemeCount)
{
    const SchemeCase& stCase = GetParam();
    m_objModule.setDetail(stCase.szDetail);
    ASSERT_EQ(0, init());
    EXPECT_EQ(stCase.nSchemeSum, m_stSysConf.nSchemeSum);
    EXPECT_EQ(stCase.bReported ? 1 : 0, assertionCount(m_strOutput, SCHEME_CHECK));
}

INSTANTIATE_TEST_SUITE_P(Details, SchemeSumTest, ::testing::ValuesIn(SCHEME_CASES));

// The message shows the value as written in the detail, -1, and not the large number it would be
// in the unsigned nSchemeSum.
TEST_F(SysConfTest, NegativeMaxSchemeIsReportedWithItsValue)
{
    m_objModule.setDetail("(max_scheme=-1)");
    ASSERT_EQ(0, init());
    EXPECT_NE(std::string::npos,
              m_strOutput.find("max_scheme(-1) out of range 0..16, using 4 schemes\n"));
}

struct DeviceCase {
    int nDeviceType;
    int nChannel;
    const char* szFamily;
    const char* szDiversity;
};

// Types 19 and 23 give dome documents on channel 1 and thermal ones on channel 2, type 13 plain
// and thermal, while 1, 2, 4 and 104 use one family on both. Type 2 is not accepted by the gate,
// yet still ends with the dome pair.
const DeviceCase DEVICE_CASES[] = {
    {104, 1, "dome", "StyleDiversity_dome.xml"},
    {104, 2, "dome", "StyleDiversity_dome.xml"},
    {23, 1, "dome", "StyleDiversity_dome.xml"},
    {23, 2, "thermal", "StyleDiversity_Thermal.xml"},
    {13, 1, "plain", "StyleDiversity.xml"},
    {13, 2, "thermal", "StyleDiversity_Thermal.xml"},
    {14, 2, "thermal", "StyleDiversity_Thermal.xml"},
    {17, 2, "thermal", "StyleDiversity_Thermal.xml"},
    {19, 1, "dome", "StyleDiversity_dome.xml"},
    {19, 2, "thermal", "StyleDiversity_Thermal.xml"},
    {1, 1, "plain", "StyleDiversity.xml"},
    {1, 2, "plain", "StyleDiversity.xml"},
    {8, 2, "plain", "StyleDiversity.xml"},
    {4, 1, "dome", "StyleDiversity_dome.xml"},
    {4, 2, "dome", "StyleDiversity_dome.xml"},
    {20, 1, "dome", "StyleDiversity_dome.xml"},
    {2, 1, "dome", "StyleDiversity_dome.xml"},
    {2, 2, "dome", "StyleDiversity_dome.xml"},
};

class DocumentChoiceTest : public SysConfTest, public ::testing::WithParamInterface<DeviceCase> {};

// Checks style and diversity separately, so a dome style merged with the plain diversity would
// fail although each file exists.
TEST_P(DocumentChoiceTest, DeviceTypeAndChannelChooseTheDocuments)
{
    const DeviceCase& stCase = GetParam();
    setDeviceType(stCase.nDeviceType);
    m_objRoot.makeParent("/tmp/merge_style_ch2.xml");
    ASSERT_EQ(0, init(stCase.nChannel));
    EXPECT_EQ(stCase.nDeviceType, m_stSysConf.nDeviceType);
    const MergedOrigin stOrigin = originOf(m_stSysConf.szUIStyle);
    EXPECT_EQ(stCase.szFamily, stOrigin.strFamily);
    EXPECT_EQ(stCase.szDiversity, stOrigin.strDiversity);
}

INSTANTIATE_TEST_SUITE_P(Devices, DocumentChoiceTest, ::testing::ValuesIn(DEVICE_CASES));

// Exactly the sixteen accepted values pass the gate; everything else is reported.
TEST_F(SysConfTest, DeviceTypeGateAcceptsTheSixteenTypes)
{
    const std::vector<int> vecAccepted = {1,  4,  8,  9,  11, 13, 14, 15,
                                          16, 17, 18, 19, 20, 22, 23, 104};
    // The range reaches past both ends of the accepted list, 1 and 104, and includes the gaps
    // between, such as 2, 10, 12 and 21.
    for (int nDeviceType = -1; nDeviceType <= 110; ++nDeviceType) {
        setDeviceType(nDeviceType);
        ASSERT_EQ(0, init());
        const bool bAccepted =
            std::find(vecAccepted.begin(), vecAccepted.end(), nDeviceType) != vecAccepted.end();
        EXPECT_EQ(bAccepted ? 0 : 1, assertionCount(m_strOutput, DEVICE_TYPE_CHECK))
            << "device type " << nDeviceType;
    }
}

TEST_F(SysConfTest, UnknownDeviceTypeIsReportedWithItsDetailLine)
{
    setDeviceType(2);
    ASSERT_EQ(0, init());
    // Stops on a mistyped constant first, so a failure of the searches below points to the code
    // and not to this text.
    ASSERT_EQ(926u, strlen(DEVICE_TYPE_CHECK));
    EXPECT_EQ(1, assertionCount(m_strOutput, DEVICE_TYPE_CHECK));
    EXPECT_NE(
        std::string::npos,
        m_strOutput.find("machineinfo, devicetype(2) error, must be 1 or 4 or 8 or 9 or 13\n"));
    EXPECT_EQ("dome", originOf(m_stSysConf.szUIStyle).strFamily);
    // The 926-character check reaches the error log whole.
    const std::string strLog = readTestFile(m_objRoot.path("/mnt/mtd/log/SensorError.log"));
    EXPECT_NE(std::string::npos, strLog.find(DEVICE_TYPE_CHECK));
}

TEST_F(SysConfTest, MissingMachineFileIsReportedAndTakesTheDomeDocuments)
{
    // SetUp has already written the file, so it is taken away again before the fill.
    std::remove(m_objRoot.path(MACHINE_FILE).c_str());
    ASSERT_EQ(0, init());
    EXPECT_EQ(1, assertionCount(m_strOutput, MACHINE_CHECK));
    // Type 0 is not an accepted value, so the one missing file leads to two reports: the machine
    // file and then the device type. The fill still succeeds, with the dome pair.
    EXPECT_EQ(0, m_stSysConf.nDeviceType);
    EXPECT_EQ(1, assertionCount(m_strOutput, DEVICE_TYPE_CHECK));
    EXPECT_EQ("dome", originOf(m_stSysConf.szUIStyle).strFamily);
}

// Follows the failure through the whole fill: both documents load as empty, both parses are
// reported, and the merge has no text to read back. The record still ends with an allocated empty
// text instead of a null pointer.
TEST_F(SysConfTest, NoStyleFileOnDiskEndsWithAnEmptyStyle)
{
    // Removes all six documents at once; /tmp and the machine file stay, so no other step fails.
    std::filesystem::remove_all(m_objRoot.path("/hd1"));
    ASSERT_EQ(0, init());
    ASSERT_NE(nullptr, m_stSysConf.szUIStyle);
    EXPECT_STREQ("", m_stSysConf.szUIStyle);
    // Three failed opens for each document: the allocation, the clearing and the load.
    EXPECT_EQ(6, assertionCount(m_strOutput, "file.open(file_name)"));
    EXPECT_EQ(1, assertionCount(m_strOutput,
                                "loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                                "getFileLen(strStyleFileName.c_str())) > 0"));
    EXPECT_EQ(1, assertionCount(m_strOutput,
                                "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                                "getFileLen(strStyleDivFileName.c_str())) > 0"));
    EXPECT_EQ(1, assertionCount(m_strOutput, "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)"));
    EXPECT_EQ(1, assertionCount(m_strOutput,
                                "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)"));
    EXPECT_EQ(1, assertionCount(m_strOutput, "loadFromFile(filename, *ui_style, file_len) > 0"));
    // The merge always succeeds, so its check never fires.
    EXPECT_EQ(0, mergetest::occurrences(m_strOutput, "SNS_SUCCESS == mergeStyle("));
}

// The style still passes through the merge and is printed anew, so the comparison uses the
// canonical form. The marker tab has no "from" mark here.
TEST_F(SysConfTest, MissingDiversityKeepsTheStyleAsSaved)
{
    std::remove(m_objRoot.path(std::string(DIVERSITY_DIR) + "StyleDiversity.xml").c_str());
    ASSERT_EQ(0, init());
    EXPECT_EQ(mergetest::canonical(familyStyle("plain")),
              mergetest::canonical(m_stSysConf.szUIStyle));
    EXPECT_EQ(1, assertionCount(m_strOutput,
                                "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                                "getFileLen(strStyleDivFileName.c_str())) > 0"));
}

// Uses type 13 and channel 2 so that neither the default documents nor the file of channel 1 could
// pass for the right result.
TEST_F(SysConfTest, StyleTextIsTheMergedFileOfTheChannel)
{
    setDeviceType(13);
    m_objRoot.makeParent("/tmp/merge_style_ch2.xml");
    ASSERT_EQ(0, init(2));
    EXPECT_EQ(readTestFile(m_objRoot.path("/tmp/merge_style_ch2.xml")),
              std::string(m_stSysConf.szUIStyle));
}

TEST_F(SysConfTest, UinitReleasesTheStyleOnceAndLeavesTheCounts)
{
    ASSERT_EQ(0, init());
    ASSERT_NE(nullptr, m_stSysConf.szUIStyle);
    uinitSysConf(&m_stSysConf);
    EXPECT_EQ(nullptr, m_stSysConf.szUIStyle);
    // The count 2 comes from max_scheme=2 in the detail. It outlives the release, so it does not
    // tell whether the record is still filled.
    EXPECT_EQ(2u, m_stSysConf.nSchemeSum);
    // Works because the first call set the pointer to null. TearDown relies on the same rule when
    // a test has released the record itself.
    uinitSysConf(&m_stSysConf);  // a second call frees nothing
    EXPECT_EQ(nullptr, m_stSysConf.szUIStyle);
}

TEST_F(SysConfTest, UinitFreesThePathsOfEveryUIFileRow)
{
    // The paths come from strdup because uinitSysConf frees them. The second row has no language
    // file, so a null path has to be passed over.
    UIFileEntry astRows[2] = {{1, strdup("/lang/en.xml"), strdup("/common/a.xml")},
                              {2, nullptr, strdup("/common/b.xml")}};
    m_stSysConf.pstUIFile = astRows;
    m_stSysConf.nUIFileSum = 2;
    m_stSysConf.szUIStyle = strdup("<style/>");
    uinitSysConf(&m_stSysConf);
    for (const UIFileEntry& stRow : astRows) {
        EXPECT_EQ(nullptr, stRow.szLanguageFile);
        EXPECT_EQ(nullptr, stRow.szCommonFile);
    }
    // The rows themselves are not freed: here they lie on the stack, and the record keeps pointing
    // at them with the count unchanged.
    EXPECT_EQ(astRows, m_stSysConf.pstUIFile);
    EXPECT_EQ(2u, m_stSysConf.nUIFileSum);
    EXPECT_EQ(nullptr, m_stSysConf.szUIStyle);
    // TearDown calls uinitSysConf again after this function has returned, when astRows no longer
    // exists. The pointer and the count must be cleared before that.
    m_stSysConf.pstUIFile = nullptr;
    m_stSysConf.nUIFileSum = 0;
}

}  // namespace
