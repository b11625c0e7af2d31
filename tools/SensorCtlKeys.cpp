// Key names and traits for sensorctl, built once from the key-command map.
#include "tools/SensorCtlKeys.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "controller/ISensorController.h"
#include "tools/SensorCtlArgs.h"

namespace sensorctl {

namespace {

const char* const kKeyPrefix = "KEY_";
const char* const kNoHandler = "NULL";
const char* const kHandlerPrefix = "&ISensorController::";

std::string lowerCase(std::string p_strText)
{
    std::transform(p_strText.begin(), p_strText.end(), p_strText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return p_strText;
}

std::string shortNameOf(const std::string& p_strName)
{
    std::string strPrefix = kKeyPrefix;
    std::string strShort = p_strName.compare(0, strPrefix.size(), strPrefix) == 0
                               ? p_strName.substr(strPrefix.size())
                               : p_strName;
    return lowerCase(strShort);
}

// Reads the rows out of the controller's own map, so that no second copy of it can drift.
class KeyCmdRows : public ISensorController {
public:
    KeyCmdRows()
    {
        buildKeyCmdMap();
        for (u32 i = 0; m_pKeyCmdMap != nullptr && i < m_nKeyCmdSum; ++i) {
            const keycmd& stRow = m_pKeyCmdMap[i];
            KeyEntry stEntry;
            stEntry.nKey = stRow.nKey;
            stEntry.strName = std::string(stRow.szKey, strnlen(stRow.szKey, KEYCMD_KEY_LEN));
            stEntry.strShort = shortNameOf(stEntry.strName);
            stEntry.nIaCmd = stRow.nIaCmd;
            std::string strFunc(stRow.szFunc, strnlen(stRow.szFunc, KEYCMD_FUNC_LEN));
            std::string strPrefix = kHandlerPrefix;
            stEntry.strHandler = strFunc.compare(0, strPrefix.size(), strPrefix) == 0
                                     ? strFunc.substr(strPrefix.size())
                                     : strFunc;
            stEntry.bInMap = true;
            stEntry.bStoredOnly = stRow.pHandler == nullptr;
            if (stEntry.strHandler.empty())
                stEntry.strHandler = kNoHandler;
            m_vecEntries.push_back(stEntry);
        }
    }
    std::vector<KeyEntry> m_vecEntries;
};

struct KeyIndex {
    std::vector<KeyEntry> vecEntries;
    std::map<u32, size_t> mapByKey;
    std::map<std::string, size_t> mapByName;  // lower-case map names and short names

    KeyIndex()
    {
        KeyCmdRows objRows;
        vecEntries = objRows.m_vecEntries;
        for (size_t i = 0; i < vecEntries.size(); ++i) {
            // The first row of a key is the one the controller finds.
            mapByKey.emplace(vecEntries[i].nKey, i);
            mapByName.emplace(lowerCase(vecEntries[i].strName), i);
            mapByName.emplace(vecEntries[i].strShort, i);
        }
    }
};

const KeyIndex& keyIndex()
{
    static const KeyIndex s_objIndex;
    return s_objIndex;
}

}  // namespace

const std::vector<KeyEntry>& keyEntries()
{
    return keyIndex().vecEntries;
}

const KeyEntry* findKey(u32 p_nKey)
{
    const KeyIndex& objIndex = keyIndex();
    auto found = objIndex.mapByKey.find(p_nKey);
    return found != objIndex.mapByKey.end() ? &objIndex.vecEntries[found->second] : nullptr;
}

bool resolveKey(const std::string& p_strWord, u32& p_nKey)
{
    int nNumber = 0;
    if (readInt(p_strWord, nNumber)) {
        if (nNumber < 0)
            return false;
        p_nKey = static_cast<u32>(nNumber);
        return true;
    }
    const KeyIndex& objIndex = keyIndex();
    auto found = objIndex.mapByName.find(lowerCase(p_strWord));
    if (found == objIndex.mapByName.end())
        return false;
    p_nKey = objIndex.vecEntries[found->second].nKey;
    return true;
}

std::string keyName(u32 p_nKey)
{
    const KeyEntry* pEntry = findKey(p_nKey);
    return pEntry != nullptr ? pEntry->strName : std::string("-");
}

}  // namespace sensorctl
