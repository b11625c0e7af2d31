// Fuzz target: the style loader alone, from memory and from a file.
#include <cstdlib>
#include <string>

#include "config/SensorStyleDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_pData, size_t p_nSize)
{
    // An exact-size heap copy: any read past its terminator is an overflow the sanitizer sees.
    char* szText = static_cast<char*>(malloc(p_nSize + 1));
    memcpy(szText, p_pData, p_nSize);
    szText[p_nSize] = '\0';
    for (StyleDocument::OnParseError eMode : {StyleDocument::KeepParsed, StyleDocument::Discard}) {
        StyleDocument objDoc(eMode);
        bool bLoaded = objDoc.LoadMem(szText, TIXML_ENCODING_UTF8);
        if (bLoaded == objDoc.Error())
            abort();
        TiXmlPrinter objPrinter;
        objDoc.Accept(&objPrinter);
    }
    free(szText);

    static const std::string s_strPath = fuzzsupport::rooted("/tmp/fuzz_style.xml");
    fuzzsupport::writeFile("/tmp/fuzz_style.xml",
                           std::string(reinterpret_cast<const char*>(p_pData), p_nSize));
    StyleDocument objFromFile(StyleDocument::KeepParsed);
    objFromFile.LoadFile(s_strPath.c_str(), TIXML_ENCODING_UTF8);
    return 0;
}
