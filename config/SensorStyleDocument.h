// A TinyXML document that parses a style text from memory without risking the stack.
#pragma once

#include <tinyxml.h>

#include "interfaces/SensorTypes.h"

// A text that nests elements deeper than real styles ever do (the parser recurses per level)
// is refused unparsed. What a text that does not parse leaves depends on the user: the merge
// goes on with what was parsed, the adaptation finds nothing rather than work on a fragment.
class StyleDocument : public TiXmlDocument {
public:
    enum OnParseError { KeepParsed, Discard };

    explicit StyleDocument(OnParseError p_eOnError = Discard) : m_eOnError(p_eOnError) {}

    // Parses a NUL-terminated text. The parser never reads the caller's buffer beyond the
    // terminator, whatever bytes end the text (it works on a NUL-padded copy).
    bool LoadMem(const char* szText, TiXmlEncoding eEncoding);
    // NUL bytes a text parsed in place must end with, its terminator included: TinyXML steps over
    // a UTF-8 sequence by the length its lead byte announces without looking at the bytes it
    // skips, so a text ending in a lone lead byte would take it past a single terminator.
    static const size_t kSpareNuls = 8;
    // Parses the text where it lies, without a copy; the caller guarantees that the kSpareNuls
    // bytes from its terminator on are NUL. Otherwise as LoadMem.
    bool LoadPaddedMem(const char* szText, TiXmlEncoding eEncoding);
    // Reads a whole file and parses it as LoadMem does; false when it cannot be read.
    // It hides TinyXML's LoadFile overloads, which parse a copy with a single terminator.
    bool LoadFile(const char* szPath, TiXmlEncoding eEncoding);

    // The deepest element nesting a text may reach; LoadMem refuses a text above it.
    static const int kMaxDepth;
    // A bound on the element nesting TinyXML can build from the NUL-terminated text, however it
    // reads it (whatever encoding it settles on): never below the depth of the tree it parses,
    // equal to it for a well-formed document. The count stops once it passes p_nStopAbove, so a
    // deep text costs no more than a shallow one.
    static int nestingBound(const char* szText, int p_nStopAbove);

private:
    OnParseError m_eOnError;
};
