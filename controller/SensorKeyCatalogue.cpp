// The key catalogue's rows and lookups; the key-command map and the key rules are built from it.
#include "controller/SensorKeyCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "config/SensorKeys.h"

namespace {

// One catalogue row under construction: each trait is added by name where the row is written.
struct Row {
    // The record under construction. Every builder call below works on a copy and returns it, so a
    // chain such as MAP(...).traits(...).lpr(2) passes a growing record from left to right, all at
    // compile time, and ends in one finished catalogue element.
    SensorKeyInfo st;

    // Adds to the traits gathered so far, so it may be called more than once in a chain and mixes
    // with the calls that set a trait themselves. KEY_DTN_THR, for example, gets
    // SENSOR_KEY_DAY_NIGHT_SHARED here and SENSOR_KEY_DN_THRESHOLD from field, and ends up with
    // both.
    constexpr Row traits(u32 p_nTraits) const
    {
        Row objRow = *this;
        // Or-ing matters: a plain assignment would drop the traits that an earlier call of the
        // chain had set.
        objRow.st.nTraits |= p_nTraits;
        return objRow;
    }
    // Light-type pair: the ordinary key names its intelligent-mode partner and the other way.
    constexpr Row pair(u32 p_nKey) const
    {
        Row objRow = *this;
        // One slot only, so a later call replaces the partner. resolveLightPair reads 0 here as
        // "no pair" and lets the record through unchanged, which is why a key numbered 0 could not
        // serve as a partner.
        objRow.st.nPairKey = p_nKey;
        return objRow;
    }
    // Writes the intelligent side of a pair. The flag is what lets resolveLightPair tell the two
    // sides apart: this row's key is in force only while the light type is 2, and its value is
    // then carried out through the partner named here, because the rows built this way have no
    // handler. Both rows of a pair must name each other, or a value set on one side would not be
    // mirrored into the other.
    constexpr Row intelligentOf(u32 p_nKey) const
    {
        return pair(p_nKey).traits(SENSOR_KEY_LIGHT_INTELLIGENT);
    }
    // Names the key whose strength counts against the same infrared budget. irBudgetExceeded adds
    // both values and refuses a sum above 100: near 60 with far 40 gives 100 and passes, near 70
    // with far 40 gives 110 and is refused. The key named here must have a catalogue row of its
    // own, since its row is read there without a null test. The near and far strengths name each
    // other, so the limit holds whichever of them is set last.
    constexpr Row budget(u32 p_nKey) const
    {
        Row objRow = *this;
        objRow.st.nBudgetKey = p_nKey;
        return objRow;
    }
    // Ties the row to a named setter of the controller. The setters pass their own __func__ to
    // setNamedKey, so the text must equal the method's name to the letter, and renaming such a
    // method means changing it here too. Only the pointer is kept, so the text has to live as long
    // as the catalogue; a string literal does.
    constexpr Row setter(const char* p_szName) const
    {
        Row objRow = *this;
        objRow.st.szSetter = p_szName;
        return objRow;
    }
    // Counterpart of setter for getNamedKey. The two are independent: KEY_IR_SWITCH has a setter
    // name and no getter name, and its getter pointer simply stays null.
    constexpr Row getter(const char* p_szName) const
    {
        Row objRow = *this;
        objRow.st.szGetter = p_szName;
        return objRow;
    }
    // Records a default value together with a flag saying that there is one. The flag is needed
    // because 0 is a real default, as KEY_DN_MODE shows with lpr(0); the number alone could not be
    // told from a row that has none.
    constexpr Row lpr(int p_nValue) const
    {
        Row objRow = *this;
        objRow.st.bHasLprDefault = true;
        objRow.st.nLprDefault = p_nValue;
        return objRow;
    }
    // Places the key in a record made of several keys: the trait says which record, the number
    // says which position in it. Both are needed because positions repeat between records:
    // KEY_DTN_THR and KEY_DTN_H are both field 0, one of the threshold record and the other of the
    // time record.
    constexpr Row field(u32 p_nTrait, int p_nField) const
    {
        // Starting from traits keeps what earlier calls added and sets the record's trait in the
        // same step, so a field number set here comes with the trait that gives it meaning.
        Row objRow = traits(p_nTrait);
        objRow.st.nRecordField = p_nField;
        return objRow;
    }
    // Implicit on purpose: kCatalogue holds plain SensorKeyInfo elements, and this conversion lets
    // each builder chain stand directly as an initialiser, without a closing call on every row.
    constexpr operator SensorKeyInfo() const { return st; }
};

// A row without traits.
constexpr Row row(u32 p_nKey, const char* p_szName, u32 p_nIaCmd, SensorHandler p_pHandler,
                  const char* p_szHandler, bool p_bInMap, const char* p_szDescription)
{
    // The values are matched to the members of SensorKeyInfo by position, so a member added or
    // moved there must be followed here. Zero stands for no traits and no partner key, null for no
    // setter or getter name. The record field starts at -1 instead, because 0 is the first real
    // field position.
    return Row{{p_nKey, p_szName, p_nIaCmd, p_pHandler, p_szHandler, p_bInMap, 0, 0, 0, nullptr,
                nullptr, false, 0, p_szDescription, -1}};
}

// Rows from tokens, so that a key's name and its handler's name cannot drift from them.
// A map row whose command is the key's own number:
#define MAP(key, handler, desc) \
    row(key, #key, key, &ISensorController::handler, #handler, true, desc)
// A map row whose command differs from its key:
#define MAP_CMD(key, cmd, handler, desc) \
    row(key, #key, cmd, &ISensorController::handler, #handler, true, desc)
// A map row without handler: stored, or carried out through a partner key.
#define MAP_NONE(key, desc) row(key, #key, 0, nullptr, nullptr, true, desc)
// A key kept in the tables only: no map row carries it.
#define TABLE_ONLY(key, desc) row(key, #key, 0, nullptr, nullptr, false, desc)

// Every key, the map's 165 rows first in build order. Key and command numbers are separate
// number spaces.
constexpr SensorKeyInfo kCatalogue[] = {
    MAP(KEY__DDE_MANUAL_STRG, doIaCmd, "Manual strength of the thermal detail enhancement"),
    MAP(KEY_BRIGHTNESS, doIaCmd, "Image brightness"),
    MAP(KEY_SATURATION, doIaCmd, "Colour saturation"),
    MAP(KEY_CONTRAST, doIaCmd, "Image contrast"),
    MAP(KEY_SHARPNESS, doIaCmd, "Image sharpness"),
    MAP(KEY_METER_AREA, doIaCmd, "Area the exposure is metered on").lpr(1),
    MAP(KEY_EXPOSE_MODE, doIaCmd, "Exposure mode (automatic, shutter or iris priority, manual)")
        .traits(SENSOR_KEY_AE_MODE),
    MAP(KEY_MAX_SHUTTER, doIaCmd, "Slowest shutter the automatic exposure may use").lpr(18),
    MAP(KEY_FIX_SHUTTER, doIaCmd, "Shutter of the manual exposure"),
    MAP(KEY_MIN_SHUTTER, doIaCmd, "Fastest shutter the automatic exposure may use").lpr(20),
    MAP(KEY_TRAFFIC_LEVEL, doIaCmd, "Exposure level of the traffic scene"),
    MAP(KEY_MIN_SHUTTER_NIGHT, doIaCmd, "Fastest shutter at night"),
    MAP(KEY_MAX_SHUTTER_NIGHT, doIaCmd, "Slowest shutter at night"),
    MAP(KEY_MAX_GAIN_NIGHT, doIaCmd, "Largest gain at night"),
    MAP(KEY_MAX_GAIN, doIaCmd, "Largest gain the automatic exposure may use"),
    MAP(KEY_FIX_GAIN, doIaCmd, "Gain of the manual exposure"),
    MAP(KEY_IRIS_SWITCH, doIaCmd, "Automatic iris on or off"),
    MAP(KEY_IRIS_SPEED, doIaCmd, "Speed of the automatic iris"),
    MAP(KEY_IRIS_POSITION, doIaCmd, "Position of the iris"),
    MAP_CMD(KEY_IRIS_SIZE, IA_CMD_IRIS_SIZE, doIaCmd, "Opening of the iris"),
    MAP_CMD(KEY_IRIS_UP, IA_CMD_IRIS_UP, doIaCmd_User, "Opens the iris one step"),
    MAP_CMD(KEY_IRIS_DOWN, IA_CMD_IRIS_DOWN, doIaCmd_User, "Closes the iris one step"),
    MAP(KEY_WB_MODE, doIaCmd, "White-balance mode"),
    MAP(KEY_R_GAIN, doIaCmd, "Red gain of the manual white balance"),
    MAP(KEY_B_GAIN, doIaCmd, "Blue gain of the manual white balance"),
    MAP(KEY_DN_MODE, doIaCmd, "Day/night mode")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED | SENSOR_KEY_LPR_SWITCH_OFF)
        .setter("setDNMode")
        .getter("getDNMode")
        .lpr(0),
    MAP(KEY_DELAY, doIaCmd, "Delay of the day/night switch"),
    MAP(KEY_IR_SWITCH, doIaCmd, "Infrared light on or off")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .setter("setIRSwitch"),
    MAP(KEY_IR_MODE, doIaCmd, "Infrared light mode")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MODE_INTELL)
        .lpr(2),
    MAP(KEY_IR_AUTO_STRG_NEAR, doIaCmd, "Automatic strength of the near infrared light"),
    MAP(KEY_IR_MANUAL_STRG_NEAR, doIaCmd, "Manual strength of the near infrared light (percent)")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_NEAR_INTELL)
        .budget(KEY_IR_MANUAL_STRG_FAR)
        .lpr(40),
    MAP(KEY_IR_AUTO_STRG_MEDIUM, doIaCmd, "Automatic strength of the medium infrared light"),
    MAP(KEY_IR_MANUAL_STRG_MEDIUM, doIaCmd, "Manual strength of the medium infrared light")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_MEDIUM_INTELL),
    MAP(KEY_IR_AUTO_STRG_FAR, doIaCmd, "Automatic strength of the far infrared light"),
    MAP(KEY_IR_MANUAL_STRG_FAR, doIaCmd, "Manual strength of the far infrared light (percent)")
        .traits(SENSOR_KEY_HIDDEN_WITHOUT_IR)
        .pair(KEY_IR_MANUAL_STRG_FAR_INTELL)
        .budget(KEY_IR_MANUAL_STRG_NEAR),
    MAP(KEY_IR_ANTI_OVEREXP, doIaCmd, "Infrared anti-overexposure"),
    MAP_CMD(KEY_WHITE_SWITCH, IA_CMD_WHITE_SWITCH, doIaCmd, "White light on or off")
        .setter("setWhiteSwitch"),
    MAP_CMD(KEY_WHITE_MODE, IA_CMD_WHITE_MODE, doIaCmd, "White light mode")
        .pair(KEY_WHITE_MODE_INTELL)
        .setter("setWhiteMode"),
    MAP_CMD(KEY_WHITE_MANUAL_STRG, IA_CMD_WHITE_MANUAL_STRG, doIaCmd,
            "Manual strength of the near white light")
        .pair(KEY_WHITE_MANUAL_STRG_INTELL),
    MAP_CMD(KEY_WHITE_MANUAL_STRG_MEDIUM, IA_CMD_WHITE_MANUAL_STRG_MEDIUM, doIaCmd,
            "Manual strength of the medium white light")
        .pair(KEY_WHITE_MANUAL_STRG_MEDIUM_INTELL),
    MAP_CMD(KEY_WHITE_MANUAL_STRG_FAR, IA_CMD_WHITE_MANUAL_STRG_FAR, doIaCmd,
            "Manual strength of the far white light")
        .pair(KEY_WHITE_MANUAL_STRG_FAR_INTELL),
    MAP(KEY_2D_NR_SWITCH, doIaCmd, "Spatial noise reduction on or off")
        .setter("set2DSwitch")
        .getter("get2DSwitch"),
    MAP(KEY_2D_NR_MODE, doIaCmd, "Spatial noise reduction mode")
        .setter("set2DMode")
        .getter("get2DMode"),
    MAP(KEY_2D_NR_STRG_A, doIaCmd, "Largest automatic strength of the spatial noise reduction")
        .setter("set2DAutoMaxStrength")
        .getter("get2DAutoMaxStrength"),
    MAP(KEY_2D_NR_STRG_M, doIaCmd, "Manual strength of the spatial noise reduction")
        .setter("set2DManualMaxStrength")
        .getter("get2DManualMaxStrength"),
    MAP(KEY_3D_NR_SWITCH, doIaCmd, "Temporal noise reduction on or off")
        .setter("set3DSwitch")
        .getter("get3DSwitch"),
    MAP(KEY_3D_NR_MODE, doIaCmd, "Temporal noise reduction mode")
        .setter("set3DMode")
        .getter("get3DMode"),
    MAP(KEY_3D_NR_STRG_A, doIaCmd, "Largest automatic strength of the temporal noise reduction")
        .setter("set3DAutoMaxStrength")
        .getter("get3DAutoMaxStrength"),
    MAP(KEY_3D_NR_STRG_M, doIaCmd, "Manual strength of the temporal noise reduction")
        .setter("set3DManualMaxStrength")
        .getter("get3DManualMaxStrength"),
    MAP(KEY_WDR_MODE, doHwdr, "Wide dynamic range mode")
        .setter("setWDRSwitch")
        .getter("getWDRSwitch"),
    MAP(KEY_WDR_STRG, doIaCmd, "Wide dynamic range strength")
        .setter("setWDRStrength")
        .getter("getWDRStrength"),
    MAP(KEY_HLC_SWITCH, doIaCmd, "Highlight compensation on or off")
        .setter("setHLCSwitch")
        .getter("getHLCSwitch"),
    MAP(KEY_HLC_STRG, doIaCmd, "Highlight compensation strength")
        .setter("setHLCStrength")
        .getter("getHLCStrength"),
    MAP(KEY_BLC_SWITCH, doIaCmd, "Backlight compensation on or off")
        .setter("setBLCSwitch")
        .getter("getBLCSwitch"),
    MAP(KEY_BLC_MODE, doIaCmd, "Backlight compensation area"),
    MAP(KEY_BLC_STRG, doIaCmd, "Backlight compensation strength")
        .setter("setBLCStrength")
        .getter("getBLCStrength"),
    MAP(KEY_ANTI_SHAKE_SWITCH, doDIS, "Electronic image stabilisation on or off")
        .traits(SENSOR_KEY_THERMAL_OWN_HANDLER),
    MAP(KEY_ANTI_SHAKE_STRG, doIaCmd, "Electronic image stabilisation strength"),
    MAP(KEY_DEFLG_SWITCH, doIaCmd, "Defog on or off")
        .setter("setDefogSwitch")
        .getter("getDefogSwitch"),
    MAP(KEY_DEFLG_STRG, doIaCmd, "Defog strength")
        .setter("setDefogStrength")
        .getter("getDefogStrength"),
    MAP(KEY_IN_OUT_SIDE, doIaCmd, "Indoor or outdoor scene"),
    MAP(KEY_TEST_PARAM1, test_debugParam, "Engineering test parameter 1"),
    MAP(KEY_TEST_PARAM2, test_debugParam, "Engineering test parameter 2"),
    MAP(KEY_TEST_PARAM3, test_debugParam, "Engineering test parameter 3"),
    MAP(KEY_TEST_PARAM4, test_debugParam, "Engineering test parameter 4"),
    MAP(KEY_MIRROR, doMirror, "Mirror and flip of the image")
        .traits(SENSOR_KEY_THERMAL_OWN_HANDLER)
        .setter("setMirrorMode")
        .getter("getMirrorValue"),
    MAP(KEY_BEAWAY, doBeaway, "Beaway overlay on or off").setter("setBeaway").getter("getBeaway"),
    MAP(KEY_DTN_THR, doDNThr, "Day-to-night switching threshold")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_THRESHOLD, 0),
    MAP(KEY_NTD_THR, doDNThr, "Night-to-day switching threshold")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_THRESHOLD, 1),
    MAP(KEY_DN_SENSITIVITY, doDNThr, "Sensitivity of the day/night switch")
        .field(SENSOR_KEY_DN_THRESHOLD, 2),
    MAP(KEY_DTN_H, doDNTime, "Hour of the timed switch to night")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 0),
    MAP(KEY_DTN_M, doDNTime, "Minute of the timed switch to night")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 1),
    MAP(KEY_NTD_H, doDNTime, "Hour of the timed switch to day")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 2),
    MAP(KEY_NTD_M, doDNTime, "Minute of the timed switch to day")
        .traits(SENSOR_KEY_DAY_NIGHT_SHARED)
        .field(SENSOR_KEY_DN_TIME, 3),
    MAP(KEY_AUTO_FOCUS_MODE, doIaCmd, "Focus mode").traits(SENSOR_KEY_LENS_AE_MODE),
    MAP(KEY_AUTO_FOCUS_NEAR_LIMIT, doIaCmd, "Nearest distance the automatic focus may use"),
    MAP(KEY_AUTO_FOCUS_SENSITIVITY, doIaCmd, "Sensitivity of the automatic focus"),
    MAP(KEY_AUTO_FOCUS_ONCE, doIaCmd_User, "Focuses once"),
    MAP(KEY_LENS_RESET, doIaCmd_User, "Resets the lens"),
    MAP(KEY_ZOOM_OUT, doIaCmd_User, "Zooms out one step"),
    MAP(KEY_ZOOM_IN, doIaCmd_User, "Zooms in one step"),
    MAP(KEY_FOCUS_NEAR, doIaCmd_User, "Focuses nearer one step"),
    MAP(KEY_FOCUS_FAR, doIaCmd_User, "Focuses farther one step"),
    MAP(KEY_DIGITAL_ZOOM, doIaCmd, "Digital zoom on or off"),
    MAP(KEY_MZOOM_SPEED, doIaCmd, "Speed of the motorised zoom"),
    MAP(KEY_MIXSTREAM_THERMAL_TO_VISION_SYNC_FOV, doIoCrtl,
        "Aligns the visible channel's field of view with the thermal one")
        .traits(SENSOR_KEY_CROSS_CHANNEL),
    MAP(KEY_MIXSTREAM_DISTANCE, doIaCmd_PanoTuning, "Distance of the mixed-stream overlay"),
    MAP(KEY_MIXSTREAM_DISTANCE_Y_OFFSET, doIaCmd_PanoTuning, "Vertical offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_DISTANCE_WIDTH_OFFSET, doIaCmd_PanoTuning,
        "Width offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_DISTANCE_HEIGHT_OFFSET, doIaCmd_PanoTuning,
        "Height offset of the mixed stream"),
    MAP(KEY_MIXSTREAM_TYPE, doIaCmd_PanoTuning, "Kind of the mixed stream"),
    MAP_NONE(KEY_SCHEME_MODE, "How schemes are chosen: fixed, by time window or by day/night")
        .traits(SENSOR_KEY_SCHEME_MODE),
    MAP_NONE(KEY_SCHEME_START_HOUR, "Hour the scheme's time window starts")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_SCHEME_START_MIN, "Minute the scheme's time window starts")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_SCHEME_END_HOUR, "Hour the scheme's time window ends")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_SCHEME_END_MIN, "Minute the scheme's time window ends")
        .traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_EMPTY1, "Reserved row").traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_EMPTY2, "Reserved row").traits(SENSOR_KEY_STORED_ONLY),
    MAP_NONE(KEY_EMPTY3, "Reserved row").traits(SENSOR_KEY_STORED_ONLY),
    MAP(KEY_MF_POSITION, doIaCmd, "Position of the focus motor"),
    MAP(KEY_MZ_POSITION, doIaCmd, "Position of the zoom motor"),
    MAP(KEY_CAP_OFF_ADJ_DIRECTION, doImageAdjust, "Direction of the capture-offset adjustment"),
    MAP(KEY_CAP_OFF_ADJ_STEP, doIaCmd, "Step of the capture-offset adjustment"),
    MAP(KEY_CAP_OFF_ADJ_H_MIN, doIaCmd, "Smallest horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_H_MAX, doIaCmd, "Largest horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_H_CUR, doImageAdjust, "Horizontal capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_MIN, doIaCmd, "Smallest vertical capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_MAX, doIaCmd, "Largest vertical capture offset"),
    MAP(KEY_CAP_OFF_ADJ_V_CUR, doImageAdjust, "Vertical capture offset"),
    MAP_CMD(KEY_SENSOR_FPS, IA_CMD_SENSOR_FPS, doIaCmd_User, "Frame rate of the sensor"),
    MAP(KEY_FREEZE, doIaCmd, "Freezes the image"),
    MAP(KEY_GAMMA, doIaCmd, "Gamma curve"),
    MAP(KEY_DN_AF_MODE, doIaCmd, "Refocus at the day/night switch"),
    MAP(KEY_NONE_COLOR_MODE, doIaCmd, "Pseudo-colour palette of the thermal image")
        .traits(SENSOR_KEY_THERMAL_VIDEO_ONLY),
    MAP(KEY_DVE_MODE, doIaCmd, "Thermal detail enhancement mode"),
    MAP(KEY_AUTO_TIME, doIaCmd, "Interval of the automatic flat-field correction"),
    MAP(KEY_AUTO_TEMPR, doIaCmd, "Temperature change that triggers the flat-field correction"),
    MAP(KEY_CONTROL_FFC_MODE, doIaCmd, "Flat-field correction mode"),
    MAP(KEY_IMAGES_ADJUST, doIaCmd, "Thermal image adjustment"),
    MAP(KEY_IMAGES_REGULATE, doIaCmd, "Thermal image regulation"),
    MAP(KEY_FOCUS_SPEED_LEVEL, doIaCmd, "Speed of the focus motor"),
    MAP(KEY_DVE_TYPE, doIaCmd, "Kind of the thermal detail enhancement"),
    MAP(KEY_SHUTTER_ADJUST, doIaCmdShutter, "Runs the thermal shutter correction"),
    MAP(KEY_BACKGROUND_ADJUST, doIaCmd_User, "Runs the thermal background correction"),
    MAP(KEY_TEMPERATURE_STRIP_SWITCH, doIaCmd, "Temperature strip of the thermal image on or off")
        .traits(SENSOR_KEY_THERMAL_VIDEO_ONLY),
    MAP(IA_CMD_UI_SHUTTER_RESET, doIaCmd_User, "Resets the thermal shutter"),
    MAP(KEY_PANO_STITCH_DIST, doIaCmd_PanoTuning, "Stitching distance of the panorama"),
    MAP(KEY_PANO_SAVE, doIaCmd_PanoTuning, "Saves the panorama tuning"),
    MAP(KEY_PANO_RESET, doIaCmd_PanoTuning, "Resets the panorama tuning"),
    MAP(KEY_PANO_PREVIEW, doIaCmd_PanoTuning, "Previews the panorama tuning"),
    MAP(KEY_PANO_ADJUST_EN, doIaCmd_PanoTuning, "Panorama tuning on or off"),
    MAP(KEY_PANO_ID, doIaCmd_PanoTuning, "Panorama lens being tuned"),
    MAP(KEY_PANO_ADJUST_EN_1, doIaCmd_PanoTuning, "Tuning of panorama lens 1 on or off"),
    MAP(KEY_PANO_YAW_1, doIaCmd_PanoTuning, "Yaw of panorama lens 1"),
    MAP(KEY_PANO_PITCH_1, doIaCmd_PanoTuning, "Pitch of panorama lens 1"),
    MAP(KEY_PANO_ROLL_1, doIaCmd_PanoTuning, "Roll of panorama lens 1"),
    MAP(KEY_PANO_OFFSETX_1, doIaCmd_PanoTuning, "Horizontal offset of panorama lens 1"),
    MAP(KEY_PANO_OFFSETY_1, doIaCmd_PanoTuning, "Vertical offset of panorama lens 1"),
    MAP(KEY_PANO_ADJUST_EN_2, doIaCmd_PanoTuning, "Tuning of panorama lens 2 on or off"),
    MAP(KEY_PANO_YAW_2, doIaCmd_PanoTuning, "Yaw of panorama lens 2"),
    MAP(KEY_PANO_PITCH_2, doIaCmd_PanoTuning, "Pitch of panorama lens 2"),
    MAP(KEY_PANO_ROLL_2, doIaCmd_PanoTuning, "Roll of panorama lens 2"),
    MAP(KEY_PANO_OFFSETX_2, doIaCmd_PanoTuning, "Horizontal offset of panorama lens 2"),
    MAP(KEY_PANO_OFFSETY_2, doIaCmd_PanoTuning, "Vertical offset of panorama lens 2"),
    MAP(KEY_PANO_ADJUST_EN_3, doIaCmd_PanoTuning, "Tuning of panorama lens 3 on or off"),
    MAP(KEY_PANO_YAW_3, doIaCmd_PanoTuning, "Yaw of panorama lens 3"),
    MAP(KEY_PANO_PITCH_3, doIaCmd_PanoTuning, "Pitch of panorama lens 3"),
    MAP(KEY_PANO_ROLL_3, doIaCmd_PanoTuning, "Roll of panorama lens 3"),
    MAP(KEY_PANO_OFFSETX_3, doIaCmd_PanoTuning, "Horizontal offset of panorama lens 3"),
    MAP(KEY_PANO_OFFSETY_3, doIaCmd_PanoTuning, "Vertical offset of panorama lens 3"),
    MAP(KEY_PANO_ADJUST_EN_4, doIaCmd_PanoTuning, "Tuning of panorama lens 4 on or off"),
    MAP(KEY_PANO_YAW_4, doIaCmd_PanoTuning, "Yaw of panorama lens 4"),
    MAP(KEY_PANO_PITCH_4, doIaCmd_PanoTuning, "Pitch of panorama lens 4"),
    MAP(KEY_PANO_ROLL_4, doIaCmd_PanoTuning, "Roll of panorama lens 4"),
    MAP(KEY_PANO_OFFSETX_4, doIaCmd_PanoTuning, "Horizontal offset of panorama lens 4"),
    MAP(KEY_PANO_OFFSETY_4, doIaCmd_PanoTuning, "Vertical offset of panorama lens 4"),
    MAP_NONE(KEY_IR_MODE_INTELL, "Infrared light mode under the intelligent light type")
        .intelligentOf(KEY_IR_MODE),
    MAP_NONE(KEY_WHITE_MODE_INTELL, "White light mode under the intelligent light type")
        .intelligentOf(KEY_WHITE_MODE),
    MAP_NONE(KEY_IR_MANUAL_STRG_NEAR_INTELL,
             "Near infrared strength under the intelligent light type")
        .intelligentOf(KEY_IR_MANUAL_STRG_NEAR),
    MAP_NONE(KEY_WHITE_MANUAL_STRG_INTELL, "Near white strength under the intelligent light type")
        .intelligentOf(KEY_WHITE_MANUAL_STRG),
    MAP(KEY_LIGHT_TYPE, doIaCmd, "Light type: which key of each light pair is in force")
        .setter("setLightType"),
    MAP(KEY_LDC_SWITCH, doIaCmd, "Lens distortion correction on or off"),
    MAP(KEY_LDC_STRG, doIaCmd, "Lens distortion correction strength"),
    MAP(KEY_WB_RG, doIaCmd, "Red/green ratio of the white balance"),
    MAP(KEY_WB_BG, doIaCmd, "Blue/green ratio of the white balance"),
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
#undef MAP_NONE
#undef TABLE_ONLY

// Taken from the array itself, so a new row is counted without a second edit; the map check below
// and sensorKeyCatalogue both depend on it.
constexpr u32 kCatalogueCount = sizeof(kCatalogue) / sizeof(kCatalogue[0]);

// The map is the run of rows at the start of the catalogue.
constexpr bool mapRowsComeFirst(u32 p_nMapRows)
{
    // Walks the whole catalogue and not just the map's part, so that a map row standing after the
    // run is caught as well as a gap inside it.
    for (u32 i = 0; i < kCatalogueCount; ++i) {
        // The row's flag must agree with its position. For 165 map rows, index 164 has to be a map
        // row and index 165 must not be one; a single disagreement in either direction ends the
        // check.
        if (kCatalogue[i].bInMap != (i < p_nMapRows))
            return false;
    }
    return true;
}
// Stops the build when the rows and the constant disagree. A new map row therefore goes above the
// first TABLE_ONLY row, and SENSOR_KEY_MAP_ROWS has to grow by one with it; a new TABLE_ONLY row
// goes after the run and leaves the constant alone.
static_assert(mapRowsComeFirst(SENSOR_KEY_MAP_ROWS), "the map's 165 rows open the catalogue");

// Prefix the map names of keys carry and the short names drop.
const char kKeyPrefix[] = "key_";

// Compares two names where either may be absent. Null matches nothing, not even another null: rows
// without a setter or getter hold a null pointer, and if two nulls were equal, a search for a null
// name would return the first such row. The tests also have to come before strcmp, which must not
// be given a null pointer.
bool sameText(const char* p_szLeft, const char* p_szRight)
{
    return p_szLeft != nullptr && p_szRight != nullptr && std::strcmp(p_szLeft, p_szRight) == 0;
}

}  // namespace

// Hands out the catalogue itself, not a copy: the pointer is never null, stays valid for the whole
// run of the program and must not be freed. The rows come in the order written above, so the first
// SENSOR_KEY_MAP_ROWS of them are exactly the map's rows.
const SensorKeyInfo* sensorKeyCatalogue(u32& p_nCount)
{
    p_nCount = kCatalogueCount;
    return kCatalogue;
}

// Finds a row by key number with a binary search, or gives null for a key the catalogue does not
// hold. Callers have to expect null, because a parameter text or a host call can name any number.
// The pointer leads into kCatalogue, so it may be kept, and two lookups of one key give the same
// address.
const SensorKeyInfo* findSensorKeyInfo(u32 p_nKey)
{
    // Every applied record asks for its row several times: the rows by key, sorted once
    // (thread-safe as a function-local static).
    static const std::vector<const SensorKeyInfo*> s_vecByKey = [] {
        // Pointers are collected, not copies, so that the result refers to the catalogue's own
        // rows and the catalogue keeps its build order, on which the map depends.
        std::vector<const SensorKeyInfo*> vecRows;
        for (const SensorKeyInfo& stInfo : kCatalogue)
            vecRows.push_back(&stInfo);
        // The search below is valid only on rows in ascending key order. Key numbers must also be
        // unique: std::sort keeps no order among equal elements, so with two rows of the same key
        // it would be open which one a lookup returns.
        std::sort(vecRows.begin(), vecRows.end(),
                  [](const SensorKeyInfo* p_pLeft, const SensorKeyInfo* p_pRight) {
                      // Orders by the same member as the comparison in the search; the two have to
                      // change together.
                      return p_pLeft->nKey < p_pRight->nKey;
                  });
        // Runs on the first lookup only; later calls find the finished list and do not change it,
        // so they can read it from several threads at once.
        return vecRows;
    }();
    // Gives the first row whose key is not smaller than the wanted one, which is either the row
    // itself or the place where it would stand.
    auto it = std::lower_bound(
        s_vecByKey.begin(), s_vecByKey.end(), p_nKey,
        [](const SensorKeyInfo* p_pRow, u32 p_nWanted) { return p_pRow->nKey < p_nWanted; });
    // The position alone proves nothing, so the key is compared again. With rows 10, 20 and 30,
    // asking for 20 lands on 20 and returns it; asking for 25 lands on 30 and returns null; asking
    // for 40 lands on the end, which must be ruled out before it is dereferenced.
    return it != s_vecByKey.end() && (*it)->nKey == p_nKey ? *it : nullptr;
}

// Accepts a key's full name as written in the catalogue or its short name, and is case-sensitive
// for both: "KEY_BRIGHTNESS" and "brightness" find the same row, "key_brightness" finds none. It
// goes through the rows one by one and may build a short name for each, so it costs far more than
// the lookup by number.
const SensorKeyInfo* findSensorKeyInfoByName(const std::string& p_strName)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        // The short name is built only when the full name did not match. The first matching row
        // wins, so a new key's short name must not equal that of another row.
        if (p_strName == stInfo.szName || p_strName == sensorKeyShortName(stInfo))
            return &stInfo;
    }
    return nullptr;
}

// Derives the short name in three steps: lower case, prefix off, leading underscores off.
// KEY__DDE_MANUAL_STRG becomes "key__dde_manual_strg", then "_dde_manual_strg", then
// "dde_manual_strg". findSensorKeyInfoByName compares against this result, so a change here also
// changes which names are accepted there.
std::string sensorKeyShortName(const SensorKeyInfo& p_stInfo)
{
    std::string strName = p_stInfo.szName;
    // The cast to unsigned char in the body is required: std::tolower is undefined for a negative
    // value other than EOF, which a plain char can hold.
    for (char& chName : strName)
        chName = static_cast<char>(std::tolower(static_cast<unsigned char>(chName)));
    // Works only after the lowering above, since the prefix is in lower case. sizeof counts the
    // terminating zero, hence the minus one: 4 characters are compared and erased. A name without
    // the prefix, such as IA_CMD_UI_SHUTTER_RESET, keeps all its words.
    if (strName.compare(0, sizeof(kKeyPrefix) - 1, kKeyPrefix) == 0)
        strName.erase(0, sizeof(kKeyPrefix) - 1);
    // Needed for names with a second underscore after the prefix, which would otherwise show up at
    // the front of the short name.
    size_t nStart = strName.find_first_not_of('_');
    // A name with nothing left but underscores gives an empty string; without the test, substr
    // would throw for a start position of npos.
    return nStart == std::string::npos ? std::string() : strName.substr(nStart);
}

// Shortcut for callers that hold only the key number, as shareDayNight and doIoCrtl do. Each call
// searches for the row again, so code asking several questions about one key should fetch the row
// once and use sensorKeyHas on it, the way applyDirectRule does.
bool sensorKeyHasTraits(u32 p_nKey, u32 p_nTraits)
{
    return sensorKeyHas(findSensorKeyInfo(p_nKey), p_nTraits);
}

// Looks a row up by the exact name of a controller setter; rows without a setter name are passed
// over. The first match wins, so a setter name may stand on one row only, or the later row could
// not be reached through it.
const SensorKeyInfo* findSensorKeyBySetter(const char* p_szName)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        if (sameText(stInfo.szSetter, p_szName))
            return &stInfo;
    }
    // Null tells setNamedKey that no key belongs to the name, and it then fails without touching
    // the controller.
    return nullptr;
}

// Same search over the getter names. Setter and getter names are kept apart, so a setter's name
// finds nothing here.
const SensorKeyInfo* findSensorKeyByGetter(const char* p_szName)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        if (sameText(stInfo.szGetter, p_szName))
            return &stInfo;
    }
    return nullptr;
}

// Turns a position in a record back into the key that holds it: SENSOR_KEY_DN_TIME with field 2
// gives KEY_NTD_H. doDNTime asks for fields 0 to 3 to fill a whole record from the scheme table,
// and doDNThr asks for the other threshold, field 1 when field 0 arrived and the reverse.
const SensorKeyInfo* findSensorKeyByField(u32 p_nTrait, int p_nField)
{
    for (const SensorKeyInfo& stInfo : kCatalogue) {
        // The trait has to be tested along with the number, since the threshold and time records
        // both count from 0. A row outside any record holds -1 and so matches no real position.
        if ((stInfo.nTraits & p_nTrait) != 0 && stInfo.nRecordField == p_nField)
            return &stInfo;
    }
    // Both handlers test for null and leave that field of their record at 0.
    return nullptr;
}

// Common body of the named setters: name to row, row to key number, then setParameter, which takes
// the host lock and runs the usual record rules. The value is passed on as a copy, so a handler
// that replaces it, as doHwdr does with 0 on a channel without that feature, changes what is
// stored but not the caller's variable. True means that no step reported a failure; it is also the
// answer when the value already equals the stored one and no command was sent.
bool setNamedKey(ISensorController& p_objController, const char* p_szSetter, int p_nVal)
{
    // The key often cannot be guessed from the method: "setWDRSwitch" leads to KEY_WDR_MODE and
    // "setDefogSwitch" to KEY_DEFLG_SWITCH. The catalogue row is the only link between them.
    const SensorKeyInfo* pInfo = findSensorKeyBySetter(p_szSetter);
    if (pInfo == nullptr)
        return false;
    // Named setters always keep the value in the current scheme.
    return p_objController.setParameter(static_cast<int>(pInfo->nKey), p_nVal, true) == SNS_SUCCESS;
}

// Reading counterpart of setNamedKey: the getter's name selects the key, and getParameter delivers
// the value through the reference.
bool getNamedKey(ISensorController& p_objController, const char* p_szGetter, int& p_nVal)
{
    const SensorKeyInfo* pInfo = findSensorKeyByGetter(p_szGetter);
    // Leaves before p_nVal is written, so for a name without a row the caller's variable keeps its
    // old content and only the result tells that nothing was read.
    if (pInfo == nullptr)
        return false;
    // getParameter already answers with a truth value, so its result is passed on as it is,
    // whereas setParameter's status code has to be compared with SNS_SUCCESS first.
    return p_objController.getParameter(static_cast<int>(pInfo->nKey), p_nVal);
}
