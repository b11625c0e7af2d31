// Fuzz target: the nesting bound the style loader judges a text by against the depth of the
// tree TinyXML actually builds from it, in every encoding a caller may give. The bound may be
// above TinyXML's depth, never below; a text the loader takes is never deeper than the limit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "config/SensorStyleDocument.h"

namespace {

// The element depth of a parsed tree, walked without recursion so a tree deeper than the bound
// is measured rather than crashing the measurement.
int treeDepth(const TiXmlNode* p_pRoot)
{
    int nDeepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> vecPending{{p_pRoot, 0}};
    while (!vecPending.empty()) {
        const std::pair<const TiXmlNode*, int> stAt = vecPending.back();
        vecPending.pop_back();
        for (const TiXmlNode* pChild = stAt.first->FirstChild(); pChild != nullptr;
             pChild = pChild->NextSibling()) {
            if (pChild->ToElement() == nullptr)
                continue;
            nDeepest = std::max(nDeepest, stAt.second + 1);
            vecPending.emplace_back(pChild, stAt.second + 1);
        }
    }
    return nDeepest;
}

// Frees a tree bottom-up, so destroying a deep one cannot recurse.
void dismantle(TiXmlNode* p_pNode)
{
    while (TiXmlNode* pChild = p_pNode->LastChild()) {
        while (pChild->LastChild() != nullptr)
            pChild = pChild->LastChild();
        pChild->Parent()->RemoveChild(pChild);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    // The text up to its first NUL, padded as the loader parses it (TinyXML may step past a
    // single terminator, and must find NUL bytes there).
    const size_t nLen = strnlen(reinterpret_cast<const char*>(p_pData), p_nSize);
    std::vector<char> vecText(nLen + StyleDocument::kSpareNuls, '\0');
    memcpy(vecText.data(), p_pData, nLen);
    const int nBound = StyleDocument::nestingBound(vecText.data(), StyleDocument::kMaxDepth);
    if (nBound <= StyleDocument::kMaxDepth) {
        // Within the bound TinyXML's own parse is safe, and its tree must not be deeper.
        for (TiXmlEncoding eEncoding :
             {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN}) {
            TiXmlDocument objDoc;
            objDoc.Parse(vecText.data(), nullptr, eEncoding);
            const int nDepth = treeDepth(&objDoc);
            dismantle(&objDoc);
            if (nDepth > nBound)
                abort();
        }
    }
    StyleDocument objDoc(StyleDocument::KeepParsed);
    const bool bLoaded = objDoc.LoadMem(vecText.data(), TIXML_ENCODING_UTF8);
    const int nLoadedDepth = treeDepth(&objDoc);
    dismantle(&objDoc);
    if (nLoadedDepth > StyleDocument::kMaxDepth || (bLoaded && nBound > StyleDocument::kMaxDepth))
        abort();
    return 0;
}
