// The merged style's parsed tree, handed from the merge to the adaptation on the same thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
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

// Why the style that init is reading on this thread could not be read whole: a style document
// that is missing, empty or unreadable, or a text that does not parse (cut short, nested too
// deep, ...). A channel built from such a style lacks rows its saved parameter files hold, so
// init keeps those files as they are and nothing replaces them until a start reads the style.
// initSysConf clears it; the loads, the merge and the factory read note the first failure.
void clearStyleReadFailure();
void noteStyleReadFailure(const std::string& p_strWhy);
// Empty when the style was read whole since the last clear.
const std::string& styleReadFailure();
