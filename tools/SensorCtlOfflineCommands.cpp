// Offline commands of sensorctl: parameter files as text and back, style merge and adaptation.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"
#include "storage/SensorFile.h"
#include "storage/SensorKeyVal.h"
#include "diag/SensorPath.h"
#include "config/SensorStyleDocument.h"
#include "interfaces/StringHandler.h"
#include "config/sensor.h"

namespace fs = std::filesystem;

namespace sensorctl {

namespace {

// The merged style of a channel, under the root.
const char* const kMergedStyleFile = "/tmp/merge_style_ch%d.xml";
// The display flags a channel's first init adapts its style with.
const bool kFirstInitShowWdr = true;
const bool kFirstInitShowLdc = true;
// Room of a factory table: the key-command map's room before its first build.
const u32 kFactoryRoom = SENSOR_FCT_DEFAULT_ROOM;

// The bytes of a file as the library reads parameter files: whole 8-byte records.
bool readRecords(const std::string& p_strPath, std::vector<KeyVal>& p_vecRecords)
{
    std::error_code objError;
    if (!fs::is_regular_file(p_strPath, objError)) {
        error("decode", fs::exists(p_strPath, objError) ? "not a regular file: %s" : "no such file: %s",
              p_strPath.c_str());
        return false;
    }
    INT64 nLength = getFileLen(p_strPath.c_str());
    if (nLength % static_cast<INT64>(sizeof(KeyVal)) != 0) {
        error("decode", "%s is %lld bytes, not whole %zu-byte records", p_strPath.c_str(), nLength,
              sizeof(KeyVal));
        return false;
    }
    p_vecRecords.resize(static_cast<size_t>(nLength) / sizeof(KeyVal));
    std::string strPath = p_strPath;
    if (p_vecRecords.empty())
        return true;
    if (keyValFromFile(&strPath[0], p_vecRecords.data(), static_cast<u32>(p_vecRecords.size())) !=
        SNS_SUCCESS) {
        error("decode", "cannot read %s", p_strPath.c_str());
        return false;
    }
    return true;
}

// Why a block of the diversity document applies to the detail text, or why not; true when it
// applies. The item is looked up by the library's own reader.
bool explainBlock(const TiXmlElement* p_pBlock, const char* p_szDetail, std::string& p_strWhy)
{
    for (const TiXmlAttribute* pCondition = p_pBlock->FirstAttribute(); pCondition != nullptr;
         pCondition = pCondition->Next()) {
        char szValue[SENSOR_DETAIL_VALUE_ROOM] = {0};
        std::string strCondition = std::string(pCondition->Name()) + "=\"" + pCondition->Value() + "\"";
        if (getDetailFieldToStr(p_szDetail, pCondition->Name(), szValue) != SNS_SUCCESS) {
            p_strWhy += (p_strWhy.empty() ? "" : "; ") + std::string("no item ") + pCondition->Name();
            continue;
        }
        if (styleConditionAccepts(pCondition->Value(), szValue)) {
            p_strWhy = std::string(pCondition->Name()) + "=" + szValue + " matches " + strCondition;
            return true;
        }
        p_strWhy += (p_strWhy.empty() ? "" : "; ") + std::string(pCondition->Name()) + "=" + szValue +
                    " not in " + strCondition;
    }
    if (p_strWhy.empty())
        p_strWhy = "no conditions";
    return false;
}

void explainDiversity(const std::string& p_strDiversity, const char* p_szDetail)
{
    // Parsed as the merge parses it: what parsed is explained, a text nested too deep is not.
    StyleDocument objDiversity(StyleDocument::KeepParsed);
    objDiversity.LoadMem(p_strDiversity.c_str(), TIXML_ENCODING_UTF8);
    for (const TiXmlElement* pBlock = objDiversity.RootElement(); pBlock != nullptr;
         pBlock = pBlock->NextSiblingElement()) {
        std::string strWhy;
        bool bApplies = explainBlock(pBlock, p_szDetail, strWhy);
        result("%s %s: %s\n", bApplies ? "applies" : "skipped", pBlock->Value(), strWhy.c_str());
        for (const TiXmlElement* pOperation = pBlock->FirstChildElement();
             bApplies && pOperation != nullptr; pOperation = pOperation->NextSiblingElement()) {
            const char* szTab = pOperation->Attribute("tab_key");
            result("  %s %s\n", pOperation->Value(), szTab != nullptr ? szTab : "(no tab_key)");
        }
    }
}

// A malloc'ed copy, as the merge resizes the style with realloc.
char* mallocCopy(const std::string& p_strText)
{
    char* szCopy = static_cast<char*>(std::malloc(p_strText.size() + 1));
    if (szCopy != nullptr)
        std::memcpy(szCopy, p_strText.c_str(), p_strText.size() + 1);
    return szCopy;
}

void printDocument(const std::string& p_strText)
{
    result("%s%s", p_strText.c_str(), !p_strText.empty() && p_strText.back() == '\n' ? "" : "\n");
}

}  // namespace

bool cmdDecode(Session&, const Invocation& p_stCall)
{
    std::vector<KeyVal> vecRecords;
    if (!readRecords(p_stCall.vecArgs[0], vecRecords))
        return false;
    resultPairs(vecRecords.data(), static_cast<u32>(vecRecords.size()));
    return true;
}

bool cmdEncode(Session&, const Invocation& p_stCall)
{
    const std::string& strText = p_stCall.vecArgs[0];
    std::string strPath = p_stCall.vecArgs[1];
    std::vector<KeyVal> vecPairs;
    readPairs(strText, vecPairs);
    // The library's decoder, so that the file holds what a camera would make of the text.
    std::vector<KeyVal> vecRecords(vecPairs.size());
    u32 nCount = 0;
    keyval_str2st(strText, vecRecords.data(), &nCount, static_cast<u32>(vecRecords.size()));
    std::error_code objError;
    fs::path objParent = fs::path(strPath).parent_path();
    if (nCount != vecPairs.size()) {
        error("encode", "the text decodes to %u of its %zu groups", nCount, vecPairs.size());
        return false;
    }
    if (!objParent.empty() && !fs::is_directory(objParent, objError)) {
        error("encode", "no directory %s for %s", objParent.string().c_str(), strPath.c_str());
        return false;
    }
    // The writer answers whether the whole table landed (a device or FIFO is written through,
    // so reading it back would not tell).
    if (keyValToFile(&strPath[0], vecRecords.data(), nCount) != SNS_SUCCESS) {
        error("encode", "cannot write %s", strPath.c_str());
        return false;
    }
    result("encode: %s (%u records, %zu bytes)\n", strPath.c_str(), nCount, nCount * sizeof(KeyVal));
    return true;
}

bool cmdMerge(Session& p_objSession, const Invocation& p_stCall)
{
    const std::string& strDetail = p_stCall.vecArgs[0];
    std::string strStyle;
    std::string strDiversity;
    if (!readTextFile("merge", p_stCall.vecArgs[1], strStyle) ||
        !readTextFile("merge", p_stCall.vecArgs[2], strDiversity))
        return false;
    ModuleConfig stModule;
    std::memset(&stModule, 0, sizeof(stModule));
    if (strDetail.size() >= sizeof(stModule.szDetail)) {
        error("merge", "the detail text is longer than %zu characters", sizeof(stModule.szDetail) - 1);
        return false;
    }
    std::memcpy(stModule.szDetail, strDetail.c_str(), strDetail.size());
    int nChannel = p_objSession.options().nChannel;
    char szMerged[64];
    std::snprintf(szMerged, sizeof(szMerged), kMergedStyleFile, nChannel);
    std::error_code objError;
    fs::create_directories(fs::path(sensorPath(szMerged)).parent_path(), objError);

    explainDiversity(strDiversity, stModule.szDetail);
    char* szText = mallocCopy(strStyle);
    std::vector<char> vecDiversity(strDiversity.begin(), strDiversity.end());
    vecDiversity.push_back('\0');
    mergeStyle(nChannel, &stModule, &szText, vecDiversity.data());
    std::string strMerged = szText != nullptr ? szText : "";
    std::free(szText);
    if (strMerged.empty()) {
        error("merge", "the merge gave an empty style (is %s a style document?)", p_stCall.vecArgs[1].c_str());
        return false;
    }
    result("merged: %s (%zu bytes)\n", szMerged, strMerged.size());
    printDocument(strMerged);
    return true;
}

bool cmdAdapt(Session& p_objSession, const Invocation& p_stCall)
{
    std::string strStyle;
    if (!readTextFile("adapt", p_stCall.vecArgs[0], strStyle))
        return false;
    std::string strAdapted;
    getDnaStyle(p_objSession.options().nChannel, strStyle.c_str(), strAdapted, kFirstInitShowWdr,
                kFirstInitShowLdc);
    StyleDocument objAdapted(StyleDocument::KeepParsed);
    objAdapted.LoadMem(strAdapted.c_str(), TIXML_ENCODING_UTF8);
    if (strAdapted.empty() || objAdapted.RootElement() == nullptr) {
        error("adapt", "%s is not a style document", p_stCall.vecArgs[0].c_str());
        return false;
    }
    std::vector<KeyVal> vecRows(kFactoryRoom);
    u32 nRows = 0;
    style2KeyVal(objAdapted.RootElement(), vecRows.data(), &nRows, kFactoryRoom);
    printDocument(strAdapted);
    result("factory rows: %u\n", nRows);
    resultPairs(vecRows.data(), nRows);
    return true;
}

}  // namespace sensorctl
