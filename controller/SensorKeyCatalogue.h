// The key catalogue: the key facts with the handler and the named operations bound to each key.
#pragma once

#include <string>

#include "config/SensorKeyFacts.h"
#include "controller/ISensorController.h"

// One key: its facts and what the controller binds to it.
struct SensorKeyInfo : SensorKeyFacts {
    SensorHandler pHandler;
    // The handler's name ("doIaCmd"), or nullptr without handler.
    const char* szHandler;
    // Named setter and getter of the interface that carry the key, or nullptr.
    const char* szSetter;
    const char* szGetter;
};

// Every row, the map's rows first in map order, then the keys kept in the tables only.
const SensorKeyInfo* sensorKeyCatalogue(u32& p_nCount);
// The row of p_nKey; nullptr when unknown.
const SensorKeyInfo* findSensorKeyInfo(u32 p_nKey);
// Accepts the map name ("KEY_BRIGHTNESS") or the short name ("brightness"); nullptr when unknown.
const SensorKeyInfo* findSensorKeyInfoByName(const std::string& p_strName);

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
