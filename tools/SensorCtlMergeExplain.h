// Why a block of a style-diversity document applies to a channel's detail text, or why not:
// shared by `merge` and the merge view of `serve`, so both tell the same story.
#pragma once

#include <string>

class TiXmlElement;

// True when p_pBlock applies to p_szDetail; p_strWhy names the matching condition, or each
// condition that did not match ("lensId=1 not in lensId=\"2\"", "no item light").
bool explainDiversityBlock(const TiXmlElement* p_pBlock, const char* p_szDetail,
                           std::string& p_strWhy);
