// Lookup by key over the rows of a table or of the key-command map, in constant time.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "interfaces/SensorTypes.h"

// The (key, first row) pairs of the rows a table had when the index was built, in an
// open-addressed table, and per row the key that row held when it was that key's first.
// Lookups check the row they are pointed to, so a table changed behind the index's back is
// never misread: callers scan the table themselves when find answers -1 or a row that no
// longer holds the key.
class SensorKeyIndex {
    using Entry = std::pair<u32, u32>;

public:
    template <typename Row>
    void build(const Row* p_pRows, u32 p_nRows, u32 Row::*p_pKey)
    {
        const u32 nRows = p_pRows != nullptr ? p_nRows : 0;
        // At most half the slots in use, so that a probe that misses ends within a few slots.
        u32 nSlots = 2;
        u32 nShift = 31;
        while (nSlots < 2ull * nRows && nShift > 1) {
            nSlots *= 2;
            --nShift;
        }
        // Two rows' marks to an entry after the slots: the class is a member of
        // ISensorController, whose layout a host compiled against this version relies on,
        // so the one vector holds both.
        const u32 nMarkEntries = (nRows + 1) / 2;
        m_vecEntries.assign(1 + static_cast<size_t>(nSlots) + nMarkEntries, Entry(kEmpty, 0));
        m_vecEntries[0] = Entry(nSlots - 1, nShift);
        for (u32 i = 0; i < nRows; ++i) {
            const u32 nKey = p_pRows[i].*p_pKey;
            // Key 0 stands for an empty slot: such a row is left to the callers' scan.
            if (nKey == kEmpty)
                continue;
            Entry& stSlot = m_vecEntries[slotOf(nKey)];
            if (stSlot.first == nKey)
                continue;  // a later row of a key already indexed
            stSlot = Entry(nKey, i);
            markOf(i) = nKey;
        }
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
        if (m_pSource == nullptr || p_nKey == kEmpty)
            return -1;
        const Entry& stSlot = m_vecEntries[slotOf(p_nKey)];
        return stSlot.first == p_nKey ? static_cast<int>(stSlot.second) : -1;
    }

    // For an index known to be built (the tables it was built with exist), without checks: the
    // key's first row when it is indexed, else row 0. The caller checks that the row holds the
    // key and leaves key 0 to its scan: no other key the index lacks can be in row 0.
    u32 rowProbedFor(u32 p_nKey) const
    {
        const Entry* pSlots = m_vecEntries.data() + 1;
        const u32 nMask = slotMask();
        u32 nSlot = (p_nKey * kHashFactor) >> m_vecEntries[0].second;
        for (;;) {
            const Entry& stSlot = pSlots[nSlot];
            // Most keys sit in their first slot: that test comes first.
            if (__builtin_expect(stSlot.first == p_nKey, 1))
                return stSlot.second;
            if (stSlot.first == kEmpty)
                return 0;
            nSlot = (nSlot + 1) & nMask;
        }
    }

    // The key each row held at the build when it was that key's first row, else 0; one per row
    // of the source, read through rowMark. Tables of one layout are walked in step with these:
    // row p_nRow of such a table holding key K is the row find(K) answers exactly when the
    // row's mark is K, so only a row whose key moved needs find.
    const Entry* rowMarks() const
    {
        return m_pSource != nullptr ? m_vecEntries.data() + 1 + slotMask() + 1 : nullptr;
    }
    static u32 rowMark(const Entry* p_pMarks, u32 p_nRow)
    {
        const Entry& stPair = p_pMarks[p_nRow / 2];
        return (p_nRow & 1u) != 0 ? stPair.second : stPair.first;
    }

private:
    // Key 0 is never in range: it marks an empty slot, and a row that was not its key's first.
    static constexpr u32 kEmpty = 0;
    // The entry of the key's slot: its own, or the empty one where it would go. At most half
    // the slots are in use, so the probe always meets an empty one.
    size_t slotOf(u32 p_nKey) const
    {
        const Entry* pSlots = m_vecEntries.data() + 1;
        const u32 nMask = slotMask();
        u32 nSlot = (p_nKey * kHashFactor) >> m_vecEntries[0].second;
        while (pSlots[nSlot].first != p_nKey && pSlots[nSlot].first != kEmpty)
            nSlot = (nSlot + 1) & nMask;
        return 1 + static_cast<size_t>(nSlot);
    }
    u32 slotMask() const { return m_vecEntries[0].first; }
    u32& markOf(u32 p_nRow)
    {
        Entry& stPair = m_vecEntries[1 + slotMask() + 1 + p_nRow / 2];
        return (p_nRow & 1u) != 0 ? stPair.second : stPair.first;
    }
    // Multiplicative hashing (the product's top bits): keys close to one another, as the
    // tables' are, spread over the slots; linear probing from there. 2^32 divided by the golden
    // ratio.
    static constexpr u32 kHashFactor = 0x9E3779B1u;
    // The slot count less one and the hash's shift, then the slots (a power of two), then the rows'
    // marks, two to an entry; empty before the first build.
    std::vector<Entry> m_vecEntries;
    const void* m_pSource = nullptr;
    u32 m_nRows = 0;
};
