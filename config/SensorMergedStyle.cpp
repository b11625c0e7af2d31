// The merged style's parsed tree, handed from the merge to the adaptation on the same thread.
#include "config/SensorMergedStyle.h"

#include <cstring>
#include <string>

namespace {

struct KeptStyle {
    std::unique_ptr<TiXmlDocument> pDoc;
    std::string strText;
};

thread_local KeptStyle t_stKept;

}  // namespace

void keepMergedStyle(std::unique_ptr<TiXmlDocument> p_pDoc, const char* p_szText, size_t p_nLen)
{
    t_stKept.pDoc = std::move(p_pDoc);
    t_stKept.strText.assign(p_szText != nullptr ? p_szText : "", p_szText != nullptr ? p_nLen : 0);
    if (t_stKept.pDoc == nullptr)
        t_stKept.strText.clear();
}

std::unique_ptr<TiXmlDocument> takeMergedStyle(const char* p_szText)
{
    std::unique_ptr<TiXmlDocument> pDoc = std::move(t_stKept.pDoc);
    std::string strText;
    strText.swap(t_stKept.strText);
    if (pDoc == nullptr || p_szText == nullptr ||
        std::strncmp(p_szText, strText.c_str(), strText.size() + 1) != 0)
        return nullptr;
    return pDoc;
}
