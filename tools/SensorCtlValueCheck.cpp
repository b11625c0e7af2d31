// Checking values against the adapted style and the sensor's ranges before they are sent.
#include "tools/SensorCtlValueCheck.h"

#include <cstring>
#include <map>

#include "config/SensorKeys.h"
#include "interfaces/ia_ioctrl.h"
#include "storage/SensorKeyVal.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlStyle.h"

namespace sensorctl {

namespace {

// The sensor's ranges as read for one channel; a new channel (a reset, another run) reads
// them again.
struct RangeCache {
    // Only compared, never followed; together with nEpoch it tells whose ranges these are.
    const Session* pSession = nullptr;
    unsigned nEpoch = 0;
    bool bListRead = false;
    std::vector<int> vecCommands;
    std::map<int, SensorRange> mapRanges;
};

// One cache for the whole process, holding the ranges of one bring-up at a time. No lock guards
// it, so calls that reach it must not overlap.
RangeCache g_objRanges;

// A key without an entry still gets a title: 12 becomes "key (12)".
std::string keyTitle(u32 p_nKey)
{
    const KeyEntry* pEntry = findKey(p_nKey);
    std::string strName = pEntry != nullptr ? pEntry->strName : std::string("key");
    return strName + " (" + std::to_string(p_nKey) + ")";
}

std::string listText(const std::vector<int>& p_vecValues)
{
    std::string strText;
    for (int nValue : p_vecValues)
        strText += (strText.empty() ? "" : " ") + std::to_string(nValue);
    return strText;
}

// Appends to the cache's command list. When the call fails the list stays empty, and sensorRange()
// then finds no range for any command.
void readCommandList(Channel& p_objChannel)
{
    ia_dynamic_params_cmds_st stList;
    std::memset(&stList, 0, sizeof(stList));
    // The call takes the controller's channel number less one: channel 1 is asked for as 0.
    int nChannel = p_objChannel.controller().channel() - 1;
    if (ia_ioctrl_v2(nChannel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList) != 0)
        return;
    // A faulty count is not read past the list's room.
    int nCount = stList.cmd_cnt < IA_DYNAMIC_CMD_MAX ? stList.cmd_cnt : IA_DYNAMIC_CMD_MAX;
    for (int i = 0; i < nCount; ++i)
        g_objRanges.vecCommands.push_back(stList.cmd_list[i]);
}

bool readRange(Channel& p_objChannel, int p_nCmd, SensorRange& p_stRange)
{
    ia_dynamic_params_attr_st stAttr;
    std::memset(&stAttr, 0, sizeof(stAttr));
    int nChannel = p_objChannel.controller().channel() - 1;
    if (ia_ioctrl_v2(nChannel, p_nCmd, IA_CMD_OPT_GET_PARAM_RNAGE, &stAttr) != 0)
        return false;
    p_stRange.nDefault = stAttr.default_val;
    // Type 0 carries a list of items, cut to the array's room like the command list; any other
    // type is read as a minimum and a maximum.
    if (stAttr.param_type == 0) {
        p_stRange.bListed = true;
        int nCount =
            stAttr.items_cnt < IA_DYNAMIC_ITEM_MAX ? stAttr.items_cnt : IA_DYNAMIC_ITEM_MAX;
        for (int i = 0; i < nCount; ++i)
            p_stRange.vecValues.push_back(stAttr.item[i]);
    } else {
        p_stRange.bContinuous = true;
        p_stRange.nMin = stAttr.min_val;
        p_stRange.nMax = stAttr.max_val;
    }
    return true;
}

// A rule between two values: the refusal when the pair breaks it, or "" when it holds. The
// page checks the same rules with the same words before it sends a value.
struct ValueRule {
    u32 nFirst;
    u32 nSecond;
    std::string (*pfnRefusal)(int p_nFirst, int p_nSecond);
};

// Night begins below the day-to-night threshold and day returns above the night-to-day one:
// with the first not below the second there is no band between them, and the lamp's own light
// flips the state back.
std::string thresholdRefusal(int p_nDayToNight, int p_nNightToDay)
{
    if (p_nDayToNight < p_nNightToDay)
        return std::string();
    return "the day to night threshold (" + std::to_string(p_nDayToNight) +
           ") must be below the night to day threshold (" + std::to_string(p_nNightToDay) +
           "), or the camera would switch back and forth";
}

// The schedule's hours run to 24 so that a window can end at midnight; 24 is 24:00 only.
const int kLastHour = 24;

std::string startRefusal(int p_nHour, int p_nMinute)
{
    return p_nHour < kLastHour || p_nMinute == 0 ? std::string()
                                                 : "the schedule's start is past 24:00";
}

std::string endRefusal(int p_nHour, int p_nMinute)
{
    return p_nHour < kLastHour || p_nMinute == 0 ? std::string()
                                                 : "the schedule's end is past 24:00";
}

const ValueRule kValueRules[] = {
    {KEY_DTN_THR, KEY_NTD_THR, thresholdRefusal},
    {KEY_SCHEME_START_HOUR, KEY_SCHEME_START_MIN, startRefusal},
    {KEY_SCHEME_END_HOUR, KEY_SCHEME_END_MIN, endRefusal},
};

// The value p_nKey has once p_vecPairs is applied to the table: its last group's, else the
// table's. False when neither holds the key.
bool valueAfterSet(const KeyVal* p_pTable, u32 p_nRows, const std::vector<KeyVal>& p_vecPairs,
                   u32 p_nKey, int& p_nValue)
{
    for (auto it = p_vecPairs.rbegin(); it != p_vecPairs.rend(); ++it) {
        if (it->key == p_nKey) {
            p_nValue = it->value;
            return true;
        }
    }
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i) {
        if (p_pTable[i].key == p_nKey) {
            p_nValue = p_pTable[i].value;
            return true;
        }
    }
    return false;
}

bool tableHolds(const KeyVal* p_pTable, u32 p_nRows, u32 p_nKey)
{
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i) {
        if (p_pTable[i].key == p_nKey)
            return true;
    }
    return false;
}

}  // namespace

std::vector<RuleBreak> checkValueRules(Channel& p_objChannel, const std::vector<KeyVal>& p_vecPairs)
{
    ToolController& objController = p_objChannel.controller();
    const KeyVal* pTable = objController.table(objController.currentScheme());
    u32 nRows = objController.rows();
    std::vector<RuleBreak> vecBreaks;
    for (const ValueRule& stRule : kValueRules) {
        const KeyVal* pSetPair = nullptr;
        for (const KeyVal& stPair : p_vecPairs) {
            if (pSetPair == nullptr &&
                (stPair.key == stRule.nFirst || stPair.key == stRule.nSecond))
                pSetPair = &stPair;
        }
        // A key the table lacks is never stored, so the rule has nothing to hold between.
        if (pSetPair == nullptr || !tableHolds(pTable, nRows, stRule.nFirst) ||
            !tableHolds(pTable, nRows, stRule.nSecond))
            continue;
        int nFirst = 0;
        int nSecond = 0;
        valueAfterSet(pTable, nRows, p_vecPairs, stRule.nFirst, nFirst);
        valueAfterSet(pTable, nRows, p_vecPairs, stRule.nSecond, nSecond);
        std::string strRefusal = stRule.pfnRefusal(nFirst, nSecond);
        if (!strRefusal.empty())
            vecBreaks.push_back({strRefusal, *pSetPair});
    }
    return vecBreaks;
}

bool sensorRange(Session& p_objSession, int p_nCmd, SensorRange& p_stRange)
{
    // This has to come before the epoch is compared: channel() may bring the channel up, which
    // raises the epoch.
    Channel* pChannel = p_objSession.channel();
    if (pChannel == nullptr)
        return false;
    // Another session or a new bring-up drops the whole cache, list and ranges together, so
    // nothing read before a reset is used after it.
    if (g_objRanges.pSession != &p_objSession ||
        g_objRanges.nEpoch != p_objSession.channelEpoch()) {
        g_objRanges = RangeCache();
        g_objRanges.pSession = &p_objSession;
        g_objRanges.nEpoch = p_objSession.channelEpoch();
    }
    if (!g_objRanges.bListRead) {
        readCommandList(*pChannel);
        // Set even when the read failed, so the list is asked for once per bring-up.
        g_objRanges.bListRead = true;
    }
    auto found = g_objRanges.mapRanges.find(p_nCmd);
    if (found == g_objRanges.mapRanges.end()) {
        bool bListed = false;
        for (int nCmd : g_objRanges.vecCommands)
            bListed = bListed || nCmd == p_nCmd;
        SensorRange stRange;
        // A command missing from the list is refused without asking the sensor. Only a range that
        // was read is kept, so a failed read is tried again at the next call.
        if (!bListed || !readRange(*pChannel, p_nCmd, stRange))
            return false;
        found = g_objRanges.mapRanges.emplace(p_nCmd, stRange).first;
    }
    p_stRange = found->second;
    return true;
}

// Checks the key, the channel, the style and the sensor in that order; the first refusal gives the
// reason.
ValueCheckResult checkParameterValue(Session& p_objSession, u32 p_nKey, int p_nValue)
{
    const KeyEntry* pEntry = findKey(p_nKey);
    if (pEntry == nullptr || !pEntry->bInMap)
        return {false, "no key " + std::to_string(p_nKey) +
                           " in the key-command map (sensorctl keys lists them)"};
    // Settled before style() is called, so a null style below means that the style could not be
    // read, not that the channel is down.
    if (p_objSession.channel() == nullptr)
        return {false, "channel " + std::to_string(p_objSession.options().nChannel) + " is not up"};
    std::string strValue = std::to_string(p_nValue);
    const StyleModel* pStyle = p_objSession.style();
    const StyleControl* pControl = pStyle != nullptr ? pStyle->find(p_nKey) : nullptr;
    if (pControl != nullptr && !pControl->allows(p_nValue)) {
        // The wording follows what allowedText() will name: 120 against a range reads "120 is
        // outside 0..100", while 3 against choices reads "3 is not one of 0 Off, 1 Horizontal".
        const char* szWhy = pControl->vecChoices.empty() ? " is outside " : " is not one of ";
        return {false, keyTitle(p_nKey) + ": " + strValue + szWhy + pControl->allowedText()};
    }
    SensorRange stRange;
    // A key with command 0 is not looked up at the sensor. When sensorRange() returns false the
    // style's verdict stands alone.
    if (pEntry->nIaCmd != 0 &&
        sensorRange(p_objSession, static_cast<int>(pEntry->nIaCmd), stRange)) {
        if (stRange.bListed) {
            bool bFound = false;
            for (int nAllowed : stRange.vecValues)
                bFound = bFound || nAllowed == p_nValue;
            if (!bFound)
                return {false, keyTitle(p_nKey) + ": " + strValue +
                                   " is not in the sensor's list: " + listText(stRange.vecValues)};
        } else if (p_nValue < stRange.nMin || p_nValue > stRange.nMax) {
            return {false, keyTitle(p_nKey) + ": " + strValue + " is outside the sensor's range " +
                               std::to_string(stRange.nMin) + ".." + std::to_string(stRange.nMax)};
        }
    }
    // Also reached when neither the style nor the sensor limits the key.
    return {true, std::string()};
}

bool decodeParameterText(const std::string& p_strText, std::vector<KeyVal>& p_vecPairs,
                         std::string& p_strWhy)
{
    p_vecPairs.clear();
    if (p_strText.find('\0') != std::string::npos) {
        p_strWhy = "the text holds a NUL byte";
        return false;
    }
    // Whitespace the number readers would skip is no part of a number either.
    std::vector<KeyVal> vecWritten;
    if (p_strText.find_first_not_of("0123456789+-(),") != std::string::npos ||
        !readPairs(p_strText, vecWritten)) {
        p_strWhy = "expected (key,value) groups of whole numbers such as (34,50)(2353,60)";
        return false;
    }
    // Every group the decoder finds ends at a ')' of its own, so it can find no more groups
    // than the text has bytes: room for all of them, and the full-table report never fires.
    std::vector<KeyVal> vecDecoded(p_strText.size());
    u32 nDecoded = 0;
    keyval_str2st(p_strText, vecDecoded.data(), &nDecoded, static_cast<u32>(vecDecoded.size()));
    vecDecoded.resize(nDecoded);
    bool bSame = vecDecoded.size() == vecWritten.size();
    for (size_t i = 0; bSame && i < vecDecoded.size(); ++i)
        bSame =
            vecDecoded[i].key == vecWritten[i].key && vecDecoded[i].value == vecWritten[i].value;
    if (!bSame) {
        p_strWhy = "the library reads this text differently from what it says";
        return false;
    }
    p_vecPairs = vecDecoded;
    return true;
}

}  // namespace sensorctl
