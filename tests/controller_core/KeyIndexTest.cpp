// Tests of the key index: what it finds and marks, against a plain scan of the same rows.
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "controller/SensorKeyIndex.h"

namespace {

// The first row holding the key, or -1: what the index stands for.
int firstRowOf(const std::vector<KeyVal>& p_vecRows, u32 p_nKey)
{
    for (size_t i = 0; i < p_vecRows.size(); ++i) {
        if (p_vecRows[i].key == p_nKey)
            return static_cast<int>(i);
    }
    return -1;
}

struct IndexCase {
    const char* szName;
    std::vector<u32> vecKeys;
};

// Keys that share the low bits or the high bits, repeated keys, key 0, one row and none.
std::vector<IndexCase> indexCases()
{
    std::vector<IndexCase> vecCases = {
        {"none", {}},
        {"one row", {34}},
        {"repeated keys", {34, 2337, 34, 7, 2337, 2337, 9}},
        {"key 0 among others", {0, 5, 0, 6}},
    };
    IndexCase stLowBits{"keys sharing their low bits", {}};
    IndexCase stHighBits{"keys sharing their high bits", {}};
    IndexCase stRandom{"random keys with repeats", {}};
    std::mt19937 objRandom(29);
    for (u32 i = 1; i <= 1000; ++i) {
        stLowBits.vecKeys.push_back(i << 20);
        stHighBits.vecKeys.push_back(0x40000000u + i);
        stRandom.vecKeys.push_back(1 + objRandom() % 700);
    }
    vecCases.push_back(stLowBits);
    vecCases.push_back(stHighBits);
    vecCases.push_back(stRandom);
    return vecCases;
}

TEST(KeyIndexTest, FindsEachKeysFirstRowAndMarksExactlyThoseRows)
{
    for (const IndexCase& stCase : indexCases()) {
        std::vector<KeyVal> vecRows;
        // Room for a row at least, so that even a table of none has rows to point at.
        vecRows.reserve(stCase.vecKeys.size() + 1);
        for (u32 nKey : stCase.vecKeys)
            vecRows.push_back(KeyVal{nKey, static_cast<int>(vecRows.size())});
        SensorKeyIndex objIndex;
        objIndex.build(vecRows.data(), static_cast<u32>(vecRows.size()), &KeyVal::key);
        ASSERT_TRUE(objIndex.covers(vecRows.data(), static_cast<u32>(vecRows.size())))
            << stCase.szName;
        const auto* pMarks = objIndex.rowMarks();
        ASSERT_NE(nullptr, pMarks) << stCase.szName;
        for (size_t i = 0; i < vecRows.size(); ++i) {
            const u32 nKey = vecRows[i].key;
            // Key 0 is left to the callers' scan.
            const int nExpected = nKey == 0 ? -1 : firstRowOf(vecRows, nKey);
            EXPECT_EQ(nExpected, objIndex.find(nKey)) << stCase.szName << " key " << nKey;
            // The unchecked probe: the first row, or row 0 for a key left to the scan.
            EXPECT_EQ(nExpected < 0 ? 0u : static_cast<u32>(nExpected), objIndex.rowProbedFor(nKey))
                << stCase.szName << " key " << nKey;
            const bool bFirst = nKey != 0 && firstRowOf(vecRows, nKey) == static_cast<int>(i);
            EXPECT_EQ(bFirst ? nKey : 0u, SensorKeyIndex::rowMark(pMarks, static_cast<u32>(i)))
                << stCase.szName << " row " << i;
        }
        // Keys next to the rows' and far from them are not found.
        for (u32 nKey : {1u, 8u, 33u, 35u, 2336u, 0x7fffffffu, 0xffffffffu, 3u << 20}) {
            if (firstRowOf(vecRows, nKey) < 0) {
                EXPECT_EQ(-1, objIndex.find(nKey)) << stCase.szName << " absent key " << nKey;
                EXPECT_EQ(0u, objIndex.rowProbedFor(nKey))
                    << stCase.szName << " absent key " << nKey;
            }
        }
    }
}

TEST(KeyIndexTest, ABuildReplacesTheLastAndAClearedIndexFindsNothing)
{
    std::vector<KeyVal> vecFirst = {{10, 0}, {11, 0}, {12, 0}};
    std::vector<KeyVal> vecSecond = {{12, 0}, {13, 0}};
    SensorKeyIndex objIndex;
    EXPECT_EQ(-1, objIndex.find(10));
    EXPECT_EQ(nullptr, objIndex.rowMarks());
    objIndex.build(vecFirst.data(), 3, &KeyVal::key);
    objIndex.build(vecSecond.data(), 2, &KeyVal::key);
    EXPECT_EQ(-1, objIndex.find(10));
    EXPECT_EQ(0, objIndex.find(12));
    EXPECT_EQ(1, objIndex.find(13));
    EXPECT_FALSE(objIndex.covers(vecFirst.data(), 3));
    EXPECT_TRUE(objIndex.coversRows(2));
    objIndex.clear();
    EXPECT_EQ(-1, objIndex.find(12));
    EXPECT_FALSE(objIndex.coversRows(2));
    EXPECT_EQ(nullptr, objIndex.rowMarks());
}

}  // namespace
