// The keys sensorctl knows by number, map name and short name, read from the key catalogue.
#pragma once

#include <string>
#include <vector>

#include "interfaces/SensorTypes.h"

namespace sensorctl {

// What a field engineer asks about a key: its names, its command and whether it is stored.
struct KeyEntry {
    u32 nKey;
    std::string strName;     // map name, "KEY_BRIGHTNESS"
    std::string strShort;    // "brightness"
    u32 nIaCmd;              // image-algorithm command of its map row, 0 for none
    std::string strHandler;  // handler name, "NULL" for a key carried out through another
    bool bInMap;             // a row of the key-command map
    bool bStoredOnly;        // kept in the tables, never dispatched through its own row
    std::string strDescription;
};

// Every key in catalogue order (the map's rows first, in map order, then the keys kept in the
// tables only).
const std::vector<KeyEntry>& keyEntries();
// The entry of a key; nullptr for a key nobody knows.
const KeyEntry* findKey(u32 p_nKey);
// A key given as a number, a map name or a short name (any case); false when none matches.
bool resolveKey(const std::string& p_strWord, u32& p_nKey);
// The key's map name, or "-" for a key the map does not hold.
std::string keyName(u32 p_nKey);
// The short names closest to a misspelt key name (at most p_nMax, the closest first), for an
// "unknown key" message; empty when none is near.
std::vector<std::string> nearestKeyNames(const std::string& p_strWord, size_t p_nMax);
// The refusal of a word that names no key: "unknown key 'x' (nearest: a, b; ...)".
std::string unknownKeyText(const std::string& p_strWord);

// How the current scheme is chosen, as the key facts name the scheme mode ("by time"); the
// day/night rule wins when both flags are set, as in the sensor thread.
const char* schemeRuleLabel(bool p_bByDayNight, bool p_bByTime);

}  // namespace sensorctl
