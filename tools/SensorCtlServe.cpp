// sensorctl serve: the image-settings page of the channel on a local web server, and its JSON API.
#include "tools/SensorCtlServe.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <signal.h>
#include <sstream>
#include <tinyxml.h>
#include <unistd.h>

#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "controller/SensorSchedule.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlMergeExplain.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlServeHttp.h"
#include "tools/SensorCtlServeState.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlValueCheck.h"

using nlohmann::json;

namespace sensorctl {

namespace {

// The generic styles with their diversity documents. The merge view finds the pair a channel
// drew from by the family its merged style names.
struct StyleDocuments {
    // Both names are relative to the camera root; findDocuments() passes them through sensorPath()
    // before it opens them.
    const char* szStyle;
    const char* szDiversity;
};
// findDocuments() walks these pairs from the top and stops at the first style whose family
// matches, so the order decides if two style files ever name the same family. A new generic style
// needs its pair added here, or the merge view shows no blocks for it.
const StyleDocuments kStyleDocuments[] = {
    {SENSOR_STYLE_FILE, SENSOR_STYLE_DIVERSITY_FILE},
    {SENSOR_DOME_STYLE_FILE, SENSOR_DOME_STYLE_DIVERSITY_FILE},
    {SENSOR_THERMAL_STYLE_FILE, SENSOR_THERMAL_STYLE_DIVERSITY_FILE},
};
// Indexed directly by the opt number of a recorded call, so the order is part of the meaning: opt
// 0 prints as "set", opt 4 as "status". formatIaCall() prints the bare number for anything outside
// the five entries.
const char* const kOptionNames[] = {"set", "get", "range", "correct", "status"};
// Serves both directions: readBody() demands it of a request, and reply() puts it on each answer.
const char* const kJson = "application/json";
// What holds the simulated sensor's day/night state.
const char* const kFollowScene = "scene";
// These words go out in the status answer as "daynight", and statusLocked() compares against
// kForcedNight, so changing one changes what the page receives.
const char* const kForcedDay = "day";
const char* const kForcedNight = "night";

// The page's folder beside the samples (share/sensorctl/web).
const char* const kWebSubdir = "/web/";
// The page's files: fixed names, read once at start, so that no request reaches the file system.
struct PageFile {
    // Also the key under which loadPage() stores the file's content and addRoutes() finds it
    // again.
    const char* szUrl;
    const char* szFile;
    const char* szType;
};
const PageFile kPageFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/app.css", "app.css", "text/css; charset=utf-8"},
    {"/app.js", "app.js", "application/javascript; charset=utf-8"},
};

// Control elements of a style and the kind the page draws for each.
struct ControlKind {
    const char* szElement;
    const char* szKind;
};
// The page's kinds are fewer than the style's elements: a checkbox is described as a switch. The
// first matching row wins.
const ControlKind kControlKinds[] = {
    {"slider", "slider"},
    {"combo", "combo"},
    {"switch", "switch"},
    {"checkbox", "switch"},
};

// An element that is not in the table still gets a kind, "other", so a control with an unfamiliar
// element name stays in the description instead of being dropped. The comparison is
// case-sensitive.
const char* controlKind(const char* p_szElement)
{
    for (const ControlKind& stKind : kControlKinds) {
        if (std::strcmp(stKind.szElement, p_szElement) == 0)
            return stKind.szKind;
    }
    return "other";
}

// A missing attribute and an empty one both come back as "", which also keeps a null pointer out
// of std::string. Callers that must tell the two apart test Attribute() themselves, as
// describeControl() does for min and max.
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
    return szValue != nullptr && readInt(szValue, nValue) ? nValue : p_nDefault;
}

// Both attributes are needed here, while snapshotControls() is content with an id alone; the two
// walks can therefore see different sets of elements in the same style.
bool isControl(const TiXmlElement* p_pElement)
{
    return p_pElement->Attribute("id") != nullptr && p_pElement->Attribute("value") != nullptr;
}

// Turns one element into the JSON the page draws from. For example, a slider with id 5, value 50
// and max 100 but no min or step becomes kind "slider", default 50, min 0, max 100, step 1 and an
// empty choices array.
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
    // One bound is enough to make a range, and the other then reads as 0. With neither, the three
    // fields are left out altogether, so a reader must test for their presence before using them.
    if (p_pControl->Attribute("min") != nullptr || p_pControl->Attribute("max") != nullptr) {
        objControl["min"] = numberAttribute(p_pControl, "min", 0);
        objControl["max"] = numberAttribute(p_pControl, "max", 0);
        // A step of 0 or below is raised to 1, so whoever counts from min to max by this step
        // always advances.
        objControl["step"] = std::max(1, numberAttribute(p_pControl, "step", 1));
    }
    json vecChoices = json::array();
    // Only direct children with an index count as choices; deeper elements are reached by
    // collectControls(), which walks on below the control.
    for (const TiXmlElement* pItem = p_pControl->FirstChildElement(); pItem != nullptr;
         pItem = pItem->NextSiblingElement()) {
        if (pItem->Attribute("index") != nullptr)
            vecChoices.push_back({{"index", numberAttribute(pItem, "index", 0)},
                                  {"label", attribute(pItem, "label")}});
    }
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
        // A fresh copy for each child: a label found on one element names the controls inside it
        // and must not leak to the siblings that follow.
        std::string strGroup = p_strGroup;
        // A control's own label never becomes a group, and neither does the label of an indexed
        // child, since that is a choice of a combo. Only a labelled element that is neither of
        // these opens a group, and the innermost such label replaces the outer one.
        if (isControl(pChild))
            p_vecControls.push_back(describeControl(pChild, p_strGroup));
        else if (pChild->Attribute("index") == nullptr && pChild->Attribute("label") != nullptr)
            strGroup = attribute(pChild, "label");
        // Descends below controls too, so a control nested in another is listed right after its
        // parent and keeps the parent's group.
        collectControls(pChild, strGroup, p_vecControls);
    }
}

// The page's description of a style: one tab per first-level element, its controls in order.
json describeStyle(const std::string& p_strStyle)
{
    // The outcome is judged by the root element and not by a load result: a text that yields no
    // root gives an answer with an empty "tabs" array and no "family".
    StyleDocument objStyle(StyleDocument::KeepParsed);
    objStyle.LoadMem(p_strStyle.c_str(), TIXML_ENCODING_UTF8);
    json objResult;
    json vecTabs = json::array();
    const TiXmlElement* pRoot = objStyle.RootElement();
    if (pRoot != nullptr) {
        objResult["family"] = attribute(pRoot, "family");
        for (const TiXmlElement* pTab = pRoot->FirstChildElement(); pTab != nullptr;
             pTab = pTab->NextSiblingElement()) {
            json objTab;
            objTab["key"] = attribute(pTab, "key");
            objTab["label"] = attribute(pTab, "label");
            json vecControls = json::array();
            // collectControls() looks only below the element it is given, so a first-level element
            // that is itself a control has to be added here, ahead of its children.
            if (isControl(pTab))
                vecControls.push_back(describeControl(pTab, ""));
            collectControls(pTab, "", vecControls);
            objTab["controls"] = vecControls;
            vecTabs.push_back(objTab);
        }
    }
    // Set outside the branch so that "tabs" is an array in every answer, even for a style that did
    // not parse.
    objResult["tabs"] = vecTabs;
    return objResult;
}

// One control as the before/after comparison needs it.
struct ControlSnapshot {
    // The fields keep the attribute text as written, so compareStyles() compares spelling and not
    // numbers: "05" and "5" count as different, and a missing attribute equals an empty one.
    std::string strLabel;
    std::string strValue;
    std::string strMin;
    std::string strMax;
    std::vector<std::string> vecChoices;  // indices in order
};

// Flattens the element tree into a map by id, with the ids in document order beside it because
// std::map would sort them. An id that occurs twice keeps its first position but ends up with the
// data of its last element.
void snapshotControls(const TiXmlElement* p_pElement, std::map<int, ControlSnapshot>& p_mapControls,
                      std::vector<int>& p_vecOrder)
{
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (pChild->Attribute("id") != nullptr) {
            int nId = numberAttribute(pChild, "id", 0);
            // This test has to come before the operator[] below, which creates the entry and would
            // make every id look known.
            if (p_mapControls.find(nId) == p_mapControls.end())
                p_vecOrder.push_back(nId);
            ControlSnapshot& stControl = p_mapControls[nId];
            // Starts from a blank record so that the choices of an earlier element with the same
            // id are not mixed with this one's.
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
        // Runs for elements without an id as well, since those are the tabs and groups that hold
        // the controls.
        snapshotControls(pChild, p_mapControls, p_vecOrder);
    }
}

// The separator depends on the text gathered so far: "1" and "3" give "1, 3", and no words give an
// empty text.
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
    // Both texts are reduced to snapshots by id and then walked in the order of the first one.
    // Each entry in the result carries the id, label and name from before the adaptation and one
    // "change" text, either "removed" or a comma-separated list of differences.
    StyleDocument objBefore(StyleDocument::KeepParsed);
    StyleDocument objAfter(StyleDocument::KeepParsed);
    objBefore.LoadMem(p_strBefore.c_str(), TIXML_ENCODING_UTF8);
    objAfter.LoadMem(p_strAfter.c_str(), TIXML_ENCODING_UTF8);
    std::map<int, ControlSnapshot> mapBefore;
    std::map<int, ControlSnapshot> mapAfter;
    std::vector<int> vecOrder;
    // snapshotControls() needs an order list to fill, but the second style's order plays no part.
    // A control that exists only in the adapted style is consequently not reported.
    std::vector<int> vecIgnored;
    if (objBefore.RootElement() != nullptr)
        snapshotControls(objBefore.RootElement(), mapBefore, vecOrder);
    if (objAfter.RootElement() != nullptr)
        snapshotControls(objAfter.RootElement(), mapAfter, vecIgnored);
    json vecChanges = json::array();
    for (int nId : vecOrder) {
        // Every id in vecOrder was entered in mapBefore by the same walk, so operator[] finds it
        // and inserts nothing.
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
        // A value going from 50 to 30 reads "value 50 -> 30"; combined with a narrowed range the
        // whole change becomes "value 50 -> 30, range 0..100 -> 0..60".
        if (stBefore.strValue != stAfter.strValue)
            vecWhat.push_back("value " + stBefore.strValue + " -> " + stAfter.strValue);
        if (stBefore.strMin != stAfter.strMin || stBefore.strMax != stAfter.strMax)
            vecWhat.push_back("range " + stBefore.strMin + ".." + stBefore.strMax + " -> " +
                              stAfter.strMin + ".." + stAfter.strMax);
        std::vector<std::string> vecRemoved;
        // Looks in one direction only: an index that was there before and is missing now is
        // listed, while added choices are not. With choices 0,1,2 before and 0,2 after, the text
        // is "choices removed: 1".
        for (const std::string& strIndex : stBefore.vecChoices) {
            if (std::find(stAfter.vecChoices.begin(), stAfter.vecChoices.end(), strIndex) ==
                stAfter.vecChoices.end())
                vecRemoved.push_back(strIndex);
        }
        if (!vecRemoved.empty())
            vecWhat.push_back("choices removed: " + joinWords(vecRemoved));
        // Unchanged controls are left out, so an empty array means that nothing differed.
        if (vecWhat.empty())
            continue;
        objChange["change"] = joinWords(vecWhat);
        vecChanges.push_back(objChange);
    }
    return vecChanges;
}

// Why a diversity block applies to the detail text, or why not, as `merge` tells it.
json explainBlock(const TiXmlElement* p_pBlock, const char* p_szDetail)
{
    // explainDiversityBlock() supplies both the verdict and its reason. The operations are listed
    // whether or not the block applies, so the page can also show what a skipped block would have
    // done.
    std::string strWhy;
    bool bApplies = explainDiversityBlock(p_pBlock, p_szDetail, strWhy);
    json objBlock = {{"name", p_pBlock->Value()}, {"applies", bApplies}, {"why", strWhy}};
    json vecOperations = json::array();
    for (const TiXmlElement* pOperation = p_pBlock->FirstChildElement(); pOperation != nullptr;
         pOperation = pOperation->NextSiblingElement())
        vecOperations.push_back(
            {{"operation", pOperation->Value()}, {"tab", attribute(pOperation, "tab_key")}});
    objBlock["operations"] = vecOperations;
    return objBlock;
}

// Prints nothing on failure, unlike readTextFile(), and leaves p_strText as it was; merge() relies
// on that to go on with an empty text. The binary mode matters to fileHoldsTable(), which compares
// bytes. An empty file counts as read.
bool readWholeFile(const std::string& p_strPath, std::string& p_strText)
{
    std::ifstream objIn(p_strPath, std::ios::binary);
    if (!objIn)
        return false;
    std::ostringstream objText;
    objText << objIn.rdbuf();
    p_strText = objText.str();
    return true;
}

// True when the parameter file holds exactly the table: the library's writer reports a failure
// only in its error log, so the file is read back.
bool fileHoldsTable(const std::string& p_strPath, const KeyVal* p_pTable, u32 p_nRows)
{
    // The size is checked before any byte is looked at, so the indexing below cannot run past the
    // text, and a file with extra or missing rows fails at once.
    std::string strBytes;
    if (p_pTable == nullptr || !readWholeFile(p_strPath, strBytes) ||
        strBytes.size() != p_nRows * sizeof(KeyVal))
        return false;
    for (u32 i = 0; i < p_nRows; ++i) {
        // Each row is eight bytes: the key, then the value, lowest byte first. Key 1 with value -2
        // must read 01 00 00 00 FE FF FF FF. Building the bytes by shifting keeps the comparison
        // independent of the host's own byte order, and the cast to u32 makes the shift of a
        // negative value well defined.
        u32 anWords[2] = {p_pTable[i].key, static_cast<u32>(p_pTable[i].value)};
        for (int nWord = 0; nWord < 2; ++nWord) {
            for (int nByte = 0; nByte < 4; ++nByte) {
                unsigned char chWant = static_cast<unsigned char>(anWords[nWord] >> (8 * nByte));
                if (static_cast<unsigned char>(strBytes[i * 8 + nWord * 4 + nByte]) != chWant)
                    return false;
            }
        }
    }
    return true;
}

std::string formatIaCall(const SimIaCall& p_stCall)
{
    // The lower bound is tested as well because opt is signed; only a number from 0 to 4 may index
    // kOptionNames.
    bool bNamed = p_stCall.opt >= 0 &&
                  p_stCall.opt < static_cast<int>(sizeof(kOptionNames) / sizeof(*kOptionNames));
    std::string strLine =
        "ia ch=" + std::to_string(p_stCall.channel) + " cmd=" + std::to_string(p_stCall.cmd) +
        " opt=" +
        (bNamed ? std::string(kOptionNames[p_stCall.opt]) : std::to_string(p_stCall.opt)) +
        " value=" + std::to_string(p_stCall.value);
    // The words are printed as a record only when there are some, and never for a correction call,
    // whose line ends with the value and the result.
    if (!p_stCall.words.empty() && p_stCall.opt != IA_CMD_OPT_CORRECT_PARAM) {
        strLine += " record=";
        for (size_t i = 0; i < p_stCall.words.size(); ++i)
            strLine += (i == 0 ? "" : ",") + std::to_string(p_stCall.words[i]);
    }
    return strLine + " -> " + std::to_string(p_stCall.result);
}

std::string formatNotification(const SimVideoStreamModule::Notification& p_stNote)
{
    return "video ch=" + std::to_string(p_stNote.channel) + " key=" + std::to_string(p_stNote.key) +
           " value=" + std::to_string(p_stNote.value) + " -> " + std::to_string(p_stNote.result);
}

// A request's JSON body as an object; false (with the reason) for anything else. An empty body
// reads as an empty object, for the operations that take no fields.
bool readBody(const HttpRequest& p_objRequest, json& p_objBody, std::string& p_strWhy)
{
    // A page of another site may post a plain-text form to this address without asking; a
    // JSON body needs the browser's permission first, which this server never gives.
    std::string strType = p_objRequest.header("content-type");
    // Drops parameters, so "application/json; charset=utf-8" is accepted. Without a semicolon
    // find() gives npos and substr() keeps the whole text.
    strType = strType.substr(0, strType.find(';'));
    // Tested ahead of the empty-body case on purpose of order: flush and last take no fields, yet
    // they too must be sent with the JSON type.
    if (strType != kJson) {
        p_strWhy = "the body must be sent as Content-Type: application/json";
        return false;
    }
    if (p_objRequest.strBody.empty()) {
        p_objBody = json::object();
        return true;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that is tested next instead of being thrown through the server.
    p_objBody = json::parse(p_objRequest.strBody, nullptr, false);
    if (p_objBody.is_discarded()) {
        p_strWhy = "the body is not JSON";
        return false;
    }
    // The operations look fields up by name, which needs an object; a valid array or a bare number
    // is turned away here.
    if (!p_objBody.is_object()) {
        p_strWhy = "the body is not a JSON object";
        return false;
    }
    return true;
}

// A whole number field within int's range; false (with the reason) otherwise.
bool intField(const json& p_objBody, const char* p_szName, int& p_nValue, std::string& p_strWhy)
{
    // p_nValue is written only on success, so a caller's default survives a failure. The reason
    // text names the field, and callers either pass it on or put it after their own wording.
    auto found = p_objBody.find(p_szName);
    if (found == p_objBody.end()) {
        p_strWhy = std::string("missing field \"") + p_szName + "\"";
        return false;
    }
    // Strict about the JSON type: 5 passes, while 5.0, "5" and true are refused.
    if (!found->is_number_integer()) {
        p_strWhy = std::string("field \"") + p_szName + "\" is not a whole number";
        return false;
    }
    // The JSON library keeps non-negative integers as unsigned 64-bit numbers, and converting a
    // huge one straight to long long could turn it negative or into a small number. Capping at
    // 2^40 first keeps it far above INT_MAX: 18446744073709551615 becomes 1099511627776 and is
    // then refused as out of range.
    long long nValue = found->is_number_unsigned()
                           ? static_cast<long long>(std::min<unsigned long long>(
                                 found->get<unsigned long long>(), 1ULL << 40))
                           : found->get<long long>();
    if (nValue < INT_MIN || nValue > INT_MAX) {
        p_strWhy = std::string("field \"") + p_szName + "\" is out of range";
        return false;
    }
    p_nValue = static_cast<int>(nValue);
    return true;
}

bool boolField(const json& p_objBody, const char* p_szName, bool& p_bValue, std::string& p_strWhy)
{
    // A missing field and one of the wrong type get the same answer; 1 and "true" are not taken
    // for true.
    auto found = p_objBody.find(p_szName);
    if (found == p_objBody.end() || !found->is_boolean()) {
        p_strWhy = std::string("field \"") + p_szName + "\" must be true or false";
        return false;
    }
    p_bValue = found->get<bool>();
    return true;
}

void reply(HttpResponse& p_objResponse, int p_nStatus, const json& p_objBody)
{
    // Overwrites status, type and body together, so the last reply() of a request is the one that
    // is sent.
    p_objResponse.nStatus = p_nStatus;
    p_objResponse.strType = kJson;
    // Invalid UTF-8 in a style label must not turn the answer into an exception.
    p_objResponse.strBody = p_objBody.dump(-1, ' ', false, json::error_handler_t::replace);
}

void refuse(HttpResponse& p_objResponse, int p_nStatus, const std::string& p_strWhy)
{
    // Every refusal is an object with an "error" text, which is also the form that attachReports()
    // can extend. The server's own errors go through here too, from the callback in runServe().
    reply(p_objResponse, p_nStatus, json{{"error", p_strWhy}});
}

// The channel as the server shares it between its threads.
class ServeState {
public:
    // Keeps references only, so the session and the channel must outlive this object. The fields
    // below merely record the start options for the status answer; nothing is sent to the
    // simulator here.
    ServeState(Session& p_objSession, Channel& p_objChannel)
        : m_objSession(p_objSession), m_objChannel(p_objChannel)
    {
        // --night holds the sensor at night from the start; otherwise it follows the scene.
        m_strDayNight = p_objSession.options().bNight ? kForcedNight : kFollowScene;
        m_nLux = p_objSession.options().nLux;
        // A negative number of minutes means no simulated clock was asked for; m_strClock then
        // stays empty and the status reports null.
        int nMinutes = p_objSession.options().nClockMinutes;
        if (nMinutes >= 0)
            m_strClock = clockText(nMinutes);
    }

    void style(HttpResponse& p_objResponse)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Describes the adapted style that the controller hands out, so controls the adaptation
        // removed do not appear as tabs or controls here; merge() shows those.
        json objStyle = describeStyle(controller().getUIStyleFile());
        objStyle["channel"] = controller().channel();
        reply(p_objResponse, 200, objStyle);
    }

    void values(HttpResponse& p_objResponse)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        reply(p_objResponse, 200, valuesLocked());
    }

    void status(HttpResponse& p_objResponse)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        reply(p_objResponse, 200, statusLocked());
    }

    // The (key,value) text exactly as the camera's web application sends it.
    void set(const json& p_objBody, HttpResponse& p_objResponse)
    {
        // Works in three stages: the request is brought to one text form and decoded, every record
        // is checked under the lock, and only then does the library get the text. The answer holds
        // the calls this caused and the values read back from the table, so the page sees the
        // effect and not an echo of its request.
        std::string strText;
        std::string strWhy;
        // "text" wins when it is present; "key" and "value" are then ignored, even if they are
        // there.
        auto found = p_objBody.find("text");
        if (found != p_objBody.end()) {
            if (!found->is_string())
                return refuse(p_objResponse, 400, "field \"text\" is not a string");
            strText = found->get<std::string>();
        } else {
            int nKey = 0;
            int nValue = 0;
            if (!intField(p_objBody, "key", nKey, strWhy) ||
                !intField(p_objBody, "value", nValue, strWhy))
                return refuse(
                    p_objResponse, 400,
                    "give \"text\" as (key,value) groups, or \"key\" and \"value\": " + strWhy);
            // The single pair is put in the same form, key 5 and value 20 becoming "(5,20)", so
            // both ways of asking go through one decoder and one set of checks.
            strText = "(" + std::to_string(nKey) + "," + std::to_string(nValue) + ")";
        }
        // The check judges the records the library will apply, not a reading of its own.
        std::vector<KeyVal> vecPairs;
        if (!decodeParameterText(strText, vecPairs, strWhy))
            return refuse(p_objResponse, 400, "bad text '" + strText + "': " + strWhy);

        // Held from the first look at the current scheme until the stored values are read, so no
        // other request can switch the scheme or change the table between the check and the set.
        // Decoding needs no channel and is done before.
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Both would be answered 0 by the library with values that are not stored: the page
        // must not read them as set.
        if (controller().factoryCurrent())
            return refuse(p_objResponse, 409,
                          "scheme " + std::to_string(controller().currentScheme()) +
                              " is the factory table, which is not stored; switch to a user "
                              "scheme (0 to " +
                              std::to_string(controller().schemeSum() - 1) + ") first");
        if (vecPairs.size() > controller().rows())
            return refuse(p_objResponse, 400,
                          std::to_string(vecPairs.size()) + " groups, and the table has " +
                              std::to_string(controller().rows()) +
                              " rows: the library reads no more groups than that");
        // All groups are judged before the first is sent: one value that is not allowed refuses
        // the whole request and leaves the channel as it was. The answer carries the offending key
        // and value.
        for (const KeyVal& stPair : vecPairs) {
            ValueCheckResult stCheck = checkParameterValue(m_objSession, stPair.key, stPair.value);
            if (!stCheck.bAllowed) {
                reply(p_objResponse, 400,
                      json{{"error", stCheck.strReason},
                           {"key", stPair.key},
                           {"value", stPair.value}});
                return;
            }
        }
        // Cleared only after the checks, right before the call whose effects are to be shown.
        startCallLog();
        int nResult = controller().setParameters(strText, true);
        json objAnswer = callLog();
        objAnswer["sent"] = strText;
        objAnswer["result"] = nResult;
        objAnswer["stored"] = storedValues(vecPairs);
        // A failure is the negated key: result -12 means key 12 was refused. Groups ahead of it
        // may have taken effect, which is why this 409 still carries the calls and the stored
        // values.
        if (nResult != SNS_SUCCESS) {
            objAnswer["error"] = "key " + std::to_string(-nResult) +
                                 " was refused by the library (result " + std::to_string(nResult) +
                                 "); the groups after it were not applied";
            reply(p_objResponse, 409, objAnswer);
            return;
        }
        reply(p_objResponse, 200, objAnswer);
    }

    void scheme(const json& p_objBody, HttpResponse& p_objResponse)
    {
        int nScheme = 0;
        std::string strWhy;
        if (!intField(p_objBody, "scheme", nScheme, strWhy))
            return refuse(p_objResponse, 400, strWhy);
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // The sum itself is a valid number here, since it selects the factory table. With a sum of
        // 4, schemes 0 to 3 are the user's, 4 is the factory table and 5 is refused. The range
        // test comes first, so setParamScheme() is called only with a number in range.
        u32 nSum = controller().schemeSum();
        if (nScheme < 0 || static_cast<u32>(nScheme) > nSum ||
            !controller().setParamScheme(nScheme))
            return refuse(p_objResponse, 400,
                          "no scheme " + std::to_string(nScheme) + " (schemes 0 to " +
                              std::to_string(nSum - 1) + ", " + std::to_string(nSum) +
                              " is the factory table)");
        reply(p_objResponse, 200, statusLocked());
    }

    void mode(const json& p_objBody, HttpResponse& p_objResponse)
    {
        int nMode = 0;
        std::string strWhy;
        if (!intField(p_objBody, "mode", nMode, strWhy))
            return refuse(p_objResponse, 400, strWhy);
        // Tested ahead of the lock because it needs nothing from the channel.
        if (nMode != 0 && nMode != 1)
            return refuse(
                p_objResponse, 400,
                "mode must be 0 (the host chooses the scheme) or 1 (the sensor thread does)");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        controller().setParamMode(nMode);
        reply(p_objResponse, 200, statusLocked());
    }

    void flush(HttpResponse& p_objResponse)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Read before the flush so that the answer names the scheme that was current when it was
        // asked for.
        int nScheme = controller().currentScheme();
        int nResult = controller().flush();
        json objAnswer = {{"scheme", nScheme}, {"result", nResult}};
        // Has to be looked at before the file is: after a refusal, the comparison below would say
        // nothing about this request.
        if (isScheduleRefusal(nResult)) {
            objAnswer["error"] = "refused (" + std::to_string(nResult) + "): scheme " +
                                 std::to_string(nScheme) + "'s time window is not valid";
            reply(p_objResponse, 409, objAnswer);
            return;
        }
        // The factory table's number equals the sum and has no parameter file, so this answers 200
        // with "written" false and a note; it is not treated as an error.
        if (nScheme < 0 || static_cast<u32>(nScheme) >= controller().schemeSum()) {
            objAnswer["written"] = false;
            objAnswer["note"] =
                "nothing written: scheme " + std::to_string(nScheme) + " has no file";
            reply(p_objResponse, 200, objAnswer);
            return;
        }
        std::string strFile = m_objChannel.schemeFile(nScheme);
        objAnswer["file"] = strFile;
        objAnswer["records"] = controller().rows();
        // Success is decided by the bytes on disk and not by nResult, which is only reported. Any
        // difference from the table in memory answers 500.
        if (!fileHoldsTable(sensorPath(strFile), controller().table(nScheme),
                            controller().rows())) {
            objAnswer["written"] = false;
            objAnswer["error"] = "scheme " + std::to_string(nScheme) + " was not written to " +
                                 strFile + " (see the error log)";
            reply(p_objResponse, 500, objAnswer);
            return;
        }
        objAnswer["written"] = true;
        reply(p_objResponse, 200, objAnswer);
    }

    void restore(const json& p_objBody, HttpResponse& p_objResponse)
    {
        int nKey = 0;
        std::string strWhy;
        if (!intField(p_objBody, "key", nKey, strWhy))
            return refuse(p_objResponse, 400, strWhy);
        // Must come before the casts below, where a negative key would turn into a large unsigned
        // one.
        if (nKey < 0)
            return refuse(p_objResponse, 400, "key " + std::to_string(nKey) + " is not a key");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // Filled by the lookup but not used; the call only establishes that the key exists in the
        // current scheme. A missing key is answered before the call log is cleared or the library
        // is asked to restore anything.
        u32 nStored = 0;
        int nScheme = controller().currentScheme();
        if (nScheme < 0 || controller().getKeyValFromCache(static_cast<u32>(nScheme),
                                                           static_cast<u32>(nKey), nStored) < 0)
            return refuse(p_objResponse, 400,
                          "key " + std::to_string(nKey) + " is not in the current scheme");
        startCallLog();
        int nResult = controller().restore(nKey);
        json objAnswer = callLog();
        objAnswer["result"] = nResult;
        // storedValues() reads only the key of each pair, so the 0 is a filler and not a value to
        // compare with.
        objAnswer["stored"] = storedValues({KeyVal{static_cast<u32>(nKey), 0}});
        if (nResult != SNS_SUCCESS) {
            objAnswer["error"] =
                "key " + std::to_string(nKey) + " is not in the current scheme or was refused";
            reply(p_objResponse, 400, objAnswer);
            return;
        }
        reply(p_objResponse, 200, objAnswer);
    }

    void last(HttpResponse& p_objResponse)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // On success the answer is the full set of values, since any of them may have changed, and
        // the page can redraw without asking again.
        if (!controller().resetToLastParameters())
            return refuse(p_objResponse, 409,
                          "scheme " + std::to_string(controller().currentScheme()) +
                              "'s file could not be read or applied");
        reply(p_objResponse, 200, valuesLocked());
    }

    void reset(const json& p_objBody, HttpResponse& p_objResponse)
    {
        bool bConfirm = false;
        std::string strWhy;
        // Sending {"confirm": false} is refused just like leaving the field out; only a literal
        // true goes on.
        if (!boolField(p_objBody, "confirm", bConfirm, strWhy) || !bConfirm)
            return refuse(
                p_objResponse, 400,
                "a factory reset removes the channel's parameter files: send {\"confirm\": true}");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        progress("resetting channel %d to the factory table ...", controller().channel());
        // The result is kept and judged only after the checker's style has been dropped, so a
        // failed reset does not leave the old style in use either.
        bool bReset = controller().resetParameters();
        // The channel came up again with fresh files: the checker must read its style anew.
        m_objSession.forgetStyle();
        if (!bReset)
            return refuse(
                p_objResponse, 500,
                "channel " + std::to_string(controller().channel()) + " could not be reset");
        reply(p_objResponse, 200, valuesLocked());
    }

    // The simulated clock the schedule reads ("HH:MM"), or the real clock again (null).
    void clock(const json& p_objBody, HttpResponse& p_objResponse)
    {
        // An absent field and null are different things here: null asks for the real clock,
        // absence is an error.
        auto found = p_objBody.find("time");
        if (found == p_objBody.end())
            return refuse(p_objResponse, 400,
                          "missing field \"time\" (\"HH:MM\", or null for the real clock)");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        if (found->is_null()) {
            hosttest::clearClock();
            m_strClock.clear();
            reply(p_objResponse, 200, statusLocked());
            return;
        }
        // readClock() gives minutes since midnight, which are split again for the simulated clock:
        // "07:30" is 450, so hour 7 and minute 30. m_strClock is written from the number, so the
        // status shows the two-digit form whatever was typed.
        int nMinutes = 0;
        if (!found->is_string() || !readClock(found->get<std::string>(), nMinutes))
            return refuse(p_objResponse, 400,
                          "field \"time\" must be \"HH:MM\" (00:00 to 23:59) or null");
        hosttest::setClock(nMinutes / 60, nMinutes % 60);
        m_strClock = clockText(nMinutes);
        reply(p_objResponse, 200, statusLocked());
    }

    // The day/night state the simulated sensor reports: held at day or night, or following its
    // scene (light curve or fixed lux, thresholds and delay the library sent).
    void dayNight(const json& p_objBody, HttpResponse& p_objResponse)
    {
        // Three values are possible: true holds night, false holds day, null lets go. A missing
        // field is refused so that it cannot be mistaken for null.
        auto found = p_objBody.find("night");
        if (found == p_objBody.end() || !(found->is_boolean() || found->is_null()))
            return refuse(p_objResponse, 400,
                          "field \"night\" must be true, false or null (follow the scene)");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        // The image-algorithm library counts channels from 0.
        int nSimChannel = controller().channel() - 1;
        if (found->is_null()) {
            sim::clearDayNight(nSimChannel);
            m_strDayNight = kFollowScene;
        } else {
            // The simulator takes 1 for night and 0 for day. m_strDayNight changes together with
            // it, as the status falls back on this record when the scene gives no reading.
            sim::setDayNight(nSimChannel, found->get<bool>() ? 1 : 0);
            m_strDayNight = found->get<bool>() ? kForcedNight : kForcedDay;
        }
        reply(p_objResponse, 200, statusLocked());
    }

    // The light of the simulated scene: a fixed lux, or the profile's curve over the day (null).
    void lux(const json& p_objBody, HttpResponse& p_objResponse)
    {
        // Null is tested first, so intField() never sees it. Negative numbers are refused because
        // -1 in m_nLux stands for the light curve.
        auto found = p_objBody.find("lux");
        std::string strWhy;
        int nLux = 0;
        if (found == p_objBody.end() ||
            (!found->is_null() && (!intField(p_objBody, "lux", nLux, strWhy) || nLux < 0)))
            return refuse(p_objResponse, 400,
                          "field \"lux\" must be a whole number from 0, or null (the light curve)");
        std::lock_guard<std::mutex> objLock(m_objMutex);
        if (found->is_null()) {
            sim::clearLux();
            m_nLux = -1;
        } else {
            sim::setLux(nLux);
            m_nLux = nLux;
        }
        reply(p_objResponse, 200, statusLocked());
    }

    void merge(HttpResponse& p_objResponse)
    {
        // Compares two stages of one style: "before" is the merged file as it lies under the
        // camera root, "after" is the text the controller gives out once adapted. Nothing is
        // changed, and the diversity blocks are explained against the channel's own detail text.
        std::lock_guard<std::mutex> objLock(m_objMutex);
        json objAnswer;
        std::string strDetail = controller().detail();
        objAnswer["detail"] = strDetail;
        char szMerged[64];
        std::snprintf(szMerged, sizeof(szMerged), SENSOR_MERGED_STYLE_FILE, controller().channel());
        std::string strBefore;
        // A failure is not an error of the request: strBefore stays empty, which leads to no
        // changes, no matching documents and an empty "blocks" array in an otherwise normal
        // answer.
        readWholeFile(sensorPath(szMerged), strBefore);
        std::string strAfter = controller().getUIStyleFile();
        objAnswer["merged_file"] = szMerged;
        objAnswer["before"] = strBefore;
        objAnswer["after"] = strAfter;
        objAnswer["changes"] = compareStyles(strBefore, strAfter);

        // Set by findDocuments() and to be used only when that returns true.
        const StyleDocuments* pDocuments = nullptr;
        std::string strDiversity;
        json vecBlocks = json::array();
        if (findDocuments(strBefore, pDocuments, strDiversity)) {
            objAnswer["style"] = pDocuments->szStyle;
            objAnswer["diversity"] = pDocuments->szDiversity;
            // Parsed as the merge parses it: what parsed is explained.
            StyleDocument objDiversity(StyleDocument::KeepParsed);
            objDiversity.LoadMem(strDiversity.c_str(), TIXML_ENCODING_UTF8);
            // The blocks stand side by side at the top level of the document, so the walk goes
            // over the siblings of the first element and not over its children.
            for (const TiXmlElement* pBlock = objDiversity.RootElement(); pBlock != nullptr;
                 pBlock = pBlock->NextSiblingElement())
                vecBlocks.push_back(explainBlock(pBlock, strDetail.c_str()));
        }
        objAnswer["blocks"] = vecBlocks;
        reply(p_objResponse, 200, objAnswer);
    }

    // The failed checks the library reported since the last request go with this answer (and
    // to standard error): they belong to what was asked, not to the whole run.
    void attachReports(const HttpRequest& p_objRequest, HttpResponse& p_objResponse)
    {
        // Takes the mutex itself, and std::mutex is not recursive, so this must be called after
        // the operation has returned and released it; calling it from within one would deadlock.
        std::lock_guard<std::mutex> objLock(m_objMutex);
        std::vector<LibraryReport> vecReports = takeLibraryReports();
        if (vecReports.empty())
            return;
        // The operation has already turned its answer into text, so the text is parsed back to add
        // one more field.
        json objBody = json::parse(p_objResponse.strBody, nullptr, false);
        json vecJson = json::array();
        for (const LibraryReport& stReport : vecReports) {
            error("serve", "the library reported a failed check: %s (%s) during %s %s",
                  stReport.strCheck.c_str(), stReport.strWhere.c_str(),
                  p_objRequest.strMethod.c_str(), p_objRequest.strPath.c_str());
            vecJson.push_back({{"check", stReport.strCheck}, {"where", stReport.strWhere}});
        }
        // Comes after the loop so that the reports reach standard error even when the body cannot
        // take them.
        if (!objBody.is_object())
            return;
        objBody["library_reports"] = vecJson;
        p_objResponse.strBody = objBody.dump(-1, ' ', false, json::error_handler_t::replace);
    }

private:
    ToolController& controller() { return m_objChannel.controller(); }

    static std::string clockText(int p_nMinutes)
    {
        // 450 gives "07:30", and the hour wraps at 24, so 1440 would read "00:00". Five characters
        // and the terminator fit the buffer.
        char szClock[8];
        std::snprintf(szClock, sizeof(szClock), "%02d:%02d", p_nMinutes / 60 % 24, p_nMinutes % 60);
        return szClock;
    }

    // The generic style of the merged style's family, and the text of its diversity document.
    static bool findDocuments(const std::string& p_strMerged, const StyleDocuments*& p_pDocuments,
                              std::string& p_strDiversity)
    {
        // The merged style does not say which file it came from, only its family. The styles under
        // the camera root are therefore loaded in turn until one has the same family. The result
        // is also false when the matching diversity document cannot be read, although p_pDocuments
        // is already set by then.
        StyleDocument objMerged(StyleDocument::KeepParsed);
        objMerged.LoadMem(p_strMerged.c_str(), TIXML_ENCODING_UTF8);
        if (objMerged.RootElement() == nullptr)
            return false;
        std::string strFamily = attribute(objMerged.RootElement(), "family");
        for (const StyleDocuments& stDocuments : kStyleDocuments) {
            // Any file of the camera may be damaged: it is read as the library reads a style.
            StyleDocument objStyle(StyleDocument::KeepParsed);
            objStyle.LoadFile(sensorPath(stDocuments.szStyle).c_str(), TIXML_ENCODING_UTF8);
            // The null test must stay in front, because attribute() dereferences the element. A
            // style that is missing or does not parse is passed over and the search goes on.
            if (objStyle.RootElement() == nullptr ||
                attribute(objStyle.RootElement(), "family") != strFamily)
                continue;
            p_pDocuments = &stDocuments;
            return readWholeFile(sensorPath(stDocuments.szDiversity), p_strDiversity);
        }
        return false;
    }

    // The call logs hold only what one request caused: they are cleared before it.
    void startCallLog()
    {
        // Call it with m_objMutex held and directly before the library call; callLog() afterwards
        // returns everything recorded since.
        sim::clearCalls();
        m_objChannel.videoModule().clearNotifications();
    }

    json callLog()
    {
        // Only reads the logs and leaves them in place; the next startCallLog() empties them.
        json vecCalls = json::array();
        for (const SimIaCall& stCall : sim::calls())
            vecCalls.push_back(formatIaCall(stCall));
        json vecVideo = json::array();
        for (const SimVideoStreamModule::Notification& stNote :
             m_objChannel.videoModule().notifications())
            vecVideo.push_back(formatNotification(stNote));
        return json{{"calls", vecCalls}, {"video", vecVideo}};
    }

    // The current scheme's stored value of each key (keys the table lacks are left out).
    json storedValues(const std::vector<KeyVal>& p_vecPairs)
    {
        // Starts as an object so that a request whose keys are all missing yields {} and not null.
        json objStored = json::object();
        int nScheme = controller().currentScheme();
        for (const KeyVal& stPair : p_vecPairs) {
            // The lookup reports a missing key by a negative result. Cells are held unsigned, and
            // the cast gives the page the signed number back: 4294967295 is shown as -1. JSON keys
            // are texts, so key 5 appears as "5".
            u32 nValue = 0;
            if (nScheme >= 0 &&
                controller().getKeyValFromCache(static_cast<u32>(nScheme), stPair.key, nValue) >= 0)
                objStored[std::to_string(stPair.key)] = static_cast<int>(nValue);
        }
        return objStored;
    }

    json valuesLocked()
    {
        // The caller must already hold m_objMutex; locking it again here would deadlock. The same
        // holds for statusLocked().
        std::string strText;
        controller().getAllParameters(strText);
        std::vector<KeyVal> vecPairs;
        json objValues = json::object();
        // When the text is empty or cannot be split into pairs, "values" stays an empty object
        // while "text" still shows what the library returned.
        if (!strText.empty() && readPairs(strText, vecPairs)) {
            for (const KeyVal& stPair : vecPairs)
                objValues[std::to_string(stPair.key)] = stPair.value;
        }
        return json{{"scheme", controller().currentScheme()},
                    {"text", strText},
                    {"values", objValues},
                    {"unsaved", schemeUnsaved(m_objChannel)}};
    }

    json statusLocked()
    {
        // Gathers the status from three places: the controller, this object's records of the
        // clock, light and day/night settings, and the simulated scene. The operations that change
        // one of these answer with it, so the page gets the new state in the same round trip.
        int nMode = 0;
        controller().getParamMode(nMode);
        const char* szRule =
            schemeRuleLabel(controller().schemeByDayNight(), controller().schemeByTime());
        const char* szRoot = std::getenv("SENSOR_ROOT");
        SimSceneReading stScene;
        // A null pointer becomes JSON null, which is what "scene" stays when there is no reading.
        json objScene = nullptr;
        // The fallback for a scene without a reading: night only if it is held there. A reading
        // replaces it, so "night" tells what the sensor reports, while "daynight" tells whether it
        // is held or follows the scene.
        int sceneState = m_strDayNight == kForcedNight ? 1 : 0;
        if (sim::sceneReading(controller().channel() - 1, stScene)) {
            objScene = json{{"lux", stScene.lux},
                            {"level", stScene.level},
                            {"state", stScene.state},
                            {"second", stScene.secondOfDay}};
            sceneState = stScene.state;
        }
        return json{{"channel", controller().channel()},
                    {"up", controller().getSensorStatus() == 1},
                    {"root", szRoot != nullptr ? szRoot : ""},
                    {"device_type", controller().deviceType()},
                    {"module", controller().getSensorType()},
                    {"detail", controller().detail()},
                    {"thermal", controller().thermal()},
                    {"lens", controller().hasLens()},
                    {"schemes", controller().schemeSum()},
                    {"rows", controller().rows()},
                    {"scheme", controller().currentScheme()},
                    {"mode", nMode},
                    {"rule", szRule},
                    {"clock", m_strClock.empty() ? json(nullptr) : json(m_strClock)},
                    {"daynight", m_strDayNight},
                    {"night", sceneState == 1},
                    {"lux", m_nLux < 0 ? json(nullptr) : json(m_nLux)},
                    {"scene", objScene},
                    {"unsaved", schemeUnsaved(m_objChannel)}};
    }

    // Neither is owned; runServe() stops the server before it closes the channel behind these.
    Session& m_objSession;
    Channel& m_objChannel;
    // One request at a time reaches the channel: the call logs and the check before a set must
    // see only that request's work.
    std::mutex m_objMutex;
    std::string m_strClock;     // "HH:MM" while the simulated clock is set
    std::string m_strDayNight;  // kFollowScene, kForcedDay or kForcedNight
    int m_nLux = -1;            // the fixed lux of the scene; -1: its light curve
};

// Reads all page files into memory under their URLs. The first one that fails ends the command
// before a port is opened, so a running server has the complete page.
bool loadPage(std::map<std::string, std::string>& p_mapPage)
{
    std::string strData = sampleDataDirectory();
    if (strData.empty()) {
        error("serve", "no page files: none of %s holds sensorctl's data",
              sampleSearchText().c_str());
        return false;
    }
    for (const PageFile& stFile : kPageFiles) {
        std::string strPath = strData + kWebSubdir + stFile.szFile;
        if (!readWholeFile(strPath, p_mapPage[stFile.szUrl])) {
            error("serve", "cannot read the page file %s", strPath.c_str());
            return false;
        }
    }
    return true;
}

// Requests must name this server as the browser reached it: a page of another site that a
// DNS name re-pointed at this address sends its own name and is refused.
bool hostAllowed(const HttpRequest& p_objRequest, const std::string& p_strHost)
{
    return p_objRequest.hasHeader("host") && p_objRequest.header("host") == p_strHost;
}

// A browser names the page a request comes from; only this server's own page may use the API.
bool originAllowed(const HttpRequest& p_objRequest, const std::string& p_strHost)
{
    // Command-line clients send no Origin, and browsers leave it out of some requests, so its
    // absence passes. When it is present it must match scheme, host and port.
    return !p_objRequest.hasHeader("origin") ||
           p_objRequest.header("origin") == "http://" + p_strHost;
}

std::string hostPart(const std::string& p_strAddress)
{
    return p_strAddress.find(':') != std::string::npos ? "[" + p_strAddress + "]" : p_strAddress;
}

// The page's three files and the API. Each API route answers the library's reports of its
// request with it; a changing route reads its JSON body first.
void addRoutes(HttpRoutes& p_objRoutes, ServeState& p_objState,
               const std::map<std::string, std::string>& p_mapPage)
{
    for (const PageFile& stFile : kPageFiles) {
        // The handler keeps this reference, so the map must outlive the routes and must not lose
        // its entries. at() relies on loadPage() having filled every URL of the table.
        const std::string& strContent = p_mapPage.at(stFile.szUrl);
        const char* szType = stFile.szType;
        p_objRoutes.add("GET", stFile.szUrl,
                        [&strContent, szType](const HttpRequest&, HttpResponse& p_objResponse) {
                            p_objResponse.vecHeaders.emplace_back("Cache-Control", "no-store");
                            p_objResponse.strType = szType;
                            p_objResponse.strBody = strContent;
                        });
    }
    // Operations are grouped by signature so that one handler per group does the shared work
    // around them. A new route needs only a row in the table that fits its method.
    typedef void (ServeState::*ReadOperation)(HttpResponse&);
    const std::vector<std::pair<const char*, ReadOperation>> vecReadOperations = {
        {"/api/style", &ServeState::style},
        {"/api/values", &ServeState::values},
        {"/api/status", &ServeState::status},
        {"/api/merge", &ServeState::merge},
    };
    for (const auto& stOperation : vecReadOperations) {
        // Copied out and captured by value: the table is local to this function and is gone when
        // the first request arrives.
        ReadOperation pOperation = stOperation.second;
        p_objRoutes.add("GET", stOperation.first,
                        [&p_objState, pOperation](const HttpRequest& p_objRequest,
                                                  HttpResponse& p_objResponse) {
                            (p_objState.*pOperation)(p_objResponse);
                            // Comes second, since it extends the answer the operation has just
                            // written and takes the lock the operation has released.
                            p_objState.attachReports(p_objRequest, p_objResponse);
                        });
    }

    typedef void (ServeState::*BodyOperation)(const json&, HttpResponse&);
    typedef void (ServeState::*PlainOperation)(HttpResponse&);
    const std::vector<std::pair<const char*, BodyOperation>> vecBodyOperations = {
        {"/api/set", &ServeState::set},           {"/api/scheme", &ServeState::scheme},
        {"/api/mode", &ServeState::mode},         {"/api/restore", &ServeState::restore},
        {"/api/reset", &ServeState::reset},       {"/api/clock", &ServeState::clock},
        {"/api/daynight", &ServeState::dayNight}, {"/api/lux", &ServeState::lux},
    };
    for (const auto& stOperation : vecBodyOperations) {
        BodyOperation pOperation = stOperation.second;
        p_objRoutes.add("POST", stOperation.first,
                        [&p_objState, pOperation](const HttpRequest& p_objRequest,
                                                  HttpResponse& p_objResponse) {
                            json objBody;
                            std::string strWhy;
                            // A body that cannot be used is answered here, before the state is
                            // touched, so the library has done nothing for this request.
                            if (!readBody(p_objRequest, objBody, strWhy))
                                return refuse(p_objResponse, 400, strWhy);
                            (p_objState.*pOperation)(objBody, p_objResponse);
                            p_objState.attachReports(p_objRequest, p_objResponse);
                        });
    }
    const std::vector<std::pair<const char*, PlainOperation>> vecPlainOperations = {
        {"/api/flush", &ServeState::flush},
        {"/api/last", &ServeState::last},
    };
    for (const auto& stOperation : vecPlainOperations) {
        // As with the other tables, the member pointer is captured by value because the table does
        // not outlive this call.
        PlainOperation pOperation = stOperation.second;
        p_objRoutes.add("POST", stOperation.first,
                        [&p_objState, pOperation](const HttpRequest& p_objRequest,
                                                  HttpResponse& p_objResponse) {
                            json objBody;
                            std::string strWhy;
                            // The fields are not used, but the call still enforces the JSON type
                            // and a well-formed body, as for the other changing routes.
                            if (!readBody(p_objRequest, objBody, strWhy))
                                return refuse(p_objResponse, 400, strWhy);
                            (p_objState.*pOperation)(p_objResponse);
                            p_objState.attachReports(p_objRequest, p_objResponse);
                        });
    }
}

// Write end of the pipe the signal handler wakes the waiting thread through.
int g_nStopPipe = -1;

// Runs in signal context, so it does no more than pass the number on; SIGINT and SIGTERM are small
// enough for one byte. The thread blocked in SignalWait::wait() does the real work.
void onStopSignal(int p_nSignal)
{
    char chSignal = static_cast<char>(p_nSignal);
    // Only what is async-signal-safe: one byte into the pipe.
    ssize_t nWritten = write(g_nStopPipe, &chSignal, 1);
    (void)nWritten;
}

// Catches SIGINT and SIGTERM for its lifetime, whichever thread receives them (the library's
// sensor thread was started before the server), and gives the earlier handlers back at the end.
class SignalWait {
public:
    SignalWait()
    {
        // On failure the descriptors stay -1 and no handler is installed, so the signals keep
        // their earlier effect; the destructor and wait() recognise this by the first descriptor.
        // O_CLOEXEC keeps the pipe out of programs started by exec.
        if (pipe2(m_anPipe, O_CLOEXEC) != 0)
            return;
        // Must be set before the handlers are installed, as a signal may arrive right after
        // sigaction() returns.
        g_nStopPipe = m_anPipe[1];
        struct sigaction stAction;
        std::memset(&stAction, 0, sizeof(stAction));
        stAction.sa_handler = onStopSignal;
        sigemptyset(&stAction.sa_mask);
        sigaction(SIGINT, &stAction, &m_stOldInt);
        sigaction(SIGTERM, &stAction, &m_stOldTerm);
    }

    ~SignalWait()
    {
        if (m_anPipe[0] < 0)
            return;
        // The earlier handlers go back first and the pipe is closed last; the other way round, a
        // late signal would write to a closed descriptor or to one reused for something else.
        sigaction(SIGINT, &m_stOldInt, nullptr);
        sigaction(SIGTERM, &m_stOldTerm, nullptr);
        g_nStopPipe = -1;
        close(m_anPipe[0]);
        close(m_anPipe[1]);
    }

    // Blocks until one of the signals arrives (one that came since the construction counts);
    // the signal, or 0 when none can be caught.
    int wait()
    {
        char chSignal = 0;
        // Without a pipe there is nothing to wait for, and a read would not end with a signal.
        if (m_anPipe[0] < 0)
            return 0;
        // The handlers are installed without SA_RESTART, so the very signal waited for can
        // interrupt the read. The next pass then finds its byte in the pipe. A byte written before
        // this call is still there and ends the wait at once.
        while (read(m_anPipe[0], &chSignal, 1) < 0 && errno == EINTR) {
        }
        return chSignal;
    }

private:
    // A first descriptor of -1 marks an object that catches nothing.
    int m_anPipe[2] = {-1, -1};
    struct sigaction m_stOldInt;
    struct sigaction m_stOldTerm;
};

// Where the ONVIF services answer: every path of theirs starts so.
const char* const kOnvifPathPrefix = "/onvif/";
// The services a client finds the imaging service and the video source through, and that one.
const char* const kOnvifServicePaths[] = {"/onvif/device_service", "/onvif/media_service",
                                          "/onvif/imaging_service"};

// Each service's SOAP requests handed to p_objOnvif, which checks their type and token itself.
void addOnvifRoutes(HttpRoutes& p_objRoutes, OnvifEndpoint& p_objOnvif)
{
    // The handler refers to p_objOnvif, which must outlive the routes. SOAP bodies are not JSON,
    // so these routes go through neither readBody() nor ServeState.
    for (const char* szPath : kOnvifServicePaths)
        p_objRoutes.add("POST", szPath,
                        [&p_objOnvif](const HttpRequest& p_stRequest, HttpResponse& p_stResponse) {
                            // The status, type and body are taken over unchanged, so SOAP errors
                            // also keep the form the endpoint gave them.
                            const sensoronvif::SensorOnvifHttpAnswer stAnswer = p_objOnvif.handle(
                                p_stRequest.strPath, p_stRequest.header("content-type"),
                                p_stRequest.strBody);
                            p_stResponse.nStatus = stAnswer.nStatus;
                            p_stResponse.strType = stAnswer.strContentType;
                            p_stResponse.strBody = stAnswer.strBody;
                        });
}

}  // namespace

// Returns 0 only when the server ran and a signal ended it, otherwise 1. The objects are declared
// in the order they depend on each other: page, state, routes and ONVIF endpoint come before the
// server, whose handlers hold references to them, and are therefore destroyed after it. Once the
// page has loaded, every way out passes through stop() and closeChannel().
int runServe(Session& p_objSession, Channel& p_objChannel, const ServeOptions& p_stOptions)
{
    std::map<std::string, std::string> mapPage;
    if (!loadPage(mapPage))
        return 1;
    // A client that closes its connection while an answer is being written would otherwise end the
    // whole process; ignored, the write simply fails with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    ServeState objState(p_objSession, p_objChannel);
    HttpRoutes objRoutes;
    addRoutes(objRoutes, objState, mapPage);
    // Started once the address is known (the services name it); its routes are there only
    // with --onvif.
    OnvifEndpoint objOnvif;
    // Without the option the paths are never registered, so the idle endpoint is not reached by
    // any request.
    if (p_stOptions.stOnvif.bEnabled)
        addOnvifRoutes(objRoutes, objOnvif);
    // Captured by reference and still empty here. It is filled once the port is known and before
    // the server's thread starts, so the gate does not read it while it changes.
    std::string strHost;
    HttpServer objServer(
        objRoutes,
        [&strHost](const HttpRequest& p_objRequest, HttpResponse& p_objResponse) {
            // ONVIF clients name the host without the port; those requests carry their own
            // password digest, which a page of another site cannot make.
            const bool bOnvif = p_objRequest.strPath.rfind(kOnvifPathPrefix, 0) == 0;
            // Only the Host test is waived for the ONVIF paths; the Origin test below applies to
            // them as well.
            if (!bOnvif && !hostAllowed(p_objRequest, strHost)) {
                refuse(p_objResponse, 403,
                       "Host must be " + strHost + ": open http://" + strHost + "/");
                return false;
            }
            if (!originAllowed(p_objRequest, strHost)) {
                refuse(p_objResponse, 403,
                       "requests from other pages are refused (Origin " +
                           p_objRequest.header("origin") + ")");
                return false;
            }
            return true;
        },
        [](int p_nStatus, const std::string& p_strWhy, HttpResponse& p_objResponse) {
            // Errors the server raises itself get the same JSON form as those of the API.
            refuse(p_objResponse, p_nStatus, p_strWhy);
        });
    // Caught from here on: a signal while the server starts still stops it.
    SignalWait objSignals;
    int nSignal = 0;
    // Only takes the address; requests are handled from start() on, which leaves room to settle
    // the host name and the ONVIF services in between.
    bool bServed = objServer.listen(p_stOptions.strListen, p_stOptions.nPort);
    if (!bServed) {
        error("serve", "cannot listen on %s port %d (in use, or not an address of this machine)",
              p_stOptions.strListen.c_str(), p_stOptions.nPort);
    } else {
        // All said before the server's thread runs (the gate reads the host, the handlers
        // write to the same output): connections wait in the listening queue meanwhile.
        strHost = hostPart(p_stOptions.strListen) + ":" + std::to_string(objServer.port());
        // Comes after strHost is set because the services hand this address to their clients. A
        // failure clears bServed, which skips the start and the wait and leads to a result of 1.
        if (p_stOptions.stOnvif.bEnabled)
            bServed = objOnvif.start(p_stOptions.stOnvif, p_objChannel.controller(),
                                     p_objChannel.controller().channel(), "http://" + strHost);
    }
    if (bServed) {
        std::string strUrl = "http://" + strHost + "/";
        progress("serving channel %d on %s (Ctrl-C stops)", p_objChannel.controller().channel(),
                 strUrl.c_str());
        if (p_stOptions.bOpen)
            result("%s\n", strUrl.c_str());
        // Output to a pipe is buffered in full, so without the flush a program waiting for the URL
        // might not see it until the server ends.
        std::fflush(resultStream());
        bServed = objServer.start();
        if (!bServed)
            error("serve", "the web server did not start");
    }
    // Waits only for a running server; after a failed start there would be nothing to serve until
    // a signal came.
    if (bServed)
        nSignal = objSignals.wait();
    // Every connection closed, slow ones too; a request being handled ends first.
    objServer.stop();
    // Read before the channel is closed, since the last message still needs the number.
    int nChannel = p_objChannel.controller().channel();
    // Must follow stop(): the handlers use the channel by reference, and closing it earlier could
    // pull it from under a running request.
    p_objSession.closeChannel();
    progress("serve: stopped%s, channel %d down",
             nSignal == SIGINT    ? " (interrupt)"
             : nSignal == SIGTERM ? " (terminated)"
                                  : "",
             nChannel);
    // When no signal could be caught, wait() returned 0 at once and the run counts as failed
    // although the server had started.
    return bServed && nSignal != 0 ? 0 : 1;
}

Outcome cmdServe(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    // Bad arguments end here as Refused, before the page is loaded or a port is taken; whatever
    // goes wrong later is Failed.
    ServeOptions stOptions;
    if (!readServeOptions(p_stCall.vecArgs, stOptions))
        return Outcome::Refused;
    return runServe(p_objSession, p_objChannel, stOptions) == 0 ? Outcome::Ok : Outcome::Failed;
}

}  // namespace sensorctl
