// Lookups of the key facts table, and the counts other layers take from it.
#include "config/SensorKeyFacts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "storage/SensorKeyVal.h"

// The installed codec header cannot carry the library's key table, so its record limit is
// written there as a number and held to the map's row count here.
static_assert(KEYVAL_TEXT_MAX_RECORDS == SENSOR_KEY_MAP_ROWS,
              "the text decoder's record limit is the key-command map's row count");

namespace {

// Prefix the map names of keys carry and the short names drop.
const char kKeyPrefix[] = "key_";
// Joins the named values of a key in their text.
const char* const kValueSeparator = " and ";

}  // namespace

const SensorKeyFacts* findSensorKeyFacts(u32 p_nKey)
{
    // Every applied record asks for its row several times: the rows by key, sorted once
    // (thread-safe as a function-local static).
    static const std::vector<const SensorKeyFacts*> s_vecByKey = [] {
        std::vector<const SensorKeyFacts*> vecRows;
        for (const SensorKeyFacts& stFacts : kSensorKeyFacts)
            vecRows.push_back(&stFacts);
        std::sort(vecRows.begin(), vecRows.end(),
                  [](const SensorKeyFacts* p_pLeft, const SensorKeyFacts* p_pRight) {
                      return p_pLeft->nKey < p_pRight->nKey;
                  });
        return vecRows;
    }();
    auto it = std::lower_bound(
        s_vecByKey.begin(), s_vecByKey.end(), p_nKey,
        [](const SensorKeyFacts* p_pRow, u32 p_nWanted) { return p_pRow->nKey < p_nWanted; });
    return it != s_vecByKey.end() && (*it)->nKey == p_nKey ? *it : nullptr;
}

const SensorKeyFacts* findSensorKeyFactsByName(const char* p_szName)
{
    if (p_szName == nullptr)
        return nullptr;
    for (const SensorKeyFacts& stFacts : kSensorKeyFacts) {
        if (std::strcmp(p_szName, stFacts.szName) == 0 || sensorKeyShortName(stFacts) == p_szName)
            return &stFacts;
    }
    return nullptr;
}

std::string sensorKeyShortName(const SensorKeyFacts& p_stFacts)
{
    std::string strName = p_stFacts.szName;
    for (char& chName : strName)
        chName = static_cast<char>(std::tolower(static_cast<unsigned char>(chName)));
    if (strName.compare(0, sizeof(kKeyPrefix) - 1, kKeyPrefix) == 0)
        strName.erase(0, sizeof(kKeyPrefix) - 1);
    size_t nStart = strName.find_first_not_of('_');
    return nStart == std::string::npos ? std::string() : strName.substr(nStart);
}

const char* sensorKeyValueMeaning(u32 p_nKey, int p_nValue)
{
    const SensorKeyFacts* pFacts = findSensorKeyFacts(p_nKey);
    if (pFacts == nullptr)
        return nullptr;
    const SensorKeyValues& stValues = pFacts->stValues;
    for (u32 i = 0; i < stValues.nNames; ++i) {
        if (stValues.pNames[i].nValue == p_nValue)
            return stValues.pNames[i].szMeaning;
    }
    return nullptr;
}

std::string sensorKeyValueNamesText(u32 p_nKey)
{
    const SensorKeyFacts* pFacts = findSensorKeyFacts(p_nKey);
    std::string strText;
    if (pFacts == nullptr)
        return strText;
    const SensorKeyValues& stValues = pFacts->stValues;
    for (u32 i = 0; i < stValues.nNames; ++i) {
        if (i > 0)
            strText += kValueSeparator;
        strText +=
            std::to_string(stValues.pNames[i].nValue) + " (" + stValues.pNames[i].szMeaning + ")";
    }
    return strText;
}
