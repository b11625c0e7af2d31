// The merged style's parsed tree, handed from the merge to the adaptation on the same thread.
#pragma once

#include <cstddef>
#include <memory>
#include <tinyxml.h>

// init merges the style and then adapts the merged text; the adaptation would parse the text the
// merge has just printed from this very tree. The merge keeps the tree here instead, with the
// text it printed, and the adaptation takes it when it is handed exactly that text. One tree per
// thread; a new merge replaces it. The text is known by its length and a fingerprint, so a
// caller that changed its buffer in between gets a fresh parse.
void keepMergedStyle(std::unique_ptr<TiXmlDocument> p_pDoc, const char* p_szText, size_t p_nLen);
// The kept tree when p_szText is the text printed from it; null otherwise. Either way nothing is
// kept afterwards.
std::unique_ptr<TiXmlDocument> takeMergedStyle(const char* p_szText);
