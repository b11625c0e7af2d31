// What every parameter key is, without what carries it out: number, name, command, traits and
// the values it takes. The style code reads it here; the controller binds the handlers to it.
#pragma once

#include <cstddef>
#include <string>

#include "config/SensorKeys.h"
#include "interfaces/SensorTypes.h"

// What the rules of applying, reading, schemes and start-up do differently for a key. A key
// without traits is simply carried out by its map row and stored in the current scheme.
enum SensorKeyTrait : u32 {
    // Kept in the tables and never sent to the image pipeline.
    SENSOR_KEY_STORED_ONLY = 1u << 0,
    // Shared by the day and night schemes when schemes follow day/night: only the day scheme
    // carries it out and hands its value on to the night scheme.
    SENSOR_KEY_DAY_NIGHT_SHARED = 1u << 1,
    // Reads as "not fitted" (-1) when the table lacks the key: a style without infrared does
    // not list it, and the library must not be asked for a light that is not there.
    SENSOR_KEY_HIDDEN_WITHOUT_IR = 1u << 2,
    // The intelligent-mode key of a light-type pair (nPairKey is the ordinary key); the
    // ordinary key of a pair has nPairKey set without this trait.
    SENSOR_KEY_LIGHT_INTELLIGENT = 1u << 3,
    // Scheme 0's value decides how schemes are chosen and is copied to every user scheme.
    SENSOR_KEY_SCHEME_MODE = 1u << 4,
    // On a thermal channel the key goes straight to its own handler, before any other rule.
    SENSOR_KEY_THERMAL_OWN_HANDLER = 1u << 5,
    // On a thermal channel the key goes to the video module alone.
    SENSOR_KEY_THERMAL_VIDEO_ONLY = 1u << 6,
    // A field of the day/night threshold record (nRecordField: 0 day-to-night, 1
    // night-to-day, 2 sensitivity).
    SENSOR_KEY_DN_THRESHOLD = 1u << 7,
    // A field of the day/night time record (nRecordField: 0 to 3, in the record's order).
    SENSOR_KEY_DN_TIME = 1u << 8,
    // Sent as 0 when the plate camera switches schemes: it keeps its own day/night handling.
    SENSOR_KEY_LPR_SWITCH_OFF = 1u << 9,
    // The field-of-view alignment: posted for channel 1's sensor thread, whichever channel
    // received it.
    SENSOR_KEY_CROSS_CHANNEL = 1u << 10,
    // Restored with the automatic-exposure modes when a lens is fitted, before the others.
    SENSOR_KEY_LENS_AE_MODE = 1u << 11,
    // Restored with the automatic-exposure modes on a channel that is not thermal.
    SENSOR_KEY_AE_MODE = 1u << 12,
};

// When the style's page loses the control of a key, whatever the library's ranges say. The
// style code applies the rules in this order, so a new rule goes last.
enum SensorStyleHide : u32 {
    SENSOR_STYLE_SHOWN,
    // A placeholder row of the style: the page never shows it.
    SENSOR_STYLE_HIDE_ALWAYS,
    // Hidden unless the channel's module shows wide dynamic range.
    SENSOR_STYLE_HIDE_WITHOUT_WDR,
    // Hidden unless the channel's module shows lens distortion correction.
    SENSOR_STYLE_HIDE_WITHOUT_LDC,
    // The placeholder the beaway overlay takes the place of: hidden while the flag is set.
    SENSOR_STYLE_HIDE_WITH_BEAWAY,
};

// Values of the on/off keys (KEY_IR_SWITCH, KEY_WHITE_SWITCH).
enum SensorSwitchValue : int {
    SENSOR_SWITCH_OFF = 0,
    SENSOR_SWITCH_ON = 1,
};

// Values of KEY_SCHEME_MODE in scheme 0: how the current scheme is chosen. Any other value
// chooses as a fixed scheme and is handed to the user schemes as one.
enum SensorSchemeMode : int {
    SENSOR_SCHEME_FIXED = 0,
    SENSOR_SCHEME_BY_TIME = 1,
    SENSOR_SCHEME_BY_DAY_NIGHT = 2,
};

// Values of KEY_LIGHT_TYPE: under the intelligent type the second key of each light pair is
// in force; the others keep the first. The setter refuses a type above the last.
enum SensorLightType : int {
    SENSOR_LIGHT_TYPE_INTELLIGENT = 2,
    SENSOR_LIGHT_TYPE_MAX = 3,
};

// One value of a key with what it means ("off", "by time").
struct SensorKeyValueName {
    int nValue;
    const char* szMeaning;
};

// The values a key takes: a range, named values, both or neither (the style decides alone).
struct SensorKeyValues {
    bool bHasRange;
    int nMin;
    int nMax;
    const SensorKeyValueName* pNames;
    u32 nNames;
};

inline constexpr SensorKeyValueName kSensorSwitchValues[] = {
    {SENSOR_SWITCH_OFF, "off"},
    {SENSOR_SWITCH_ON, "on"},
};
// The labels sensorctl and its page show for the scheme rule.
inline constexpr SensorKeyValueName kSensorSchemeModeValues[] = {
    {SENSOR_SCHEME_FIXED, "fixed"},
    {SENSOR_SCHEME_BY_TIME, "by time"},
    {SENSOR_SCHEME_BY_DAY_NIGHT, "by day/night"},
};
inline constexpr SensorKeyValueName kSensorLightTypeValues[] = {
    {SENSOR_LIGHT_TYPE_INTELLIGENT, "intelligent"},
};

// One key and everything about it that holds whatever carries it out.
struct SensorKeyFacts {
    u32 nKey;
    // Name as in the key-command map ("KEY_BRIGHTNESS").
    const char* szName;
    // Image-algorithm command of its map row (0 for a row carried out by no handler and for a
    // table-only key): the controller binds a handler to exactly the keys with a command.
    u32 nIaCmd;
    // One of the rows of the key-command map; false for keys kept in the tables only.
    bool bInMap;
    // SensorKeyTrait bits.
    u32 nTraits;
    // Light-type pair partner (0: none).
    u32 nPairKey;
    // Infrared-budget partner: the strength this one shares the budget with (0: none).
    u32 nBudgetKey;
    // Value the plate camera's scheme starts with.
    bool bHasLprDefault;
    int nLprDefault;
    const char* szDescription;
    // Field index within a day/night record (SENSOR_KEY_DN_THRESHOLD, SENSOR_KEY_DN_TIME), else -1.
    int nRecordField;
    SensorStyleHide eStyleHide;
    SensorKeyValues stValues;
};

namespace sensor_key_facts {

// One row under construction: each fact is added by name where the row is written.
struct Row {
    SensorKeyFacts st;

    constexpr Row traits(u32 p_nTraits) const
    {
        Row objRow = *this;
        objRow.st.nTraits |= p_nTraits;
        return objRow;
    }
    // Light-type pair: the ordinary key names its intelligent-mode partner and the other way.
    constexpr Row pair(u32 p_nKey) const
    {
        Row objRow = *this;
        objRow.st.nPairKey = p_nKey;
        return objRow;
    }
    constexpr Row intelligentOf(u32 p_nKey) const
    {
        return pair(p_nKey).traits(SENSOR_KEY_LIGHT_INTELLIGENT);
    }
    constexpr Row budget(u32 p_nKey) const
    {
        Row objRow = *this;
        objRow.st.nBudgetKey = p_nKey;
        return objRow;
    }
    constexpr Row lpr(int p_nValue) const
    {
        Row objRow = *this;
        objRow.st.bHasLprDefault = true;
        objRow.st.nLprDefault = p_nValue;
        return objRow;
    }
    constexpr Row field(u32 p_nTrait, int p_nField) const
    {
        Row objRow = traits(p_nTrait);
        objRow.st.nRecordField = p_nField;
        return objRow;
    }
    constexpr Row style(SensorStyleHide p_eHide) const
    {
        Row objRow = *this;
        objRow.st.eStyleHide = p_eHide;
        return objRow;
    }
    constexpr Row range(int p_nMin, int p_nMax) const
    {
        Row objRow = *this;
        objRow.st.stValues.bHasRange = true;
        objRow.st.stValues.nMin = p_nMin;
        objRow.st.stValues.nMax = p_nMax;
        return objRow;
    }
    template <size_t N>
    constexpr Row values(const SensorKeyValueName (&p_astNames)[N]) const
    {
        Row objRow = *this;
        objRow.st.stValues.pNames = p_astNames;
        objRow.st.stValues.nNames = static_cast<u32>(N);
        return objRow;
    }
    constexpr operator SensorKeyFacts() const { return st; }
};

constexpr Row row(u32 p_nKey, const char* p_szName, u32 p_nIaCmd, bool p_bInMap,
                  const char* p_szDescription)
{
    return Row{{p_nKey,
                p_szName,
                p_nIaCmd,
                p_bInMap,
                0,
                0,
                0,
                false,
                0,
                p_szDescription,
                -1,
                SENSOR_STYLE_SHOWN,
                {false, 0, 0, nullptr, 0}}};
}

}  // namespace sensor_key_facts

// Rows from tokens, so that a key's name cannot drift from its number.
// A map row whose command is the key's own number:
#define MAP(key, desc) sensor_key_facts::row(key, #key, key, true, desc)
// A map row whose command differs from its key:
#define MAP_CMD(key, cmd, desc) sensor_key_facts::row(key, #key, cmd, true, desc)
// A map row without command: stored, or carried out through a partner key.
#define MAP_STORED(key, desc) sensor_key_facts::row(key, #key, 0, true, desc)
// A key kept in the tables only: no map row carries it.
#define TABLE_ONLY(key, desc) sensor_key_facts::row(key, #key, 0, false, desc)

// Every key, the map's rows first in the map's build order (the host's contract), then the
// keys kept in the tables only. Key and command numbers are separate number spaces.
inline constexpr SensorKeyFacts kSensorKeyFacts[] = {
    MAP(KEY__DDE_MANUAL_STRG, "Manual strength of the thermal detail enhancement"),
    MAP(KEY_BRIGHTNESS, "Image brightness"),
    MAP(KEY_SATURATION, "Colour saturation"),
    MAP(KEY_CONTRAST, "Image contrast"),
    MAP(KEY_SHARPNESS, "Image sharpness"),
    MAP(KEY_METER_AREA, "Area the exposure is metered on").lpr(1),
    MAP(KEY_EXPOSE_MODE, "Exposure mode (automatic, shutter or iris priority, manual)")
        .traits(SENSOR_KEY_AE_MODE),
    MAP(KEY_MAX_SHUTTER, "Slowest shutter the automatic exposure may use").lpr(18),
    MAP(KEY_FIX_SHUTTER, "Shutter of the manual exposure"),
    MAP(KEY_MIN_SHUTTER, "Fastest shutter the automatic exposure may use").lpr(20),
    MAP(KEY_TRAFFIC_LEVEL, "Exposure level of the traffic scene"),
    MAP(KEY_MIN_SHUTTER_NIGHT, "Fastest shutter at night"),
    MAP(KEY_MAX_SHUTTER_NIGHT, "Slowest shutter at night"),
    MAP(KEY_MAX_GAIN_NIGHT, "Largest gain at night"),
    MAP(KEY_MAX_GAIN, "Largest gain the automatic exposure may use"),
    MAP(KEY_FIX_GAIN, "Gain of the manual exposure"),
    MAP(KEY_IRIS_SWITCH, "Automatic iris on or off"),
    MAP(KEY_IRIS_SPEED, "Speed of the automatic iris"),
    MAP(KEY_IRIS_POSITION, "Position of the iris"),
    MAP_CMD(KEY_IRIS_SIZE, IA_CMD_IRIS_SIZE, "Opening of the iris"),
    MAP_CMD(KEY_IRIS_UP, IA_CMD_IRIS_UP, "Opens the iris one step"),
    MAP_CMD(KEY_IRIS_DOWN, IA_CMD_IRIS_DOWN, "Closes the iris one step"),
    MAP(KEY_WB_MODE, "White-balance mode"),
    MAP(KEY_R_GAIN, "Red gain of the manual white balance"),
    MAP(KEY_B_GAIN, "Blue gain of the manual white balance"),
    MAP(KEY_DN_MODE, "Day/night mode")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED | SENSOR_KEY_LPR_SWITCH_OFF)
        .lpr(0),
    MAP(KEY_DELAY, "Delay of the day/night switch"),
    MAP(KEY_IR_SWITCH, "Infrared light on or off")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .range(SENSOR_SWITCH_OFF, SENSOR_SWITCH_ON)
        .values(kSensorSwitchValues),
    MAP(KEY_IR_MODE, "Infrared light mode")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MODE_INTELL)
        .lpr(2),
    MAP(KEY_IR_AUTO_STRG_NEAR, "Automatic strength of the near infrared light"),
    MAP(KEY_IR_MANUAL_STRG_NEAR, "Manual strength of the near infrared light (percent)")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_NEAR_INTELL)
        .budget(KEY_IR_MANUAL_STRG_FAR)
        .lpr(40),
    MAP(KEY_IR_AUTO_STRG_MEDIUM, "Automatic strength of the medium infrared light"),
    MAP(KEY_IR_MANUAL_STRG_MEDIUM, "Manual strength of the medium infrared light")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_MEDIUM_INTELL),
    MAP(KEY_IR_AUTO_STRG_FAR, "Automatic strength of the far infrared light"),
    MAP(KEY_IR_MANUAL_STRG_FAR, "Manual strength of the far infrared light (percent)")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_FAR_INTELL)
        .budget(KEY_IR_MANUAL_STRG_NEAR),
    MAP(KEY_IR_ANTI_OVEREXP, "Infrared anti-overexposure"),
    MAP_CMD(KEY_WHITE_SWITCH, IA_CMD_WHITE_SWITCH, "White light on or off")
        .range(SENSOR_SWITCH_OFF, SENSOR_SWITCH_ON)
        .values(kSensorSwitchValues),
    MAP_CMD(KEY_WHITE_MODE, IA_CMD_WHITE_MODE, "White light mode").pair(KEY_WHITE_MODE_INTELL),
    MAP_CMD(KEY_WHITE_MANUAL_STRG, IA_CMD_WHITE_MANUAL_STRG,
            "Manual strength of the near white light")
        .pair(KEY_WHITE_MANUAL_STRG_INTELL),
    MAP_CMD(KEY_WHITE_MANUAL_STRG_MEDIUM, IA_CMD_WHITE_MANUAL_STRG_MEDIUM,
            "Manual strength of the medium white light")
        .pair(KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL),
    MAP_CMD(KEY_WHITE_MANUAL_STRG_FAR, IA_CMD_WHITE_MANUAL_STRG_FAR,
            "Manual strength of the far white light")
        .pair(KEY_WHITE_MANUAL_STRG_FAR_INTELL),
    MAP(KEY_2D_NR_SWITCH, "Spatial noise reduction on or off"),
    MAP(KEY_2D_NR_MODE, "Spatial noise reduction mode"),
    MAP(KEY_2D_NR_STRG_A, "Largest automatic strength of the spatial noise reduction"),
    MAP(KEY_2D_NR_STRG_M, "Manual strength of the spatial noise reduction"),
    MAP(KEY_3D_NR_SWITCH, "Temporal noise reduction on or off"),
    MAP(KEY_3D_NR_MODE, "Temporal noise reduction mode"),
    MAP(KEY_3D_NR_STRG_A, "Largest automatic strength of the temporal noise reduction"),
    MAP(KEY_3D_NR_STRG_M, "Manual strength of the temporal noise reduction"),
    MAP(KEY_WDR_MODE, "Wide dynamic range mode").style(SENSOR_STYLE_HIDE_WITHOUT_WDR),
    MAP(KEY_WDR_STRG, "Wide dynamic range strength").style(SENSOR_STYLE_HIDE_WITHOUT_WDR),
    MAP(KEY_HLC_SWITCH, "Highlight compensation on or off"),
    MAP(KEY_HLC_STRG, "Highlight compensation strength"),
    MAP(KEY_BLC_SWITCH, "Backlight compensation on or off"),
    MAP(KEY_BLC_MODE, "Backlight compensation area"),
    MAP(KEY_BLC_STRG, "Backlight compensation strength"),
    MAP(KEY_ANTI_SHAKE_SWITCH, "Electronic image stabilisation on or off")
        .traits(SENSOR_KEY_THERMAL_OWN_HANDLER),
    MAP(KEY_ANTI_SHAKE_STRG, "Electronic image stabilisation strength"),
    MAP(KEY_DEFLG_SWITCH, "Defog on or off"),
    MAP(KEY_DEFLG_STRG, "Defog strength"),
    MAP(KEY_IN_OUT_SIDE, "Indoor or outdoor scene"),
    MAP(KEY_TEST_PARAM1, "Engineering test parameter 1"),
    MAP(KEY_TEST_PARAM2, "Engineering test parameter 2"),
    MAP(KEY_TEST_PARAM3, "Engineering test parameter 3"),
    MAP(KEY_TEST_PARAM4, "Engineering test parameter 4"),
    MAP(KEY_MIRROR, "Mirror and flip of the image").traits(SENSOR_KEY_THERMAL_OWN_HANDLER),
    MAP(KEY_BEAWAY, "Beaway overlay on or off"),
    MAP(KEY_DTN_THR, "Day-to-night switching threshold")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_THRESHOLD, 0),
    MAP(KEY_NTD_THR, "Night-to-day switching threshold")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_THRESHOLD, 1),
    MAP(KEY_DN_SENSITIVITY, "Sensitivity of the day/night switch")
        .field(SENSOR_KEY_DN_THRESHOLD, 2),
    MAP(KEY_DTN_H, "Hour of the timed switch to night")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 0),
    MAP(KEY_DTN_M, "Minute of the timed switch to night")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 1),
    MAP(KEY_NTD_H, "Hour of the timed switch to day")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 2),
    MAP(KEY_NTD_M, "Minute of the timed switch to day")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 3),
    MAP(KEY_AUTO_FOCUS_MODE, "Focus mode").traits(SENSOR_KEY_LENS_AE_MODE),
    MAP(KEY_AUTO_FOCUS_NEAR_LIMIT, "Nearest distance the automatic focus may use"),
    MAP(KEY_AUTO_FOCUS_SENSITIVITY, "Sensitivity of the automatic focus"),
    MAP(KEY_AUTO_FOCUS_ONCE, "Focuses once"),
    MAP(KEY_LENS_RESET, "Resets the lens"),
    MAP(KEY_ZOOM_OUT, "Zooms out one step"),
    MAP(KEY_ZOOM_IN, "Zooms in one step"),
    MAP(KEY_FOCUS_NEAR, "Focuses nearer one step"),
    MAP(KEY_FOCUS_FAR, "Focuses farther one step"),
    MAP(KEY_DIGITAL_ZOOM, "Digital zoom on or off"),
    MAP(KEY_MZOOM_SPEED, "Speed of the motorised zoom"),
    MAP(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV,
        "Aligns the visible channel's field of view with the thermal one")
        .traits(SENSOR_KEY_CROSS_CHANNEL),
    MAP(KEY_MIXSTREAM_DISTANCE, "Distance of the mixed-stream overlay"),
    MAP(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, "Vertical offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, "Width offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, "Height offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_TYPE, "Kind of the mixed stream"),
    MAP_STORED(KEY_SCHEME_MODE, "How schemes are chosen: fixed, by time window or by day/night")
        .traits(SENSOR_KEY_SCHEME_MODE)
        .values(kSensorSchemeModeValues),
    MAP_STORED(KEY_SCHEME_START_HOUR, "Hour the scheme's time window starts")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_STORED(KEY_SCHEME_START_MIN, "Minute the scheme's time window starts")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_STORED(KEY_SCHEME_END_HOUR, "Hour the scheme's time window ends")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_STORED(KEY_SCHEME_END_MIN, "Minute the scheme's time window ends")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_STORED(KEY_EMPTY1, "Reserved row")
        .traits(SENSOR_KEY_STORED_ONLY)
        .style(SENSOR_STYLE_HIDE_ALWAYS),
    MAP_STORED(KEY_EMPTY2, "Reserved row")
        .traits(SENSOR_KEY_STORED_ONLY)
        .style(SENSOR_STYLE_HIDE_WITH_BEAWAY),
    MAP_STORED(KEY_EMPTY3, "Reserved row").traits(SENSOR_KEY_STORED_ONLY),
    MAP(KEY_MF_POSITION, "Position of the focus motor"),
    MAP(KEY_MZ_POSITION, "Position of the zoom motor"),
    MAP(KEY_CAP_OFF_ADJ_DIRECTION, "Direction of the capture-offset adjustment"),
    MAP(KEY_CAP_OFF_ADJ_STEP, "Step of the capture-offset adjustment"),
    MAP(KEY_CAP_OFF_ADJ_H_MIN, "Smallest horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_H_MAX, "Largest horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_H_CUR, "Horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_MIN, "Smallest vertical capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_MAX, "Largest vertical capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_CUR, "Vertical capture offset"),
    MAP_CMD(KEY_SENSOR_FPS, IA_CMD_SENSOR_FPS, "Frame rate of the sensor"),
    MAP(KEY_FREEZE, "Freezes the image"),
    MAP(KEY_GAMMA, "Gamma curve"),
    MAP(KEY_DN_AF_MODE, "Refocus at the day/night switch"),
    MAP(KEY_NONE_COLOR_MODE, "Pseudo-colour palette of the thermal image")
        .traits(SENSOR_KEY_THERMAL_VIDEO_ONLY),
    MAP(KEY_DVE_MODE, "Thermal detail enhancement mode"),
    MAP(KEY_AUTO_TIME, "Interval of the automatic flat-field correction"),
    MAP(KEY_AUTO_TEMPR, "Temperature change that triggers the flat-field correction"),
    MAP(KEY_CONTROL_FFC_MODE, "Flat-field correction mode"),
    MAP(KEY_IMAGES_ADJUST, "Thermal image adjustment"),
    MAP(KEY_IMAGES_REGULATE, "Thermal image regulation"),
    MAP(KEY_FOCUS_SPEED_LEVEL, "Speed of the focus motor"),
    MAP(KEY_DVE_TYPE, "Kind of the thermal detail enhancement"),
    MAP(KEY_SHUTTER_ADJUST, "Runs the thermal shutter correction"),
    MAP(KEY_BACKGROUND_ADJUST, "Runs the thermal background correction"),
    MAP(KEY_TEMPERATURE_STRIP_SWITCH, "Temperature strip of the thermal image on or off")
        .traits(SENSOR_KEY_THERMAL_VIDEO_ONLY),
    MAP(IA_CMD_UI_SHUTTER_RESET, "Resets the thermal shutter"),
    MAP(KEY_PANO_STITCH_DIST, "Stitching distance of the panorama"),
    MAP(KEY_PANO_SAVE, "Saves the panorama tuning"),
    MAP(KEY_PANO_RESET, "Resets the panorama tuning"),
    MAP(KEY_PANO_PREVIEW, "Previews the panorama tuning"),
    MAP(KEY_PANO_ADJUST_EN, "Panorama tuning on or off"),
    MAP(KEY_PANO_ID, "Panorama lens being tuned"),
    MAP(KEY_PANO_ADJUST_EN_1, "Tuning of panorama lens 1 on or off"),
    MAP(KEY_PANO_YAW_1, "Yaw of panorama lens 1"),
    MAP(KEY_PANO_PITCH_1, "Pitch of panorama lens 1"),
    MAP(KEY_PANO_ROLL_1, "Roll of panorama lens 1"),
    MAP(KEY_PANO_OFFSETX_1, "Horizontal offset of panorama lens 1"),
    MAP(KEY_PANO_OFFSETY_1, "Vertical offset of panorama lens 1"),
    MAP(KEY_PANO_ADJUST_EN_2, "Tuning of panorama lens 2 on or off"),
    MAP(KEY_PANO_YAW_2, "Yaw of panorama lens 2"),
    MAP(KEY_PANO_PITCH_2, "Pitch of panorama lens 2"),
    MAP(KEY_PANO_ROLL_2, "Roll of panorama lens 2"),
    MAP(KEY_PANO_OFFSETX_2, "Horizontal offset of panorama lens 2"),
    MAP(KEY_PANO_OFFSETY_2, "Vertical offset of panorama lens 2"),
    MAP(KEY_PANO_ADJUST_EN_3, "Tuning of panorama lens 3 on or off"),
    MAP(KEY_PANO_YAW_3, "Yaw of panorama lens 3"),
    MAP(KEY_PANO_PITCH_3, "Pitch of panorama lens 3"),
    MAP(KEY_PANO_ROLL_3, "Roll of panorama lens 3"),
    MAP(KEY_PANO_OFFSETX_3, "Horizontal offset of panorama lens 3"),
    MAP(KEY_PANO_OFFSETY_3, "Vertical offset of panorama lens 3"),
    MAP(KEY_PANO_ADJUST_EN_4, "Tuning of panorama lens 4 on or off"),
    MAP(KEY_PANO_YAW_4, "Yaw of panorama lens 4"),
    MAP(KEY_PANO_PITCH_4, "Pitch of panorama lens 4"),
    MAP(KEY_PANO_ROLL_4, "Roll of panorama lens 4"),
    MAP(KEY_PANO_OFFSETX_4, "Horizontal offset of panorama lens 4"),
    MAP(KEY_PANO_OFFSETY_4, "Vertical offset of panorama lens 4"),
    MAP_STORED(KEY_IR_MODE_INTELL, "Infrared light mode under the intelligent light type")
        .intelligentOf(KEY_IR_MODE),
    MAP_STORED(KEY_WHITE_MODE_INTELL, "White light mode under the intelligent light type")
        .intelligentOf(KEY_WHITE_MODE),
    MAP_STORED(KEY_IR_MANUAL_STRG_NEAR_INTELL,
               "Near infrared strength under the intelligent light type")
        .intelligentOf(KEY_IR_MANUAL_STRG_NEAR),
    MAP_STORED(KEY_WHITE_MANUAL_STRG_INTELL, "Near white strength under the intelligent light type")
        .intelligentOf(KEY_WHITE_MANUAL_STRG),
    MAP(KEY_LIGHT_TYPE, "Light type: which key of each light pair is in force")
        .range(0, SENSOR_LIGHT_TYPE_MAX)
        .values(kSensorLightTypeValues),
    MAP(KEY_LDC_SWITCH, "Lens distortion correction on or off")
        .style(SENSOR_STYLE_HIDE_WITHOUT_LDC),
    MAP(KEY_LDC_STRG, "Lens distortion correction strength").style(SENSOR_STYLE_HIDE_WITHOUT_LDC),
    MAP(KEY_WB_RG, "Red/green ratio of the white balance"),
    MAP(KEY_WB_BG, "Blue/green ratio of the white balance"),
    TABLE_ONLY(KEY_IR_MANUAL_STRG_MEDIUM_INTELL,
               "Medium infrared strength under the intelligent light type")
        .intelligentOf(KEY_IR_MANUAL_STRG_MEDIUM),
    TABLE_ONLY(KEY_IR_MANUAL_STRG_FAR_INTELL,
               "Far infrared strength under the intelligent light type")
        .intelligentOf(KEY_IR_MANUAL_STRG_FAR),
    TABLE_ONLY(KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL,
               "Medium white strength under the intelligent light type")
        .intelligentOf(KEY_WHITE_MANUAL_STRG_MEDIUM),
    TABLE_ONLY(KEY_WHITE_MANUAL_STRG_FAR_INTELL,
               "Far white strength under the intelligent light type")
        .intelligentOf(KEY_WHITE_MANUAL_STRG_FAR),
};

#undef MAP
#undef MAP_CMD
#undef MAP_STORED
#undef TABLE_ONLY

inline constexpr u32 SENSOR_KEY_COUNT = sizeof(kSensorKeyFacts) / sizeof(kSensorKeyFacts[0]);

// The rows of the key-command map: the run of map rows at the start of the table.
constexpr u32 countMapRows()
{
    u32 nRows = 0;
    while (nRows < SENSOR_KEY_COUNT && kSensorKeyFacts[nRows].bInMap)
        ++nRows;
    return nRows;
}
inline constexpr u32 SENSOR_KEY_MAP_ROWS = countMapRows();

// The map rows come first, and only they.
constexpr bool mapRowsComeFirst()
{
    for (u32 i = SENSOR_KEY_MAP_ROWS; i < SENSOR_KEY_COUNT; ++i) {
        if (kSensorKeyFacts[i].bInMap)
            return false;
    }
    return true;
}
static_assert(mapRowsComeFirst(), "a table-only key stands among the map's rows");

// The row of p_nKey; nullptr when unknown.
const SensorKeyFacts* findSensorKeyFacts(u32 p_nKey);
// Accepts the map name ("KEY_BRIGHTNESS") or the short name ("brightness"); nullptr when unknown.
const SensorKeyFacts* findSensorKeyFactsByName(const char* p_szName);
// Short name: map name lower-cased, a leading "key_" and then leading '_' removed
// ("KEY__DDE_MANUAL_STRG" -> "dde_manual_strg").
std::string sensorKeyShortName(const SensorKeyFacts& p_stFacts);
// True when the row carries every bit of p_nTraits.
inline bool sensorKeyHas(const SensorKeyFacts* p_pFacts, u32 p_nTraits)
{
    return p_pFacts != nullptr && (p_pFacts->nTraits & p_nTraits) == p_nTraits;
}
// What a value of the key means ("on"); nullptr when the key does not name it.
const char* sensorKeyValueMeaning(u32 p_nKey, int p_nValue);
// The named values of the key as "0 (off) and 1 (on)"; empty when it names none.
std::string sensorKeyValueNamesText(u32 p_nKey);
