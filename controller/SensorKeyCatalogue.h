// The key catalogue: every parameter key the library knows, declared once with its traits.
#pragma once

#include <string>

#include "controller/ISensorController.h"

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

// One key and everything the library knows about it.
struct SensorKeyInfo {
    u32 nKey;
    // Name as in the key-command map ("KEY_BRIGHTNESS").
    const char* szName;
    // Image-algorithm command of its map row (0 for a row without handler or a table-only key).
    u32 nIaCmd;
    SensorHandler pHandler;
    // The handler's name ("doIaCmd"), or nullptr without handler.
    const char* szHandler;
    // One of the 165 rows of the key-command map; false for keys kept in the tables only.
    bool bInMap;
    // SensorKeyTrait bits.
    u32 nTraits;
    // Light-type pair partner (0: none).
    u32 nPairKey;
    // Infrared-budget partner: the strength this one shares the budget with (0: none).
    u32 nBudgetKey;
    // Named setter and getter of the interface that carry the key, or nullptr.
    const char* szSetter;
    const char* szGetter;
    // Value the plate camera's scheme starts with.
    bool bHasLprDefault;
    int nLprDefault;
    const char* szDescription;
    // Field index within a day/night record (SENSOR_KEY_DN_THRESHOLD, SENSOR_KEY_DN_TIME), else -1.
    int nRecordField;
};

// Rows of the key-command map: the first rows of the catalogue.
const u32 SENSOR_KEY_MAP_ROWS = 165;

// Every row, the map's rows first in map order, then the keys kept in the tables only.
const SensorKeyInfo* sensorKeyCatalogue(u32& p_nCount);
// The row of p_nKey; nullptr when unknown.
const SensorKeyInfo* findSensorKeyInfo(u32 p_nKey);
// Accepts the map name ("KEY_BRIGHTNESS") or the short name ("brightness"); nullptr when unknown.
const SensorKeyInfo* findSensorKeyInfoByName(const std::string& p_strName);
// Short name: map name lower-cased, a leading "key_" and then leading '_' removed
// ("KEY__DDE_MANUAL_STRG" -> "dde_manual_strg").
std::string sensorKeyShortName(const SensorKeyInfo& p_stInfo);

// True when the row carries every bit of p_nTraits.
inline bool sensorKeyHas(const SensorKeyInfo* p_pInfo, u32 p_nTraits)
{
    return p_pInfo != nullptr && (p_pInfo->nTraits & p_nTraits) == p_nTraits;
}
// True when p_nKey is known and carries every bit of p_nTraits.
bool sensorKeyHasTraits(u32 p_nKey, u32 p_nTraits);
// The row whose named setter (getter) is p_szName; nullptr when none.
const SensorKeyInfo* findSensorKeyBySetter(const char* p_szName);
const SensorKeyInfo* findSensorKeyByGetter(const char* p_szName);
// The row with the trait p_nTrait and the record field p_nField; nullptr when none.
const SensorKeyInfo* findSensorKeyByField(u32 p_nTrait, int p_nField);

// The interface's named setters and getters find their key by their own name (__func__) in
// the catalogue, so that which operation carries which key is written in the rows alone.
// Each is false, without touching any key, when the catalogue names no key for p_szName.
bool setNamedKey(ISensorController& p_objController, const char* p_szSetter, int p_nVal);
bool getNamedKey(ISensorController& p_objController, const char* p_szGetter, int& p_nVal);
