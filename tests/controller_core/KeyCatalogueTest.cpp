// Tests of the key facts and the catalogue bound to them: the map built from it against the
// written list of the 165 map rows, its lookups and names, the values keys take, and that its
// traits are consistent with each other.
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "controller/SensorKeyCatalogue.h"
#include "tests/controller_core/CoreTestSupport.h"

using coretest::CoreTest;

namespace {

// The 165 rows of the key-command map written out on their own, not taken from the catalogue,
// in build order: name, key, command, handler (nullptr for a row without handler).
struct ListedRow {
    // Full upper-case name of the key. It may be longer than the name field of a built row, so the
    // test shortens it before comparing.
    const char* szName;
    // Number the style tables and the lookups use for the key. It often equals the command but
    // need not.
    u32 nKey;
    // Command number of the row. It differs from the key in a few places: key 83 has command 85,
    // while keys 17 and 18 have 83 and 84, so a command can equal some other row's key. It is 0 in
    // the rows without a handler.
    u32 nIaCmd;
    // Handler as plain text, without class or ampersand. handlerNamed turns it into the member
    // pointer, and the test puts the class prefix before it to get the text a built row carries.
    const char* szHandler;
};
// The order matters, because row i here is compared with row i of the built map. A key added in
// the middle of the map needs its row at the same place here, and the literal 165 in the tests has
// to follow. Keys 170 to 174 go with commands 168 to 172, and key 2497 with 2464, so the two
// columns cannot be copied from each other.
const ListedRow kListedRows[] = {
    {"KEY__DDE_MANUAL_STRG", 8240, 8240, "doIaCmd"},
    {"KEY_BRIGHTNESS", 34, 34, "doIaCmd"},
    {"KEY_SATURATION", 2337, 2337, "doIaCmd"},
    {"KEY_CONTRAST", 2353, 2353, "doIaCmd"},
    {"KEY_SHARPNESS", 2321, 2321, "doIaCmd"},
    {"KEY_METER_AREA", 96, 96, "doIaCmd"},
    {"KEY_EXPOSE_MODE", 16, 16, "doIaCmd"},
    {"KEY_MAX_SHUTTER", 49, 49, "doIaCmd"},
    {"KEY_FIX_SHUTTER", 50, 50, "doIaCmd"},
    {"KEY_MIN_SHUTTER", 51, 51, "doIaCmd"},
    {"KEY_TRAFFIC_LEVEL", 52, 52, "doIaCmd"},
    {"KEY_MIN_SHUTTER_NIGHT", 55, 55, "doIaCmd"},
    {"KEY_MAX_SHUTTER_NIGHT", 56, 56, "doIaCmd"},
    {"KEY_MAX_GAIN_NIGHT", 57, 57, "doIaCmd"},
    {"KEY_MAX_GAIN", 65, 65, "doIaCmd"},
    {"KEY_FIX_GAIN", 66, 66, "doIaCmd"},
    {"KEY_IRIS_SWITCH", 80, 80, "doIaCmd"},
    {"KEY_IRIS_SPEED", 81, 81, "doIaCmd"},
    {"KEY_IRIS_POSITION", 82, 82, "doIaCmd"},
    {"KEY_IRIS_SIZE", 83, 85, "doIaCmd"},
    {"KEY_IRIS_UP", 17, 83, "doIaCmd_User"},
    {"KEY_IRIS_DOWN", 18, 84, "doIaCmd_User"},
    {"KEY_WB_MODE", 768, 768, "doIaCmd"},
    {"KEY_R_GAIN", 770, 770, "doIaCmd"},
    {"KEY_B_GAIN", 771, 771, "doIaCmd"},
    {"KEY_DN_MODE", 144, 144, "doIaCmd"},
    {"KEY_DELAY", 147, 147, "doIaCmd"},
    {"KEY_IR_SWITCH", 160, 160, "doIaCmd"},
    {"KEY_IR_MODE", 161, 161, "doIaCmd"},
    {"KEY_IR_AUTO_STRG_NEAR", 162, 162, "doIaCmd"},
    {"KEY_IR_MANUAL_STRG_NEAR", 163, 163, "doIaCmd"},
    {"KEY_IR_AUTO_STRG_MEDIUM", 164, 164, "doIaCmd"},
    {"KEY_IR_MANUAL_STRG_MEDIUM", 165, 165, "doIaCmd"},
    {"KEY_IR_AUTO_STRG_FAR", 166, 166, "doIaCmd"},
    {"KEY_IR_MANUAL_STRG_FAR", 167, 167, "doIaCmd"},
    {"KEY_IR_ANTI_OVEREXP", 155, 155, "doIaCmd"},
    {"KEY_WHITE_SWITCH", 170, 168, "doIaCmd"},
    {"KEY_WHITE_MODE", 171, 169, "doIaCmd"},
    {"KEY_WHITE_MANUAL_STRG", 172, 170, "doIaCmd"},
    {"KEY_WHITE_MANUAL_STRG_MEDIUM", 173, 171, "doIaCmd"},
    {"KEY_WHITE_MANUAL_STRG_FAR", 174, 172, "doIaCmd"},
    {"KEY_2D_NR_SWITCH", 2304, 2304, "doIaCmd"},
    {"KEY_2D_NR_MODE", 2305, 2305, "doIaCmd"},
    {"KEY_2D_NR_STRG_A", 2306, 2306, "doIaCmd"},
    {"KEY_2D_NR_STRG_M", 2307, 2307, "doIaCmd"},
    {"KEY_3D_NR_SWITCH", 2308, 2308, "doIaCmd"},
    {"KEY_3D_NR_MODE", 2309, 2309, "doIaCmd"},
    {"KEY_3D_NR_STRG_A", 2312, 2312, "doIaCmd"},
    {"KEY_3D_NR_STRG_M", 2313, 2313, "doIaCmd"},
    {"KEY_WDR_MODE", 2368, 2368, "doHwdr"},
    {"KEY_WDR_STRG", 2369, 2369, "doIaCmd"},
    {"KEY_HLC_SWITCH", 112, 112, "doIaCmd"},
    {"KEY_HLC_STRG", 113, 113, "doIaCmd"},
    {"KEY_BLC_SWITCH", 128, 128, "doIaCmd"},
    {"KEY_BLC_MODE", 129, 129, "doIaCmd"},
    {"KEY_BLC_STRG", 130, 130, "doIaCmd"},
    {"KEY_ANTI_SHAKE_SWITCH", 2416, 2416, "doDIS"},
    {"KEY_ANTI_SHAKE_STRG", 2417, 2417, "doIaCmd"},
    {"KEY_DEFLG_SWITCH", 2400, 2400, "doIaCmd"},
    {"KEY_DEFLG_STRG", 2401, 2401, "doIaCmd"},
    {"KEY_IN_OUT_SIDE", 176, 176, "doIaCmd"},
    {"KEY_TEST_PARAM1", 190, 190, "test_debugParam"},
    {"KEY_TEST_PARAM2", 191, 191, "test_debugParam"},
    {"KEY_TEST_PARAM3", 192, 192, "test_debugParam"},
    {"KEY_TEST_PARAM4", 193, 193, "test_debugParam"},
    {"KEY_MIRROR", 2384, 2384, "doMirror"},
    {"KEY_BEAWAY", 2385, 2385, "doBeaway"},
    {"KEY_DTN_THR", 145, 145, "doDNThr"},
    {"KEY_NTD_THR", 146, 146, "doDNThr"},
    {"KEY_DN_SENSITIVITY", 154, 154, "doDNThr"},
    {"KEY_DTN_H", 149, 149, "doDNTime"},
    {"KEY_DTN_M", 150, 150, "doDNTime"},
    {"KEY_NTD_H", 151, 151, "doDNTime"},
    {"KEY_NTD_M", 152, 152, "doDNTime"},
    {"KEY_AUTO_FOCUS_MODE", 1536, 1536, "doIaCmd"},
    {"KEY_AUTO_FOCUS_NEAR_LIMIT", 1537, 1537, "doIaCmd"},
    {"KEY_AUTO_FOCUS_SENSITIVITY", 1538, 1538, "doIaCmd"},
    {"KEY_AUTO_FOCUS_ONCE", 1539, 1539, "doIaCmd_User"},
    {"KEY_LENS_RESET", 1616, 1616, "doIaCmd_User"},
    {"KEY_ZOOM_OUT", 1570, 1570, "doIaCmd_User"},
    {"KEY_ZOOM_IN", 1569, 1569, "doIaCmd_User"},
    {"KEY_FOCUS_NEAR", 1553, 1553, "doIaCmd_User"},
    {"KEY_FOCUS_FAR", 1554, 1554, "doIaCmd_User"},
    {"KEY_DIGITAL_ZOOM", 1584, 1584, "doIaCmd"},
    {"KEY_MZOOM_SPEED", 1571, 1571, "doIaCmd"},
    {"KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV", 8104, 8104, "doIoCrtl"},
    {"KEY_MIXSTREAM_DISTANCE", 8100, 8100, "doIaCmd_PanoTuning"},
    {"KEY_MIXSTREAM_DISTANCE_Y_OFFSET", 8101, 8101, "doIaCmd_PanoTuning"},
    {"KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET", 8102, 8102, "doIaCmd_PanoTuning"},
    {"KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET", 8103, 8103, "doIaCmd_PanoTuning"},
    {"KEY_MIXSTREAM_TYPE", 8105, 8105, "doIaCmd_PanoTuning"},
    {"KEY_SCHEME_MODE", 8000, 0, nullptr},
    {"KEY_SCHEME_START_HOUR", 8001, 0, nullptr},
    {"KEY_SCHEME_START_MIN", 8002, 0, nullptr},
    {"KEY_SCHEME_END_HOUR", 8003, 0, nullptr},
    {"KEY_SCHEME_END_MIN", 8004, 0, nullptr},
    {"KEY_EMPTY1", 10, 0, nullptr},
    {"KEY_EMPTY2", 11, 0, nullptr},
    {"KEY_EMPTY3", 13, 0, nullptr},
    {"KEY_MF_POSITION", 1552, 1552, "doIaCmd"},
    {"KEY_MZ_POSITION", 1568, 1568, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_DIRECTION", 2432, 2432, "doImageAdjust"},
    {"KEY_CAP_OFF_ADJ_STEP", 2433, 2433, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_H_MIN", 2434, 2434, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_H_MAX", 2435, 2435, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_H_CUR", 2436, 2436, "doImageAdjust"},
    {"KEY_CAP_OFF_ADJ_V_MIN", 2437, 2437, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_V_MAX", 2438, 2438, "doIaCmd"},
    {"KEY_CAP_OFF_ADJ_V_CUR", 2439, 2439, "doImageAdjust"},
    {"KEY_SENSOR_FPS", 2497, 2464, "doIaCmd_User"},
    {"KEY_FREEZE", 2512, 2512, "doIaCmd"},
    {"KEY_GAMMA", 2528, 2528, "doIaCmd"},
    {"KEY_DN_AF_MODE", 2560, 2560, "doIaCmd"},
    {"KEY_NONE_COLOR_MODE", 8201, 8201, "doIaCmd"},
    {"KEY_DVE_MODE", 8202, 8202, "doIaCmd"},
    {"KEY_AUTO_TIME", 8203, 8203, "doIaCmd"},
    {"KEY_AUTO_TEMPR", 8209, 8209, "doIaCmd"},
    {"KEY_CONTROL_FFC_MODE", 8204, 8204, "doIaCmd"},
    {"KEY_IMAGES_ADJUST", 8205, 8205, "doIaCmd"},
    {"KEY_IMAGES_REGULATE", 8206, 8206, "doIaCmd"},
    {"KEY_FOCUS_SPEED_LEVEL", 8207, 8207, "doIaCmd"},
    {"KEY_DVE_TYPE", 8208, 8208, "doIaCmd"},
    {"KEY_SHUTTER_ADJUST", 8211, 8211, "doIaCmdShutter"},
    {"KEY_BACKGROUND_ADJUST", 8212, 8212, "doIaCmd_User"},
    {"KEY_TEMPERATURE_STRIP_SWITCH", 8217, 8217, "doIaCmd"},
    {"IA_CMD_UI_SHUTTER_RESET", 8231, 8231, "doIaCmd_User"},
    {"KEY_PANO_STITCH_DIST", 9000, 9000, "doIaCmd_PanoTuning"},
    {"KEY_PANO_SAVE", 9001, 9001, "doIaCmd_PanoTuning"},
    {"KEY_PANO_RESET", 9002, 9002, "doIaCmd_PanoTuning"},
    {"KEY_PANO_PREVIEW", 9003, 9003, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ADJUST_EN", 9004, 9004, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ID", 9005, 9005, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ADJUST_EN_1", 9101, 9101, "doIaCmd_PanoTuning"},
    {"KEY_PANO_YAW_1", 9102, 9102, "doIaCmd_PanoTuning"},
    {"KEY_PANO_PITCH_1", 9103, 9103, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ROLL_1", 9104, 9104, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETX_1", 9105, 9105, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETY_1", 9106, 9106, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ADJUST_EN_2", 9201, 9201, "doIaCmd_PanoTuning"},
    {"KEY_PANO_YAW_2", 9202, 9202, "doIaCmd_PanoTuning"},
    {"KEY_PANO_PITCH_2", 9203, 9203, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ROLL_2", 9204, 9204, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETX_2", 9205, 9205, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETY_2", 9206, 9206, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ADJUST_EN_3", 9301, 9301, "doIaCmd_PanoTuning"},
    {"KEY_PANO_YAW_3", 9302, 9302, "doIaCmd_PanoTuning"},
    {"KEY_PANO_PITCH_3", 9303, 9303, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ROLL_3", 9304, 9304, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETX_3", 9305, 9305, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETY_3", 9306, 9306, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ADJUST_EN_4", 9401, 9401, "doIaCmd_PanoTuning"},
    {"KEY_PANO_YAW_4", 9402, 9402, "doIaCmd_PanoTuning"},
    {"KEY_PANO_PITCH_4", 9403, 9403, "doIaCmd_PanoTuning"},
    {"KEY_PANO_ROLL_4", 9404, 9404, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETX_4", 9405, 9405, "doIaCmd_PanoTuning"},
    {"KEY_PANO_OFFSETY_4", 9406, 9406, "doIaCmd_PanoTuning"},
    {"KEY_IR_MODE_INTELL", 168, 0, nullptr},
    {"KEY_WHITE_MODE_INTELL", 175, 0, nullptr},
    {"KEY_IR_MANUAL_STRG_NEAR_INTELL", 200, 0, nullptr},
    {"KEY_WHITE_MANUAL_STRG_INTELL", 203, 0, nullptr},
    {"KEY_LIGHT_TYPE", 224, 224, "doIaCmd"},
    {"KEY_LDC_SWITCH", 2048, 2048, "doIaCmd"},
    {"KEY_LDC_STRG", 2064, 2064, "doIaCmd"},
    {"KEY_WB_RG", 772, 772, "doIaCmd"},
    {"KEY_WB_BG", 773, 773, "doIaCmd"},
};

// Turns a handler name from the written list into the member function pointer. The names are bound
// here by hand, so the check of a built row does not depend on the catalogue's own binding. An
// unknown name answers nullptr, which the caller must tell apart from a row that has no handler.
SensorHandler handlerNamed(const std::string& p_strName)
{
    // Has to hold each handler name used in kListedRows. A new handler in the list without an
    // entry here stops the map test at its assertion on the wanted pointer.
    const std::map<std::string, SensorHandler> mapHandlers = {
        {"doIaCmd", &ISensorController::doIaCmd},
        {"doIaCmd_PanoTuning", &ISensorController::doIaCmd_PanoTuning},
        {"doIaCmd_User", &ISensorController::doIaCmd_User},
        {"doDNTime", &ISensorController::doDNTime},
        {"test_debugParam", &ISensorController::test_debugParam},
        {"doDNThr", &ISensorController::doDNThr},
        {"doImageAdjust", &ISensorController::doImageAdjust},
        {"doHwdr", &ISensorController::doHwdr},
        {"doDIS", &ISensorController::doDIS},
        {"doMirror", &ISensorController::doMirror},
        {"doBeaway", &ISensorController::doBeaway},
        {"doIaCmdShutter", &ISensorController::doIaCmdShutter},
        {"doIoCrtl", &ISensorController::doIoCrtl},
    };
    // Looked up with find, because operator[] would add a null entry for an unknown name and does
    // not compile on a const map.
    auto it = mapHandlers.find(p_strName);
    return it == mapHandlers.end() ? nullptr : it->second;
}

}  // namespace

// Builds the map once and compares it field by field with the written list, by position. Moving a
// row therefore fails the test even when its contents are right.
TEST_F(CoreTest, BuiltMapEqualsTheListedRowsInOrder)
{
    // Ties the length of the written list to the 165 of the loop below, so that the loop cannot
    // read past the array when a row is removed.
    ASSERT_EQ(165u, sizeof(kListedRows) / sizeof(kListedRows[0]));
    m_pCtl->buildKeyCmdMap();
    // Fatal, because the loop below indexes the map.
    ASSERT_NE(nullptr, m_pCtl->m_pKeyCmdMap);
    // A fresh controller holds 170 here, so this also shows that the build sets the count to the
    // rows it made.
    ASSERT_EQ(165u, m_pCtl->m_nKeyCmdSum);
    for (u32 i = 0; i < 165; ++i) {
        const ListedRow& stListed = kListedRows[i];
        const keycmd& stBuilt = m_pCtl->m_pKeyCmdMap[i];
        // Puts the key's name into the message of any failure in this round.
        SCOPED_TRACE(stListed.szName);
        // The row is reported counting from 1, so index 0 shows as row 1.
        EXPECT_EQ(stListed.nKey, stBuilt.nKey) << "row " << i + 1;
        EXPECT_EQ(stListed.nIaCmd, stBuilt.nIaCmd) << "row " << i + 1;
        // The name field holds the first 32 characters, with a terminator only when shorter.
        std::string strName(stListed.szName);
        // KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV has 40 characters, so its row is expected to
        // hold only KEY_MIXSTREAM_THERMAL_TO_VISION_, the first 32.
        std::string strWanted = strName.substr(0, KEYCMD_KEY_LEN);
        // strnlen stops at the field's length. A name that fills the field has no terminator, and
        // a plain string read would run on into the next field.
        EXPECT_EQ(strWanted, std::string(stBuilt.szKey, strnlen(stBuilt.szKey, KEYCMD_KEY_LEN)));
        // Rows without a handler stay in the map with a null pointer, and their function text is
        // the word NULL, not a null pointer or an absent text.
        if (stListed.szHandler == nullptr) {
            EXPECT_EQ(nullptr, stBuilt.pHandler);
            EXPECT_STREQ("NULL", stBuilt.szFunc);
        } else {
            SensorHandler pWanted = handlerNamed(stListed.szHandler);
            // Catches a handler name in the list that handlerNamed does not know. Without this,
            // such a name would give nullptr and match a built row that had wrongly lost its
            // handler.
            ASSERT_NE(nullptr, pWanted) << stListed.szHandler;
            EXPECT_TRUE(pWanted == stBuilt.pHandler) << "row " << i + 1;
            // The text carries the class prefix, for example &ISensorController::doHwdr for key
            // 2368. It is checked apart from the pointer, since one could be right while the other
            // names a different handler.
            EXPECT_EQ(std::string("&ISensorController::") + stListed.szHandler, stBuilt.szFunc);
        }
    }
}

// Checks the layout of the catalogue: 165 rows that go into the map, then 4 keys that are outside
// it, 169 together. It also checks that keys are unique and that the three ways to find a row
// agree.
TEST(KeyCatalogue, MapRowsComeFirstThenTheTableOnlyKeys)
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    ASSERT_NE(nullptr, pRows);
    // Fatal, since the rows are indexed up to 168 further down.
    ASSERT_EQ(169u, nCount);
    std::set<u32> setKeys;
    for (u32 i = 0; i < nCount; ++i) {
        // True for indexes 0 to 164 and false for 165 to 168. A key outside the map placed among
        // the first rows would fail here.
        EXPECT_EQ(i < 165, pRows[i].bInMap) << pRows[i].szName;
        // insert reports false in second when the key is already there, which is how a duplicate
        // key shows up.
        EXPECT_TRUE(setKeys.insert(pRows[i].nKey).second) << pRows[i].szName;
        EXPECT_NE(nullptr, pRows[i].szDescription) << pRows[i].szName;
        EXPECT_GT(std::strlen(pRows[i].szDescription), 0u) << pRows[i].szName;
        // The handler's text and its pointer must be both set or both null.
        EXPECT_EQ(pRows[i].szHandler == nullptr, pRows[i].pHandler == nullptr) << pRows[i].szName;
        // Addresses are compared, so the lookup must answer the catalogue's own row and not merely
        // one with equal contents. This also fails if an earlier row would be found for the same
        // key.
        EXPECT_EQ(&pRows[i], findSensorKeyInfo(pRows[i].nKey));
        EXPECT_EQ(&pRows[i], findSensorKeyInfoByName(pRows[i].szName));
        // The short name must lead back to the same row, so two keys may not share a short name.
        EXPECT_EQ(&pRows[i], findSensorKeyInfoByName(sensorKeyShortName(pRows[i])));
    }
    // These follow the map rows in this order, at indexes 165 to 168. Their neighbours 200 and 203
    // are in the map, so the numbers alone do not tell which keys belong to it.
    const u32 aTableOnly[] = {201, 202, 204, 205};
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(aTableOnly[i], pRows[165 + i].nKey);
        EXPECT_EQ(nullptr, pRows[165 + i].pHandler);
        EXPECT_EQ(0u, pRows[165 + i].nIaCmd);
    }
}

TEST(KeyCatalogue, NamesAndLookups)
{
    // One question to the name lookup. With nKey 0 the name must not be found, and szShort is then
    // not read.
    struct NameCase {
        const char* szAsked;
        u32 nKey;  // 0: unknown
        const char* szShort;
    };
    // The short name is the full name in lower case without KEY_ and without a further leading
    // underscore, so KEY__DDE_MANUAL_STRG gives dde_manual_strg. A name with another start, such
    // as IA_CMD_UI_SHUTTER_RESET, is only put in lower case. The lookup takes exactly the full or
    // the short form: a change of case, a lower-case prefix or a trailing space finds nothing.
    const NameCase cases[] = {
        {"KEY_BRIGHTNESS", 34, "brightness"},
        {"brightness", 34, "brightness"},
        {"KEY__DDE_MANUAL_STRG", 8240, "dde_manual_strg"},
        {"dde_manual_strg", 8240, "dde_manual_strg"},
        {"IA_CMD_UI_SHUTTER_RESET", 8231, "ia_cmd_ui_shutter_reset"},
        {"KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV", 8104, "mixstream_thermal_to_vision_sync_fov"},
        {"KEY_WHITE_MANUAL_STRG_FAR_INTELL", 205, "white_manual_strg_far_intell"},
        {"BRIGHTNESS", 0, nullptr},
        {"key_brightness", 0, nullptr},
        {"", 0, nullptr},
        {"KEY_BRIGHTNESS ", 0, nullptr},
    };
    for (const NameCase& k : cases) {
        SCOPED_TRACE(k.szAsked);
        const SensorKeyInfo* pInfo = findSensorKeyInfoByName(k.szAsked);
        if (k.nKey == 0) {
            EXPECT_EQ(nullptr, pInfo);
            continue;
        }
        ASSERT_NE(nullptr, pInfo);
        EXPECT_EQ(k.nKey, pInfo->nKey);
        EXPECT_EQ(k.szShort, sensorKeyShortName(*pInfo));
    }
    // Key 0 must stay unknown, because 0 stands for no partner in nPairKey and nBudgetKey, and for
    // an unknown name in the cases above.
    EXPECT_EQ(nullptr, findSensorKeyInfo(0));
    EXPECT_EQ(nullptr, findSensorKeyInfo(99999));
}

// Partners name each other, and a trait's fields are set exactly where the trait is.
TEST(KeyCatalogue, PartnersAreMutualAndFieldsAreComplete)
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    // Both counters count rows, not pairs, so a pair adds two.
    int nPairs = 0;
    int nBudget = 0;
    for (u32 i = 0; i < nCount; ++i) {
        const SensorKeyInfo& stRow = pRows[i];
        SCOPED_TRACE(stRow.szName);
        if (stRow.nPairKey != 0) {
            const SensorKeyInfo* pPartner = findSensorKeyInfo(stRow.nPairKey);
            ASSERT_NE(nullptr, pPartner);
            // The link must lead back: if one key names a partner, that partner names it too.
            EXPECT_EQ(stRow.nKey, pPartner->nPairKey);
            // Exactly one key of a pair is the intelligent-mode one, and it has no handler.
            EXPECT_NE(sensorKeyHas(&stRow, SENSOR_KEY_LIGHT_INTELLIGENT),
                      sensorKeyHas(pPartner, SENSOR_KEY_LIGHT_INTELLIGENT));
            if (sensorKeyHas(&stRow, SENSOR_KEY_LIGHT_INTELLIGENT)) {
                EXPECT_EQ(nullptr, stRow.pHandler);
            }
            ++nPairs;
        } else {
            // An intelligent-mode key without a partner is not allowed.
            EXPECT_FALSE(sensorKeyHas(&stRow, SENSOR_KEY_LIGHT_INTELLIGENT));
        }
        // The budget link is a second, separate partnership, with 0 again for none. It must be
        // mutual as well, but says nothing about intelligent mode.
        if (stRow.nBudgetKey != 0) {
            const SensorKeyInfo* pPartner = findSensorKeyInfo(stRow.nBudgetKey);
            ASSERT_NE(nullptr, pPartner);
            EXPECT_EQ(stRow.nKey, pPartner->nBudgetKey);
            ++nBudget;
        }
        // The traits are bits of one number, so either of the two bits gives true. A record field
        // of 0 or more must be there exactly when one is set, and a negative one means that the
        // key has none.
        bool bRecord = (stRow.nTraits & (SENSOR_KEY_DN_THRESHOLD | SENSOR_KEY_DN_TIME)) != 0;
        EXPECT_EQ(bRecord, stRow.nRecordField >= 0);
    }
    // 16 rows with a partner make 8 pairs, and the 2 budget rows make a single one. The totals
    // catch a link removed on both sides, which the checks in the loop would not notice.
    EXPECT_EQ(16, nPairs);
    EXPECT_EQ(2, nBudget);
    // The fields are numbered from 0 within each trait, so the same index is asked for under both
    // traits and needs the trait to be unambiguous. Thresholds use 0 to 2, times 0 to 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, findSensorKeyByField(SENSOR_KEY_DN_THRESHOLD, i)) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, findSensorKeyByField(SENSOR_KEY_DN_TIME, i)) << i;
    // One past the last time field finds nothing.
    EXPECT_EQ(nullptr, findSensorKeyByField(SENSOR_KEY_DN_TIME, 4));
}

// A setter or getter name belongs to one key only, and looking it up answers that key's own row.
// Keys may have one, both or neither.
TEST(KeyCatalogue, NamedOperationsNameOneKeyEach)
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    std::set<std::string> setSetters;
    std::set<std::string> setGetters;
    for (u32 i = 0; i < nCount; ++i) {
        // A null name means that the key has no such operation, so it is left out of the set and
        // the count.
        if (pRows[i].szSetter != nullptr) {
            EXPECT_TRUE(setSetters.insert(pRows[i].szSetter).second) << pRows[i].szSetter;
            EXPECT_EQ(&pRows[i], findSensorKeyBySetter(pRows[i].szSetter));
        }
        if (pRows[i].szGetter != nullptr) {
            EXPECT_TRUE(setGetters.insert(pRows[i].szGetter).second) << pRows[i].szGetter;
            EXPECT_EQ(&pRows[i], findSensorKeyByGetter(pRows[i].szGetter));
        }
    }
    // The totals have to be changed along with the catalogue when a named operation is added or
    // removed.
    EXPECT_EQ(23u, setSetters.size());
    EXPECT_EQ(19u, setGetters.size());
    // Brightness is a key of the catalogue but has no setter of this name. The lookup must not
    // make one up from the key's name.
    EXPECT_EQ(nullptr, findSensorKeyBySetter("setBrightness"));
    // Most rows have a null getter, so a lookup that simply compared pointers would answer the
    // first of them. Asking for null must find nothing.
    EXPECT_EQ(nullptr, findSensorKeyByGetter(nullptr));
    // Setter and getter of the mirror key end differently, in Mode and in Value, yet both must
    // lead to key 2384. The assertions come first because the next line reads through the pointer.
    ASSERT_NE(nullptr, findSensorKeyBySetter("setMirrorMode"));
    EXPECT_EQ(2384u, findSensorKeyBySetter("setMirrorMode")->nKey);
    ASSERT_NE(nullptr, findSensorKeyByGetter("getMirrorValue"));
    EXPECT_EQ(2384u, findSensorKeyByGetter("getMirrorValue")->nKey);
}

// The catalogue is the facts table row for row, with the handlers bound by key.
TEST(KeyCatalogue, RowsAreTheFactsInTheirOrder)
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    // Fatal, because the same index is used for both tables below.
    ASSERT_EQ(SENSOR_KEY_COUNT, nCount);
    EXPECT_EQ(165u, SENSOR_KEY_MAP_ROWS);
    for (u32 i = 0; i < nCount; ++i) {
        SCOPED_TRACE(pRows[i].szName);
        EXPECT_EQ(kSensorKeyFacts[i].nKey, pRows[i].nKey);
        // The facts have lookups of their own, and these too must answer the table's own row,
        // found by key and by name.
        EXPECT_EQ(&kSensorKeyFacts[i], findSensorKeyFacts(pRows[i].nKey));
        EXPECT_EQ(&kSensorKeyFacts[i], findSensorKeyFactsByName(pRows[i].szName));
        // Command and handler go together: key 8240 has both, while key 8000 has command 0 and no
        // handler. A row with a command that was left unbound fails here.
        EXPECT_EQ(kSensorKeyFacts[i].nIaCmd != 0, pRows[i].pHandler != nullptr);
    }
    EXPECT_EQ(nullptr, findSensorKeyFactsByName(nullptr));
}

// What the values of a key mean, where the library, the tool and the page rely on them.
TEST(KeyFacts, ValuesAndTheirMeanings)
{
    struct ValueCase {
        u32 nKey;
        int nValue;
        const char* szMeaning;  // nullptr: not named
    };
    // Names and ranges are separate facts. Key 224 accepts 0 to 3, yet its value 0 has no name,
    // while 8000 names three values and has no range. A value without a name, a key without named
    // values and an unknown key all answer nullptr.
    const ValueCase cases[] = {
        {160, 0, "off"},      {160, 1, "on"},
        {160, 2, nullptr},    {170, 0, "off"},
        {170, 1, "on"},       {8000, 0, "fixed"},
        {8000, 1, "by time"}, {8000, 2, "by day/night"},
        {8000, 7, nullptr},   {224, 2, "intelligent"},
        {224, 0, nullptr},    {34, 0, nullptr},
        {99999, 0, nullptr},
    };
    for (const ValueCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.nKey) + "=" + std::to_string(k.nValue));
        const char* szMeaning = sensorKeyValueMeaning(k.nKey, k.nValue);
        if (k.szMeaning == nullptr) {
            EXPECT_EQ(nullptr, szMeaning);
        } else {
            ASSERT_NE(nullptr, szMeaning);
            EXPECT_STREQ(k.szMeaning, szMeaning);
        }
    }
    // The named values come in rising order, each with its meaning in brackets.
    EXPECT_EQ("0 (off) and 1 (on)", sensorKeyValueNamesText(160));
    EXPECT_EQ("", sensorKeyValueNamesText(34));
    EXPECT_EQ("", sensorKeyValueNamesText(99999));

    struct RangeCase {
        u32 nKey;
        int nMin;
        int nMax;
    };
    // Both ends of a range are allowed values, so 160 and 170 take 0 or 1.
    const RangeCase ranges[] = {{160, 0, 1}, {170, 0, 1}, {224, 0, 3}};
    for (const RangeCase& k : ranges) {
        const SensorKeyFacts* pFacts = findSensorKeyFacts(k.nKey);
        ASSERT_NE(nullptr, pFacts) << k.nKey;
        EXPECT_TRUE(pFacts->stValues.bHasRange) << k.nKey;
        EXPECT_EQ(k.nMin, pFacts->stValues.nMin) << k.nKey;
        EXPECT_EQ(k.nMax, pFacts->stValues.nMax) << k.nKey;
    }
    // Counts the ranged keys over the whole table. Together with the three checked above, a total
    // of 3 proves that no other key has a range, so a newly ranged key has to be added to the
    // list.
    u32 nRanged = 0;
    for (const SensorKeyFacts& stFacts : kSensorKeyFacts)
        nRanged += stFacts.stValues.bHasRange ? 1 : 0;
    EXPECT_EQ(3u, nRanged);
}

// The style's page loses exactly these controls, each under its own rule.
TEST(KeyFacts, StyleHidingRules)
{
    // Groups the keys by hiding rule. An entry arises only when some key has that rule, so an
    // unexpected rule shows up as an extra entry.
    std::map<u32, std::set<u32>> mapHidden;
    for (const SensorKeyFacts& stFacts : kSensorKeyFacts) {
        if (stFacts.eStyleHide != SENSOR_STYLE_SHOWN)
            mapHidden[stFacts.eStyleHide].insert(stFacts.nKey);
    }
    // The order of keys within a rule does not matter, as they are held in sets.
    const std::map<u32, std::set<u32>> mapWanted = {
        {SENSOR_STYLE_HIDE_ALWAYS, {10}},
        {SENSOR_STYLE_HIDE_WITHOUT_WDR, {2368, 2369}},
        {SENSOR_STYLE_HIDE_WITHOUT_LDC, {2048, 2064}},
        {SENSOR_STYLE_HIDE_WITH_BEAWAY, {11}},
    };
    // Comparing the whole maps fails in both directions: on a key that lost its rule and on one
    // that gained a rule or moved to another.
    EXPECT_EQ(mapWanted, mapHidden);
}
