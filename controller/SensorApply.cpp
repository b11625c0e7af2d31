// Applying parameter values: the per-record rules, the text and single-key entries, the named
// setters.
#include <cstdio>
#include <cstring>

#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "controller/SensorKeyCatalogue.h"
#include "controller/SensorRecordCommands.h"
#include "controller/SensorSchedule.h"
#include "diag/SensorDebug.h"
#include "storage/SensorKeyVal.h"

namespace {

// With limited infrared power a strength and its budget partner (percent) may add up to this.
const u32 kIrPowerBudget = 100;
// What every entry answers on a controller without tables or map: not a key of the map.
const int kNotReady = -1;
// What a record whose key is out of range answers. Keys count from 1 and stay below 2^31, so
// that every refusal can be the key's negative: key 0 (which no map row holds) would answer
// success for a refusal, and the keys the host's int form shows as negative a positive number
// or none at all. Such a record never reaches a handler.
const int kKeyOutOfRange = -1;
const u32 kLargestKey = 0x7fffffffu;
// Name of the row used for a key the map does not know.
const char kUnknownKeyName[] = "unknow key";

// The row a key without map row is carried out with: its own number as the command.
keycmd unknownKeyRow(u32 p_nKey)
{
    keycmd stRow;
    memset(&stRow, 0, sizeof(stRow));
    stRow.nKey = p_nKey;
    stRow.nIaCmd = p_nKey;
    stRow.pHandler = &ISensorController::doIaCmd;
    strncpy(stRow.szKey, kUnknownKeyName, sizeof(stRow.szKey));
    strncpy(stRow.szFunc, "ISensorController::doIaCmd", sizeof(stRow.szFunc));
    return stRow;
}

bool isKeyInRange(u32 p_nKey)
{
    return p_nKey != 0 && p_nKey <= kLargestKey;
}

// The answer of a refused record: its key's negative, which every key in range has.
int negativeKey(u32 p_nKey)
{
    return -static_cast<int>(p_nKey);
}

}  // namespace

int ISensorController::setParameters(KeyVal* p_pKeyval, u32 p_nNum, bool p_bSave)
{
    if (!isReady() || (p_pKeyval == nullptr && p_nNum != 0))
        return kNotReady;
    // A switch hands over a whole table in the layout of the one it is compared with: a row
    // whose key stands at the same row there, as that key's first row, is compared in step
    // (what isKeyValSame would find without its search), and an unchanged one is skipped as
    // applyRecord would skip it. Only a row that differs or whose key moved is applied.
    const KeyVal* pCompared = p_bSave ? comparedTable() : nullptr;
    const auto* pMarks = m_objRowIndex.rowMarks();
    // Rows past the table's are never compared in step.
    const u32 nInStep = p_nNum < m_nKeyValSum ? p_nNum : m_nKeyValSum;
    u32 i = 0;
    while (i < p_nNum) {
        if (pCompared != nullptr && pMarks != nullptr) {
            // The unchanged rows in a run; a record with key 0 is out of range, and never
            // marked.
            while (i < nInStep && pCompared[i].key == p_pKeyval[i].key &&
                   pCompared[i].value == p_pKeyval[i].value &&
                   SensorKeyIndex::rowMark(pMarks, i) == p_pKeyval[i].key &&
                   p_pKeyval[i].key <= kLargestKey)
                ++i;
            if (i == p_nNum)
                break;
        }
        int nRet = applyRecord(p_pKeyval, i, p_bSave);
        if (nRet != SNS_SUCCESS)
            return nRet;
        // The record may have changed what is compared with.
        if (p_bSave)
            pCompared = comparedTable();
        ++i;
    }
    putchar('\n');
    return SNS_SUCCESS;
}

// The steps below are parts of setParameters: their reports name it, as field logs expect.
#undef SENSOR_REPORT_FUNCTION
#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_FUNCTION "setParameters"
#define SENSOR_REPORT_SIGNATURE "int ISensorController::setParameters(KeyVal*, u32, bool)"

int ISensorController::applyRecord(KeyVal* p_pKeyval, u32 p_nIndex, bool p_bSave)
{
    KeyVal& stRecord = p_pKeyval[p_nIndex];
    // Checked first, so that a record after the first one only runs when the first one's key
    // (the budget's answer) is in range too.
    if (!isKeyInRange(stRecord.key))
        return kKeyOutOfRange;
    if (p_bSave && isKeyValSame(stRecord))
        return SNS_SUCCESS;
    if (applyDirectRule(stRecord, p_nIndex, p_bSave))
        return SNS_SUCCESS;
    bool bCarryOut = shareDayNight(stRecord);
    if (m_bisLimitedIrPower && irBudgetExceeded(stRecord))
        return negativeKey(p_pKeyval[0].key);
    u32 nHandleKey = stRecord.key;
    if (!resolveLightPair(stRecord, nHandleKey))
        return SNS_SUCCESS;
    if (!bCarryOut) {
        storeRecord(p_nIndex, stRecord, p_bSave);
        return SNS_SUCCESS;
    }
    return carryOut(stRecord, p_nIndex, nHandleKey, p_bSave);
}

void ISensorController::storeRecord(u32 p_nIndex, const KeyVal& p_stKeyVal, bool p_bSave)
{
    if (!p_bSave)
        return;
    int nScheme = m_nCurScheme;
    if (setKeyValToCache(static_cast<u32>(nScheme), p_stKeyVal.key,
                         static_cast<u32>(p_stKeyVal.value), false) == -1) {
        SENSOR_DBG(
            "SET_KEY_VAL FAILED, m_nCurScheme(%d), p_pKeyval[%d].key(%d), "
            "p_pKeyval[%d].value(%d),  maybe jixin\n",
            nScheme, p_nIndex, p_stKeyVal.key, p_nIndex, p_stKeyVal.value);
    }
}

// Keys that are only stored, or that a thermal channel carries out itself; true when the
// record is done with.
bool ISensorController::applyDirectRule(KeyVal& p_stKeyVal, u32 p_nIndex, bool p_bSave)
{
    u32 nKey = p_stKeyVal.key;
    const SensorKeyInfo* pInfo = findSensorKeyInfo(nKey);
    if (sensorKeyHas(pInfo, SENSOR_KEY_SCHEME_MODE)) {
        applySchemeMode(p_stKeyVal);
    } else if (sensorKeyHas(pInfo, SENSOR_KEY_STORED_ONLY)) {
        // nothing to carry out
    } else if (m_bThermal && sensorKeyHas(pInfo, SENSOR_KEY_THERMAL_OWN_HANDLER)) {
        (this->*pInfo->pHandler)(nKey, IA_CMD_OPT_SET, &p_stKeyVal.value);
    } else if (m_bThermal && sensorKeyHas(pInfo, SENSOR_KEY_THERMAL_VIDEO_ONLY)) {
        notifyToVideo(static_cast<int>(nKey), p_stKeyVal.value);
    } else {
        return false;
    }
    storeRecord(p_nIndex, p_stKeyVal, p_bSave);
    return true;
}

// Scheme 0's mode decides how schemes are chosen and is the mode of every user scheme.
void ISensorController::applySchemeMode(const KeyVal& p_stKeyVal)
{
    if (m_nCurScheme != 0)
        return;
    int nMode = p_stKeyVal.value;
    m_bSchemeByTime = nMode == SENSOR_SCHEME_BY_TIME;
    m_bSchemeByDN = nMode == SENSOR_SCHEME_BY_DAY_NIGHT;
    u32 nOtherMode = (nMode == SENSOR_SCHEME_BY_TIME || nMode == SENSOR_SCHEME_BY_DAY_NIGHT)
                         ? nMode
                         : SENSOR_SCHEME_FIXED;
    for (u32 nScheme = 1; nScheme < m_stSysConf.nSchemeSum; ++nScheme)
        setKeyValToCache(nScheme, KEY_SCHEME_MODE, nOtherMode, true);
}

// False when the record belongs to the night scheme's share of the day scheme's settings:
// only the day scheme (0) carries them out, and it hands its value on to scheme 1.
bool ISensorController::shareDayNight(const KeyVal& p_stKeyVal)
{
    if (!m_bSchemeByDN || !sensorKeyHasTraits(p_stKeyVal.key, SENSOR_KEY_DAY_NIGHT_SHARED))
        return true;
    if (m_nCurScheme != 0)
        return false;
    // With a single scheme, table 1 is the factory table, which the night then makes current:
    // it gets the copy too, so that the night reads what the sensor holds and the morning
    // sends nothing for it. The factory rows are read from the style again at every init.
    setKeyValToCache(1, p_stKeyVal.key, static_cast<u32>(p_stKeyVal.value), true);
    return true;
}

// With limited infrared power, true when the record's strength and its partner's (from the
// current scheme, else from the library) add up to more than the budget.
bool ISensorController::irBudgetExceeded(const KeyVal& p_stKeyVal)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_stKeyVal.key);
    if (pInfo == nullptr || pInfo->nBudgetKey == 0)
        return false;
    const SensorKeyInfo* pPartner = findSensorKeyInfo(pInfo->nBudgetKey);
    u32 nCached = static_cast<u32>(-1);
    int nPartnerVal = -1;
    if (getKeyValFromCache(static_cast<u32>(static_cast<int>(m_nCurScheme)), pPartner->nKey,
                           nCached) != -1) {
        nPartnerVal = static_cast<int>(nCached);
    } else {
        int nRet = doIaCmd(pPartner->nKey, IA_CMD_OPT_GET, &nPartnerVal);
        if (nRet == SNS_SUCCESS) {
            printf("### %s doIaCmd sucess\n", pPartner->szName);
        } else {
            SENSOR_ASSERT(SNS_SUCCESS == nRet, "get key(%d) val from 2a err", pPartner->nKey);
            printf("### %s doIaCmd error\n", pPartner->szName);
        }
    }
    return nPartnerVal != -1 &&
           static_cast<u32>(nPartnerVal) + static_cast<u32>(p_stKeyVal.value) > kIrPowerBudget;
}

// Decides which key of a light-type pair is in force and mirrors the value into the other
// key's row; false when the record's key is not in force (the record is dropped).
bool ISensorController::resolveLightPair(const KeyVal& p_stKeyVal, u32& p_nHandleKey)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_stKeyVal.key);
    if (pInfo == nullptr || pInfo->nPairKey == 0)
        return true;
    // The ordinary key of the pair is in force unless the light type is the intelligent one.
    bool bFirst = !sensorKeyHas(pInfo, SENSOR_KEY_LIGHT_INTELLIGENT);
    int nScheme = m_nCurScheme;
    u32 nLightType = 0;
    if (nScheme >= 0)
        getKeyValFromCache(static_cast<u32>(nScheme), KEY_LIGHT_TYPE, nLightType);
    bool bIntelligent = static_cast<int>(nLightType) == SENSOR_LIGHT_TYPE_INTELLIGENT;
    if (bFirst == bIntelligent)
        return false;
    // Before the first scheme is current there is no table to mirror into; the factory table,
    // while current, takes the copy like any other (init reads its rows from the style again).
    if (nScheme >= 0) {
        setKeyValToCache(static_cast<u32>(nScheme), pInfo->nPairKey,
                         static_cast<u32>(p_stKeyVal.value), true);
    }
    // Only the ordinary key has a map row: it carries either key out.
    p_nHandleKey = bFirst ? pInfo->nKey : pInfo->nPairKey;
    return true;
}

// The map row of p_nKey, or the stand-in row that sends the key as its own command.
void ISensorController::lookUpHandlerRow(u32 p_nIndex, u32 p_nKey, keycmd& p_stRow)
{
    u32 nKey = p_nKey;
    // The lookup leaves the row as it is when the map has none, so the stand-in is preset.
    keycmd stKeyCmdTmp = unknownKeyRow(nKey);
    const int nFound = findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp);
    SENSOR_ASSERT_TEXT(-1 != nFound, "-1 != findFromKeyCmdMap(m_pKeyCmdMap, nKey, stKeyCmdTmp)",
                       "p_pKeyval[%u].key(%u)", p_nIndex, nKey);
    if (strncmp(stKeyCmdTmp.szKey, kUnknownKeyName, KEYCMD_KEY_LEN) == 0)
        sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_GREEN, "not find (%d) \n", nKey);
    p_stRow = stKeyCmdTmp;
}

int ISensorController::carryOut(KeyVal& p_stKeyVal, u32 p_nIndex, u32 p_nHandleKey, bool p_bSave)
{
    keycmd stRow;
    lookUpHandlerRow(p_nIndex, p_nHandleKey, stRow);
    int nValue = p_stKeyVal.value;
    sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_RED,
                     "====================== set %.*s (%d,%d) func:%.*s ia_cmd:%d "
                     "=====================\n",
                     KEYCMD_KEY_LEN, stRow.szKey, stRow.nKey, nValue, KEYCMD_FUNC_LEN, stRow.szFunc,
                     stRow.nIaCmd);
    // A record command reads a whole record: it gets one built from the value (the value in
    // its first word, the rest zero), never a pointer into the caller's table.
    int arrRecord[SENSOR_RECORD_MAX_BYTES / sizeof(int)] = {};
    void* pValue = &p_stKeyVal.value;
    if (sensorRecordBytes(stRow.nIaCmd, IA_CMD_OPT_SET) != 0) {
        arrRecord[0] = p_stKeyVal.value;
        pValue = arrRecord;
    }
    int nRet = (this->*stRow.pHandler)(stRow.nIaCmd, IA_CMD_OPT_SET, pValue);
    if (nRet == SNS_SUCCESS) {
        storeRecord(p_nIndex, p_stKeyVal, p_bSave);
        return SNS_SUCCESS;
    }
    if (nRet == -1 || nRet == -4 || nRet == -5) {
        SENSOR_ERR("set %.*s (%d,%d) func:%.*s ia_cmd:%d ~~~failed ia_ret=%d\n", KEYCMD_KEY_LEN,
                   stRow.szKey, stRow.nKey, nValue, KEYCMD_FUNC_LEN, stRow.szFunc, stRow.nIaCmd,
                   nRet);
    }
    return negativeKey(stRow.nKey);
}

#undef SENSOR_REPORT_FUNCTION
#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_FUNCTION __FUNCTION__
#define SENSOR_REPORT_SIGNATURE __PRETTY_FUNCTION__

int ISensorController::setParameters(const std::string& p_strParameters, bool p_bSave)
{
    HostLock lock(this, __FILE__, __LINE__);
    SENSOR_DBG("p_Parameters1111111111(%s)\n", p_strParameters.c_str());
    if (!isReady())
        return kNotReady;
    u32 nNum = 0;
    keyval_str2st(p_strParameters, m_pstKeyValTmp, &nNum, m_nKeyValSum);
    return setParameters(m_pstKeyValTmp, nNum, p_bSave);
}

int ISensorController::setParameter(int p_nKey, int p_nVal, bool p_bSave)
{
    HostLock lock(this, __FILE__, __LINE__);
    SENSOR_DBG("p_Parameters22222222222(%d, %d)\n", p_nKey, p_nVal);
    KeyVal stRecord = {static_cast<u32>(p_nKey), p_nVal};
    return setParameters(&stRecord, 1, p_bSave);
}

// The mirror setting is saved at once so that it survives a restart. A schedule window that
// keeps flush from writing leaves the mirror applied and in the table, as hosts expect of a
// set that succeeded; only a file that was to be written and did not land is a failure.
bool ISensorController::setMirrorMode(int p_nVal)
{
    if (!setNamedKey(*this, __func__, p_nVal))
        return false;
    int nFlush = flush();
    return nFlush == SNS_SUCCESS || isScheduleRefusal(nFlush);
}

bool ISensorController::setDNMode(int p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setWDRSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setHLCSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setBLCSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setDefogSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setWDRStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setHLCStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setBLCStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setDefogStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set2DSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set3DSwitch(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set2DMode(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set3DMode(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set2DAutoMaxStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set3DAutoMaxStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set2DManualMaxStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::set3DManualMaxStrength(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::setBeaway(int& p_nVal)
{
    return setNamedKey(*this, __func__, p_nVal);
}
