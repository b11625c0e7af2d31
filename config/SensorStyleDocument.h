// A TinyXML document that parses a style text from memory without risking the stack.
#pragma once

#include <tinyxml.h>

// A text that does not parse, or that nests elements deeper than real styles ever do (the
// parser recurses per level), leaves the document empty, so callers find nothing rather than
// work on a fragment.
class StyleDocument : public TiXmlDocument {
public:
    bool LoadMem(const char* szText, TiXmlEncoding eEncoding);
};
