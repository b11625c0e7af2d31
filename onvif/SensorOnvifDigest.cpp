// SHA-1 and base64 for the password digest.
#include "onvif/SensorOnvifDigest.h"

#include <cstdint>
#include <cstring>

namespace sensoronvif {

namespace {

// A character's position in this array is its 6-bit value, from 'A' = 0 to '/' = 63. The encoder
// indexes the array and base64Value searches it, so the order must stay as it is.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// SHA-1 works on 64-byte blocks and ends the message with its length in bits, 8 bytes.
const size_t kSha1Block = 64;
// The padding loop of sha1 stops this many bytes short of a block end, which leaves room for the
// bit count.
const size_t kSha1LengthBytes = 8;

// p_nBits must lie in 1..31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value. The callers use 1, 5 and 30.
uint32_t rotateLeft(uint32_t p_nValue, int p_nBits)
{
    return (p_nValue << p_nBits) | (p_nValue >> (32 - p_nBits));
}

// Mixes one 64-byte block into the five state words. p_pBlock must have 64 readable bytes, which
// the padding in sha1 guarantees.
void sha1Block(const unsigned char* p_pBlock, uint32_t* p_pState)
{
    uint32_t anWords[80];
    // Bytes are joined most significant first by shifting, so the result does not depend on the
    // byte order of the processor.
    for (int i = 0; i < 16; ++i)
        anWords[i] = (uint32_t(p_pBlock[4 * i]) << 24) | (uint32_t(p_pBlock[4 * i + 1]) << 16) |
                     (uint32_t(p_pBlock[4 * i + 2]) << 8) | uint32_t(p_pBlock[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        anWords[i] =
            rotateLeft(anWords[i - 3] ^ anWords[i - 8] ^ anWords[i - 14] ^ anWords[i - 16], 1);
    uint32_t a = p_pState[0], b = p_pState[1], c = p_pState[2], d = p_pState[3], e = p_pState[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f = 0;
        uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // The additions are meant to wrap modulo 2^32, so these variables have to stay unsigned
        // and 32 bits wide.
        uint32_t nTemp = rotateLeft(a, 5) + f + e + k + anWords[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = nTemp;
    }
    // Adding to the old state, not replacing it, chains the blocks: each one's result depends on
    // those before it.
    p_pState[0] += a;
    p_pState[1] += b;
    p_pState[2] += c;
    p_pState[3] += d;
    p_pState[4] += e;
}

int base64Value(char p_ch)
{
    const char* pFound = std::strchr(kBase64Alphabet, p_ch);
    return p_ch != '\0' && pFound != nullptr ? static_cast<int>(pFound - kBase64Alphabet) : -1;
}

}  // namespace

std::string sha1(const std::string& p_strData)
{
    uint32_t anState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::string strMessage = p_strData;
    // Taken from the unpadded input; strMessage grows from here on and its size would give the
    // wrong count.
    uint64_t nBits = static_cast<uint64_t>(p_strData.size()) * 8;
    strMessage.push_back(static_cast<char>(0x80));
    // Zeros fill up to 56 bytes modulo 64. A 3-byte text gets the 0x80 byte and 52 zeros, so one
    // block in all; a 56-byte text is already past that point after 0x80 and runs on to 120, so
    // two blocks.
    while (strMessage.size() % kSha1Block != kSha1Block - kSha1LengthBytes)
        strMessage.push_back('\0');
    for (int i = 7; i >= 0; --i)
        strMessage.push_back(static_cast<char>((nBits >> (8 * i)) & 0xFF));
    for (size_t nAt = 0; nAt < strMessage.size(); nAt += kSha1Block)
        sha1Block(reinterpret_cast<const unsigned char*>(strMessage.data() + nAt), anState);
    std::string strDigest;
    for (uint32_t nWord : anState) {
        for (int i = 3; i >= 0; --i)
            strDigest.push_back(static_cast<char>((nWord >> (8 * i)) & 0xFF));
    }
    return strDigest;
}

std::string base64Encode(const std::string& p_strData)
{
    std::string strText;
    // Read as unsigned, because a sign-extended byte of 0x80 or more would overwrite the higher
    // bits of the group.
    const unsigned char* pData = reinterpret_cast<const unsigned char*>(p_strData.data());
    size_t nSize = p_strData.size();
    for (size_t i = 0; i < nSize; i += 3) {
        uint32_t nGroup = uint32_t(pData[i]) << 16;
        if (i + 1 < nSize)
            nGroup |= uint32_t(pData[i + 1]) << 8;
        if (i + 2 < nSize)
            nGroup |= pData[i + 2];
        strText.push_back(kBase64Alphabet[(nGroup >> 18) & 63]);
        strText.push_back(kBase64Alphabet[(nGroup >> 12) & 63]);
        // A missing second or third byte becomes '='. The single byte "M" (0x4D) gives the indexes
        // 19 and 16 and so "TQ==".
        strText.push_back(i + 1 < nSize ? kBase64Alphabet[(nGroup >> 6) & 63] : '=');
        strText.push_back(i + 2 < nSize ? kBase64Alphabet[nGroup & 63] : '=');
    }
    return strText;
}

// p_strData is cleared before p_strText is read, so the two must be different strings. Its content
// counts only when the result is true, since groups ahead of a bad one have already been appended.
// An empty text decodes to no bytes and is true.
bool base64Decode(const std::string& p_strText, std::string& p_strData)
{
    p_strData.clear();
    std::string strClean;
    for (char ch : p_strText) {
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n')
            strClean.push_back(ch);
    }
    if (strClean.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < strClean.size(); i += 4) {
        bool bLast = i + 4 == strClean.size();
        int anValues[4];
        int nPad = 0;
        for (int j = 0; j < 4; ++j) {
            char ch = strClean[i + j];
            // Padding is accepted only in the last two places of the last group. Anywhere else '='
            // falls through to base64Value, which does not know it, and the text is refused.
            if (ch == '=' && bLast && j >= 2) {
                anValues[j] = 0;
                ++nPad;
                continue;
            }
            // No data after padding.
            if (nPad != 0)
                return false;
            anValues[j] = base64Value(ch);
            if (anValues[j] < 0)
                return false;
        }
        uint32_t nGroup = (uint32_t(anValues[0]) << 18) | (uint32_t(anValues[1]) << 12) |
                          (uint32_t(anValues[2]) << 6) | uint32_t(anValues[3]);
        p_strData.push_back(static_cast<char>((nGroup >> 16) & 0xFF));
        // Each '=' drops one byte of the group: "TQ==" yields one byte, and a group with a single
        // '=' yields two.
        if (nPad < 2)
            p_strData.push_back(static_cast<char>((nGroup >> 8) & 0xFF));
        if (nPad < 1)
            p_strData.push_back(static_cast<char>(nGroup & 0xFF));
    }
    return true;
}

bool equalConstantTime(const std::string& p_strA, const std::string& p_strB)
{
    if (p_strA.size() != p_strB.size())
        return false;
    // Differences are gathered over the full length instead of returning at the first one;
    // volatile makes every read and write of nDiffer take place, so the loop is not cut short.
    volatile unsigned char nDiffer = 0;
    for (size_t i = 0; i < p_strA.size(); ++i)
        nDiffer = nDiffer | static_cast<unsigned char>(p_strA[i] ^ p_strB[i]);
    return nDiffer == 0;
}

}  // namespace sensoronvif
