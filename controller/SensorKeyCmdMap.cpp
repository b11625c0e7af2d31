// The key-command map: which handler and command carry out each parameter key, and its lookup.
#include "ISensorController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SensorDebug.h"

namespace {

// One row as written in the source: the key's name, key, command, handler and handler name.
struct KeyCmdRow {
    const char* szName;
    u32 nKey;
    u32 nIaCmd;
    SensorHandler pHandler;
    const char* szHandler;
};

// The handler and its name from one token, so that the diagnostic text cannot drift from it.
#define HANDLER(name) &ISensorController::name, #name
// Keys that are only stored, or carried out through a partner key, have no handler of their own.
#define NO_HANDLER nullptr, nullptr

// Every row in build order. Key and command numbers are separate number spaces.
const KeyCmdRow kKeyCmdRows[] = {
    {"KEY__DDE_MANUAL_STRG", 8240, 8240, HANDLER(doIaCmd)},
    {"KEY_BRIGHTNESS", 34, 34, HANDLER(doIaCmd)},
    {"KEY_SATURATION", 2337, 2337, HANDLER(doIaCmd)},
    {"KEY_CONTRAST", 2353, 2353, HANDLER(doIaCmd)},
    {"KEY_SHARPNESS", 2321, 2321, HANDLER(doIaCmd)},
    {"KEY_METER_AREA", 96, 96, HANDLER(doIaCmd)},
    {"KEY_EXPOSE_MODE", 16, 16, HANDLER(doIaCmd)},
    {"KEY_MAX_SHUTTER", 49, 49, HANDLER(doIaCmd)},
    {"KEY_FIX_SHUTTER", 50, 50, HANDLER(doIaCmd)},
    {"KEY_MIN_SHUTTER", 51, 51, HANDLER(doIaCmd)},
    {"KEY_TRAFFIC_LEVEL", 52, 52, HANDLER(doIaCmd)},
    {"KEY_MIN_SHUTTER_NIGHT", 55, 55, HANDLER(doIaCmd)},
    {"KEY_MAX_SHUTTER_NIGHT", 56, 56, HANDLER(doIaCmd)},
    {"KEY_MAX_GAIN_NIGHT", 57, 57, HANDLER(doIaCmd)},
    {"KEY_MAX_GAIN", 65, 65, HANDLER(doIaCmd)},
    {"KEY_FIX_GAIN", 66, 66, HANDLER(doIaCmd)},
    {"KEY_IRIS_SWITCH", 80, 80, HANDLER(doIaCmd)},
    {"KEY_IRIS_SPEED", 81, 81, HANDLER(doIaCmd)},
    {"KEY_IRIS_POSITION", 82, 82, HANDLER(doIaCmd)},
    {"KEY_IRIS_SIZE", 83, 85, HANDLER(doIaCmd)},
    {"KEY_IRIS_UP", 17, 83, HANDLER(doIaCmd_User)},
    {"KEY_IRIS_DOWN", 18, 84, HANDLER(doIaCmd_User)},
    {"KEY_WB_MODE", 768, 768, HANDLER(doIaCmd)},
    {"KEY_R_GAIN", 770, 770, HANDLER(doIaCmd)},
    {"KEY_B_GAIN", 771, 771, HANDLER(doIaCmd)},
    {"KEY_DN_MODE", 144, 144, HANDLER(doIaCmd)},
    {"KEY_DELAY", 147, 147, HANDLER(doIaCmd)},
    {"KEY_IR_SWITCH", 160, 160, HANDLER(doIaCmd)},
    {"KEY_IR_MODE", 161, 161, HANDLER(doIaCmd)},
    {"KEY_IR_AUTO_STRG_NEAR", 162, 162, HANDLER(doIaCmd)},
    {"KEY_IR_MANUAL_STRG_NEAR", 163, 163, HANDLER(doIaCmd)},
    {"KEY_IR_AUTO_STRG_MEDIUM", 164, 164, HANDLER(doIaCmd)},
    {"KEY_IR_MANUAL_STRG_MEDIUM", 165, 165, HANDLER(doIaCmd)},
    {"KEY_IR_AUTO_STRG_FAR", 166, 166, HANDLER(doIaCmd)},
    {"KEY_IR_MANUAL_STRG_FAR", 167, 167, HANDLER(doIaCmd)},
    {"KEY_IR_ANTI_OVEREXP", 155, 155, HANDLER(doIaCmd)},
    {"KEY_WHITE_SWITCH", 170, 168, HANDLER(doIaCmd)},
    {"KEY_WHITE_MODE", 171, 169, HANDLER(doIaCmd)},
    {"KEY_WHITE_MANUAL_STRG", 172, 170, HANDLER(doIaCmd)},
    {"KEY_WHITE_MANUAL_STRG_MEDIUM", 173, 171, HANDLER(doIaCmd)},
    {"KEY_WHITE_MANUAL_STRG_FAR", 174, 172, HANDLER(doIaCmd)},
    {"KEY_2D_NR_SWITCH", 2304, 2304, HANDLER(doIaCmd)},
    {"KEY_2D_NR_MODE", 2305, 2305, HANDLER(doIaCmd)},
    {"KEY_2D_NR_STRG_A", 2306, 2306, HANDLER(doIaCmd)},
    {"KEY_2D_NR_STRG_M", 2307, 2307, HANDLER(doIaCmd)},
    {"KEY_3D_NR_SWITCH", 2308, 2308, HANDLER(doIaCmd)},
    {"KEY_3D_NR_MODE", 2309, 2309, HANDLER(doIaCmd)},
    {"KEY_3D_NR_STRG_A", 2312, 2312, HANDLER(doIaCmd)},
    {"KEY_3D_NR_STRG_M", 2313, 2313, HANDLER(doIaCmd)},
    {"KEY_WDR_MODE", 2368, 2368, HANDLER(doHwdr)},
    {"KEY_WDR_STRG", 2369, 2369, HANDLER(doIaCmd)},
    {"KEY_HLC_SWITCH", 112, 112, HANDLER(doIaCmd)},
    {"KEY_HLC_STRG", 113, 113, HANDLER(doIaCmd)},
    {"KEY_BLC_SWITCH", 128, 128, HANDLER(doIaCmd)},
    {"KEY_BLC_MODE", 129, 129, HANDLER(doIaCmd)},
    {"KEY_BLC_STRG", 130, 130, HANDLER(doIaCmd)},
    {"KEY_ANTI_SHAKE_SWITCH", 2416, 2416, HANDLER(doDIS)},
    {"KEY_ANTI_SHAKE_STRG", 2417, 2417, HANDLER(doIaCmd)},
    {"KEY_DEFLG_SWITCH", 2400, 2400, HANDLER(doIaCmd)},
    {"KEY_DEFLG_STRG", 2401, 2401, HANDLER(doIaCmd)},
    {"KEY_IN_OUT_SIDE", 176, 176, HANDLER(doIaCmd)},
    {"KEY_TEST_PARAM1", 190, 190, HANDLER(test_debugParam)},
    {"KEY_TEST_PARAM2", 191, 191, HANDLER(test_debugParam)},
    {"KEY_TEST_PARAM3", 192, 192, HANDLER(test_debugParam)},
    {"KEY_TEST_PARAM4", 193, 193, HANDLER(test_debugParam)},
    {"KEY_MIRROR", 2384, 2384, HANDLER(doMirror)},
    {"KEY_BEAWAY", 2385, 2385, HANDLER(doBeaway)},
    {"KEY_DTN_THR", 145, 145, HANDLER(doDNThr)},
    {"KEY_NTD_THR", 146, 146, HANDLER(doDNThr)},
    {"KEY_DN_SENSITIVITY", 154, 154, HANDLER(doDNThr)},
    {"KEY_DTN_H", 149, 149, HANDLER(doDNTime)},
    {"KEY_DTN_M", 150, 150, HANDLER(doDNTime)},
    {"KEY_NTD_H", 151, 151, HANDLER(doDNTime)},
    {"KEY_NTD_M", 152, 152, HANDLER(doDNTime)},
    {"KEY_AUTO_FOCUS_MODE", 1536, 1536, HANDLER(doIaCmd)},
    {"KEY_AUTO_FOCUS_NEAR_LIMIT", 1537, 1537, HANDLER(doIaCmd)},
    {"KEY_AUTO_FOCUS_SENSITIVITY", 1538, 1538, HANDLER(doIaCmd)},
    {"KEY_AUTO_FOCUS_ONCE", 1539, 1539, HANDLER(doIaCmd_User)},
    {"KEY_LENS_RESET", 1616, 1616, HANDLER(doIaCmd_User)},
    {"KEY_ZOOM_OUT", 1570, 1570, HANDLER(doIaCmd_User)},
    {"KEY_ZOOM_IN", 1569, 1569, HANDLER(doIaCmd_User)},
    {"KEY_FOCUS_NEAR", 1553, 1553, HANDLER(doIaCmd_User)},
    {"KEY_FOCUS_FAR", 1554, 1554, HANDLER(doIaCmd_User)},
    {"KEY_DIGITAL_ZOOM", 1584, 1584, HANDLER(doIaCmd)},
    {"KEY_MZOOM_SPEED", 1571, 1571, HANDLER(doIaCmd)},
    {"KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV", 8104, 8104, HANDLER(doIoCrtl)},
    {"KEY_MIXSTREAM_DISTANCE", 8100, 8100, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_MIXSTREAM_DISTANCE_Y_OFFSET", 8101, 8101, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET", 8102, 8102, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET", 8103, 8103, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_MIXSTREAM_TYPE", 8105, 8105, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_SCHEME_MODE", 8000, 0, NO_HANDLER},
    {"KEY_SCHEME_START_HOUR", 8001, 0, NO_HANDLER},
    {"KEY_SCHEME_START_MIN", 8002, 0, NO_HANDLER},
    {"KEY_SCHEME_END_HOUR", 8003, 0, NO_HANDLER},
    {"KEY_SCHEME_END_MIN", 8004, 0, NO_HANDLER},
    {"KEY_EMPTY1", 10, 0, NO_HANDLER},
    {"KEY_EMPTY2", 11, 0, NO_HANDLER},
    {"KEY_EMPTY3", 13, 0, NO_HANDLER},
    {"KEY_MF_POSITION", 1552, 1552, HANDLER(doIaCmd)},
    {"KEY_MZ_POSITION", 1568, 1568, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_DIRECTION", 2432, 2432, HANDLER(doImageAdjust)},
    {"KEY_CAP_OFF_ADJ_STEP", 2433, 2433, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_H_MIN", 2434, 2434, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_H_MAX", 2435, 2435, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_H_CUR", 2436, 2436, HANDLER(doImageAdjust)},
    {"KEY_CAP_OFF_ADJ_V_MIN", 2437, 2437, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_V_MAX", 2438, 2438, HANDLER(doIaCmd)},
    {"KEY_CAP_OFF_ADJ_V_CUR", 2439, 2439, HANDLER(doImageAdjust)},
    {"KEY_SENSOR_FPS", 2497, 2464, HANDLER(doIaCmd_User)},
    {"KEY_FREEZE", 2512, 2512, HANDLER(doIaCmd)},
    {"KEY_GAMMA", 2528, 2528, HANDLER(doIaCmd)},
    {"KEY_DN_AF_MODE", 2560, 2560, HANDLER(doIaCmd)},
    {"KEY_NONE_COLOR_MODE", 8201, 8201, HANDLER(doIaCmd)},
    {"KEY_DVE_MODE", 8202, 8202, HANDLER(doIaCmd)},
    {"KEY_AUTO_TIME", 8203, 8203, HANDLER(doIaCmd)},
    {"KEY_AUTO_TEMPR", 8209, 8209, HANDLER(doIaCmd)},
    {"KEY_CONTROL_FFC_MODE", 8204, 8204, HANDLER(doIaCmd)},
    {"KEY_IMAGES_ADJUST", 8205, 8205, HANDLER(doIaCmd)},
    {"KEY_IMAGES_REGULATE", 8206, 8206, HANDLER(doIaCmd)},
    {"KEY_FOCUS_SPEED_LEVEL", 8207, 8207, HANDLER(doIaCmd)},
    {"KEY_DVE_TYPE", 8208, 8208, HANDLER(doIaCmd)},
    {"KEY_SHUTTER_ADJUST", 8211, 8211, HANDLER(doIaCmdShutter)},
    {"KEY_BACKGROUND_ADJUST", 8212, 8212, HANDLER(doIaCmd_User)},
    {"KEY_TEMPERATURE_STRIP_SWITCH", 8217, 8217, HANDLER(doIaCmd)},
    {"IA_CMD_UI_SHUTTER_RESET", 8231, 8231, HANDLER(doIaCmd_User)},
    {"KEY_PANO_STITCH_DIST", 9000, 9000, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_SAVE", 9001, 9001, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_RESET", 9002, 9002, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_PREVIEW", 9003, 9003, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ADJUST_EN", 9004, 9004, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ID", 9005, 9005, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ADJUST_EN_1", 9101, 9101, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_YAW_1", 9102, 9102, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_PITCH_1", 9103, 9103, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ROLL_1", 9104, 9104, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETX_1", 9105, 9105, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETY_1", 9106, 9106, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ADJUST_EN_2", 9201, 9201, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_YAW_2", 9202, 9202, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_PITCH_2", 9203, 9203, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ROLL_2", 9204, 9204, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETX_2", 9205, 9205, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETY_2", 9206, 9206, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ADJUST_EN_3", 9301, 9301, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_YAW_3", 9302, 9302, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_PITCH_3", 9303, 9303, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ROLL_3", 9304, 9304, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETX_3", 9305, 9305, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETY_3", 9306, 9306, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ADJUST_EN_4", 9401, 9401, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_YAW_4", 9402, 9402, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_PITCH_4", 9403, 9403, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_ROLL_4", 9404, 9404, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETX_4", 9405, 9405, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_PANO_OFFSETY_4", 9406, 9406, HANDLER(doIaCmd_PanoTuning)},
    {"KEY_IR_MODE_INTELL", 168, 0, NO_HANDLER},
    {"KEY_WHITE_MODE_INTELL", 175, 0, NO_HANDLER},
    {"KEY_IR_MANUAL_STRG_NEAR_INTELL", 200, 0, NO_HANDLER},
    {"KEY_WHITE_MANUAL_STRG_INTELL", 203, 0, NO_HANDLER},
    {"KEY_LIGHT_TYPE", 224, 224, HANDLER(doIaCmd)},
    {"KEY_LDC_SWITCH", 2048, 2048, HANDLER(doIaCmd)},
    {"KEY_LDC_STRG", 2064, 2064, HANDLER(doIaCmd)},
    {"KEY_WB_RG", 772, 772, HANDLER(doIaCmd)},
    {"KEY_WB_BG", 773, 773, HANDLER(doIaCmd)},
};

#undef HANDLER
#undef NO_HANDLER

// Prefix of the handler text of a row.
const char* const kHandlerPrefix = "&ISensorController::";
// Handler text of a row without handler.
const char* const kNoHandlerText = "NULL";
// Rows the map holds once built.
const u32 kKeyCmdRowCount = sizeof(kKeyCmdRows) / sizeof(kKeyCmdRows[0]);
static_assert(sizeof(kKeyCmdRows) / sizeof(kKeyCmdRows[0]) == 165, "the map has 165 rows");

// Debug level above which a key missing from the map is traced.
const int kMissTraceLevel = 5;

void writeRow(const KeyCmdRow& p_stRow, keycmd& p_stOut)
{
    p_stOut.nKey = p_stRow.nKey;
    p_stOut.nIaCmd = p_stRow.nIaCmd;
    p_stOut.pHandler = p_stRow.pHandler;
    // A name of 32 characters or more fills the field without a terminator.
    std::memcpy(p_stOut.szKey, p_stRow.szName, std::min(std::strlen(p_stRow.szName),
                                                        sizeof(p_stOut.szKey)));
    if (p_stRow.szHandler != nullptr)
        std::snprintf(p_stOut.szFunc, sizeof(p_stOut.szFunc), "%s%s", kHandlerPrefix,
                      p_stRow.szHandler);
    else
        std::snprintf(p_stOut.szFunc, sizeof(p_stOut.szFunc), "%s", kNoHandlerText);
}

}  // namespace

void ISensorController::buildKeyCmdMap()
{
    std::free(m_pKeyCmdMap);
    // The room follows the row count of the previous build (the constructor's 170 at first);
    // it never falls below the rows to write.
    u32 nRoom = m_nKeyCmdSum < kKeyCmdRowCount ? kKeyCmdRowCount : m_nKeyCmdSum;
    m_pKeyCmdMap = static_cast<keycmd*>(std::calloc(nRoom, sizeof(keycmd)));
    if (m_pKeyCmdMap == nullptr)
        return;
    for (u32 i = 0; i < kKeyCmdRowCount; ++i)
        writeRow(kKeyCmdRows[i], m_pKeyCmdMap[i]);
    m_nKeyCmdSum = kKeyCmdRowCount;
}

int ISensorController::findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stKeyCmd)
{
    if (p_pMap != nullptr) {
        for (u32 i = 0; i < m_nKeyCmdSum; ++i) {
            if (p_pMap[i].nKey == p_nKey) {
                p_stKeyCmd = p_pMap[i];
                return static_cast<int>(i);
            }
        }
    }
    sensorColourLine(kMissTraceLevel, SENSOR_COLOUR_NONE, "cand not find key-cmd while key=%d\n",
                     p_nKey);
    return -1;
}
