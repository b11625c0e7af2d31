// Reading parameters back: one key, the named getters, a key list and the whole current set.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "controller/ISensorController.h"
#include "diag/SensorDebug.h"
#include "storage/SensorFile.h"
#include "controller/SensorKeys.h"
#include "controller/SensorRecordCommands.h"
#include "storage/SensorKeyVal.h"
#include "diag/SensorPath.h"
#include "config/sensor.h"
#include "config/SensorStyleDocument.h"

namespace {

// Infrared keys a style without infrared does not list: they read as "not fitted" (-1)
// instead of asking the library.
const u32 kUnlistedIrKeys[] = {KEY_IR_SWITCH, KEY_IR_MODE, KEY_IR_MANUAL_STRG_NEAR,
                               KEY_IR_MANUAL_STRG_MEDIUM, KEY_IR_MANUAL_STRG_FAR};
const int kUnlistedIrValue = -1;

// Merged style of a channel, where the maximum shutter's style value is read.
const char* const kMergedStyleFile = "/tmp/merge_style_ch%d.xml";
// Style values of the maximum shutter from this one up name a customised list: the stored
// values are then the file's, not corrected by the library.
const int kShutterCustomBase = 200;
// Room of a rooted file path: whatever the system can open, so that a long root is never cut.
const size_t kPathLen = PATH_MAX;

bool isUnlistedIrKey(int p_nKey)
{
    for (u32 nKey : kUnlistedIrKeys) {
        if (static_cast<u32>(p_nKey) == nKey)
            return true;
    }
    return false;
}

}  // namespace

// The named getters: each reads its key through getParameter.
#define SENSOR_NAMED_GETTERS(X)                 \
    X(getWDRSwitch, KEY_WDR_MODE)               \
    X(getHLCSwitch, KEY_HLC_SWITCH)             \
    X(getBLCSwitch, KEY_BLC_SWITCH)             \
    X(getDefogSwitch, KEY_DEFLG_SWITCH)         \
    X(getWDRStrength, KEY_WDR_STRG)             \
    X(getHLCStrength, KEY_HLC_STRG)             \
    X(getBLCStrength, KEY_BLC_STRG)             \
    X(getDefogStrength, KEY_DEFLG_STRG)         \
    X(get2DSwitch, KEY_2D_NR_SWITCH)            \
    X(get3DSwitch, KEY_3D_NR_SWITCH)            \
    X(get2DMode, KEY_2D_NR_MODE)                \
    X(get3DMode, KEY_3D_NR_MODE)                \
    X(get2DAutoMaxStrength, KEY_2D_NR_STRG_A)   \
    X(get3DAutoMaxStrength, KEY_3D_NR_STRG_A)   \
    X(get2DManualMaxStrength, KEY_2D_NR_STRG_M) \
    X(get3DManualMaxStrength, KEY_3D_NR_STRG_M) \
    X(getBeaway, KEY_BEAWAY)                    \
    X(getMirrorValue, KEY_MIRROR)

#define SENSOR_DEFINE_NAMED_GETTER(name, key)         \
    bool ISensorController::name(int& p_nVal)         \
    {                                                 \
        return getParameter(key, p_nVal);             \
    }
SENSOR_NAMED_GETTERS(SENSOR_DEFINE_NAMED_GETTER)
#undef SENSOR_DEFINE_NAMED_GETTER
#undef SENSOR_NAMED_GETTERS

bool ISensorController::getDNMode(int& p_nVal)
{
    // The host reads the day/night mode as always available.
    getParameter(KEY_DN_MODE, p_nVal);
    return true;
}

bool ISensorController::getParameter(int p_nKey, int& p_nVal)
{
    HostLock objLock(this, __FILE__, __LINE__);
    SENSOR_DBG("p_nKey(%d)\n", p_nKey);
    if (!isReady())
        return false;
    u32 nVal = static_cast<u32>(-1);
    if (getKeyValFromCache(static_cast<u32>(m_nCurScheme.load()), static_cast<u32>(p_nKey), nVal) >= 0) {
        p_nVal = static_cast<int>(nVal);
        return true;
    }
    if (isUnlistedIrKey(p_nKey)) {
        p_nVal = kUnlistedIrValue;
        return true;
    }
    // A command that answers with a whole record would write it over the caller's int: such
    // a key is refused (false, value untouched) without asking the library.
    if (sensorRecordBytes(static_cast<u32>(p_nKey), IA_CMD_OPT_GET) != 0) {
        SENSOR_DBG("key(%d) answers with a record, not read as a value\n", p_nKey);
        return false;
    }
    // The check names the library call as field logs know it; the wrapper keeps its result.
    int nRet = -1;
    auto doIaCmd = [this, &nRet](u32 p_nCmd, u32 p_nDir, void* p_pVal) {
        nRet = this->doIaCmd(p_nCmd, p_nDir, p_pVal);
        return nRet;
    };
    SENSOR_ASSERT(SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal),
                  "get key(%d) val from 2a err", p_nKey);
    return SNS_SUCCESS == nRet;
}

bool ISensorController::getParameters(const std::string& p_strIds, std::string& p_strText)
{
    bool bReady = false;
    {
        HostLock objLock(this, __FILE__, __LINE__);
        bReady = isReady();
    }
    std::vector<std::string> vecIds;
    if (!bReady || !parseSensorParameter(p_strIds, vecIds)) {
        std::printf("%s%d getParameters fail p_strIds = %s \n", SENSOR_SOURCE_FILE, __LINE__,
                    p_strIds.c_str());
        return false;
    }
    p_strText = "";
    int nVal = 0;
    char szPair[64];
    for (const std::string& strId : vecIds) {
        int nKey = std::atoi(strId.c_str());
        if (!getParameter(nKey, nVal))
            continue;
        std::snprintf(szPair, sizeof(szPair), "(%d,%d)", nKey, nVal);
        p_strText += szPair;
    }
    std::printf("@@ out_Parameters = %s @@\n", p_strText.c_str());
    return true;
}

bool ISensorController::getAllParameters(std::string& p_strText)
{
    HostLock objLock(this, __FILE__, __LINE__);
    if (!isReady())
        return false;
    char szTmp[kPathLen];
    std::snprintf(szTmp, sizeof(szTmp), kMergedStyleFile, m_nCameraID);
    std::string strStyle = sensorPath(szTmp);
    const char* filename = strStyle.c_str();
    StyleDocument objStyleXmlDoc(StyleDocument::KeepParsed);
    SENSOR_ASSERT(objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8));

    int nMaxShutter = kShutterCustomBase;
    bool bLookedUp = SNS_SUCCESS == getDnaValbyCmdId(objStyleXmlDoc.RootElement(), KEY_MAX_SHUTTER,
                                                     nMaxShutter);
    // Without a current table there is nothing to correct or read back: the set is empty.
    if (!isSchemeIndex(m_nCurScheme))
        return true;
    if (!bLookedUp || nMaxShutter < kShutterCustomBase) {
        SENSOR_ASSERT(SNS_SUCCESS == keyval_correct(m_nCameraID - 1, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum),
                      "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme.load(), m_nKeyValSum);
        keyval_st2str(p_strText, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum);
        return true;
    }
    if (static_cast<u32>(m_nCurScheme.load()) >= m_stSysConf.nSchemeSum)
        return true;
    formatSchemePath(m_nCurScheme, szTmp, sizeof(szTmp));
    // Rows a missing or short file does not cover read as the factory values, as init loads
    // such a file, and never as whatever an earlier request left in the scratch table.
    std::memcpy(m_pstKeyValTmp, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    SENSOR_ASSERT(SNS_SUCCESS == keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum),
                  "szTmp(%s), m_nKeyValSum(%d)\n", szTmp, m_nKeyValSum);
    keyval_st2str(p_strText, m_pstKeyValTmp, m_nKeyValSum);
    return true;
}
