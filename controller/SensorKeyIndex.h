// Lookup by key over the rows of a table or of the key-command map, in logarithmic time.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "interfaces/SensorTypes.h"

// Sorted (key, first row) pairs of the rows a table had when the index was built. Lookups check
// the row they are pointed to, so a table changed behind the index's back is never misread:
// callers scan the table themselves when find answers -1 or a row that no longer holds the key.
class SensorKeyIndex {
public:
    template <typename Row>
    void build(const Row* p_pRows, u32 p_nRows, u32 Row::*p_pKey)
    {
        const u32 nRows = p_pRows != nullptr ? p_nRows : 0;
        m_vecEntries.clear();
        m_vecEntries.reserve(2 * static_cast<size_t>(nRows));
        for (u32 i = 0; i < nRows; ++i)
            m_vecEntries.emplace_back(p_pRows[i].*p_pKey, i);
        // Stable, so that of rows with one key the first stays first.
        std::stable_sort(m_vecEntries.begin(), m_vecEntries.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
        m_vecEntries.erase(
            std::unique(m_vecEntries.begin(), m_vecEntries.end(),
                        [](const Entry& a, const Entry& b) { return a.first == b.first; }),
            m_vecEntries.end());
        // The per-row marks follow the sorted pairs in the same vector: the class is a member
        // of ISensorController, whose layout a host compiled against this version relies on.
        const size_t nPairs = m_vecEntries.size();
        m_vecEntries.resize(nPairs + nRows, Entry(kNotFirst, 0));
        for (size_t i = 0; i < nPairs; ++i)
            m_vecEntries[nPairs + m_vecEntries[i].second].first = m_vecEntries[i].first;
        m_pSource = p_pRows;
        m_nRows = p_nRows;
    }

    void clear()
    {
        m_vecEntries.clear();
        m_pSource = nullptr;
        m_nRows = 0;
    }

    // True when the index was built over these rows.
    bool covers(const void* p_pRows, u32 p_nRows) const
    {
        return m_pSource != nullptr && m_pSource == p_pRows && m_nRows == p_nRows;
    }
    // True when built over p_nRows rows of any table with the same layout.
    bool coversRows(u32 p_nRows) const { return m_pSource != nullptr && m_nRows == p_nRows; }

    // The first row holding the key when the index was built, or -1.
    int find(u32 p_nKey) const
    {
        const auto itEnd = m_vecEntries.end() - markCount();
        auto it = std::lower_bound(m_vecEntries.begin(), itEnd, p_nKey,
                                   [](const Entry& a, u32 nKey) { return a.first < nKey; });
        return it != itEnd && it->first == p_nKey ? static_cast<int>(it->second) : -1;
    }

    // True when row p_nRow held p_nKey when the index was built, and was the first to: then
    // find(p_nKey) answers p_nRow, without the search. Tables of one layout are walked in step
    // with this, and only a row whose key moved needs find.
    bool isFirstRowOf(u32 p_nRow, u32 p_nKey) const
    {
        const size_t nMarks = markCount();
        return p_nKey != kNotFirst && p_nRow < nMarks &&
               m_vecEntries[m_vecEntries.size() - nMarks + p_nRow].first == p_nKey;
    }

private:
    using Entry = std::pair<u32, u32>;
    // Key 0 is never in range, so it marks the rows that are not their key's first; a row of
    // key 0 is then never vouched for, and callers take the search.
    static constexpr u32 kNotFirst = 0;
    // Rows marked at the end of m_vecEntries: one per row of the source, none without one.
    size_t markCount() const { return m_pSource != nullptr ? m_nRows : 0; }
    // The sorted (key, first row) pairs, then per row of the source its key at the build when
    // it was that key's first row (kNotFirst otherwise).
    std::vector<Entry> m_vecEntries;
    const void* m_pSource = nullptr;
    u32 m_nRows = 0;
};
