// The bundled sample style documents: their shape, their keys and how they adapt.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "tests/config_style/StyleTestSupport.h"

using namespace styletest;

namespace {

const char* const kSampleStyles[] = {"Style.xml", "Style_dome.xml", "Style_Thermal.xml"};
// The schedule and the schedule check read these keys from the first five rows.
const int kSchemeKeys[] = {8000, 8001, 8002, 8003, 8004};
// A window end may be 24:00 at the latest.
const int kLatestTime = 2400;
// Rows of the controller's tables once the map is built.
const u32 kTableRoom = 165;
// A style value that leaves the default to the sensor.
const int kLibraryDefault = 100;

std::string samplePath(const std::string& p_strName)
{
    return std::string(SENSOR_SAMPLE_DIR) + "/sensorConfig/style/" + p_strName;
}

void collectRowElements(const TiXmlElement* p_pElement, std::vector<const TiXmlElement*>& p_vecOut)
{
    if (p_pElement->Attribute("id") != nullptr && p_pElement->Attribute("value") != nullptr)
        p_vecOut.push_back(p_pElement);
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        collectRowElements(pChild, p_vecOut);
}

// Every control in document order.
std::vector<const TiXmlElement*> allControls(const TiXmlDocument& p_objDoc)
{
    std::vector<const TiXmlElement*> vecOut;
    if (p_objDoc.RootElement() != nullptr)
        collectRowElements(p_objDoc.RootElement(), vecOut);
    return vecOut;
}

int idOf(const TiXmlElement* p_pControl)
{
    return atoi(p_pControl->Attribute("id"));
}

int numberOf(const TiXmlElement* p_pControl)
{
    return atoi(p_pControl->Attribute("value"));
}

class SampleStyleTest : public StyleTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        StyleTest::SetUp();
        m_strText = readTestFile(samplePath(GetParam()));
        ASSERT_FALSE(m_strText.empty()) << samplePath(GetParam());
        m_pDoc = parse(m_strText);
    }

    std::string m_strText;
    std::unique_ptr<TiXmlDocument> m_pDoc;
};

TEST_P(SampleStyleTest, ParsesWithTabsUnderTheRoot)
{
    ASSERT_FALSE(m_pDoc->Error()) << m_pDoc->ErrorDesc();
    std::set<std::string> setTabs;
    for (const TiXmlElement* pTab = m_pDoc->RootElement()->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        ASSERT_NE(nullptr, pTab->Attribute("key"));
        EXPECT_TRUE(setTabs.insert(pTab->Attribute("key")).second) << pTab->Attribute("key");
    }
    EXPECT_GE(setTabs.size(), 5u);
}

TEST_P(SampleStyleTest, SchemeKeysComeFirstWithAValidWindow)
{
    std::vector<const TiXmlElement*> vecControls = allControls(*m_pDoc);
    ASSERT_GE(vecControls.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(kSchemeKeys[i], idOf(vecControls[i])) << "control " << i;
    const int nStart = numberOf(vecControls[1]) * 100 + numberOf(vecControls[2]);
    const int nEnd = numberOf(vecControls[3]) * 100 + numberOf(vecControls[4]);
    EXPECT_LE(nStart, kLatestTime);
    EXPECT_LE(nEnd, kLatestTime);
    EXPECT_LT(nStart, nEnd);
    EXPECT_EQ(0, numberOf(vecControls[0]));
}

TEST_P(SampleStyleTest, EveryControlIsAKeyOfTheMapOnce)
{
    std::vector<const TiXmlElement*> vecControls = allControls(*m_pDoc);
    ASSERT_GT(vecControls.size(), 0u);
    EXPECT_LE(vecControls.size(), kTableRoom);
    TestController objController;
    objController.buildKeyCmdMap();
    std::set<int> setSeen;
    for (const TiXmlElement* pControl : vecControls) {
        const int nId = idOf(pControl);
        keycmd stRow = {};
        EXPECT_LE(0, objController.findFromKeyCmdMap(objController.m_pKeyCmdMap, nId, stRow))
            << "key " << nId;
        EXPECT_TRUE(setSeen.insert(nId).second) << "key " << nId << " twice";
    }
    objController.releaseTables();
}

// Every choice carries an index, so the adaptation never stops inside a sample, and the factory
// value is one of the control's choices unless the sensor is to choose it.
TEST_P(SampleStyleTest, ListControlsAreWellFormed)
{
    size_t nLists = 0;
    for (const TiXmlElement* pControl : allControls(*m_pDoc)) {
        std::vector<std::string> vecChoices = choices(pControl);
        if (vecChoices.empty())
            continue;
        ++nLists;
        EXPECT_EQ(vecChoices.end(), std::find(vecChoices.begin(), vecChoices.end(), "-"))
            << "control " << idOf(pControl);
        if (numberOf(pControl) == kLibraryDefault)
            continue;
        EXPECT_NE(vecChoices.end(),
                  std::find(vecChoices.begin(), vecChoices.end(), valueOf(pControl)))
            << "control " << idOf(pControl) << " value " << valueOf(pControl);
    }
    EXPECT_GT(nLists, 0u);
}

// Against the bundled sensor profile the samples adapt without a failed check, and every list
// control still offers its adapted value.
TEST_P(SampleStyleTest, AdaptsToTheBundledProfile)
{
    sim::reset();
    for (bool bShow : {true, false}) {
        std::unique_ptr<TiXmlDocument> pAdapted = parse(adapt(m_strText, bShow, bShow));
        ASSERT_FALSE(pAdapted->Error());
        size_t nLists = 0;
        for (const TiXmlElement* pControl : allControls(*pAdapted)) {
            std::vector<std::string> vecChoices = choices(pControl);
            if (pControl->FirstChildElement() == nullptr)
                continue;
            ++nLists;
            EXPECT_NE(vecChoices.end(),
                      std::find(vecChoices.begin(), vecChoices.end(), valueOf(pControl)))
                << "control " << idOf(pControl) << " value " << valueOf(pControl);
        }
        EXPECT_GT(nLists, 0u) << "show " << bShow;
    }
    EXPECT_EQ("", errorLog());
}

// The factory rows are the adapted controls in document order, the placeholder 10 left out.
TEST_P(SampleStyleTest, FactoryRowsFollowTheDocument)
{
    sim::reset();
    std::vector<int> vecExpected;
    for (const TiXmlElement* pControl : allControls(*m_pDoc)) {
        if (idOf(pControl) != 10)
            vecExpected.push_back(idOf(pControl));
    }
    std::vector<KeyVal> vecTable(kTableRoom + 5);
    u32 nCount = 0;
    EXPECT_EQ(0, getFctData(1, &m_strText[0], vecTable.data(), &nCount, true, true, kTableRoom));
    std::vector<int> vecKeys;
    for (u32 i = 0; i < nCount; ++i)
        vecKeys.push_back(static_cast<int>(vecTable[i].key));
    EXPECT_EQ(vecExpected, vecKeys);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleStyleTest, ::testing::ValuesIn(kSampleStyles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string strName = info.param;
                             return strName.substr(0, strName.find('.'));
                         });

TEST(SampleThermalStyle, HoldsThermalControls)
{
    std::unique_ptr<TiXmlDocument> pDoc = parse(readTestFile(samplePath("Style_Thermal.xml")));
    for (int nKey : {8201, 8217, 8202, 8204})
        EXPECT_NE(nullptr, control(*pDoc, nKey)) << "key " << nKey;
    EXPECT_EQ(nullptr, control(*pDoc, 49));
}

}  // namespace
