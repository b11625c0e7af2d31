// The merged style's parsed tree, handed from the merge to the adaptation on the same thread.
#include "config/SensorMergedStyle.h"

#include <cstdint>
#include <cstring>

namespace {

struct KeptStyle {
    std::unique_ptr<TiXmlDocument> pDoc;
    size_t nLen = 0;
    uint64_t nFingerprint = 0;
};

thread_local KeptStyle t_stKept;

// A fingerprint of the text, a word at a time: telling apart texts that differ by accident, not
// by design, and far cheaper than keeping a copy to compare with.
uint64_t fingerprint(const char* p_szText, size_t p_nLen)
{
    const uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    uint64_t nHash = p_nLen * kMultiplier;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= p_nLen; i += sizeof(uint64_t)) {
        uint64_t nWord;
        memcpy(&nWord, p_szText + i, sizeof(nWord));
        nHash = (nHash ^ nWord) * kMultiplier;
        nHash ^= nHash >> 29;
    }
    for (; i < p_nLen; ++i)
        nHash = (nHash ^ static_cast<unsigned char>(p_szText[i])) * kMultiplier;
    return nHash ^ (nHash >> 32);
}

}  // namespace

void keepMergedStyle(std::unique_ptr<TiXmlDocument> p_pDoc, const char* p_szText, size_t p_nLen)
{
    t_stKept.pDoc = p_szText != nullptr ? std::move(p_pDoc) : nullptr;
    t_stKept.nLen = p_nLen;
    t_stKept.nFingerprint = p_szText != nullptr ? fingerprint(p_szText, p_nLen) : 0;
}

std::unique_ptr<TiXmlDocument> takeMergedStyle(const char* p_szText)
{
    std::unique_ptr<TiXmlDocument> pDoc = std::move(t_stKept.pDoc);
    if (pDoc == nullptr || p_szText == nullptr ||
        strnlen(p_szText, t_stKept.nLen + 1) != t_stKept.nLen ||
        fingerprint(p_szText, t_stKept.nLen) != t_stKept.nFingerprint)
        return nullptr;
    return pDoc;
}

namespace {

thread_local std::string t_strStyleReadFailure;

}  // namespace

void clearStyleReadFailure()
{
    t_strStyleReadFailure.clear();
}

void noteStyleReadFailure(const std::string& p_strWhy)
{
    // The first failure is the cause; what follows from it (an empty text that does not parse,
    // a merge without a style) adds nothing.
    if (t_strStyleReadFailure.empty())
        t_strStyleReadFailure = p_strWhy.empty() ? "style not read" : p_strWhy;
}

const std::string& styleReadFailure()
{
    return t_strStyleReadFailure;
}
