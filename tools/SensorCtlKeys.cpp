// Key names and traits for sensorctl, read from the library's key catalogue (no controller).
#include "tools/SensorCtlKeys.h"

#include <cctype>

#include "controller/SensorKeyCatalogue.h"
#include "tools/SensorCtlArgs.h"

namespace sensorctl {

namespace {

// The handler column of a row without handler, as the map's function field names it.
const char* const kNoHandler = "NULL";

// Takes its own copy, so the caller's text stays as it was. The cast to unsigned char matters for
// bytes above 127: tolower is undefined for negative values.
std::string lowerCase(std::string p_strText)
{
    for (char& chText : p_strText)
        chText = static_cast<char>(std::tolower(static_cast<unsigned char>(chText)));
    return p_strText;
}

// Makes exactly one entry per catalogue row, in row order. findKey depends on this, since it uses
// a row's position as the index of its entry; skipping or sorting rows here would break it.
std::vector<KeyEntry> readCatalogue()
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    std::vector<KeyEntry> vecEntries;
    // A null catalogue gives an empty list whatever its count says.
    for (u32 i = 0; pRows != nullptr && i < nCount; ++i) {
        const SensorKeyInfo& stRow = pRows[i];
        KeyEntry stEntry;
        stEntry.nKey = stRow.nKey;
        // A std::string can't be built from a null pointer, so missing texts become "" here.
        stEntry.strName = stRow.szName != nullptr ? stRow.szName : "";
        stEntry.strShort = sensorKeyShortName(stRow);
        stEntry.nIaCmd = stRow.nIaCmd;
        stEntry.strHandler = stRow.szHandler != nullptr ? stRow.szHandler : kNoHandler;
        stEntry.bInMap = stRow.bInMap;
        // Either reason is enough: no handler to call, or a handler whose row is flagged as stored
        // only.
        stEntry.bStoredOnly =
            stRow.pHandler == nullptr || sensorKeyHas(&stRow, SENSOR_KEY_STORED_ONLY);
        stEntry.strDescription = stRow.szDescription != nullptr ? stRow.szDescription : "";
        vecEntries.push_back(stEntry);
    }
    return vecEntries;
}

const std::vector<KeyEntry>& entries()
{
    // Built at the first call and never changed after, so pointers and references into it stay
    // valid.
    static const std::vector<KeyEntry> s_vecEntries = readCatalogue();
    return s_vecEntries;
}

}  // namespace

const std::vector<KeyEntry>& keyEntries()
{
    return entries();
}

// The library does the search; the distance of its row from the start of the catalogue is then the
// entry's index. The bounds test covers a list shorter than the catalogue.
const KeyEntry* findKey(u32 p_nKey)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_nKey);
    if (pInfo == nullptr)
        return nullptr;
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    size_t nIndex = static_cast<size_t>(pInfo - pRows);
    return nIndex < entries().size() ? &entries()[nIndex] : nullptr;
}

bool resolveKey(const std::string& p_strWord, u32& p_nKey)
{
    int nNumber = 0;
    if (readInt(p_strWord, nNumber)) {
        // A negative number fails at once and isn't tried as a name. Any other number is accepted
        // without a look at the catalogue, so a caller can't take success as proof that the key
        // has an entry.
        if (nNumber < 0)
            return false;
        p_nKey = static_cast<u32>(nNumber);
        return true;
    }
    // Names in any case: a field engineer types "Brightness" as readily as "brightness".
    std::string strWord = lowerCase(p_strWord);
    for (const KeyEntry& stEntry : entries()) {
        // The short name is compared as the catalogue gives it, the map name in lower case. The
        // first row that matches wins.
        if (strWord == stEntry.strShort || strWord == lowerCase(stEntry.strName)) {
            p_nKey = stEntry.nKey;
            return true;
        }
    }
    return false;
}

std::string keyName(u32 p_nKey)
{
    const KeyEntry* pEntry = findKey(p_nKey);
    return pEntry != nullptr ? pEntry->strName : std::string("-");
}

}  // namespace sensorctl
