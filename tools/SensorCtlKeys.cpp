// Key names and traits for sensorctl, read from the library's key catalogue (no controller).
#include "tools/SensorCtlKeys.h"

#include <algorithm>
#include <cctype>

#include "controller/SensorKeyCatalogue.h"
#include "tools/SensorCtlArgs.h"

namespace sensorctl {

namespace {

// The handler column of a row without handler, as the map's function field names it.
const char* const kNoHandler = "NULL";

// Works on its own copy of the text. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string lowerCase(std::string p_strText)
{
    for (char& chText : p_strText)
        chText = static_cast<char>(std::tolower(static_cast<unsigned char>(chText)));
    return p_strText;
}

// Copies the rows one for one and in order, so entry i describes row i. findKey relies on this, so
// no row may be skipped or moved here.
std::vector<KeyEntry> readCatalogue()
{
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    std::vector<KeyEntry> vecEntries;
    for (u32 i = 0; pRows != nullptr && i < nCount; ++i) {
        const SensorKeyInfo& stRow = pRows[i];
        KeyEntry stEntry;
        stEntry.nKey = stRow.nKey;
        // A std::string must not be built from a null pointer, so missing names and descriptions
        // become empty text.
        stEntry.strName = stRow.szName != nullptr ? stRow.szName : "";
        stEntry.strShort = sensorKeyShortName(stRow);
        stEntry.nIaCmd = stRow.nIaCmd;
        stEntry.strHandler = stRow.szHandler != nullptr ? stRow.szHandler : kNoHandler;
        stEntry.bInMap = stRow.bInMap;
        // A key counts as stored only when its row has no handler to call, or when the row's flag
        // says so despite a handler.
        stEntry.bStoredOnly =
            stRow.pHandler == nullptr || sensorKeyHas(&stRow, SENSOR_KEY_STORED_ONLY);
        stEntry.strDescription = stRow.szDescription != nullptr ? stRow.szDescription : "";
        vecEntries.push_back(stEntry);
    }
    return vecEntries;
}

const std::vector<KeyEntry>& entries()
{
    // Built on first use and never changed afterwards, so the references and pointers handed out
    // by keyEntries and findKey stay valid.
    static const std::vector<KeyEntry> s_vecEntries = readCatalogue();
    return s_vecEntries;
}

}  // namespace

const std::vector<KeyEntry>& keyEntries()
{
    return entries();
}

const KeyEntry* findKey(u32 p_nKey)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_nKey);
    if (pInfo == nullptr)
        return nullptr;
    u32 nCount = 0;
    const SensorKeyInfo* pRows = sensorKeyCatalogue(nCount);
    // The row's position in the catalogue is also its position in entries(). The subtraction needs
    // pInfo to point into the same array as pRows.
    size_t nIndex = static_cast<size_t>(pInfo - pRows);
    return nIndex < entries().size() ? &entries()[nIndex] : nullptr;
}

bool resolveKey(const std::string& p_strWord, u32& p_nKey)
{
    int nNumber = 0;
    // A number is accepted without checking that such a key exists, so callers that need a known
    // key must look it up. A negative number is refused outright and p_nKey is left unchanged.
    if (readInt(p_strWord, nNumber)) {
        if (nNumber < 0)
            return false;
        p_nKey = static_cast<u32>(nNumber);
        return true;
    }
    // Names in any case: a field engineer types "Brightness" as readily as "brightness".
    std::string strWord = lowerCase(p_strWord);
    for (const KeyEntry& stEntry : entries()) {
        // Only the map name is lowered here; the short name is compared as stored.
        if (strWord == stEntry.strShort || strWord == lowerCase(stEntry.strName)) {
            p_nKey = stEntry.nKey;
            return true;
        }
    }
    return false;
}

namespace {

// Edits (insert, delete, replace a letter) from one word to the other.
size_t editDistance(const std::string& p_strFrom, const std::string& p_strTo)
{
    // One row of the edit table is enough: after pass i, vecRow[j] holds the edits from the first
    // i letters of p_strFrom to the first j of p_strTo.
    std::vector<size_t> vecRow(p_strTo.size() + 1);
    for (size_t j = 0; j < vecRow.size(); ++j)
        vecRow[j] = j;
    for (size_t i = 1; i <= p_strFrom.size(); ++i) {
        // Keeps the previous row's value at j - 1, which the loop is about to overwrite.
        size_t nDiagonal = vecRow[0];
        vecRow[0] = i;
        for (size_t j = 1; j <= p_strTo.size(); ++j) {
            size_t nAbove = vecRow[j];
            size_t nCost = p_strFrom[i - 1] == p_strTo[j - 1] ? 0 : 1;
            // The cheapest of deleting, inserting and replacing a letter. From "ab" to "b" the row
            // goes from 0,1 to 1,1 and then 2,1, so the distance is 1.
            vecRow[j] = std::min({vecRow[j] + 1, vecRow[j - 1] + 1, nDiagonal + nCost});
            nDiagonal = nAbove;
        }
    }
    return vecRow[p_strTo.size()];
}

// A name this many edits away per letter typed, or a name that starts with the word, is near.
const size_t kLettersPerEdit = 3;
const size_t kLeastEdits = 2;

}  // namespace

std::vector<std::string> nearestKeyNames(const std::string& p_strWord, size_t p_nMax)
{
    std::string strWord = lowerCase(p_strWord);
    // Up to eight letters allow 2 edits, nine allow 3, twelve allow 4.
    size_t nNear = std::max(kLeastEdits, strWord.size() / kLettersPerEdit);
    std::vector<std::pair<size_t, std::string>> vecNear;
    for (const KeyEntry& stEntry : entries()) {
        if (stEntry.strShort.empty())
            continue;
        // A name that begins with the word costs nothing, however long it is: "bright" is four
        // edits from "brightness", over its limit of 2, yet still finds it.
        size_t nEdits = stEntry.strShort.compare(0, strWord.size(), strWord) == 0
                            ? 0
                            : editDistance(strWord, stEntry.strShort);
        if (nEdits <= nNear)
            vecNear.emplace_back(nEdits, stEntry.strShort);
    }
    // The stable sort leaves equally near names in catalogue order.
    std::stable_sort(
        vecNear.begin(), vecNear.end(),
        [](const std::pair<size_t, std::string>& p_stA,
           const std::pair<size_t, std::string>& p_stB) { return p_stA.first < p_stB.first; });
    std::vector<std::string> vecNames;
    for (const auto& stNear : vecNear) {
        // Checked before adding, so a p_nMax of 0 gives an empty list.
        if (vecNames.size() == p_nMax)
            break;
        // A short name shared by several rows is offered once and takes up one place.
        if (std::find(vecNames.begin(), vecNames.end(), stNear.second) == vecNames.end())
            vecNames.push_back(stNear.second);
    }
    return vecNames;
}

std::string unknownKeyText(const std::string& p_strWord)
{
    const size_t kShown = 3;
    std::vector<std::string> vecNear = nearestKeyNames(p_strWord, kShown);
    std::string strText = "unknown key '" + p_strWord + "' (";
    if (!vecNear.empty()) {
        strText += "nearest: ";
        for (size_t i = 0; i < vecNear.size(); ++i)
            strText += (i == 0 ? "" : ", ") + vecNear[i];
        strText += "; ";
    }
    return strText + "sensorctl keys lists them)";
}

const char* schemeRuleLabel(bool p_bByDayNight, bool p_bByTime)
{
    const int nMode = p_bByDayNight ? SENSOR_SCHEME_BY_DAY_NIGHT
                      : p_bByTime   ? SENSOR_SCHEME_BY_TIME
                                    : SENSOR_SCHEME_FIXED;
    return sensorKeyValueMeaning(KEY_SCHEME_MODE, nMode);
}

std::string keyName(u32 p_nKey)
{
    // A known key whose row has no name gives an empty string, not "-".
    const KeyEntry* pEntry = findKey(p_nKey);
    return pEntry != nullptr ? pEntry->strName : std::string("-");
}

}  // namespace sensorctl
