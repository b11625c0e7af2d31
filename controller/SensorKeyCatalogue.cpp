// The key catalogue: the handlers and named operations bound to the key facts, and lookups.
#include "controller/SensorKeyCatalogue.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// What the controller binds to one key.
struct Binding {
    // Lookups compare this field and never use the row's position, so moving a row leaves the
    // result of bindingOf unchanged.
    u32 nKey;
    // A pointer to a member function, so a call through it also needs an ISensorController object.
    SensorHandler pHandler;
    // BIND fills this with the handler's token turned into text: doIaCmd gives "doIaCmd". It is a
    // string literal, so nobody owns or frees it.
    const char* szHandler;
    // Null unless setter() fills it in; sameText never matches a null, so such a key cannot be
    // reached through setNamedKey.
    const char* szSetter;
    const char* szGetter;

    // Works on a copy because the row it is called on is a constant. The calls can therefore be
    // chained inside the table: the KEY_DN_MODE row starts with two null names, gains "setDNMode"
    // in the first copy and keeps it when getter() makes the next.
    constexpr Binding setter(const char* p_szName) const
    {
        Binding stBinding = *this;
        stBinding.szSetter = p_szName;
        return stBinding;
    }
    // Independent of setter(): either may be used alone or in either order, since each copies the
    // whole row and replaces a single name.
    constexpr Binding getter(const char* p_szName) const
    {
        Binding stBinding = *this;
        stBinding.szGetter = p_szName;
        return stBinding;
    }
};

// Both names start as null, so a table row mentions them only where the key has them.
constexpr Binding binding(u32 p_nKey, SensorHandler p_pHandler, const char* p_szHandler)
{
    return Binding{p_nKey, p_pHandler, p_szHandler, nullptr, nullptr};
}
// A handler bound from tokens, so that its name cannot drift from it.
#define BIND(key, handler) binding(key, &ISensorController::handler, #handler)

// The handler of every key with a command, in the facts' order: the key-command map's rows are
// built from these. A key without command (stored, or carried out through its partner) has no
// row here.
constexpr Binding kBindings[] = {
    BIND(KEY__DDE_MANUAL_STRG, doIaCmd),
    BIND(KEY_BRIGHTNESS, doIaCmd),
    BIND(KEY_SATURATION, doIaCmd),
    BIND(KEY_CONTRAST, doIaCmd),
    BIND(KEY_SHARPNESS, doIaCmd),
    BIND(KEY_METER_AREA, doIaCmd),
    BIND(KEY_EXPOSE_MODE, doIaCmd),
    BIND(KEY_MAX_SHUTTER, doIaCmd),
    BIND(KEY_FIX_SHUTTER, doIaCmd),
    BIND(KEY_MIN_SHUTTER, doIaCmd),
    BIND(KEY_TRAFFIC_LEVEL, doIaCmd),
    BIND(KEY_MIN_SHUTTER_NIGHT, doIaCmd),
    BIND(KEY_MAX_SHUTTER_NIGHT, doIaCmd),
    BIND(KEY_MAX_GAIN_NIGHT, doIaCmd),
    BIND(KEY_MAX_GAIN, doIaCmd),
    BIND(KEY_FIX_GAIN, doIaCmd),
    BIND(KEY_IRIS_SWITCH, doIaCmd),
    BIND(KEY_IRIS_SPEED, doIaCmd),
    BIND(KEY_IRIS_POSITION, doIaCmd),
    BIND(KEY_IRIS_SIZE, doIaCmd),
    BIND(KEY_IRIS_UP, doIaCmd_User),
    BIND(KEY_IRIS_DOWN, doIaCmd_User),
    BIND(KEY_WB_MODE, doIaCmd),
    BIND(KEY_R_GAIN, doIaCmd),
    BIND(KEY_B_GAIN, doIaCmd),
    BIND(KEY_DN_MODE, doIaCmd).setter("setDNMode").getter("getDNMode"),
    BIND(KEY_DELAY, doIaCmd),
    BIND(KEY_IR_SWITCH, doIaCmd).setter("setIRSwitch"),
    BIND(KEY_IR_MODE, doIaCmd),
    BIND(KEY_IR_AUTO_STRG_NEAR, doIaCmd),
    BIND(KEY_IR_MANUAL_STRG_NEAR, doIaCmd),
    BIND(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd),
    BIND(KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd),
    BIND(KEY_IR_AUTO_STRG_FAR, doIaCmd),
    BIND(KEY_IR_MANUAL_STRG_FAR, doIaCmd),
    BIND(KEY_IR_ANTI_OVEREXP, doIaCmd),
    BIND(KEY_WHITE_SWITCH, doIaCmd).setter("setWhiteSwitch"),
    BIND(KEY_WHITE_MODE, doIaCmd).setter("setWhiteMode"),
    BIND(KEY_WHITE_MANUAL_STRG, doIaCmd),
    BIND(KEY_WHITE_MANUAL_STRG_MEDIUM, doIaCmd),
    BIND(KEY_WHITE_MANUAL_STRG_FAR, doIaCmd),
    BIND(KEY_2D_NR_SWITCH, doIaCmd).setter("set2DSwitch").getter("get2DSwitch"),
    BIND(KEY_2D_NR_MODE, doIaCmd).setter("set2DMode").getter("get2DMode"),
    BIND(KEY_2D_NR_STRG_A, doIaCmd).setter("set2DAutoMaxStrength").getter("get2DAutoMaxStrength"),
    BIND(KEY_2D_NR_STRG_M, doIaCmd)
        .setter("set2DManualMaxStrength")
        .getter("get2DManualMaxStrength"),
    BIND(KEY_3D_NR_SWITCH, doIaCmd).setter("set3DSwitch").getter("get3DSwitch"),
    BIND(KEY_3D_NR_MODE, doIaCmd).setter("set3DMode").getter("get3DMode"),
    BIND(KEY_3D_NR_STRG_A, doIaCmd).setter("set3DAutoMaxStrength").getter("get3DAutoMaxStrength"),
    BIND(KEY_3D_NR_STRG_M, doIaCmd)
        .setter("set3DManualMaxStrength")
        .getter("get3DManualMaxStrength"),
    BIND(KEY_WDR_MODE, doHwdr).setter("setWDRSwitch").getter("getWDRSwitch"),
    BIND(KEY_WDR_STRG, doIaCmd).setter("setWDRStrength").getter("getWDRStrength"),
    BIND(KEY_HLC_SWITCH, doIaCmd).setter("setHLCSwitch").getter("getHLCSwitch"),
    BIND(KEY_HLC_STRG, doIaCmd).setter("setHLCStrength").getter("getHLCStrength"),
    BIND(KEY_BLC_SWITCH, doIaCmd).setter("setBLCSwitch").getter("getBLCSwitch"),
    BIND(KEY_BLC_MODE, doIaCmd),
    BIND(KEY_BLC_STRG, doIaCmd).setter("setBLCStrength").getter("getBLCStrength"),
    BIND(KEY_ANTI_SHAKE_SWITCH, doDIS),
    BIND(KEY_ANTI_SHAKE_STRG, doIaCmd),
    BIND(KEY_DEFLG_SWITCH, doIaCmd).setter("setDefogSwitch").getter("getDefogSwitch"),
    BIND(KEY_DEFLG_STRG, doIaCmd).setter("setDefogStrength").getter("getDefogStrength"),
    BIND(KEY_IN_OUT_SIDE, doIaCmd),
    BIND(KEY_TEST_PARAM1, test_debugParam),
    BIND(KEY_TEST_PARAM2, test_debugParam),
    BIND(KEY_TEST_PARAM3, test_debugParam),
    BIND(KEY_TEST_PARAM4, test_debugParam),
    BIND(KEY_MIRROR, doMirror).setter("setMirrorMode").getter("getMirrorValue"),
    BIND(KEY_BEAWAY, doBeaway).setter("setBeaway").getter("getBeaway"),
    BIND(KEY_DTN_THR, doDNThr),
    BIND(KEY_NTD_THR, doDNThr),
    BIND(KEY_DN_SENSITIVITY, doDNThr),
    BIND(KEY_DTN_H, doDNTime),
    BIND(KEY_DTN_M, doDNTime),
    BIND(KEY_NTD_H, doDNTime),
    BIND(KEY_NTD_M, doDNTime),
    BIND(KEY_AUTO_FOCUS_MODE, doIaCmd),
    BIND(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd),
    BIND(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd),
    BIND(KEY_AUTO_FOCUS_ONCE, doIaCmd_User),
    BIND(KEY_LENS_RESET, doIaCmd_User),
    BIND(KEY_ZOOM_OUT, doIaCmd_User),
    BIND(KEY_ZOOM_IN, doIaCmd_User),
    BIND(KEY_FOCUS_NEAR, doIaCmd_User),
    BIND(KEY_FOCUS_FAR, doIaCmd_User),
    BIND(KEY_DIGITAL_ZOOM, doIaCmd),
    BIND(KEY_MZOOM_SPEED, doIaCmd),
    BIND(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl),
    BIND(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning),
    BIND(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning),
    BIND(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning),
    BIND(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning),
    BIND(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning),
    BIND(KEY_MF_POSITION, doIaCmd),
    BIND(KEY_MZ_POSITION, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust),
    BIND(KEY_CAP_OFF_ADJ_STEP, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust),
    BIND(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd),
    BIND(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust),
    BIND(KEY_SENSOR_FPS, doIaCmd_User),
    BIND(KEY_FREEZE, doIaCmd),
    BIND(KEY_GAMMA, doIaCmd),
    BIND(KEY_DN_AF_MODE, doIaCmd),
    BIND(KEY_NONE_COLOR_MODE, doIaCmd),
    BIND(KEY_DVE_MODE, doIaCmd),
    BIND(KEY_AUTO_TIME, doIaCmd),
    BIND(KEY_AUTO_TEMPR, doIaCmd),
    BIND(KEY_CONTROL_FFC_MODE, doIaCmd),
    BIND(KEY_IMAGES_ADJUST, doIaCmd),
    BIND(KEY_IMAGES_REGULATE, doIaCmd),
    BIND(KEY_FOCUS_SPEED_LEVEL, doIaCmd),
    BIND(KEY_DVE_TYPE, doIaCmd),
    BIND(KEY_SHUTTER_ADJUST, doIaCmdShutter),
    BIND(KEY_BACKGROUND_ADJUST, doIaCmd_User),
    BIND(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd),
    BIND(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User),
    BIND(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning),
    BIND(KEY_PANO_SAVE, doIaCmd_PanoTuning),
    BIND(KEY_PANO_RESET, doIaCmd_PanoTuning),
    BIND(KEY_PANO_PREVIEW, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ID, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_YAW_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_PITCH_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ROLL_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_YAW_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_PITCH_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ROLL_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_YAW_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_PITCH_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ROLL_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning),
    BIND(KEY_PANO_YAW_4, doIaCmd_PanoTuning),
    BIND(KEY_PANO_PITCH_4, doIaCmd_PanoTuning),
    BIND(KEY_PANO_ROLL_4, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning),
    BIND(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning),
    BIND(KEY_LIGHT_TYPE, doIaCmd).setter("setLightType"),
    BIND(KEY_LDC_SWITCH, doIaCmd),
    BIND(KEY_LDC_STRG, doIaCmd),
    BIND(KEY_WB_RG, doIaCmd),
    BIND(KEY_WB_BG, doIaCmd),
};

#undef BIND

// Taken from the array itself, so a new row needs no second edit. The value is one past the last
// valid index, which lets bindingOf use it for "not found".
constexpr u32 kBindingCount = sizeof(kBindings) / sizeof(kBindings[0]);

// The binding of a key, or kBindingCount for none.
constexpr u32 bindingOf(u32 p_nKey)
{
    u32 nAt = 0;
    // The bound is tested first: for an unbound key nAt reaches kBindingCount, and reading that
    // row would be outside the array, which the compiler rejects in a constant expression.
    while (nAt < kBindingCount && kBindings[nAt].nKey != p_nKey)
        ++nAt;
    // The first match wins, so a second row for the same key is never returned.
    // bindingsMatchTheFacts depends on this to notice duplicates.
    return nAt;
}

// Exactly the keys with a command have a handler (BIND always names one), once each: a key
// added to the facts with a command and no handler, a key bound twice, or a handler for a key
// the facts do not know, fails the build.
constexpr bool bindingsMatchTheFacts()
{
    // Counts the facts that found a row, not the rows themselves; the difference between the two
    // is what the last test looks at.
    u32 nBound = 0;
    for (const SensorKeyFacts& stFacts : kSensorKeyFacts) {
        const u32 nAt = bindingOf(stFacts.nKey);
        const bool bBound = nAt < kBindingCount;
        // Covers both directions: a command without a row and a row for a key whose command is 0
        // each make the sides differ.
        if (bBound != (stFacts.nIaCmd != 0))
            return false;
        nBound += bBound ? 1 : 0;
    }
    // Rows that no fact led to show up here. With three rows of which two carry the same key, and
    // two facts with commands, nBound ends at 2 against a kBindingCount of 3, and the result is
    // false. A row for an unknown key leaves the same gap. This counts on the facts listing each
    // key once.
    return nBound == kBindingCount;
}
// Membership and number are checked here, not order: rows that stray from the facts' order still
// compile, and bindFacts still finds them by key.
static_assert(bindingsMatchTheFacts(), "every key with a command has one handler, no other key");

// Joins one facts row with its binding. It starts from the facts, so a key without a command gets
// a catalogue row too.
constexpr SensorKeyInfo bindFacts(const SensorKeyFacts& p_stFacts)
{
    const u32 nAt = bindingOf(p_stFacts.nKey);
    // The facts are kept and the four bound pointers are null, so code that calls a handler from
    // the catalogue has to test it for null first.
    if (nAt == kBindingCount)
        return SensorKeyInfo{p_stFacts, nullptr, nullptr, nullptr, nullptr};
    const Binding& stBinding = kBindings[nAt];
    return SensorKeyInfo{p_stFacts, stBinding.pHandler, stBinding.szHandler, stBinding.szSetter,
                         stBinding.szGetter};
}

template <size_t... I>
constexpr std::array<SensorKeyInfo, sizeof...(I)> bindAll(std::index_sequence<I...>)
{
    // The outer braces belong to std::array, the inner ones to the plain array it holds.
    return {{bindFacts(kSensorKeyFacts[I])...}};
}

// Every key with what is bound to it, in the facts' order.
constexpr std::array<SensorKeyInfo, SENSOR_KEY_COUNT> kCatalogue =
    bindAll(std::make_index_sequence<SENSOR_KEY_COUNT>());

bool sameText(const char* p_szLeft, const char* p_szRight)
{
    // Two nulls do not count as equal. If they did, a search for a null name would return the
    // first key that has no setter or getter; strcmp itself must not be given a null.
    return p_szLeft != nullptr && p_szRight != nullptr && std::strcmp(p_szLeft, p_szRight) == 0;
}

// The catalogue row of a facts row: both tables keep the same order.
const SensorKeyInfo* infoOf(const SensorKeyFacts* p_pFacts)
{
    // The distance from the start of the facts is the row number: a pointer to kSensorKeyFacts[5]
    // yields kCatalogue[5]. The pointer must therefore point into that very array, not to a copy
    // of a row. Null, meaning not found, is passed on.
    return p_pFacts != nullptr ? &kCatalogue[static_cast<size_t>(p_pFacts - kSensorKeyFacts)]
                               : nullptr;
}

}  // namespace

// The rows lie in one block with static lifetime: the caller may keep the pointer, must not free
// it, and may read p_nCount rows from it.
const SensorKeyInfo* sensorKeyCatalogue(u32& p_nCount)
{
    p_nCount = SENSOR_KEY_COUNT;
    return kCatalogue.data();
}

const SensorKeyInfo* findSensorKeyInfo(u32 p_nKey)
{
    // The search runs over the facts alone; infoOf then turns the hit into the catalogue row
    // without a second search.
    return infoOf(findSensorKeyFacts(p_nKey));
}

// Looks for the key's own name as the facts hold it; names given to setter() and getter() are
// found by the two functions further down.
const SensorKeyInfo* findSensorKeyInfoByName(const std::string& p_strName)
{
    return infoOf(findSensorKeyFactsByName(p_strName.c_str()));
}

bool sensorKeyHasTraits(u32 p_nKey, u32 p_nTraits)
{
    // Traits are part of the facts, so the catalogue row is not needed for this test.
    return sensorKeyHas(findSensorKeyFacts(p_nKey), p_nTraits);
}

const SensorKeyInfo* findSensorKeyBySetter(const char* p_szName)
{
    // Iterating by reference matters: the address returned is that of the catalogue row, which
    // outlives the call, while a loop copy would be gone on return.
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        if (sameText(stInfo.szSetter, p_szName))
            return &stInfo;
    }
    // Setter names have to be unique in the table. The build check compares keys only, and of two
    // rows with the same name just the first would ever be found.
    return nullptr;
}

// A key may have a setter name and no getter name, as KEY_IR_SWITCH does, so a key that can be set
// by name cannot necessarily be read by name.
const SensorKeyInfo* findSensorKeyByGetter(const char* p_szName)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        if (sameText(stInfo.szGetter, p_szName))
            return &stInfo;
    }
    return nullptr;
}

// Field numbers start again in each record, so the trait picks the record and the number the field
// within it. For a new day-to-night threshold, field 0, doDNThr asks here for field 1 of
// SENSOR_KEY_DN_THRESHOLD to find the key of the other threshold.
const SensorKeyInfo* findSensorKeyByField(u32 p_nTrait, int p_nField)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        // One shared bit is enough for a match, so pass a single trait: a mask of two record
        // traits could return a field of either record.
        if ((stInfo.nTraits & p_nTrait) != 0 && stInfo.nRecordField == p_nField)
            return &stInfo;
    }
    // The day/night handlers accept null here and leave the field concerned at 0 unless it is the
    // one being set.
    return nullptr;
}

// False stands both for a name no key carries and for a value setParameter did not accept; the
// caller cannot tell them apart.
bool setNamedKey(ISensorController& p_objController, const char* p_szSetter, int p_nVal)
{
    const SensorKeyInfo* pInfo = findSensorKeyBySetter(p_szSetter);
    if (pInfo == nullptr)
        return false;
    // Named setters always keep the value in the current scheme.
    return p_objController.setParameter(static_cast<int>(pInfo->nKey), p_nVal, true) == SNS_SUCCESS;
}

bool getNamedKey(ISensorController& p_objController, const char* p_szGetter, int& p_nVal)
{
    // For an unknown name the function returns before p_nVal is written, so the caller's variable
    // keeps its earlier content and only the result shows whether to use it.
    const SensorKeyInfo* pInfo = findSensorKeyByGetter(p_szGetter);
    if (pInfo == nullptr)
        return false;
    return p_objController.getParameter(static_cast<int>(pInfo->nKey), p_nVal);
}
