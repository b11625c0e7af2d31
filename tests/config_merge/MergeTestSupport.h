// Helpers of the style-merge and system-configuration tests: documents, texts and captured reports.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/sensor.h"
#include "tests/common/SensorTestHelpers.h"
#include "tests/common/SensorTestSupport.h"

namespace mergetest {

using sensortest::canonical;

// The "key" of every first-level tab, in order ("?" for a tab without one).
inline std::vector<std::string> tabKeys(const std::string& p_strXml)
{
    std::vector<std::string> vecKeys;
    TiXmlDocument objDoc;
    objDoc.Parse(p_strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (objDoc.RootElement() == nullptr) {
        return vecKeys;
    }
    for (const TiXmlElement* pTab = objDoc.RootElement()->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        const char* szKey = pTab->Attribute("key");
        vecKeys.push_back(szKey != nullptr ? szKey : "?");
    }
    return vecKeys;
}

// The first-level tab with this key as TinyXML prints it, or an empty text.
inline std::string tabText(const std::string& p_strXml, const std::string& p_strKey)
{
    TiXmlDocument objDoc;
    objDoc.Parse(p_strXml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (objDoc.RootElement() == nullptr) {
        return "";
    }
    for (const TiXmlElement* pTab = objDoc.RootElement()->FirstChildElement(); pTab != nullptr;
         pTab = pTab->NextSiblingElement()) {
        const char* szKey = pTab->Attribute("key");
        if (szKey != nullptr && p_strKey == szKey) {
            TiXmlPrinter objPrinter;
            pTab->Accept(&objPrinter);
            return objPrinter.Str();
        }
    }
    return "";
}

// A text in a malloc'd buffer, as the merge requires of the style it resizes.
class MallocText {
public:
    explicit MallocText(const std::string& p_strText) : m_pText(strdup(p_strText.c_str())) {}
    ~MallocText() { free(m_pText); }
    MallocText(const MallocText&) = delete;
    MallocText& operator=(const MallocText&) = delete;

    char** address() { return &m_pText; }
    const char* get() const { return m_pText; }

private:
    char* m_pText;
};

inline ModuleConfig moduleWithDetail(const std::string& p_strDetail)
{
    ModuleConfig stModule;
    memset(&stModule, 0, sizeof(stModule));
    strncpy(stModule.szDetail, p_strDetail.c_str(), sizeof(stModule.szDetail) - 1);
    return stModule;
}

// Sets the report level through the debug switch file (6 shows the debug traces).
inline void setDebugLevel(const ScratchRoot& p_objRoot, int p_nLevel)
{
    p_objRoot.writeFile("/tmp/Debug.sign", std::to_string(p_nLevel) + "\n0\n");
}

// How often the console shows the assertion line of this check text.
inline int assertionCount(const std::string& p_strOutput, const std::string& p_strCheck)
{
    const std::string strLine = p_strCheck + "   ~~~Assertion failed.";
    int nCount = 0;
    for (size_t nPos = p_strOutput.find(strLine); nPos != std::string::npos;
         nPos = p_strOutput.find(strLine, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}

inline int occurrences(const std::string& p_strOutput, const std::string& p_strText)
{
    int nCount = 0;
    for (size_t nPos = p_strOutput.find(p_strText); nPos != std::string::npos;
         nPos = p_strOutput.find(p_strText, nPos + 1)) {
        ++nCount;
    }
    return nCount;
}

}  // namespace mergetest
