// What serve shows: the page's files, and the style and merge views it draws.
#include "tools/SensorCtlServePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tinyxml.h>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlMergeExplain.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlToolController.h"

using nlohmann::json;

namespace sensorctl {

namespace {

// The generic styles with their diversity documents. The merge view finds the pair a channel
// drew from by the family its merged style names.
struct StyleDocuments {
    // Both names pass through sensorPath before a file is opened; the merge view answers them as
    // they stand here.
    const char* szStyle;
    const char* szDiversity;
};
// Searched from the top, and the first style whose root names the wanted family wins. If two
// styles shared a family, the later pair would not be found.
const StyleDocuments kStyleDocuments[] = {
    {SENSOR_STYLE_FILE, SENSOR_STYLE_DIVERSITY_FILE},
    {SENSOR_DOME_STYLE_FILE, SENSOR_DOME_STYLE_DIVERSITY_FILE},
    {SENSOR_THERMAL_STYLE_FILE, SENSOR_THERMAL_STYLE_DIVERSITY_FILE},
};
// The page's folder beside the samples (share/sensorctl/web).
const char* const kWebSubdir = "/web/";
// The page's files: fixed names, read once at start, so that no request reaches the file system.
struct PageFileName {
    // Becomes the path of a GET route, so it must start with a slash and be unique in the table.
    const char* szUrl;
    const char* szFile;
    const char* szType;
};
// Routes are made only from the files loaded through this table, so a new page file needs a row
// here. One unreadable row makes loadPage fail as a whole.
const PageFileName kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/app.css", "app.css", "text/css; charset=utf-8"},
    {"/app.js", "app.js", "application/javascript; charset=utf-8"},
};

// Control elements of a style and the kind the page draws for each.
struct ControlKind {
    const char* szElement;
    const char* szKind;
};
// A checkbox is drawn as a switch. An element missing here is still sent to the page, with the
// kind "other".
const ControlKind kControlKinds[] = {
    {"slider", "slider"},
    {"combo", "combo"},
    {"switch", "switch"},
    {"checkbox", "switch"},
};

// Matches the element name exactly, including case. The result points to static text, so the
// caller has nothing to free.
const char* controlKind(const char* p_szElement)
{
    for (const ControlKind& stKind : kControlKinds) {
        if (std::strcmp(stKind.szElement, p_szElement) == 0)
            return stKind.szKind;
    }
    return "other";
}

// A missing attribute and an empty one both come back as empty text. Code that must tell them
// apart asks Attribute itself, as isControl does.
std::string attribute(const TiXmlElement* p_pElement, const char* p_szName)
{
    const char* szValue = p_pElement->Attribute(p_szName);
    return szValue != nullptr ? szValue : "";
}

// A number attribute; p_nDefault when it is missing or not a whole number.
int numberAttribute(const TiXmlElement* p_pElement, const char* p_szName, int p_nDefault)
{
    int nValue = 0;
    const char* szValue = p_pElement->Attribute(p_szName);
    // The null test comes first because readInt needs text. nValue counts only when readInt
    // accepted the whole text, so "12px" would give the default.
    return szValue != nullptr && readInt(szValue, nValue) ? nValue : p_nDefault;
}

// Both attributes must be present, though either may be empty. The before/after comparison is
// wider: snapshotControls takes any element with an id.
bool isControl(const TiXmlElement* p_pElement)
{
    return p_pElement->Attribute("id") != nullptr && p_pElement->Attribute("value") != nullptr;
}

// Builds the page's object for one control. Called only for elements isControl accepted, so id and
// value exist; one that is not a whole number reads as 0. p_strGroup is the label of the nearest
// group around the control, empty when there is none.
json describeControl(const TiXmlElement* p_pControl, const std::string& p_strGroup)
{
    json objControl;
    int nId = numberAttribute(p_pControl, "id", 0);
    objControl["id"] = nId;
    objControl["element"] = p_pControl->Value();
    objControl["kind"] = controlKind(p_pControl->Value());
    objControl["label"] = attribute(p_pControl, "label");
    objControl["name"] = keyName(static_cast<u32>(nId));
    objControl["group"] = p_strGroup;
    objControl["default"] = numberAttribute(p_pControl, "value", 0);
    // A control without a label only keeps the page's layout; the page shows it as such.
    objControl["placeholder"] = attribute(p_pControl, "label").empty();
    // One limit is enough to give the control a range, and the missing one reads as 0: max="100"
    // alone gives min 0, max 100, step 1. With neither, all three fields are left out.
    if (p_pControl->Attribute("min") != nullptr || p_pControl->Attribute("max") != nullptr) {
        objControl["min"] = numberAttribute(p_pControl, "min", 0);
        objControl["max"] = numberAttribute(p_pControl, "max", 0);
        // Keeps the step at 1 or more, so step="0" or a negative step still lets the page's
        // control move.
        objControl["step"] = std::max(1, numberAttribute(p_pControl, "step", 1));
    }
    json vecChoices = json::array();
    for (const TiXmlElement* pItem = p_pControl->FirstChildElement(); pItem != nullptr;
         pItem = pItem->NextSiblingElement()) {
        // Only children with an index are choices. Other children may be nested controls, which
        // collectControls finds on its own.
        if (pItem->Attribute("index") != nullptr)
            vecChoices.push_back({{"index", numberAttribute(pItem, "index", 0)},
                                  {"label", attribute(pItem, "label")}});
    }
    // Set even when empty, so the page can loop over it without checking that it exists.
    objControl["choices"] = vecChoices;
    return objControl;
}

// Every control below an element in document order, each before its children; groups name
// the controls inside them.
void collectControls(const TiXmlElement* p_pElement, const std::string& p_strGroup,
                     json& p_vecControls)
{
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        // A fresh copy for each child: a label taken from one sibling must not name the controls
        // of the next one.
        std::string strGroup = p_strGroup;
        // A control's own label never becomes a group name, so controls nested in it keep the
        // group it has. An element with an index is a choice, and its label is no group name
        // either.
        if (isControl(pChild))
            p_vecControls.push_back(describeControl(pChild, p_strGroup));
        else if (pChild->Attribute("index") == nullptr && pChild->Attribute("label") != nullptr)
            strGroup = attribute(pChild, "label");
        // Descends into controls as well, since a control may hold further ones. Pushing the
        // parent before this call gives the parent-first order.
        collectControls(pChild, strGroup, p_vecControls);
    }
}

// One control as the before/after comparison needs it.
struct ControlSnapshot {
    std::string strLabel;
    // Values and limits stay as text and are compared as text, so "5" and "05" count as different
    // and a missing attribute equals an empty one.
    std::string strValue;
    std::string strMin;
    std::string strMax;
    std::vector<std::string> vecChoices;  // indices in order
};

// Walks the whole tree below the element and files each control under its id. p_vecOrder gets an
// id once, where it is first met, because the map itself sorts by number.
void snapshotControls(const TiXmlElement* p_pElement, std::map<int, ControlSnapshot>& p_mapControls,
                      std::vector<int>& p_vecOrder)
{
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (pChild->Attribute("id") != nullptr) {
            int nId = numberAttribute(pChild, "id", 0);
            if (p_mapControls.find(nId) == p_mapControls.end())
                p_vecOrder.push_back(nId);
            ControlSnapshot& stControl = p_mapControls[nId];
            // When an id occurs twice, the later element replaces the earlier one but keeps its
            // place in the order. Without this reset the choices of both would pile up in one
            // list.
            stControl = ControlSnapshot();
            stControl.strLabel = attribute(pChild, "label");
            stControl.strValue = attribute(pChild, "value");
            stControl.strMin = attribute(pChild, "min");
            stControl.strMax = attribute(pChild, "max");
            for (const TiXmlElement* pItem = pChild->FirstChildElement(); pItem != nullptr;
                 pItem = pItem->NextSiblingElement()) {
                if (pItem->Attribute("index") != nullptr)
                    stControl.vecChoices.push_back(attribute(pItem, "index"));
            }
        }
        snapshotControls(pChild, p_mapControls, p_vecOrder);
    }
}

// Puts a comma between words: "a" and "b" give "a, b", and an empty list gives empty text.
std::string joinWords(const std::vector<std::string>& p_vecWords)
{
    std::string strText;
    for (const std::string& strWord : p_vecWords)
        strText += (strText.empty() ? "" : ", ") + strWord;
    return strText;
}

// What the adaptation removed or changed, control by control, in the merged style's order.
json compareStyles(const std::string& p_strBefore, const std::string& p_strAfter)
{
    StyleDocument objBefore(StyleDocument::KeepParsed);
    StyleDocument objAfter(StyleDocument::KeepParsed);
    objBefore.LoadMem(p_strBefore.c_str(), TIXML_ENCODING_UTF8);
    objAfter.LoadMem(p_strAfter.c_str(), TIXML_ENCODING_UTF8);
    std::map<int, ControlSnapshot> mapBefore;
    std::map<int, ControlSnapshot> mapAfter;
    std::vector<int> vecOrder;
    std::vector<int> vecIgnored;
    // A text that gives no root leaves its map empty. An unreadable style before the adaptation
    // therefore yields no changes, and an unreadable one after it shows each earlier control as
    // removed.
    if (objBefore.RootElement() != nullptr)
        snapshotControls(objBefore.RootElement(), mapBefore, vecOrder);
    if (objAfter.RootElement() != nullptr)
        snapshotControls(objAfter.RootElement(), mapAfter, vecIgnored);
    json vecChanges = json::array();
    // Only ids of the style before the adaptation are visited, so a control that exists only
    // afterwards is not reported.
    for (int nId : vecOrder) {
        // The lookup finds an entry each time, since snapshotControls puts an id in the order only
        // together with its map entry.
        const ControlSnapshot& stBefore = mapBefore[nId];
        json objChange = {
            {"id", nId}, {"label", stBefore.strLabel}, {"name", keyName(static_cast<u32>(nId))}};
        auto found = mapAfter.find(nId);
        if (found == mapAfter.end()) {
            objChange["change"] = "removed";
            vecChanges.push_back(objChange);
            continue;
        }
        const ControlSnapshot& stAfter = found->second;
        std::vector<std::string> vecWhat;
        if (stBefore.strValue != stAfter.strValue)
            vecWhat.push_back("value " + stBefore.strValue + " -> " + stAfter.strValue);
        // One differing limit reports the whole range, for example "range 0..100 -> 0..80". A
        // missing limit prints as nothing, as in "..80".
        if (stBefore.strMin != stAfter.strMin || stBefore.strMax != stAfter.strMax)
            vecWhat.push_back("range " + stBefore.strMin + ".." + stBefore.strMax + " -> " +
                              stAfter.strMin + ".." + stAfter.strMax);
        std::vector<std::string> vecRemoved;
        // Looks for lost indices only; added or reordered choices and changed choice labels are
        // not reported.
        for (const std::string& strIndex : stBefore.vecChoices) {
            if (std::find(stAfter.vecChoices.begin(), stAfter.vecChoices.end(), strIndex) ==
                stAfter.vecChoices.end())
                vecRemoved.push_back(strIndex);
        }
        if (!vecRemoved.empty())
            vecWhat.push_back("choices removed: " + joinWords(vecRemoved));
        // Unchanged controls are left out, so an empty answer means that no control was removed
        // and no value, range or choice was lost or altered.
        if (vecWhat.empty())
            continue;
        // Several findings share one text, such as "value 90 -> 80, range 0..100 -> 0..80".
        objChange["change"] = joinWords(vecWhat);
        vecChanges.push_back(objChange);
    }
    return vecChanges;
}

// Why a diversity block applies to the detail text, or why not, as `merge` tells it.
json explainBlock(const TiXmlElement* p_pBlock, const char* p_szDetail)
{
    std::string strWhy;
    bool bApplies = explainDiversityBlock(p_pBlock, p_szDetail, strWhy);
    json objBlock = {{"name", p_pBlock->Value()}, {"applies", bApplies}, {"why", strWhy}};
    json vecOperations = json::array();
    // Lists the block's direct children whether or not the block applies, so the page can also
    // show what a skipped block would have done.
    for (const TiXmlElement* pOperation = p_pBlock->FirstChildElement(); pOperation != nullptr;
         pOperation = pOperation->NextSiblingElement())
        vecOperations.push_back(
            {{"operation", pOperation->Value()}, {"tab", attribute(pOperation, "tab_key")}});
    objBlock["operations"] = vecOperations;
    return objBlock;
}

// The generic style of the merged style's family, and the text of its diversity document.
bool findDocuments(const std::string& p_strMerged, const StyleDocuments*& p_pDocuments,
                   std::string& p_strDiversity)
{
    StyleDocument objMerged(StyleDocument::KeepParsed);
    objMerged.LoadMem(p_strMerged.c_str(), TIXML_ENCODING_UTF8);
    if (objMerged.RootElement() == nullptr)
        return false;
    // A root without a family reads as empty text, and would then match only a style that names
    // none either.
    std::string strFamily = attribute(objMerged.RootElement(), "family");
    for (const StyleDocuments& stDocuments : kStyleDocuments) {
        // Any file of the camera may be damaged: it is read as the library reads a style.
        StyleDocument objStyle(StyleDocument::KeepParsed);
        objStyle.LoadFile(sensorPath(stDocuments.szStyle).c_str(), TIXML_ENCODING_UTF8);
        if (objStyle.RootElement() == nullptr ||
            attribute(objStyle.RootElement(), "family") != strFamily)
            continue;
        // Points into the static table, so it stays valid after the return. It is set before the
        // diversity file is read, so the caller may use it only when the result is true.
        p_pDocuments = &stDocuments;
        return readWholeFile(sensorPath(stDocuments.szDiversity), p_strDiversity);
    }
    return false;
}

}  // namespace

// The page's description of a style: one tab per first-level element, its controls in order.
json describeStyle(const std::string& p_strStyle)
{
    StyleDocument objStyle(StyleDocument::KeepParsed);
    objStyle.LoadMem(p_strStyle.c_str(), TIXML_ENCODING_UTF8);
    json objResult;
    json vecTabs = json::array();
    const TiXmlElement* pRoot = objStyle.RootElement();
    // A style that does not parse still gives a valid answer: an empty tab list and no family.
    if (pRoot != nullptr) {
        objResult["family"] = attribute(pRoot, "family");
        for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr;
             pTab = pTab->NextSiblingElement()) {
            json objTab;
            objTab["key"] = attribute(pTab, "key");
            objTab["label"] = attribute(pTab, "label");
            json vecControls = json::array();
            // A first-level element can be a control itself. collectControls looks only below the
            // element it is given, so the tab's own control is added here, ahead of its children.
            if (isControl(pTab))
                vecControls.push_back(describeControl(pTab, ""));
            collectControls(pTab, "", vecControls);
            objTab["controls"] = vecControls;
            vecTabs.push_back(objTab);
        }
    }
    objResult["tabs"] = vecTabs;
    return objResult;
}

// Sets the merged file on disk beside the style the controller hands out, then finds the diversity
// document by family and explains its blocks. The keys "style" and "diversity" are present only
// when that pair was found and read.
json mergeView(ToolController& p_objController)
{
    json objAnswer;
    std::string strDetail = p_objController.detail();
    objAnswer["detail"] = strDetail;
    char szMerged[64];
    std::snprintf(szMerged, sizeof(szMerged), SENSOR_MERGED_STYLE_FILE, p_objController.channel());
    std::string strBefore;
    // The result is not needed: a file that cannot be opened leaves the text empty, which leads to
    // no changes and no blocks below.
    readWholeFile(sensorPath(szMerged), strBefore);
    std::string strAfter = p_objController.getUIStyleFile();
    objAnswer["merged_file"] = szMerged;
    objAnswer["before"] = strBefore;
    objAnswer["after"] = strAfter;
    objAnswer["changes"] = compareStyles(strBefore, strAfter);

    const StyleDocuments* pDocuments = nullptr;
    std::string strDiversity;
    json vecBlocks = json::array();
    if (findDocuments(strBefore, pDocuments, strDiversity)) {
        objAnswer["style"] = pDocuments->szStyle;
        objAnswer["diversity"] = pDocuments->szDiversity;
        // Parsed as the merge parses it: what parsed is explained.
        StyleDocument objDiversity(StyleDocument::KeepParsed);
        objDiversity.LoadMem(strDiversity.c_str(), TIXML_ENCODING_UTF8);
        // The blocks stand side by side at the top level of the document, so the walk starts at
        // the first one and goes on through its siblings, not its children.
        for (const TiXmlElement* pBlock = objDiversity.RootElement(); pBlock != nullptr;
             pBlock = pBlock->NextSiblingElement())
            vecBlocks.push_back(explainBlock(pBlock, strDetail.c_str()));
    }
    objAnswer["blocks"] = vecBlocks;
    return objAnswer;
}

bool loadPage(std::vector<PageFile>& p_vecFiles)
{
    std::string strData = sampleDataDirectory();
    if (strData.empty()) {
        error("serve", "no page files: none of %s holds sensorctl's data",
              sampleSearchText().c_str());
        return false;
    }
    for (const PageFileName& stFile : kPageFiles) {
        std::string strPath = strData + kWebSubdir + stFile.szFile;
        // The entry is added first and filled in place. After a failure the vector therefore holds
        // a partial list, which the caller must not serve.
        p_vecFiles.push_back({stFile.szUrl, stFile.szType, std::string()});
        if (!readWholeFile(strPath, p_vecFiles.back().strContent)) {
            error("serve", "cannot read the page file %s", strPath.c_str());
            return false;
        }
    }
    return true;
}

// Opens the file in binary mode so that no line ending is converted, which the byte comparison of
// parameter files relies on. When the file cannot be opened, p_strText keeps its old content.
bool readWholeFile(const std::string& p_strPath, std::string& p_strText)
{
    std::ifstream objIn(p_strPath, std::ios::binary);
    if (!objIn)
        return false;
    std::ostringstream objText;
    // An empty file sets this stream's fail state, but the text taken from it is still empty and
    // the result is true: an empty file differs from a missing one.
    objText << objIn.rdbuf();
    p_strText = objText.str();
    return true;
}

}  // namespace sensorctl
