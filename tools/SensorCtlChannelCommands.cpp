// Channel commands of sensorctl: state, parameters, style, files, schemes, restore and waiting.
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "config/SensorStyleDocument.h"
#include "host/HostTestControls.h"
#include "interfaces/OrvaneTime.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"
#include "diag/SensorPath.h"

namespace sensorctl {

namespace {

// KEY_SCHEME_MODE values of scheme 0 that hand the scheme choice to the sensor thread.
const char* const kRuleByTime = "by time";
const char* const kRuleByDayNight = "by day/night";
const char* const kRuleFixed = "fixed";
// Results of the schedule check that make flush refuse to write.
const int kFirstScheduleError = 505;
// Width of the name column of the control listing: the map's longest name field.
const int kNameColumn = KEYCMD_KEY_LEN;
// Column of the choice lines under a menu control.
const int kChoiceColumn = KEYCMD_KEY_LEN + 9;
// The one second a pass of the sensor thread waits.
const long kPassSeconds = 1;
// A real-time wait this long or longer says so, and again after every such stretch.
const int kWaitProgressSeconds = 10;

const char* yesNo(bool p_bValue)
{
    return p_bValue ? "yes" : "no";
}

// One control of the adapted style, as the web page shows it.
struct StyleControl {
    std::string strType;
    std::string strLabel;
    std::string strMin;
    std::string strMax;
    std::vector<std::pair<std::string, std::string>> vecChoices;  // index, label
};

void collectControls(const TiXmlElement* p_pElement, std::map<u32, StyleControl>& p_mapControls)
{
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        const char* szId = pChild->Attribute("id");
        if (szId != nullptr && pChild->Attribute("value") != nullptr) {
            StyleControl& stControl = p_mapControls[static_cast<u32>(std::atoi(szId))];
            stControl.strType = pChild->Value();
            const char* szLabel = pChild->Attribute("label");
            stControl.strLabel = szLabel != nullptr ? szLabel : "";
            const char* szMin = pChild->Attribute("min");
            const char* szMax = pChild->Attribute("max");
            stControl.strMin = szMin != nullptr ? szMin : "";
            stControl.strMax = szMax != nullptr ? szMax : "";
            for (const TiXmlElement* pItem = pChild->FirstChildElement("item"); pItem != nullptr;
                 pItem = pItem->NextSiblingElement("item")) {
                const char* szIndex = pItem->Attribute("index");
                const char* szItemLabel = pItem->Attribute("label");
                stControl.vecChoices.emplace_back(szIndex != nullptr ? szIndex : "?",
                                                  szItemLabel != nullptr ? szItemLabel : "");
            }
        }
        collectControls(pChild, p_mapControls);
    }
}

void printControl(const KeyVal& p_stRow, int p_nDefault, const StyleControl* p_pControl)
{
    std::string strName = keyName(p_stRow.key);
    if (p_pControl == nullptr) {
        result("%*s %5u (none)  : default=%d value=%d\n", kNameColumn, strName.c_str(), p_stRow.key,
               p_nDefault, p_stRow.value);
        return;
    }
    std::string strRange;
    if (!p_pControl->strMin.empty() || !p_pControl->strMax.empty())
        strRange = " min=" + p_pControl->strMin + " max=" + p_pControl->strMax;
    result("%*s %5u (%s)%*s: %sdefault=%d value=%d", kNameColumn, strName.c_str(), p_stRow.key,
           p_pControl->strType.c_str(), static_cast<int>(6 - p_pControl->strType.size()), "",
           strRange.empty() ? "" : (strRange.substr(1) + " ").c_str(), p_nDefault, p_stRow.value);
    result(p_pControl->strLabel.empty() ? "\n" : "  \"%s\"\n", p_pControl->strLabel.c_str());
    for (const auto& stChoice : p_pControl->vecChoices)
        result("%*s%s: %s\n", kChoiceColumn, "", stChoice.first.c_str(), stChoice.second.c_str());
}

// The current scheme's table; nullptr after an error when no scheme is current.
const KeyVal* currentTable(ToolController& p_objController, const char* p_szCommand)
{
    const KeyVal* pTable = p_objController.table(p_objController.currentScheme());
    if (pTable == nullptr)
        error(p_szCommand, "no scheme is current");
    return pTable;
}

void printScheme(ToolController& p_objController, const char* p_szCommand, int p_nScheme)
{
    bool bFactory = p_nScheme == static_cast<int>(p_objController.schemeSum());
    result("%s: %d%s\n", p_szCommand, p_nScheme, bFactory ? " (factory)" : "");
}

// Advances the clock one second and lets the thread run for it. With waits scaled to nothing
// (tests) the thread's own passes race ahead of the clock, so one pass is run here to decide
// with the second that just began.
void waitOneSecond(Session& p_objSession, ToolController& p_objController)
{
    p_objSession.tickClock();
    OrvaneTime objSecond(kPassSeconds, 0);
    if (hosttest::scaledWaitMicroseconds(objSecond) == 0)
        p_objController.runPass();
    else
        OrvaneTime::wait(objSecond);
}

}  // namespace

bool cmdStatus(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    int nMode = 0;
    objController.getParamMode(nMode);
    bool bWdr = false;
    bool bBeaway = false;
    objController.getShowWDRFalg(bWdr);
    objController.getShowBeawayFalg(bBeaway);
    const char* szRule = objController.schemeByDayNight() ? kRuleByDayNight
                         : objController.schemeByTime()   ? kRuleByTime
                                                           : kRuleFixed;
    result("channel: %d\n", objController.channel());
    result("status: %s\n", objController.getSensorStatus() == 1 ? "up" : "down");
    result("device type: %d\n", objController.deviceType());
    result("module: %u\n", objController.getSensorType());
    result("detail: %s\n", objController.detail().c_str());
    result("thermal: %s\n", yesNo(objController.thermal()));
    result("lens: %s\n", yesNo(objController.hasLens()));
    result("schemes: %u\n", objController.schemeSum());
    result("rows: %u\n", objController.rows());
    result("scheme: %d\n", objController.currentScheme());
    result("mode: %d\n", nMode);
    result("rule: %s\n", szRule);
    result("wdr shown: %s\n", yesNo(bWdr));
    result("ldc shown: %s\n", yesNo(objController.ldcShown()));
    result("beaway shown: %s\n", yesNo(bBeaway));
    return true;
}

bool cmdList(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    std::string strStyle = objController.getUIStyleFile();
    const KeyVal* pTable = currentTable(objController, p_stCall.pSpec->szName);
    const KeyVal* pFactory = objController.table(static_cast<int>(objController.schemeSum()));
    if (pTable == nullptr || pFactory == nullptr)
        return false;
    StyleDocument objStyle(StyleDocument::KeepParsed);
    objStyle.LoadMem(strStyle.c_str(), TIXML_ENCODING_UTF8);
    std::map<u32, StyleControl> mapControls;
    if (objStyle.RootElement() != nullptr)
        collectControls(objStyle.RootElement(), mapControls);
    for (u32 i = 0; i < objController.rows(); ++i) {
        auto found = mapControls.find(pTable[i].key);
        printControl(pTable[i], pFactory[i].value, found != mapControls.end() ? &found->second : nullptr);
    }
    return true;
}

bool cmdSet(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    int nResult = pChannel->controller().setParameters(p_stCall.vecArgs[0], true);
    if (nResult != SNS_SUCCESS) {
        error("set", "key %d was refused (result %d); the groups after it were not applied",
              -nResult, nResult);
        return false;
    }
    result("set %s: ok\n", p_stCall.vecArgs[0].c_str());
    return true;
}

bool cmdGet(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    std::vector<int> vecKeys;
    readKeyList(p_stCall.vecArgs[0], vecKeys);
    std::string strText;
    if (!pChannel->controller().getParameters(p_stCall.vecArgs[0], strText)) {
        error("get", "the library refused the key list %s", p_stCall.vecArgs[0].c_str());
        return false;
    }
    std::vector<KeyVal> vecPairs;
    if (!strText.empty())
        readPairs(strText, vecPairs);
    for (const KeyVal& stPair : vecPairs)
        resultPair(stPair);
    bool bAll = true;
    for (int nKey : vecKeys) {
        bool bRead = false;
        for (const KeyVal& stPair : vecPairs)
            bRead = bRead || static_cast<int>(stPair.key) == nKey;
        if (!bRead) {
            error("get", "key %d could not be read", nKey);
            bAll = false;
        }
    }
    return bAll;
}

bool cmdAll(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    std::string strText;
    pChannel->controller().getAllParameters(strText);
    std::vector<KeyVal> vecPairs;
    if (strText.empty() || !readPairs(strText, vecPairs)) {
        error("all", "no parameter set (no scheme is current)");
        return false;
    }
    resultPairs(vecPairs.data(), static_cast<u32>(vecPairs.size()));
    return true;
}

bool cmdStyle(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    std::string strStyle = pChannel->controller().getUIStyleFile();
    if (strStyle.empty()) {
        error("style", "the library gave an empty style");
        return false;
    }
    if (!p_stCall.hasArg(0)) {
        result("%s%s", strStyle.c_str(), strStyle.back() == '\n' ? "" : "\n");
        return true;
    }
    if (!writeTextFile("style", p_stCall.vecArgs[0], strStyle))
        return false;
    result("style: wrote %s (%zu bytes)\n", p_stCall.vecArgs[0].c_str(), strStyle.size());
    return true;
}

bool cmdDefaults(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    const KeyVal* pFactory = objController.table(static_cast<int>(objController.schemeSum()));
    if (pFactory == nullptr) {
        error("defaults", "the channel has no factory table");
        return false;
    }
    resultPairs(pFactory, objController.rows());
    return true;
}

bool cmdFlush(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    int nScheme = objController.currentScheme();
    int nResult = objController.flush();
    if (nResult >= kFirstScheduleError) {
        error("flush", "refused (%d): scheme %d's time window is not valid", nResult, nScheme);
        return false;
    }
    if (nScheme < 0 || static_cast<u32>(nScheme) >= objController.schemeSum()) {
        result("flush: nothing written, scheme %d has no file\n", nScheme);
        return true;
    }
    std::string strFile = pChannel->schemeFile(nScheme);
    if (!fileHoldsRecords(sensorPath(strFile), objController.table(nScheme), objController.rows())) {
        error("flush", "scheme %d was not written to %s (see the error log)", nScheme,
              strFile.c_str());
        return false;
    }
    result("flush: scheme %d -> %s (%u records)\n", nScheme, strFile.c_str(), objController.rows());
    return true;
}

bool cmdScheme(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    if (p_stCall.hasArg(0) && !objController.setParamScheme(p_stCall.vecNumbers[0])) {
        error("scheme", "no scheme %d (schemes 0 to %u, %u is the factory table)",
              p_stCall.vecNumbers[0], objController.schemeSum() - 1, objController.schemeSum());
        return false;
    }
    int nScheme = -1;
    objController.getParamScheme(nScheme);
    printScheme(objController, "scheme", nScheme);
    return true;
}

bool cmdMode(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    // The argument was read as 0 or 1 before anything ran.
    if (p_stCall.hasArg(0))
        objController.setParamMode(p_stCall.vecNumbers[0]);
    int nMode = -1;
    objController.getParamMode(nMode);
    result("mode: %d\n", nMode);
    return true;
}

bool cmdRestore(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    int nKey = p_stCall.vecNumbers[0];
    if (objController.restore(nKey) != SNS_SUCCESS) {
        error("restore", "key %d is not in the current scheme or was refused", nKey);
        return false;
    }
    u32 nValue = 0;
    objController.getKeyValFromCache(static_cast<u32>(objController.currentScheme()),
                                     static_cast<u32>(nKey), nValue);
    result("restore: ");
    resultPair(KeyVal{static_cast<u32>(nKey), static_cast<int>(nValue)});
    return true;
}

bool cmdRestoreAe(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    if (!pChannel->controller().restoreAeMode()) {
        error("restore-ae", "the stored focus or exposure mode was refused");
        return false;
    }
    result("restore-ae: ok\n");
    return true;
}

bool cmdLast(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    if (!objController.resetToLastParameters()) {
        error("last", "scheme %d's file could not be read or applied", objController.currentScheme());
        return false;
    }
    result("last: scheme %d as in its file\n", objController.currentScheme());
    return true;
}

bool cmdReset(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    progress("resetting channel %d to the factory table ...", objController.channel());
    if (!objController.resetParameters()) {
        error("reset", "channel %d could not be reset", objController.channel());
        return false;
    }
    result("reset: factory values, scheme %d\n", objController.currentScheme());
    return true;
}

bool cmdRange(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    int nCmd = p_stCall.vecNumbers[0];
    int nDefault = INT_MIN;
    std::string strValues;
    if (!pChannel->controller().getSensorParamRange(nCmd, nDefault, strValues)) {
        error("range", "the sensor lists no values for command %d", nCmd);
        return false;
    }
    if (nDefault == INT_MIN) {
        result("range %d: continuous (no list of values)\n", nCmd);
        return true;
    }
    result("range %d: default %d values %s\n", nCmd, nDefault, strValues.c_str());
    return true;
}

bool cmdCheck(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    std::string strText = p_stCall.vecArgs[0];
    int nResult = pChannel->controller().SensorCheck(strText);
    result("check %s: result %d, text %s\n", p_stCall.vecArgs[0].c_str(), nResult, strText.c_str());
    if (nResult != SNS_SUCCESS) {
        error("check", "the library answered %d", nResult);
        return false;
    }
    return true;
}

bool cmdWait(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    // The argument was read as a number from 0 before anything ran.
    int nSeconds = p_stCall.vecNumbers[0];
    bool bRealTime = hosttest::scaledWaitMicroseconds(OrvaneTime(kPassSeconds, 0)) != 0;
    if (bRealTime && nSeconds >= kWaitProgressSeconds)
        progress("letting the sensor thread run for %d s ...", nSeconds);
    for (int i = 0; i < nSeconds; ++i) {
        waitOneSecond(p_objSession, pChannel->controller());
        if (bRealTime && (i + 1) % kWaitProgressSeconds == 0 && i + 1 < nSeconds)
            progress("%d of %d s", i + 1, nSeconds);
    }
    long nClock = p_objSession.clockSeconds();
    if (nClock < 0)
        result("wait: %d s, scheme %d\n", nSeconds, pChannel->controller().currentScheme());
    else
        result("wait: %d s, clock %02ld:%02ld:%02ld, scheme %d\n", nSeconds, nClock / 3600,
               nClock / 60 % 60, nClock % 60, pChannel->controller().currentScheme());
    return true;
}

}  // namespace sensorctl
