// Style documents parsed from memory, refused when nested deeper than the parser can take.
#include "config/SensorStyleDocument.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Real styles are a handful of levels deep. TinyXML parses and destroys elements recursively,
// so a text nested deeper than this is refused before it can exhaust the stack.
const int kMaxStyleDepth = 256;

// Skips past the first occurrence of the terminator; the end of the text when there is none.
const char* skipPast(const char* p, const char* szTerminator)
{
    const char* pFound = strstr(p, szTerminator);
    return pFound != nullptr ? pFound + strlen(szTerminator) : p + strlen(p);
}

// Skips the inside of a start or end tag, quoted attribute values included; stops at its '>'
// (or the end of the text) and tells whether the tag closed itself with "/>".
const char* skipTag(const char* p, bool& p_bSelfClosing)
{
    p_bSelfClosing = false;
    while (*p != '\0' && *p != '>') {
        if (*p == '"' || *p == '\'') {
            const char* pClose = strchr(p + 1, *p);
            p = pClose != nullptr ? pClose + 1 : p + strlen(p);
            continue;
        }
        p_bSelfClosing = (*p == '/');
        ++p;
    }
    return *p == '>' ? p + 1 : p;
}

// True when no element of the text lies deeper than kMaxStyleDepth. Comments, CDATA sections,
// declarations and quoted attribute values are passed over the way the parser reads them.
bool isNestingBounded(const char* szText)
{
    int nDepth = 0;
    const char* p = szText;
    while ((p = strchr(p, '<')) != nullptr) {
        if (strncmp(p, "<!--", 4) == 0) {
            p = skipPast(p + 4, "-->");
        } else if (strncmp(p, "<![CDATA[", 9) == 0) {
            p = skipPast(p + 9, "]]>");
        } else if (p[1] == '!' || p[1] == '?') {
            p = skipPast(p + 2, ">");
        } else {
            const bool bEndTag = (p[1] == '/');
            bool bSelfClosing = false;
            p = skipTag(p + 1, bSelfClosing);
            // A stray end tag outside every element is skipped by the parser as well.
            if (bEndTag && nDepth > 0)
                --nDepth;
            else if (!bEndTag && !bSelfClosing && ++nDepth > kMaxStyleDepth)
                return false;
        }
    }
    return true;
}

}  // namespace

bool StyleDocument::LoadMem(const char* szText, TiXmlEncoding eEncoding)
{
    if (szText == nullptr)
        return LoadPaddedMem(nullptr, eEncoding);
    // The copy carries the spare NUL bytes the caller's text may lack.
    size_t nLen = strlen(szText);
    std::vector<char> vecPadded(nLen + kSpareNuls, '\0');
    memcpy(vecPadded.data(), szText, nLen);
    return LoadPaddedMem(vecPadded.data(), eEncoding);
}

bool StyleDocument::LoadPaddedMem(const char* szText, TiXmlEncoding eEncoding)
{
    if (szText == nullptr || !isNestingBounded(szText)) {
        Clear();
        return false;
    }
    Parse(szText, nullptr, eEncoding);
    if (!Error())
        return true;
    if (m_eOnError == Discard)
        Clear();
    return false;
}

bool StyleDocument::LoadFile(const char* szPath, TiXmlEncoding eEncoding)
{
    std::string strText;
    FILE* pFile = szPath != nullptr ? fopen(szPath, "rb") : nullptr;
    if (pFile == nullptr) {
        Clear();
        return false;
    }
    char szChunk[4096];
    size_t nRead = 0;
    while ((nRead = fread(szChunk, 1, sizeof(szChunk), pFile)) > 0)
        strText.append(szChunk, nRead);
    bool bReadWhole = ferror(pFile) == 0;
    fclose(pFile);
    // A NUL inside the file ends the text, as it ends the parse of a file.
    return bReadWhole && LoadMem(strText.c_str(), eEncoding);
}
