// Per-scheme parameter tables: their layout, the cache operations by key and the flush to file.
#include <cstdlib>
#include <cstring>
#include <string>

#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "controller/SensorTableLookup.h"
#include "diag/SensorDebug.h"
#include "storage/SensorFile.h"

namespace {

KeyVal* allocRows(u32 p_nRows)
{
    // At least one row, so that an empty table is still told apart from a missing one.
    return static_cast<KeyVal*>(std::calloc(p_nRows == 0 ? 1 : p_nRows, sizeof(KeyVal)));
}

}  // namespace

bool ISensorController::layoutTables(u32 p_nSchemeSum, const KeyVal* p_pFactory, u32 p_nRows)
{
    if (m_ppUserKeyVal != nullptr)
        return false;

    size_t nTables = static_cast<size_t>(p_nSchemeSum) + 1;
    size_t nBlockRows = nTables * p_nRows;
    KeyVal* pBlock =
        static_cast<KeyVal*>(std::calloc(nBlockRows == 0 ? 1 : nBlockRows, sizeof(KeyVal)));
    KeyVal** ppTables = static_cast<KeyVal**>(std::calloc(nTables, sizeof(KeyVal*)));
    if (pBlock == nullptr || ppTables == nullptr) {
        std::free(pBlock);
        std::free(ppTables);
        return false;
    }
    for (size_t i = 0; i < nTables; ++i)
        ppTables[i] = pBlock + i * p_nRows;

    KeyVal* pFactory = ppTables[p_nSchemeSum];
    if (p_pFactory != nullptr && p_nRows != 0)
        std::memcpy(pFactory, p_pFactory, static_cast<size_t>(p_nRows) * sizeof(KeyVal));
    // Before the layout the factory table is a buffer of its own; from now on it is table S.
    if (m_pFctKeyVal != nullptr)
        std::free(m_pFctKeyVal);

    m_ppUserKeyVal = ppTables;
    m_pFctKeyVal = pFactory;
    m_objRowIndex.build(pFactory, p_nRows, &KeyVal::key);
    m_stSysConf.nSchemeSum = p_nSchemeSum;
    m_nKeyValSum = p_nRows;
    if (m_pstKeyValTmp == nullptr)
        m_pstKeyValTmp = allocRows(p_nRows);
    if (m_pstKeyValCopy == nullptr)
        m_pstKeyValCopy = allocRows(m_nKeyCmdSum);
    return true;
}

void ISensorController::releaseTables()
{
    if (m_ppUserKeyVal != nullptr) {
        std::free(m_ppUserKeyVal[0]);  // table 0 starts the block
        std::free(m_ppUserKeyVal);
    } else {
        std::free(m_pFctKeyVal);  // a factory buffer not yet laid out
    }
    std::free(m_pstKeyValTmp);
    std::free(m_pstKeyValCopy);
    std::free(m_pKeyCmdMap);
    m_ppUserKeyVal = nullptr;
    m_pFctKeyVal = nullptr;
    m_pstKeyValTmp = nullptr;
    m_pstKeyValCopy = nullptr;
    m_pKeyCmdMap = nullptr;
    m_objRowIndex.clear();
    m_objKeyCmdIndex.clear();
}

int sensorScanRows(const KeyVal* p_pTable, u32 p_nRows, u32 p_nKey)
{
    for (u32 i = 0; i < p_nRows; ++i) {
        if (p_pTable[i].key == p_nKey)
            return static_cast<int>(i);
    }
    return -1;
}

bool ISensorController::isReady() const
{
    return m_ppUserKeyVal != nullptr && m_pKeyCmdMap != nullptr;
}

int ISensorController::setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nValue, bool p_bAnyScheme)
{
    if (m_ppUserKeyVal == nullptr)
        return -1;
    u32 nSchemeSum = m_stSysConf.nSchemeSum;
    // The factory table is open only when asked for; past it there is no table at all.
    if (p_nScheme > nSchemeSum || (!p_bAnyScheme && p_nScheme == nSchemeSum))
        return -2;
    KeyVal* pTable = m_ppUserKeyVal[p_nScheme];
    int nRow = findTableRow(pTable, p_nKey);
    if (nRow >= 0)
        pTable[nRow].value = static_cast<int>(p_nValue);
    return nRow;
}

int ISensorController::getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nValue)
{
    if (m_ppUserKeyVal == nullptr)
        return -1;
    if (p_nScheme > m_stSysConf.nSchemeSum) {
        sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_NONE,
                         "can not find val, invalid sheme(%d) \n", p_nScheme);
        return -1;
    }
    const KeyVal* pTable = m_ppUserKeyVal[p_nScheme];
    int nRow = findTableRow(pTable, p_nKey);
    if (nRow >= 0)
        p_nValue = static_cast<u32>(pTable[nRow].value);
    return nRow;
}

bool ISensorController::isKeyValSame(const KeyVal& p_stKeyVal)
{
    if (m_ppUserKeyVal == nullptr)
        return false;
    // During a switch the new table is compared with the one in force before it, so that only
    // the rows that differ between the two schemes are applied.
    bool bSwitching = (m_nStatus.load() & SENSOR_STATUS_SWITCH) != 0;
    int nScheme = bSwitching ? m_nLastScheme.load() : m_nCurScheme.load();
    u32 nValue = static_cast<u32>(-1);
    if (getKeyValFromCache(static_cast<u32>(nScheme), p_stKeyVal.key, nValue) < 0)
        return false;
    return static_cast<u32>(p_stKeyVal.value) == nValue;
}

const KeyVal* ISensorController::comparedTable() const
{
    if (m_ppUserKeyVal == nullptr || !m_objRowIndex.coversRows(m_nKeyValSum))
        return nullptr;
    bool bSwitching = (m_nStatus.load() & SENSOR_STATUS_SWITCH) != 0;
    int nScheme = bSwitching ? m_nLastScheme.load() : m_nCurScheme.load();
    if (nScheme < 0 || static_cast<u32>(nScheme) > m_stSysConf.nSchemeSum)
        return nullptr;
    return m_ppUserKeyVal[nScheme];
}

int ISensorController::flush()
{
    HostLock lock(this, __FILE__, __LINE__);
    if (m_ppUserKeyVal == nullptr)
        return SNS_SUCCESS;
    u32 nScheme = static_cast<u32>(m_nCurScheme.load());
    if (nScheme >= m_stSysConf.nSchemeSum)
        return SNS_SUCCESS;
    int nCheck = paramCheck();
    if (nCheck != SNS_SUCCESS)
        return nCheck;
    return storeCurrentScheme(nScheme);
}

int ISensorController::storeCurrentScheme(u32 p_nScheme)
{
    // A table that lacks the rows of an unread style would replace the saved file by a
    // shorter one; the file stays until a start reads the style.
    const bool bStyleRead = !m_bStyleUnread;
    SENSOR_ASSERT(bStyleRead, "style not read at init: %s kept, the table is not written\n",
                  paramFilePath(m_nCameraID, static_cast<int>(p_nScheme), m_bThermal).c_str());
    if (!bStyleRead)
        return -1;
    // Without the current version beside it (none, or another), the next start takes every
    // scheme file for one of another version and removes it: what was flushed would not be
    // what it loads. The version goes first, so that no table is stored that the next start
    // would drop. One that is there but cannot be read (or replaced) removes nothing.
    u32 nStored = 0;
    if (SNS_SUCCESS != setVersion(m_nVersion) && versionState(nStored) == VERSION_OTHER)
        return -1;
    std::string strPath = paramFilePath(m_nCameraID, static_cast<int>(p_nScheme), m_bThermal);
    return keyValToFile(&strPath[0], m_ppUserKeyVal[p_nScheme], m_nKeyValSum);
}
