// The key-command map: which handler and command carry out each parameter key, and its lookup.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "controller/ISensorController.h"
#include "controller/SensorKeyCatalogue.h"
#include "diag/SensorDebug.h"

namespace {

// Prefix of the handler text of a row.
const char* const kHandlerPrefix = "&ISensorController::";
// Handler text of a row without handler.
const char* const kNoHandlerText = "NULL";
// Rows the map holds once built: the catalogue's map rows, which come first in it.
const u32 kKeyCmdRowCount = SENSOR_KEY_MAP_ROWS;

void writeRow(const SensorKeyInfo& p_stRow, keycmd& p_stOut)
{
    p_stOut.nKey = p_stRow.nKey;
    p_stOut.nIaCmd = p_stRow.nIaCmd;
    p_stOut.pHandler = p_stRow.pHandler;
    // A name of 32 characters or more fills the field without a terminator.
    std::memcpy(p_stOut.szKey, p_stRow.szName,
                std::min(std::strlen(p_stRow.szName), sizeof(p_stOut.szKey)));
    if (p_stRow.szHandler != nullptr)
        std::snprintf(p_stOut.szFunc, sizeof(p_stOut.szFunc), "%s%s", kHandlerPrefix,
                      p_stRow.szHandler);
    else
        std::snprintf(p_stOut.szFunc, sizeof(p_stOut.szFunc), "%s", kNoHandlerText);
}

// The map's rows as the catalogue gives them, written once per process: they are the same for
// every controller, and every start of one builds its map.
const std::vector<keycmd>& catalogueRows()
{
    static const std::vector<keycmd> s_vecRows = [] {
        u32 nCatalogueRows = 0;
        const SensorKeyInfo* pCatalogue = sensorKeyCatalogue(nCatalogueRows);
        std::vector<keycmd> vecRows(std::min(kKeyCmdRowCount, nCatalogueRows));
        std::memset(vecRows.data(), 0, vecRows.size() * sizeof(keycmd));
        for (u32 i = 0; i < vecRows.size(); ++i)
            writeRow(pCatalogue[i], vecRows[i]);
        return vecRows;
    }();
    return s_vecRows;
}

}  // namespace

void ISensorController::buildKeyCmdMap()
{
    std::free(m_pKeyCmdMap);
    // The room follows the row count of the previous build (the constructor's 170 at first);
    // it never falls below the rows to write.
    u32 nRoom = m_nKeyCmdSum < kKeyCmdRowCount ? kKeyCmdRowCount : m_nKeyCmdSum;
    m_pKeyCmdMap = static_cast<keycmd*>(std::calloc(nRoom, sizeof(keycmd)));
    if (m_pKeyCmdMap == nullptr)
        return;
    const std::vector<keycmd>& vecRows = catalogueRows();
    std::memcpy(m_pKeyCmdMap, vecRows.data(), vecRows.size() * sizeof(keycmd));
    m_nKeyCmdSum = kKeyCmdRowCount;
    m_objKeyCmdIndex.build(m_pKeyCmdMap, m_nKeyCmdSum, &keycmd::nKey);
}

int ISensorController::findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stKeyCmd)
{
    // The map's own index finds a row without a scan; any other map, or a row changed since
    // the index was built, is scanned.
    const int nIndexed =
        m_objKeyCmdIndex.covers(p_pMap, m_nKeyCmdSum) ? m_objKeyCmdIndex.find(p_nKey) : -1;
    if (nIndexed >= 0 && p_pMap[nIndexed].nKey == p_nKey) {
        p_stKeyCmd = p_pMap[nIndexed];
        return nIndexed;
    }
    if (p_pMap != nullptr) {
        for (u32 i = 0; i < m_nKeyCmdSum; ++i) {
            if (p_pMap[i].nKey == p_nKey) {
                p_stKeyCmd = p_pMap[i];
                return static_cast<int>(i);
            }
        }
    }
    sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_NONE,
                     "cand not find key-cmd while key=%d\n", p_nKey);
    return -1;
}
