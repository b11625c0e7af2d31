// The bundled style and style-diversity documents merged for the sample cameras' detail texts.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/sensor.h"
#include "tests/common/SensorTestSupport.h"
#include "tests/config_merge/MergeTestSupport.h"

namespace {

using Keys = std::vector<std::string>;

// Built when the program starts, so it is read inside test bodies and not by other namespace-scope
// objects of this file.
const std::string SAMPLE_CONFIG = std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig";

// Every control's value by id; an id seen twice is listed in vecDuplicates.
struct Controls {
    std::map<int, std::string> mapValues;
    std::vector<int> vecDuplicates;
};

// Walks siblings in the loop and children by recursion, so the stack grows with the nesting depth
// and not with the number of controls. A null element ends the walk, which lets callers pass a
// missing first child straight in.
void collectControls(const TiXmlElement* p_pElement, Controls& p_stControls)
{
    for (; p_pElement != nullptr; p_pElement = p_pElement->NextSiblingElement()) {
        const char* szId = p_pElement->Attribute("id");
        const char* szValue = p_pElement->Attribute("value");
        if (szId != nullptr) {
            const int nId = atoi(szId);
            // Looked up before the assignment below, because operator[] creates the id. With id 34
            // valued 50 and later 60, the map ends with 34 -> "60" and the list with {34}; a third
            // 34 would be listed again.
            if (p_stControls.mapValues.count(nId) != 0) {
                p_stControls.vecDuplicates.push_back(nId);
            }
            p_stControls.mapValues[nId] = szValue != nullptr ? szValue : "";
        }
        // Runs for elements without an id too, so controls nested in plain grouping elements are
        // still found.
        collectControls(p_pElement->FirstChildElement(), p_stControls);
    }
}

// Starts below the root, so an id on the root itself is not collected. A text without a root gives
// an empty map, and at() on it then throws.
Controls controlsOf(const std::string& p_strXml)
{
    Controls stControls;
    TiXmlDocument objDoc;
    objDoc.Parse(p_strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (objDoc.RootElement() != nullptr) {
        collectControls(objDoc.RootElement()->FirstChildElement(), stControls);
    }
    return stControls;
}

// One merge: the documents and detail that go in, the exact tab order and one control value
// expected out.
struct SampleCase {
    const char* szName;
    const char* szStyle;
    const char* szDiversity;
    const char* szDetail;
    Keys vecTabs;
    int nControl;         // a control the diversity changes (or leaves)
    const char* szValue;  // its value after the merge
};

// Has to be defined above SAMPLE_CASES: objects of one file are initialised in order of
// definition, and the PlainNoDetail row copies this vector.
const Keys PLAIN_TABS = {"scheme", "image",          "exposure",    "whitebalance", "daynight",
                         "light",  "noisereduction", "enhancement", "lens"};

// Rows that share a pair of documents differ in the detail, so the detail alone accounts for their
// different results. For the plain pair, the IMX327 row gains "axis" and expects 35 for control
// 2312, while the IMX290 row loses "light" and "lens" and expects 50, the same value as with no
// detail at all.
const SampleCase SAMPLE_CASES[] = {
    {"PlainStarlightZoom",
     "Style.xml",
     "StyleDiversity.xml",
     "(max_scheme=4)(sensor=IMX327)(lensId=1)(light=IR)",
     {"scheme", "image", "exposure", "whitebalance", "daynight", "light", "noisereduction",
      "enhancement", "lens", "axis"},
     2312,
     "35"},
    {"PlainOtherSensorFixedLensNoLight",
     "Style.xml",
     "StyleDiversity.xml",
     "(sensor=IMX290)(lensId=0)(light=none)",
     {"scheme", "image", "exposure", "whitebalance", "daynight", "noisereduction", "enhancement"},
     2312,
     "50"},
    {"PlainNoDetail", "Style.xml", "StyleDiversity.xml", "", PLAIN_TABS, 2312, "50"},
    {"DomeLongZoom",
     "Style_dome.xml",
     "StyleDiversity_dome.xml",
     "(sensor=IMX327)(lensId=2)(light=IR)",
     {"scheme", "image", "exposure", "whitebalance", "daynight", "light", "noisereduction",
      "enhancement", "lens", "axis"},
     1537,
     "300"},
    {"DomeNoLight",
     "Style_dome.xml",
     "StyleDiversity_dome.xml",
     "(sensor=IMX335)(lensId=1)(light=none)",
     {"scheme", "image", "exposure", "whitebalance", "daynight", "noisereduction", "enhancement",
      "lens"},
     1537,
     "150"},
    {"Thermal640FixedLens",
     "Style_Thermal.xml",
     "StyleDiversity_Thermal.xml",
     "(sensor=VOX640)(lensId=0)",
     {"scheme", "image", "palette", "enhancement", "calibration", "noisereduction", "fusion"},
     8240,
     "70"},
    {"Thermal384MotorisedLens",
     "Style_Thermal.xml",
     "StyleDiversity_Thermal.xml",
     "(sensor=VOX384)(lensId=1)",
     {"scheme", "image", "palette", "enhancement", "calibration", "noisereduction", "lens",
      "fusion"},
     8240,
     "50"},
};

class SampleMergeTest : public ::testing::TestWithParam<SampleCase> {
protected:
    // The merge saves its result under /tmp of the scratch root, so that folder must exist before
    // the first merge.
    void SetUp() override { m_objRoot.makeParent("/tmp/merge_style_ch1.xml"); }
    ScratchRoot m_objRoot;
};

TEST_P(SampleMergeTest, DetailItemsShapeTheTabs)
{
    const SampleCase& stCase = GetParam();
    const std::string strStyle = readTestFile(SAMPLE_CONFIG + "/style/" + stCase.szStyle);
    std::string strDiversity =
        readTestFile(SAMPLE_CONFIG + "/styleDiversity/" + stCase.szDiversity);
    // Stops before the merge when a sample could not be read, as an empty input would make the
    // checks below fail for a misleading reason.
    ASSERT_FALSE(strStyle.empty());
    ASSERT_FALSE(strDiversity.empty());

    ModuleConfig stModule = mergetest::moduleWithDetail(stCase.szDetail);
    mergetest::MallocText objStyle(strStyle);
    testing::internal::CaptureStdout();
    // The style goes in by the address of its pointer because the merge may resize the buffer;
    // from here on it is read through objStyle.get(). The diversity is a non-const string so that
    // a writable, terminated buffer can be passed.
    EXPECT_EQ(0, mergeStyle(1, &stModule, objStyle.address(), &strDiversity[0]));
    const std::string strOutput = testing::internal::GetCapturedStdout();

    // An empty check text leaves just the common ending of the assertion line to search for, so
    // this counts the failed checks of all conditions.
    EXPECT_EQ(0, mergetest::assertionCount(strOutput, "")) << strOutput;
    EXPECT_EQ(stCase.vecTabs, mergetest::tabKeys(objStyle.get()));
    const Controls stControls = controlsOf(objStyle.get());
    // at() throws when the control is gone, so a lost control fails the test instead of comparing
    // as an empty value.
    EXPECT_EQ(stCase.szValue, stControls.mapValues.at(stCase.nControl));
    // Factory rows are keyed by control id: a merge must never leave one twice.
    EXPECT_TRUE(stControls.vecDuplicates.empty());
}

// Names each case after its szName. GoogleTest needs these names to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Samples, SampleMergeTest, ::testing::ValuesIn(SAMPLE_CASES),
                         [](const ::testing::TestParamInfo<SampleCase>& info) {
                             return std::string(info.param.szName);
                         });

// The samples laid out where the camera keeps them, brought up for a thermal device's channels.
TEST(SampleSysConf, ThermalDeviceTakesThePlainAndTheThermalPair)
{
    ScratchRoot objRoot;
    objRoot.makeParent("/tmp/merge_style_ch1.xml");
    objRoot.makeParent("/hd1/moduleConfig/sensorConfig");
    // The copy creates sensorConfig itself but not the folders above it, which is why makeParent
    // comes first.
    std::filesystem::copy(SAMPLE_CONFIG, objRoot.path("/hd1/moduleConfig/sensorConfig"),
                          std::filesystem::copy_options::recursive);
    // With device type 13, channel 1 takes the plain pair of documents and channel 2 the thermal
    // pair.
    objRoot.writeFile("/mnt/mtd/code/factory_setting/machineinfo.ini",
                      "deviceType=13\nhardwareModel=Hi3516AV200\n");

    struct Channel {
        int nChannel;
        const char* szDetail;
        const char* szFamily;
        const char* szAddedTab;
    };
    // Each szAddedTab is a tab that tells the two results apart: "axis" for the zoom camera,
    // "fusion" for the thermal one.
    const Channel astChannels[] = {
        {1, "(max_scheme=4)(sensor=IMX327)(lensId=1)(light=IR)", "ipc", "axis"},
        {2, "(max_scheme=2)(sensor=VOX640)(lensId=0)", "thermal", "fusion"},
    };
    for (const Channel& stChannel : astChannels) {
        ModuleConfigure objModule;
        objModule.setDetail(stChannel.szDetail);
        SysConfig stSysConf;
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, initSysConf(stChannel.nChannel, objModule, &stSysConf));
        const std::string strOutput = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0, mergetest::assertionCount(strOutput, "")) << strOutput;

        TiXmlDocument objDoc;
        objDoc.Parse(stSysConf.szUIStyle, nullptr, TIXML_ENCODING_UTF8);
        ASSERT_NE(nullptr, objDoc.RootElement());
        EXPECT_STREQ(stChannel.szFamily, objDoc.RootElement()->Attribute("family"));
        const Keys vecTabs = mergetest::tabKeys(stSysConf.szUIStyle);
        EXPECT_EQ("scheme", vecTabs.front());
        EXPECT_NE(vecTabs.end(), std::find(vecTabs.begin(), vecTabs.end(), stChannel.szAddedTab));
        // Releases the style text of this round, since the next round starts with a new record.
        uinitSysConf(&stSysConf);
    }
}

}  // namespace
