// Style merge: detail-item lookup and the model-specific edits of the generic style document.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "config/SensorMergedStyle.h"
#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/StringHandler.h"
#include "storage/SensorFile.h"

namespace {

// Camera path of the merged style, formatted with the channel number.
// Room for the merged file's camera path with any channel number.
const size_t MERGED_NAME_ROOM = 100;
// Detail values of conditions are compared on this many leading characters, so that one
// condition covers a family of part numbers (AB123 matches AB1234 and AB12399).
const size_t CONDITION_MATCH_LEN = 5;

// Operation names of the diversity document; exact and case-sensitive.
const char* const OP_MODIFY = "Modify";
const char* const OP_ADD_AFTER = "AddAfter";
const char* const OP_DELETE = "Delete";

// Locates the value of a detail item: the text between the first "=" after the first
// occurrence of the name and the first ")" after that "=".
bool findDetailValue(const char* p_szDetail, const char* p_szName, const char** p_ppValue,
                     size_t* p_pnLen)
{
    if (p_szDetail == nullptr || p_szName == nullptr) {
        return false;
    }
    const char* pName = strstr(p_szDetail, p_szName);
    const char* pEqual = pName != nullptr ? strchr(pName, '=') : nullptr;
    const char* pClose = pEqual != nullptr ? strchr(pEqual, ')') : nullptr;
    if (pClose == nullptr) {
        return false;
    }
    *p_ppValue = pEqual + 1;
    *p_pnLen = static_cast<size_t>(pClose - *p_ppValue);
    return true;
}

}  // namespace

bool styleConditionAccepts(const char* p_szAccepted, const char* p_szDetailValue)
{
    std::vector<std::string> vecPieces;
    StringHandler::split(p_szAccepted, vecPieces, ",");
    for (const std::string& strPiece : vecPieces) {
        if (strncmp(strPiece.c_str(), p_szDetailValue, CONDITION_MATCH_LEN) == 0) {
            return true;
        }
    }
    return strncmp(p_szAccepted, p_szDetailValue, CONDITION_MATCH_LEN) == 0;
}

namespace {

// True when the detail text holds the condition's item with an accepted value; the item's
// value (empty when missing) is left in nVal for the trace.
bool conditionMatches(const TiXmlAttribute* p_pCondition, const char* p_szDetail,
                      char (&nVal)[SENSOR_DETAIL_VALUE_ROOM])
{
    memset(nVal, 0, sizeof(nVal));
    return getDetailFieldToStr(p_szDetail, p_pCondition->Name(), nVal) == 0 &&
           styleConditionAccepts(p_pCondition->Value(), nVal);
}

// The first tab whose "key" is exactly the tab key, or null.
TiXmlElement* findTab(TiXmlElement* p_pFirstTab, const char* p_szTabKey)
{
    if (p_szTabKey == nullptr) {
        return nullptr;
    }
    for (TiXmlElement* pTab = p_pFirstTab; pTab != nullptr; pTab = pTab->NextSiblingElement()) {
        const char* szKey = pTab->Attribute("key");
        if (szKey != nullptr && strcmp(szKey, p_szTabKey) == 0) {
            return pTab;
        }
    }
    return nullptr;
}

// Grows the caller's buffer to the merged file's length and its terminator, zeroed; answers
// the length to load (0 with the old buffer emptied when memory runs out).
INT64 growForMerged(const char* p_szFileName, char** ui_style)
{
    const INT64 nLen = std::max<INT64>(getFileLen(p_szFileName), 0);
    char* pGrown = static_cast<char*>(realloc(*ui_style, static_cast<size_t>(nLen) + 1));
    if (pGrown == nullptr) {
        if (*ui_style != nullptr) {
            **ui_style = '\0';
        }
        return 0;
    }
    *ui_style = pGrown;
    memset(*ui_style, 0, static_cast<size_t>(nLen) + 1);
    return nLen;
}

// Trees nested deeper than this are not handed to the adaptation, which then parses the text
// and applies its own limit to it; real styles are a handful of levels deep.
const int kMaxHandedDepth = 64;

int elementDepth(const TiXmlElement* p_pElement, int p_nLimit)
{
    int nDeepest = 0;
    for (const TiXmlElement* pChild = p_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (p_nLimit <= 1)
            return p_nLimit + 1;
        nDeepest = std::max(nDeepest, elementDepth(pChild, p_nLimit - 1));
    }
    return nDeepest + 1;
}

// The printed text, grown as stdio hands it over (C allocator, zero-terminated once closed).
// It starts at the room the caller expects, so that printing a style seldom copies it: a
// stream that doubles its buffer holds the old and the new one at once, beside the tree.
struct PrintedText {
    char* pBytes = nullptr;
    size_t nLen = 0;
    size_t nRoom = 0;
    bool bFailed = false;
};

ssize_t appendPrinted(void* p_pCookie, const char* p_pData, size_t p_nSize)
{
    PrintedText& stText = *static_cast<PrintedText*>(p_pCookie);
    if (stText.bFailed)
        return 0;
    if (stText.nRoom - stText.nLen < p_nSize + 1) {
        size_t nRoom = std::max(stText.nLen + p_nSize + 1, stText.nRoom + stText.nRoom / 2);
        char* pGrown = static_cast<char*>(realloc(stText.pBytes, nRoom));
        if (pGrown == nullptr) {
            stText.bFailed = true;
            return 0;
        }
        stText.pBytes = pGrown;
        stText.nRoom = nRoom;
    }
    memcpy(stText.pBytes + stText.nLen, p_pData, p_nSize);
    stText.nLen += p_nSize;
    return static_cast<ssize_t>(p_nSize);
}

// Small writes of the printer are gathered here before they reach the text.
const size_t kPrintGatherBytes = 2048;

// What TinyXML's SaveFile writes for a document, printed straight into the text: the same
// bytes node by node as its Print to a FILE (four spaces a level; an element without children
// as "<a />", one with a single text child on one line, any other with each non-text child on
// a line of its own), without a stream and a formatted write per piece. Attributes, the
// declaration and the escaping of texts are TinyXML's own.
class SavedBytesPrinter {
public:
    explicit SavedBytesPrinter(PrintedText& p_stText) : m_stText(p_stText) {}

    // False when the text could not grow, or a node is of a kind TinyXML has no print for.
    bool printDocument(const TiXmlDocument& p_objDoc)
    {
        for (const TiXmlNode* pNode = p_objDoc.FirstChild(); pNode != nullptr;
             pNode = pNode->NextSibling()) {
            printNode(*pNode, 0);
            put("\n", 1);
        }
        return m_bKnown && !m_stText.bFailed;
    }

private:
    void put(const char* p_pData, size_t p_nSize) { appendPrinted(&m_stText, p_pData, p_nSize); }
    void put(const std::string& p_strText) { put(p_strText.data(), p_strText.size()); }
    void indent(int p_nDepth)
    {
        for (int i = 0; i < p_nDepth; ++i)
            put("    ", 4);
    }

    void printNode(const TiXmlNode& p_objNode, int p_nDepth)
    {
        switch (p_objNode.Type()) {
        case TiXmlNode::TINYXML_ELEMENT:
            printElement(*p_objNode.ToElement(), p_nDepth);
            return;
        case TiXmlNode::TINYXML_TEXT:
            printText(*p_objNode.ToText(), p_nDepth);
            return;
        case TiXmlNode::TINYXML_COMMENT:
            indent(p_nDepth);
            put("<!--", 4);
            put(p_objNode.ValueStr());
            put("-->", 3);
            return;
        case TiXmlNode::TINYXML_UNKNOWN:
            indent(p_nDepth);
            put("<", 1);
            put(p_objNode.ValueStr());
            put(">", 1);
            return;
        case TiXmlNode::TINYXML_DECLARATION:
            m_strScratch.clear();
            p_objNode.ToDeclaration()->Print(nullptr, p_nDepth, &m_strScratch);
            put(m_strScratch);
            return;
        default:
            m_bKnown = false;
            return;
        }
    }

    void printText(const TiXmlText& p_objText, int p_nDepth)
    {
        if (p_objText.CDATA()) {
            put("\n", 1);
            indent(p_nDepth);
            put("<![CDATA[", 9);
            put(p_objText.ValueStr());
            put("]]>\n", 4);
            return;
        }
        if (isPlain(p_objText.ValueStr())) {
            put(p_objText.ValueStr());
            return;
        }
        m_strScratch.clear();
        TiXmlBase::EncodeString(p_objText.ValueStr(), &m_strScratch);
        put(m_strScratch);
    }

    // True for printable ASCII that TinyXML's escaping leaves as it is: no markup character,
    // no quote, no control and no byte above ASCII (those take TinyXML's own escaping).
    static bool isPlain(const std::string& p_strText)
    {
        for (char c : p_strText) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b < 0x20 || b > 0x7e || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
                return false;
        }
        return true;
    }

    void printElement(const TiXmlElement& p_objElement, int p_nDepth)
    {
        indent(p_nDepth);
        put("<", 1);
        put(p_objElement.ValueStr());
        for (const TiXmlAttribute* pAttribute = p_objElement.FirstAttribute();
             pAttribute != nullptr; pAttribute = pAttribute->Next()) {
            put(" ", 1);
            if (isPlain(pAttribute->NameTStr()) && isPlain(pAttribute->ValueStr())) {
                // Nothing to escape and no quote inside: name="value", as TinyXML writes it.
                put(pAttribute->NameTStr());
                put("=\"", 2);
                put(pAttribute->ValueStr());
                put("\"", 1);
                continue;
            }
            m_strScratch.clear();
            pAttribute->Print(nullptr, p_nDepth, &m_strScratch);
            put(m_strScratch);
        }
        const TiXmlNode* pFirst = p_objElement.FirstChild();
        if (pFirst == nullptr) {
            put(" />", 3);
            return;
        }
        put(">", 1);
        if (pFirst == p_objElement.LastChild() && pFirst->ToText() != nullptr) {
            printNode(*pFirst, p_nDepth + 1);
        } else {
            for (const TiXmlNode* pNode = pFirst; pNode != nullptr; pNode = pNode->NextSibling()) {
                if (pNode->ToText() == nullptr)
                    put("\n", 1);
                printNode(*pNode, p_nDepth + 1);
            }
            put("\n", 1);
            indent(p_nDepth);
        }
        put("</", 2);
        put(p_objElement.ValueStr());
        put(">", 1);
    }

    PrintedText& m_stText;
    // Room for one attribute's or text's escaped form at a time.
    std::string m_strScratch;
    bool m_bKnown = true;
};

// The first three bytes TinyXML writes before a document that came with them.
bool startsWithByteOrderMark(const char* p_szText)
{
    return p_szText != nullptr && static_cast<unsigned char>(p_szText[0]) == 0xEF &&
           static_cast<unsigned char>(p_szText[1]) == 0xBB &&
           static_cast<unsigned char>(p_szText[2]) == 0xBF;
}

// The bytes TinyXML's SaveFile writes for the document (a zero-terminated buffer of the C
// allocator, the caller's to free; null when they could not be printed), written to the file as
// SaveFile would; p_bSaved tells whether the file now holds all of them. p_nExpected is the
// length the caller expects the text to have.
// SaveFile's own print through a stream: for a document whose source began with a byte-order
// mark (which only SaveFile knows to write again). False when it could not print.
bool printThroughStream(const TiXmlDocument& p_objDoc, PrintedText& p_stText)
{
    cookie_io_functions_t stWriter = {nullptr, &appendPrinted, nullptr, nullptr};
    FILE* pMemory = fopencookie(&p_stText, "w", stWriter);
    if (pMemory == nullptr)
        return false;
    char arrGather[kPrintGatherBytes];
    setvbuf(pMemory, arrGather, _IOFBF, sizeof(arrGather));
    const bool bPrinted = p_objDoc.SaveFile(pMemory);
    return fclose(pMemory) == 0 && bPrinted && !p_stText.bFailed;
}

// A tab size that turns TinyXML's tracking of each node's row and column off.
const int kNoPositions = 0;

char* saveDocument(const TiXmlDocument& p_objDoc, const char* p_szFileName, size_t p_nExpected,
                   bool p_bByteOrderMark, size_t& p_nBytes, bool& p_bSaved)
{
    p_bSaved = false;
    p_nBytes = 0;
    PrintedText stText;
    stText.pBytes = static_cast<char*>(malloc(p_nExpected + 1));
    stText.nRoom = stText.pBytes != nullptr ? p_nExpected + 1 : 0;
    bool bPrinted = false;
    if (!p_bByteOrderMark) {
        SavedBytesPrinter objPrinter(stText);
        bPrinted = objPrinter.printDocument(p_objDoc);
        if (!bPrinted && !stText.bFailed) {
            // A node of a kind the printer does not know: SaveFile prints it.
            stText.nLen = 0;
            p_bByteOrderMark = true;
        }
    }
    if (p_bByteOrderMark)
        bPrinted = printThroughStream(p_objDoc, stText);
    if (!bPrinted || stText.bFailed || stText.pBytes == nullptr) {
        free(stText.pBytes);
        return nullptr;
    }
    // Room beyond the text goes back; a shrink in place cannot fail, and if it did the larger
    // buffer would still do.
    char* pBytes = stText.pBytes;
    pBytes[stText.nLen] = '\0';
    if (char* pShrunk = static_cast<char*>(realloc(pBytes, stText.nLen + 1)))
        pBytes = pShrunk;
    p_nBytes = stText.nLen;
    // A boot finds the file of the previous one, mostly with these very bytes: it is then left
    // as it is.
    if (fileHoldsExactly(p_szFileName, pBytes, p_nBytes)) {
        p_bSaved = true;
        return pBytes;
    }
    // /tmp is anyone's: the file is replaced whole, never through a link or a FIFO placed there.
    p_bSaved = replaceWholeFile(p_szFileName, pBytes, p_nBytes);
    return pBytes;
}

// The merge's document. Its LoadMem parses the style in the caller's buffer, which the merge
// replaces anyway: a copy beside the tree as it grows would be the largest part of the merge's
// peak after the tree itself.
class StyleInOwnBuffer : public StyleDocument {
public:
    StyleInOwnBuffer() : StyleDocument(StyleDocument::KeepParsed) {}

    // p_pText is a buffer of the C allocator; it is grown by the spare NUL bytes the parser
    // needs (and parsed from a copy if that fails).
    bool LoadMem(char*& p_pText, TiXmlEncoding p_eEncoding)
    {
        if (p_pText == nullptr)
            return StyleDocument::LoadMem(nullptr, p_eEncoding);
        const size_t nLen = strlen(p_pText);
        char* pPadded = static_cast<char*>(realloc(p_pText, nLen + kSpareNuls));
        if (pPadded == nullptr)
            return StyleDocument::LoadMem(p_pText, p_eEncoding);
        p_pText = pPadded;
        memset(pPadded + nLen, 0, kSpareNuls);
        return LoadPaddedMem(pPadded, p_eEncoding);
    }
};

// A text that parsed leaves at least one node; one refused unparsed (nested too deep) leaves
// none and no error, one that failed midway leaves the error.
bool parsedWhole(const TiXmlDocument& p_objDoc)
{
    return !p_objDoc.Error() && p_objDoc.FirstChild() != nullptr;
}

// The style's text is in the tree now and the buffer will hold the merged text: until then it
// is an empty text, its room given back (a shrink, which leaves the buffer valid if it fails).
void releaseStyleText(char** ui_style)
{
    if (*ui_style == nullptr)
        return;
    **ui_style = '\0';
    if (char* pShrunk = static_cast<char*>(realloc(*ui_style, 1)))
        *ui_style = pShrunk;
}

}  // namespace

int getDetailFieldToStr(const char* szDetail, const char* szName, char* szValue)
{
    const char* pValue = nullptr;
    size_t nLen = 0;
    if (szValue == nullptr || !findDetailValue(szDetail, szName, &pValue, &nLen)) {
        return -1;
    }
    // Callers hold the value in a 10-byte buffer: a longer value is cut, never overruns it.
    nLen = std::min<size_t>(nLen, SENSOR_DETAIL_VALUE_ROOM - 1);
    memcpy(szValue, pValue, nLen);
    szValue[nLen] = '\0';
    return 0;
}

int getDetailFieldTou32(const char* szDetail, const char* szName, u32* pValue)
{
    char szNumber[SENSOR_DETAIL_VALUE_ROOM] = {0};
    if (pValue == nullptr || getDetailFieldToStr(szDetail, szName, szNumber) != 0) {
        return -1;
    }
    *pValue = static_cast<u32>(atoi(szNumber));
    return 0;
}

int updateStyleTab(TiXmlDocument* p_pDocStyle, const char* szOperation, const char* szTabKey,
                   const TiXmlElement* pNewTab)
{
    // A missing document or one without a root reads as a root without tabs, so the check
    // below reports it instead of following a null root.
    TiXmlDocument objRootless;
    TiXmlDocument* doc_style = p_pDocStyle;
    if (doc_style == nullptr || doc_style->RootElement() == nullptr) {
        objRootless.InsertEndChild(TiXmlElement(""));
        doc_style = &objRootless;
    }
    TiXmlElement* tab_node = doc_style->RootElement()->FirstChildElement();
    SENSOR_ASSERT_TEXT(NULL != tab_node,
                       "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())");
    TiXmlElement* pFound = findTab(tab_node, szTabKey);
    if (pFound == nullptr || szOperation == nullptr) {
        return 0;
    }
    TiXmlNode* pTabs = pFound->Parent();
    const bool bModify = strcmp(szOperation, OP_MODIFY) == 0;
    if ((bModify || strcmp(szOperation, OP_ADD_AFTER) == 0) && pNewTab != nullptr) {
        pTabs->InsertAfterChild(pFound, *pNewTab);
        if (bModify) {
            pTabs->RemoveChild(pFound);
        }
    } else if (strcmp(szOperation, OP_DELETE) == 0) {
        pTabs->RemoveChild(pFound);
    }
    return 0;
}

int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style,
               char* ui_styleDiversity)
{
    // The merged text is about as long as the two it comes from.
    const size_t nExpected = (*ui_style != nullptr ? strlen(*ui_style) : 0) +
                             (ui_styleDiversity != nullptr ? strlen(ui_styleDiversity) : 0);
    std::unique_ptr<StyleInOwnBuffer> pMerged(new StyleInOwnBuffer());
    StyleInOwnBuffer& doc_style = *pMerged;
    // Nothing reads where in the texts a node stood (the trees stay in the library), so
    // TinyXML does not track rows and columns, a walk over the text at every node.
    doc_style.SetTabSize(kNoPositions);
    const bool bByteOrderMark = startsWithByteOrderMark(*ui_style);
    const bool bParsed = doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8);
    SENSOR_ASSERT_TEXT(bParsed, "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)");
    if (!parsedWhole(doc_style))
        noteStyleReadFailure("the style document does not parse");
    releaseStyleText(ui_style);
    StyleDocument doc_style_div(StyleDocument::KeepParsed);
    doc_style_div.SetTabSize(kNoPositions);
    const bool bDivParsed = doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8);
    SENSOR_ASSERT_TEXT(bDivParsed, "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)");
    if (!parsedWhole(doc_style_div))
        noteStyleReadFailure("the style diversity document does not parse");

    // The reports below are the field's trace of which blocks applied and why, so they are
    // issued from here rather than from helpers.
    const char* szDetail = p_pModuleConfig != nullptr ? p_pModuleConfig->szDetail : "";
    const TiXmlElement* node_first = doc_style_div.RootElement();
    SENSOR_ASSERT_TEXT(NULL != node_first, "NULL != (node_first = doc_style_div.RootElement())");
    for (; node_first != nullptr; node_first = node_first->NextSiblingElement()) {
        const TiXmlAttribute* modi_attr = node_first->FirstAttribute();
        for (; modi_attr != nullptr; modi_attr = modi_attr->Next()) {
            SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(),
                       modi_attr->Value());
            char nVal[SENSOR_DETAIL_VALUE_ROOM];
            if (conditionMatches(modi_attr, szDetail, nVal)) {
                break;
            }
            SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s) nVal(%s)\n",
                       modi_attr->Name(), modi_attr->Value(), nVal);
        }
        if (modi_attr == nullptr) {
            continue;
        }
        SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(),
                   modi_attr->Value());
        const TiXmlElement* node_second = node_first->FirstChildElement();
        SENSOR_ASSERT_TEXT(NULL != node_second,
                           "NULL != (node_second = node_first->FirstChildElement())");
        for (; node_second != nullptr; node_second = node_second->NextSiblingElement()) {
            SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(),
                       modi_attr->Value());
            updateStyleTab(&doc_style, node_second->Value(), node_second->Attribute("tab_key"),
                           node_second->FirstChildElement());
            SENSOR_DBG("modi_attr->Name()(%s), modi_attr->Value()(%s)\n", modi_attr->Name(),
                       modi_attr->Value());
        }
    }

    char szName[MERGED_NAME_ROOM] = {0};
    snprintf(szName, sizeof(szName), SENSOR_MERGED_STYLE_FILE, p_nChannelID);
    const std::string strFileName = sensorPath(szName);
    // The diversity edits are in; its tree is not needed any more.
    doc_style_div.Clear();
    size_t nSaved = 0;
    bool bSaved = false;
    char* pSaved =
        saveDocument(doc_style, strFileName.c_str(), nExpected, bByteOrderMark, nSaved, bSaved);

    // The whole document is printed only for a report that is shown.
    if (sensorReportShown(SENSOR_REPORT_INFO)) {
        TiXmlPrinter objPrinter;
        doc_style.Accept(&objPrinter);
        SENSOR_INFO("%s\n", objPrinter.CStr());
    }

    const char* filename = strFileName.c_str();
    if (pSaved != nullptr) {
        // The file holds exactly these bytes: they are the merged text, without reading the
        // file back. The check is the one of the read-back below. A file that could not be
        // written (a full or read-only /tmp) fails that check, and the channel goes on with the
        // printed text all the same: it is what the file would have held.
        free(*ui_style);
        *ui_style = pSaved;
        traceFileLoad(filename);
        const INT64 file_len = static_cast<INT64>(nSaved);
        const int nLoaded = bSaved ? static_cast<int>(file_len) : -1;
        SENSOR_ASSERT_TEXT(nLoaded > 0, "loadFromFile(filename, *ui_style, file_len) > 0");
        if (doc_style.RootElement() != nullptr &&
            elementDepth(doc_style.RootElement(), kMaxHandedDepth) <= kMaxHandedDepth)
            keepMergedStyle(std::move(pMerged), *ui_style, nSaved);
        return 0;
    }
    free(pSaved);
    const INT64 file_len = growForMerged(filename, ui_style);
    if (*ui_style != nullptr) {
        const int nLoaded = loadFromFile(filename, *ui_style, file_len);
        SENSOR_ASSERT_TEXT(nLoaded > 0, "loadFromFile(filename, *ui_style, file_len) > 0");
    }
    return 0;
}
