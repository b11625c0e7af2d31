// Reading items of the module detail text, as text and as number.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "config/sensor.h"

namespace {

struct TextCase {
    const char* szDetail;
    const char* szName;
    int nResult;
    const char* szValue;
};

const TextCase TEXT_CASES[] = {
    {"(sensor=IMX327)(lensId=1)", "sensor", 0, "IMX327"},
    {"(sensor=IMX327)(lensId=1)", "lensId", 0, "1"},
    {"(sensor=IMX327)(lensId=1)", "light", -1, ""},
    {"(sensor=)", "sensor", 0, ""},
    {"(sensor)", "sensor", -1, ""},
    {"(sensor=IMX327", "sensor", -1, ""},
    {"", "sensor", -1, ""},
    // A plain substring search: a part of a longer name finds the longer item.
    {"(max_scheme=3)", "scheme", 0, "3"},
    // The first occurrence decides, even inside another item's name.
    {"(xmax_scheme=5)(max_scheme=2)", "max_scheme", 0, "5"},
    // The "=" is searched from the name on, so a name without one reads the next item's value.
    {"(sensor)(lensId=1)", "sensor", 0, "1"},
    // Exactly nine characters fit the buffer.
    {"(sensor=ABCDEFGHI)", "sensor", 0, "ABCDEFGHI"},
};

class DetailTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DetailTextTest, ReadsTheItemBetweenEqualsAndClosingParenthesis)
{
    const TextCase& stCase = GetParam();
    char szValue[SENSOR_DETAIL_VALUE_ROOM] = {0};
    EXPECT_EQ(stCase.nResult, getDetailFieldToStr(stCase.szDetail, stCase.szName, szValue));
    EXPECT_STREQ(stCase.szValue, szValue);
}

INSTANTIATE_TEST_SUITE_P(Items, DetailTextTest, ::testing::ValuesIn(TEXT_CASES));

// The buffer the merge passes holds 10 bytes; a longer value must stay inside it.
TEST(DetailText, LongValueIsCutToNineCharactersAndTerminated)
{
    const char cGuard = 0x5a;
    char szBuffer[32];
    memset(szBuffer, cGuard, sizeof(szBuffer));
    const std::string strDetail = "(sensor=" + std::string(400, 'Q') + ")(lensId=1)";
    EXPECT_EQ(0, getDetailFieldToStr(strDetail.c_str(), "sensor", szBuffer));
    EXPECT_EQ(std::string(9, 'Q'), std::string(szBuffer));
    for (size_t i = SENSOR_DETAIL_VALUE_ROOM; i < sizeof(szBuffer); ++i) {
        EXPECT_EQ(cGuard, szBuffer[i]) << "byte " << i << " written past the value's room";
    }
}

TEST(DetailText, NullArgumentsFindNothing)
{
    char szValue[SENSOR_DETAIL_VALUE_ROOM] = {0};
    EXPECT_EQ(-1, getDetailFieldToStr(nullptr, "sensor", szValue));
    EXPECT_EQ(-1, getDetailFieldToStr("(sensor=1)", nullptr, szValue));
    EXPECT_EQ(-1, getDetailFieldToStr("(sensor=1)", "sensor", nullptr));
}

struct NumberCase {
    const char* szDetail;
    int nResult;
    u32 nValue;
};

const u32 UNTOUCHED = 0xdeadbeef;

const NumberCase NUMBER_CASES[] = {
    {"(max_scheme=3)", 0, 3},
    {"(sensor=IMX327)(max_scheme=2)(lensId=1)", 0, 2},
    {"(max_scheme=abc)", 0, 0},
    {"(max_scheme=)", 0, 0},
    {"(max_scheme=7days)", 0, 7},
    {"(max_scheme=-2)", 0, static_cast<u32>(-2)},
    // Only the first nine digits are read.
    {"(max_scheme=12345678901234)", 0, 123456789},
    {"(lensId=1)", -1, UNTOUCHED},
    {"(max_scheme=3", -1, UNTOUCHED},
};

class DetailNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DetailNumberTest, ReadsTheItemAsAtoiDoes)
{
    const NumberCase& stCase = GetParam();
    u32 nValue = UNTOUCHED;
    EXPECT_EQ(stCase.nResult, getDetailFieldTou32(stCase.szDetail, "max_scheme", &nValue));
    EXPECT_EQ(stCase.nValue, nValue);
}

INSTANTIATE_TEST_SUITE_P(Items, DetailNumberTest, ::testing::ValuesIn(NUMBER_CASES));

TEST(DetailNumber, NullOutputFindsNothing)
{
    EXPECT_EQ(-1, getDetailFieldTou32("(max_scheme=3)", "max_scheme", nullptr));
}

}  // namespace
