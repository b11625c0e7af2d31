// A scheme table's row by key, inline where a cached value is read. The library's own header,
// never installed.
#pragma once

#include "controller/ISensorController.h"

// The first of p_nRows rows holding the key, or -1, by a scan; out of line, so that the indexed
// lookup that seldom falls back to it stays small where it is inlined.
int sensorScanRows(const KeyVal* p_pTable, u32 p_nRows, u32 p_nKey);

inline int ISensorController::findTableRow(const KeyVal* p_pTable, u32 p_nKey) const
{
    if (m_objRowIndex.coversRows(m_nKeyValSum)) {
        int nRow = m_objRowIndex.find(p_nKey);
        if (nRow >= 0 && p_pTable[nRow].key == p_nKey)
            return nRow;
        // Every table is laid out as a copy of the factory rows the index was built over, and
        // takes values only: a key the index lacks is in none of them.
        if (nRow < 0 && p_nKey != 0)
            return -1;
    }
    return sensorScanRows(p_pTable, m_nKeyValSum, p_nKey);
}

// The row of a table of the laid-out block holding the key as its first, or nullptr for
// anything findTableRow must settle. Only while the tables exist: they and the index are laid
// out and released together, over the same rows.
inline const KeyVal* sensorLaidOutRow(const SensorKeyIndex& p_objIndex, const KeyVal* p_pTable,
                                      u32 p_nKey)
{
    // Key 0 is left to findTableRow: with no rows at all, row 0 is the block's spare, zeroed.
    if (p_nKey == 0)
        return nullptr;
    const KeyVal* pRow = p_pTable + p_objIndex.rowProbedFor(p_nKey);
    return pRow->key == p_nKey ? pRow : nullptr;
}
