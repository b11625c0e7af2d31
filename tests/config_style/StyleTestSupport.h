// Helpers of the style adaptation and factory-row tests: documents, ranges and captured reports.
#pragma once

#include <algorithm>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "sim/SimIa.h"
#include "tests/common/SensorTestHelpers.h"
#include "tests/common/SensorTestSupport.h"

namespace styletest {

const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";
// The rotated copies the host logger keeps beside the error log.
const int kRotatedLogs = 3;

inline std::unique_ptr<TiXmlDocument> parse(const std::string& p_strXml)
{
    std::unique_ptr<TiXmlDocument> pDoc(new TiXmlDocument());
    pDoc->Parse(p_strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return pDoc;
}

using sensortest::canonical;

// Every element with this id, in document order, nested ones included.
inline void collectControls(const TiXmlElement* p_pElement, int p_nId,
                            std::vector<const TiXmlElement*>& p_vecFound)
{
    if (p_pElement == nullptr)
        return;
    const char* szId = p_pElement->Attribute("id");
    if (szId != nullptr && atoi(szId) == p_nId)
        p_vecFound.push_back(p_pElement);
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
        collectControls(pChild, p_nId, p_vecFound);
}

inline std::vector<const TiXmlElement*> controls(const TiXmlDocument& p_objDoc, int p_nId)
{
    std::vector<const TiXmlElement*> vecFound;
    collectControls(p_objDoc.RootElement(), p_nId, vecFound);
    return vecFound;
}

inline const TiXmlElement* control(const TiXmlDocument& p_objDoc, int p_nId)
{
    std::vector<const TiXmlElement*> vecFound = controls(p_objDoc, p_nId);
    return vecFound.empty() ? nullptr : vecFound.front();
}

inline std::string valueOf(const TiXmlElement* p_pControl)
{
    const char* szValue = p_pControl != nullptr ? p_pControl->Attribute("value") : nullptr;
    return szValue != nullptr ? szValue : "<none>";
}

// The "index" of every child, in order ("-" for a child without one).
inline std::vector<std::string> choices(const TiXmlElement* p_pControl)
{
    std::vector<std::string> vecIndexes;
    if (p_pControl == nullptr)
        return vecIndexes;
    for (const TiXmlElement* pChild = p_pControl->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        const char* szIndex = pChild->Attribute("index");
        vecIndexes.push_back(szIndex != nullptr ? szIndex : "-");
    }
    return vecIndexes;
}

// A list control: <combo id=.. value=..> with one <item index=..> per choice.
inline std::string combo(int p_nId, int p_nValue, std::initializer_list<int> p_lstChoices)
{
    std::string strXml =
        "<combo id=\"" + std::to_string(p_nId) + "\" value=\"" + std::to_string(p_nValue) + "\">";
    for (int nChoice : p_lstChoices)
        strXml += "<item index=\"" + std::to_string(nChoice) + "\"/>";
    return strXml + "</combo>";
}

inline std::string slider(int p_nId, int p_nValue)
{
    return "<slider id=\"" + std::to_string(p_nId) + "\" value=\"" + std::to_string(p_nValue) +
           "\"/>";
}

// A style of one tab holding the given controls.
inline std::string style(const std::string& p_strControls)
{
    return "<style><tab key=\"t\">" + p_strControls + "</tab></style>";
}

inline ia_dynamic_params_attr_st listRange(int p_nDefault, std::initializer_list<int> p_lstItems)
{
    ia_dynamic_params_attr_st stRange = {};
    stRange.default_val = p_nDefault;
    for (int nItem : p_lstItems)
        stRange.item[stRange.items_cnt++] = nItem;
    return stRange;
}

// A scratch camera root, a clean simulator without sensor-dependent commands and the beaway
// display flag at a known value for each test.
class StyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        sim::setCommandList({});
        m_bBeawayBefore = getshowBeawayFalg();
        setshowBeawayFalg(false);
    }
    void TearDown() override
    {
        setshowBeawayFalg(m_bBeawayBefore);
        sim::reset();
    }

    // Everything the error log and its rotated copies hold.
    std::string errorLog() const
    {
        std::string strLog;
        for (int i = kRotatedLogs; i >= 1; --i)
            strLog += readTestFile(m_objRoot.path(kErrorLog) + "." + std::to_string(i));
        return strLog + readTestFile(m_objRoot.path(kErrorLog));
    }

    std::string adapt(const std::string& p_strStyle, bool p_bShowWDR = true, bool p_bShowLDC = true,
                      int p_nChannel = 1)
    {
        std::string strOut = "left over";
        EXPECT_EQ(0, getDnaStyle(p_nChannel, p_strStyle.c_str(), strOut, p_bShowWDR, p_bShowLDC));
        return strOut;
    }

    ScratchRoot m_objRoot;
    bool m_bBeawayBefore = false;
};

}  // namespace styletest
