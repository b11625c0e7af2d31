// The adaptation of the merged style as a tree, for readers that want the tree, not its text.
#pragma once

#include <memory>
#include <tinyxml.h>

// Everything getDnaStyle does but the printing: the adapted document is left in p_pAdapted
// (an empty document when the text did not parse). Always 0.
int adaptDnaStyle(int p_channelID, const char* szStyle, std::unique_ptr<TiXmlDocument>& p_pAdapted,
                  bool showWDR, bool showLDC);
