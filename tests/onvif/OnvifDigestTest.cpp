// SHA-1 against its published vectors, and base64 both ways.
#include <gtest/gtest.h>
#include <string>

#include "onvif/SensorOnvifDigest.h"

namespace {

// Pins down sha1, the two base64 functions and equalConstantTime by known answers, each test
// standing alone with no shared state. sha1 returns raw bytes, so hex turns them into lower-case
// text before they meet a published vector. base64Decode reports acceptance by its return value
// and hands the bytes back through its second argument.
std::string hex(const std::string& p_strBytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string strHex;
    // As unsigned char, a byte from 0x80 up stays positive, so the shift cannot give a negative
    // index. Byte 0xa9 gives digits 10 and 9, "a9".
    for (unsigned char ch : p_strBytes) {
        strHex.push_back(kDigits[ch >> 4]);
        strHex.push_back(kDigits[ch & 15]);
    }
    return strHex;
}

TEST(OnvifDigest, Sha1MatchesThePublishedVectors)
{
    struct Vector {
        std::string strInput;
        const char* szDigest;
    };
    const Vector astVectors[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // 64 bytes exactly: padding takes a block of its own.
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const Vector& stVector : astVectors)
        EXPECT_EQ(stVector.szDigest, hex(sensoronvif::sha1(stVector.strInput)))
            << stVector.strInput.size() << " bytes";
}

TEST(OnvifDigest, Base64EncodesAndRefusesWhatIsNotBase64)
{
    const char* const aszPlain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* const aszCoded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (size_t i = 0; i < sizeof(aszPlain) / sizeof(aszPlain[0]); ++i) {
        EXPECT_EQ(aszCoded[i], sensoronvif::base64Encode(aszPlain[i]));
        std::string strBack;
        EXPECT_TRUE(sensoronvif::base64Decode(aszCoded[i], strBack));
        EXPECT_EQ(aszPlain[i], strBack);
    }
    // The explicit length keeps the leading zero byte, where a plain C string would end.
    std::string strBinary("\0\xff\x10 ", 4);
    std::string strBack;
    ASSERT_TRUE(sensoronvif::base64Decode(sensoronvif::base64Encode(strBinary), strBack));
    EXPECT_EQ(strBinary, strBack);
    // In turn: a length that is no multiple of four, too much padding, data after padding, a
    // foreign character, padding in front.
    for (const char* szBad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!", "=Zm9"})
        EXPECT_FALSE(sensoronvif::base64Decode(szBad, strBack)) << szBad;
}

TEST(OnvifDigest, EqualConstantTimeComparesWholeTexts)
{
    EXPECT_TRUE(sensoronvif::equalConstantTime("abc", "abc"));
    EXPECT_FALSE(sensoronvif::equalConstantTime("abc", "abd"));
    EXPECT_FALSE(sensoronvif::equalConstantTime("abc", "ab"));
    // These differ only behind the zero byte, so a comparison that stopped there would call them
    // equal.
    EXPECT_FALSE(sensoronvif::equalConstantTime(std::string("a\0b", 3), std::string("a\0c", 3)));
}

}  // namespace
