// The key-command map: which handler and command carry out each parameter key, and its lookup.
#include "controller/ISensorController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/SensorDebug.h"
#include "controller/SensorKeys.h"

namespace {

// One row as written in the source: the key's name, key, command, handler and handler name.
struct KeyCmdRow {
    const char* szName;
    u32 nKey;
    u32 nIaCmd;
    SensorHandler pHandler;
    const char* szHandler;
};

// Each row from tokens, so that the key's name and the handler's name cannot drift from them.
// A row whose command is the key's own number:
#define ROW(key, handler) {#key, key, key, &ISensorController::handler, #handler}
// A row whose command differs from its key:
#define ROW_CMD(key, cmd, handler) {#key, key, cmd, &ISensorController::handler, #handler}
// Keys that are only stored, or carried out through a partner key, have no handler of their own.
#define STORED(key) {#key, key, 0, nullptr, nullptr}

// Every row in build order. Key and command numbers are separate number spaces.
const KeyCmdRow kKeyCmdRows[] = {
    ROW(KEY__DDE_MANUAL_STRG, doIaCmd),
    ROW(KEY_BRIGHTNESS, doIaCmd),
    ROW(KEY_SATURATION, doIaCmd),
    ROW(KEY_CONTRAST, doIaCmd),
    ROW(KEY_SHARPNESS, doIaCmd),
    ROW(KEY_METER_AREA, doIaCmd),
    ROW(KEY_EXPOSE_MODE, doIaCmd),
    ROW(KEY_MAX_SHUTTER, doIaCmd),
    ROW(KEY_FIX_SHUTTER, doIaCmd),
    ROW(KEY_MIN_SHUTTER, doIaCmd),
    ROW(KEY_TRAFFIC_LEVEL, doIaCmd),
    ROW(KEY_MIN_SHUTTER_NIGHT, doIaCmd),
    ROW(KEY_MAX_SHUTTER_NIGHT, doIaCmd),
    ROW(KEY_MAX_GAIN_NIGHT, doIaCmd),
    ROW(KEY_MAX_GAIN, doIaCmd),
    ROW(KEY_FIX_GAIN, doIaCmd),
    ROW(KEY_IRIS_SWITCH, doIaCmd),
    ROW(KEY_IRIS_SPEED, doIaCmd),
    ROW(KEY_IRIS_POSITION, doIaCmd),
    ROW_CMD(KEY_IRIS_SIZE, IA_CMD_IRIS_SIZE, doIaCmd),
    ROW_CMD(KEY_IRIS_UP, IA_CMD_IRIS_UP, doIaCmd_User),
    ROW_CMD(KEY_IRIS_DOWN, IA_CMD_IRIS_DOWN, doIaCmd_User),
    ROW(KEY_WB_MODE, doIaCmd),
    ROW(KEY_R_GAIN, doIaCmd),
    ROW(KEY_B_GAIN, doIaCmd),
    ROW(KEY_DN_MODE, doIaCmd),
    ROW(KEY_DELAY, doIaCmd),
    ROW(KEY_IR_SWITCH, doIaCmd),
    ROW(KEY_IR_MODE, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_NEAR, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_NEAR, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_FAR, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_FAR, doIaCmd),
    ROW(KEY_IR_ANTI_OVEREXP, doIaCmd),
    ROW_CMD(KEY_WHITE_SWITCH, IA_CMD_WHITE_SWITCH, doIaCmd),
    ROW_CMD(KEY_WHITE_MODE, IA_CMD_WHITE_MODE, doIaCmd),
    ROW_CMD(KEY_WHITE_MANUAL_STRG, IA_CMD_WHITE_MANUAL_STRG, doIaCmd),
    ROW_CMD(KEY_WHITE_MANUAL_STRG_MEDIUM, IA_CMD_WHITE_MANUAL_STRG_MEDIUM, doIaCmd),
    ROW_CMD(KEY_WHITE_MANUAL_STRG_FAR, IA_CMD_WHITE_MANUAL_STRG_FAR, doIaCmd),
    ROW(KEY_2D_NR_SWITCH, doIaCmd),
    ROW(KEY_2D_NR_MODE, doIaCmd),
    ROW(KEY_2D_NR_STRG_A, doIaCmd),
    ROW(KEY_2D_NR_STRG_M, doIaCmd),
    ROW(KEY_3D_NR_SWITCH, doIaCmd),
    ROW(KEY_3D_NR_MODE, doIaCmd),
    ROW(KEY_3D_NR_STRG_A, doIaCmd),
    ROW(KEY_3D_NR_STRG_M, doIaCmd),
    ROW(KEY_WDR_MODE, doHwdr),
    ROW(KEY_WDR_STRG, doIaCmd),
    ROW(KEY_HLC_SWITCH, doIaCmd),
    ROW(KEY_HLC_STRG, doIaCmd),
    ROW(KEY_BLC_SWITCH, doIaCmd),
    ROW(KEY_BLC_MODE, doIaCmd),
    ROW(KEY_BLC_STRG, doIaCmd),
    ROW(KEY_ANTI_SHAKE_SWITCH, doDIS),
    ROW(KEY_ANTI_SHAKE_STRG, doIaCmd),
    ROW(KEY_DEFLG_SWITCH, doIaCmd),
    ROW(KEY_DEFLG_STRG, doIaCmd),
    ROW(KEY_IN_OUT_SIDE, doIaCmd),
    ROW(KEY_TEST_PARAM1, test_debugParam),
    ROW(KEY_TEST_PARAM2, test_debugParam),
    ROW(KEY_TEST_PARAM3, test_debugParam),
    ROW(KEY_TEST_PARAM4, test_debugParam),
    ROW(KEY_MIRROR, doMirror),
    ROW(KEY_BEAWAY, doBeaway),
    ROW(KEY_DTN_THR, doDNThr),
    ROW(KEY_NTD_THR, doDNThr),
    ROW(KEY_DN_SENSITIVITY, doDNThr),
    ROW(KEY_DTN_H, doDNTime),
    ROW(KEY_DTN_M, doDNTime),
    ROW(KEY_NTD_H, doDNTime),
    ROW(KEY_NTD_M, doDNTime),
    ROW(KEY_AUTO_FOCUS_MODE, doIaCmd),
    ROW(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd),
    ROW(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd),
    ROW(KEY_AUTO_FOCUS_ONCE, doIaCmd_User),
    ROW(KEY_LENS_RESET, doIaCmd_User),
    ROW(KEY_ZOOM_OUT, doIaCmd_User),
    ROW(KEY_ZOOM_IN, doIaCmd_User),
    ROW(KEY_FOCUS_NEAR, doIaCmd_User),
    ROW(KEY_FOCUS_FAR, doIaCmd_User),
    ROW(KEY_DIGITAL_ZOOM, doIaCmd),
    ROW(KEY_MZOOM_SPEED, doIaCmd),
    ROW(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl),
    ROW(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning),
    ROW(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning),
    ROW(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning),
    ROW(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning),
    ROW(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning),
    STORED(KEY_SCHEME_MODE),
    STORED(KEY_SCHEME_START_HOUR),
    STORED(KEY_SCHEME_START_MIN),
    STORED(KEY_SCHEME_END_HOUR),
    STORED(KEY_SCHEME_END_MIN),
    STORED(KEY_EMPTY1),
    STORED(KEY_EMPTY2),
    STORED(KEY_EMPTY3),
    ROW(KEY_MF_POSITION, doIaCmd),
    ROW(KEY_MZ_POSITION, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust),
    ROW(KEY_CAP_OFF_ADJ_STEP, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust),
    ROW(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust),
    ROW_CMD(KEY_SENSOR_FPS, IA_CMD_SENSOR_FPS, doIaCmd_User),
    ROW(KEY_FREEZE, doIaCmd),
    ROW(KEY_GAMMA, doIaCmd),
    ROW(KEY_DN_AF_MODE, doIaCmd),
    ROW(KEY_NONE_COLOR_MODE, doIaCmd),
    ROW(KEY_DVE_MODE, doIaCmd),
    ROW(KEY_AUTO_TIME, doIaCmd),
    ROW(KEY_AUTO_TEMPR, doIaCmd),
    ROW(KEY_CONTROL_FFC_MODE, doIaCmd),
    ROW(KEY_IMAGES_ADJUST, doIaCmd),
    ROW(KEY_IMAGES_REGULATE, doIaCmd),
    ROW(KEY_FOCUS_SPEED_LEVEL, doIaCmd),
    ROW(KEY_DVE_TYPE, doIaCmd),
    ROW(KEY_SHUTTER_ADJUST, doIaCmdShutter),
    ROW(KEY_BACKGROUND_ADJUST, doIaCmd_User),
    ROW(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd),
    ROW(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User),
    ROW(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning),
    ROW(KEY_PANO_SAVE, doIaCmd_PanoTuning),
    ROW(KEY_PANO_RESET, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PREVIEW, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ID, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_YAW_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PITCH_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ROLL_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_YAW_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PITCH_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ROLL_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_YAW_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PITCH_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ROLL_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning),
    ROW(KEY_PANO_YAW_4, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PITCH_4, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ROLL_4, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning),
    ROW(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning),
    STORED(KEY_IR_MODE_INTELL),
    STORED(KEY_WHITE_MODE_INTELL),
    STORED(KEY_IR_MANUAL_STRG_NEAR_INTELL),
    STORED(KEY_WHITE_MANUAL_STRG_INTELL),
    ROW(KEY_LIGHT_TYPE, doIaCmd),
    ROW(KEY_LDC_SWITCH, doIaCmd),
    ROW(KEY_LDC_STRG, doIaCmd),
    ROW(KEY_WB_RG, doIaCmd),
    ROW(KEY_WB_BG, doIaCmd),
};

#undef ROW
#undef ROW_CMD
#undef STORED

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
    m_objKeyCmdIndex.build(m_pKeyCmdMap, m_nKeyCmdSum, &keycmd::nKey);
}

int ISensorController::findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stKeyCmd)
{
    // The map's own index finds a row without a scan; any other map, or a row changed since
    // the index was built, is scanned.
    const int nIndexed = m_objKeyCmdIndex.covers(p_pMap, m_nKeyCmdSum) ? m_objKeyCmdIndex.find(p_nKey) : -1;
    if (nIndexed >= 0 && p_pMap[nIndexed].nKey == p_nKey) {
        p_stKeyCmd = p_pMap[nIndexed];
        return nIndexed;
    }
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
