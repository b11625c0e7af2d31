// Style documents parsed from memory, refused when TinyXML could nest them deeper than it can take.
#include "config/SensorStyleDocument.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "storage/SensorFile.h"

namespace {

// Real styles are a handful of levels deep. TinyXML parses, copies and destroys elements
// recursively, so a text it could nest deeper than this is refused before it can exhaust the
// stack.
const int kMaxStyleDepth = 256;

// Where TinyXML can stand while it reads a text. Each quoted and entity state remembers what it
// returns to; an entity state is TinyXML's numeric entity, which runs to the next ';'.
enum ReadState {
    kContent,
    kStartTag,
    kTagSingle,
    kTagDouble,
    kDeclaration,
    kDeclSingle,
    kDeclDouble,
    kComment,
    kCdata,
    kUnknownTag,
    kEndTag,
    kEntityInContent,
    kEntityInTagSingle,
    kEntityInTagDouble,
    kEntityInDeclSingle,
    kEntityInDeclDouble,
    kReadStates
};

// The longest single step below is the CDATA opener; the ring of pending positions must hold
// every step at once.
const size_t kStepRing = 16;
// A state not reached at a position.
const int kUnreached = -1;

bool startsWith(const char* p, const char* szPrefix)
{
    return strncmp(p, szPrefix, strlen(szPrefix)) == 0;
}

// Every reading TinyXML can take of the text, followed at once: a state reached at a position
// by several readings keeps the deepest nesting among them, which is all that matters for the
// deepest level any of them reaches. Where the way TinyXML reads depends on what is not in the
// text (the encoding it settles on, the case rules of the locale, whether a numeric entity is
// well formed), both ways are followed. So the answer can only be above TinyXML's own depth,
// never below it; for a well-formed style the readings agree and the answer is its depth.
class NestingBound {
public:
    explicit NestingBound(int p_nStopAbove) : m_nStopAbove(p_nStopAbove)
    {
        for (auto& anRow : m_aanDepth)
            for (int& nDepth : anRow)
                nDepth = kUnreached;
    }

    int measure(const char* szText)
    {
        const size_t nLen = strlen(szText);
        const unsigned* anStops = stopTable();
        // While a single reading is left it is followed alone, its state in locals and its
        // runs of plain bytes skipped by table (most of any text): the ring below is only for
        // the places where readings part.
        size_t nAt = 0;
        ReadState eState = kContent;
        int nDepth = 0;
        bool bAlone = true;
        while (m_nDeepest <= m_nStopAbove) {
            if (bAlone) {
                if (nAt >= nLen)
                    break;
                const unsigned nStopsHere = 1u << eState;
                while ((anStops[static_cast<unsigned char>(szText[nAt])] & nStopsHere) == 0)
                    ++nAt;
                if (nAt >= nLen)
                    break;
                m_nMoves = 0;
                step(szText + nAt, nAt, eState, nDepth);
                if (m_nMoves == 1) {
                    nAt = m_astMoves[0].nAt;
                    eState = m_astMoves[0].eState;
                    nDepth = m_astMoves[0].nDepth;
                    if (nDepth > m_nDeepest)
                        m_nDeepest = nDepth;
                    continue;
                }
                takeMoves();
                bAlone = false;
                ++nAt;
                continue;
            }
            if (nAt >= nLen || m_nPending == 0)
                break;
            // The readings gathered at one position with none pending elsewhere: the one left
            // goes on alone, several run over the bytes that only move each of them on.
            const unsigned nHere = m_anReached[nAt % kStepRing];
            if (m_nPending == 1 && nHere != 0 && (nHere & (nHere - 1)) == 0) {
                eState = static_cast<ReadState>(__builtin_ctz(nHere));
                nDepth = m_aanDepth[nAt % kStepRing][eState];
                clear(nAt);
                bAlone = true;
                continue;
            }
            if (m_nPending == 1 && nHere != 0) {
                const size_t nFrom = nAt;
                while ((anStops[static_cast<unsigned char>(szText[nAt])] & nHere) == 0)
                    ++nAt;
                if (nAt != nFrom) {
                    int anDepth[kReadStates];
                    for (unsigned nLeft = nHere; nLeft != 0; nLeft &= nLeft - 1)
                        anDepth[__builtin_ctz(nLeft)] =
                            m_aanDepth[nFrom % kStepRing][__builtin_ctz(nLeft)];
                    clear(nFrom);
                    for (unsigned nLeft = nHere; nLeft != 0; nLeft &= nLeft - 1) {
                        const int nState = __builtin_ctz(nLeft);
                        reach(nAt, static_cast<ReadState>(nState), anDepth[nState]);
                    }
                    if (nAt >= nLen)
                        break;
                }
            }
            unsigned& nAtHere = m_anReached[nAt % kStepRing];
            int* anHere = m_aanDepth[nAt % kStepRing];
            const unsigned nStates = nAtHere;
            if (nStates != 0)
                --m_nPending;
            nAtHere = 0;
            for (unsigned nLeft = nStates; nLeft != 0; nLeft &= nLeft - 1) {
                const int nState = __builtin_ctz(nLeft);
                const int nStateDepth = anHere[nState];
                anHere[nState] = kUnreached;
                m_nMoves = 0;
                step(szText + nAt, nAt, static_cast<ReadState>(nState), nStateDepth);
                takeMoves();
            }
            ++nAt;
        }
        return m_nDeepest;
    }

private:
    // For each byte, the states that cannot simply pass over it (see passesOver), worked out
    // once: a run over such bytes then costs a table look per byte, whatever states are in it.
    // The terminator stops every state, which ends a run at the text's end.
    struct StopTable {
        unsigned anStops[256];

        StopTable()
        {
            for (int nByte = 0; nByte < 256; ++nByte) {
                unsigned nStops = 0;
                for (int nState = 0; nState < kReadStates; ++nState) {
                    if (nByte == 0 ||
                        !passesOver(static_cast<ReadState>(nState), static_cast<char>(nByte)))
                        nStops |= 1u << nState;
                }
                anStops[nByte] = nStops;
            }
        }
    };

    static const unsigned* stopTable()
    {
        static const StopTable s_objTable;
        return s_objTable.anStops;
    }

    // True for a byte on which the state's only move is to the next byte, as it is.
    static bool passesOver(ReadState p_eState, char c)
    {
        const unsigned char cByte = static_cast<unsigned char>(c);
        const bool bPlainCharacter = c != '&' && TiXmlBase::utf8ByteTable[cByte] <= 1;
        switch (p_eState) {
        case kContent:
            return c != '<' && bPlainCharacter;
        case kStartTag:
            return c != '>' && c != '/' && c != '\'' && c != '"';
        case kDeclaration:
            return c != '>' && c != '\'' && c != '"';
        case kTagSingle:
        case kDeclSingle:
            return c != '\'' && bPlainCharacter;
        case kTagDouble:
        case kDeclDouble:
            return c != '"' && bPlainCharacter;
        case kComment:
            return c != '-';
        case kCdata:
            return c != ']';
        case kUnknownTag:
        case kEndTag:
            return c != '>';
        case kEntityInContent:
        case kEntityInTagSingle:
        case kEntityInTagDouble:
        case kEntityInDeclSingle:
        case kEntityInDeclDouble:
            return c != ';';
        case kReadStates:
            break;
        }
        return false;
    }

    // True when the last byte before p that TinyXML could skip as white space is '='. What it
    // skips depends on the locale and includes UTF-8 byte order marks, so every ASCII space
    // and every byte past ASCII counts as skippable. Only asked inside a declaration, so its
    // "<?" lies before p.
    static bool followsEquals(const char* p)
    {
        const char* q = p - 1;
        while (isspace(static_cast<unsigned char>(*q)) != 0 ||
               static_cast<unsigned char>(*q) >= 0x80)
            --q;
        return *q == '=';
    }

    // True when the p_nCount bytes from p are UTF-8 continuation bytes, each a character of
    // its own to TinyXML when it reads bytes one by one.
    static bool continuesSequence(const char* p, int p_nCount)
    {
        for (int i = 0; i < p_nCount; ++i) {
            const unsigned char cByte = static_cast<unsigned char>(p[i]);
            if (cByte < 0x80 || cByte > 0xbf || TiXmlBase::utf8ByteTable[cByte] > 1)
                return false;
        }
        return true;
    }

    void clear(size_t p_nAt)
    {
        unsigned& nSlot = m_anReached[p_nAt % kStepRing];
        if (nSlot != 0)
            --m_nPending;
        for (unsigned nLeft = nSlot; nLeft != 0; nLeft &= nLeft - 1)
            m_aanDepth[p_nAt % kStepRing][__builtin_ctz(nLeft)] = kUnreached;
        nSlot = 0;
    }

    // Where one step of a reading leads: the readings it goes on as (at most three).
    void move(size_t p_nAt, ReadState p_eState, int p_nDepth)
    {
        m_astMoves[m_nMoves++] = Move{p_nAt, p_eState, p_nDepth};
    }

    void takeMoves()
    {
        for (int i = 0; i < m_nMoves; ++i)
            reach(m_astMoves[i].nAt, m_astMoves[i].eState, m_astMoves[i].nDepth);
        m_nMoves = 0;
    }

    void reach(size_t p_nAt, ReadState p_eState, int p_nDepth)
    {
        unsigned& nReached = m_anReached[p_nAt % kStepRing];
        if (nReached == 0)
            ++m_nPending;
        nReached |= 1u << p_eState;
        int& nSlot = m_aanDepth[p_nAt % kStepRing][p_eState];
        if (p_nDepth > nSlot)
            nSlot = p_nDepth;
        if (p_nDepth > m_nDeepest)
            m_nDeepest = p_nDepth;
    }

    // TinyXML's reading of one character of a text or a quoted value: a UTF-8 lead byte takes
    // as many bytes as its table says, whatever they are (quotes and '<' included), and "&#"
    // starts an entity that runs to the next ';'.
    void character(const char* p, size_t p_nAt, ReadState p_eState, ReadState p_eEntity,
                   int p_nDepth)
    {
        const unsigned char cByte = static_cast<unsigned char>(*p);
        if (cByte == '&' && p[1] == '#')
            move(p_nAt + 2, p_eEntity, p_nDepth);
        const int nLength = TiXmlBase::utf8ByteTable[cByte];
        if (nLength > 1) {
            move(p_nAt + static_cast<size_t>(nLength), p_eState, p_nDepth);
            // A sequence of continuation bytes read one by one leads to the same place, as it
            // stands: only a malformed one can lead elsewhere.
            if (continuesSequence(p + 1, nLength - 1))
                return;
        }
        move(p_nAt + 1, p_eState, p_nDepth);
    }

    // What TinyXML makes of a '<' in an element's content (or at the top level).
    void markup(const char* p, size_t p_nAt, int p_nDepth)
    {
        const unsigned char cNext = static_cast<unsigned char>(p[1]);
        if (cNext == '/') {
            move(p_nAt + 2, kEndTag, p_nDepth);
        } else if (cNext == '?') {
            // "<?xml" in any case is a declaration; which bytes fold to it is the locale's.
            move(p_nAt + 2, kDeclaration, p_nDepth);
            move(p_nAt + 1, kUnknownTag, p_nDepth);
        } else if (startsWith(p, "<!--")) {
            move(p_nAt + 4, kComment, p_nDepth);
        } else if (startsWith(p, "<![CDATA[")) {
            move(p_nAt + 9, kCdata, p_nDepth);
        } else if (cNext == '!') {
            move(p_nAt + 2, kUnknownTag, p_nDepth);
        } else if (cNext != '\0') {
            // An element starts at a letter, '_' or any byte past ASCII; what else counts as a
            // letter is the locale's, so any other byte may start one as well.
            move(p_nAt + 1, kStartTag, p_nDepth + 1);
            const bool bSurelyElement = isalpha(cNext) != 0 || cNext == '_' || cNext >= 0x7f;
            if (!bSurelyElement)
                move(p_nAt + 1, kUnknownTag, p_nDepth);
        }
    }

    void step(const char* p, size_t p_nAt, ReadState p_eState, int p_nDepth)
    {
        const char c = *p;
        switch (p_eState) {
        case kContent:
            if (c == '<')
                markup(p, p_nAt, p_nDepth);
            else
                character(p, p_nAt, kContent, kEntityInContent, p_nDepth);
            break;
        case kStartTag:
            // A quote outside a value, a '/' not closing the tag: TinyXML fails there.
            if (c == '>')
                move(p_nAt + 1, kContent, p_nDepth);
            else if (c == '/' && p[1] == '>')
                move(p_nAt + 2, kContent, p_nDepth - 1);
            else if (c == '\'')
                move(p_nAt + 1, kTagSingle, p_nDepth);
            else if (c == '"')
                move(p_nAt + 1, kTagDouble, p_nDepth);
            else
                move(p_nAt + 1, kStartTag, p_nDepth);
            break;
        case kTagSingle:
        case kTagDouble:
            if (c == (p_eState == kTagSingle ? '\'' : '"'))
                move(p_nAt + 1, kStartTag, p_nDepth);
            else
                character(p, p_nAt, p_eState,
                          p_eState == kTagSingle ? kEntityInTagSingle : kEntityInTagDouble,
                          p_nDepth);
            break;
        case kDeclaration:
            // Only the declaration's known attributes have quoted values, each right after its
            // '='; any other quote is read over as it stands (or fails the parse).
            if (c == '>') {
                move(p_nAt + 1, kContent, p_nDepth);
                break;
            }
            if (c == '\'' && followsEquals(p))
                move(p_nAt + 1, kDeclSingle, p_nDepth);
            else if (c == '"' && followsEquals(p))
                move(p_nAt + 1, kDeclDouble, p_nDepth);
            move(p_nAt + 1, kDeclaration, p_nDepth);
            break;
        case kDeclSingle:
        case kDeclDouble:
            if (c == (p_eState == kDeclSingle ? '\'' : '"'))
                move(p_nAt + 1, kDeclaration, p_nDepth);
            else
                character(p, p_nAt, p_eState,
                          p_eState == kDeclSingle ? kEntityInDeclSingle : kEntityInDeclDouble,
                          p_nDepth);
            break;
        case kComment:
            if (startsWith(p, "-->"))
                move(p_nAt + 3, kContent, p_nDepth);
            else
                move(p_nAt + 1, kComment, p_nDepth);
            break;
        case kCdata:
            if (startsWith(p, "]]>"))
                move(p_nAt + 3, kContent, p_nDepth);
            else
                move(p_nAt + 1, kCdata, p_nDepth);
            break;
        case kUnknownTag:
            move(p_nAt + 1, c == '>' ? kContent : kUnknownTag, p_nDepth);
            break;
        case kEndTag:
            // An end tag that does not match fails the parse; one at the top level is read
            // over. Either way it ends at its '>'.
            if (c == '>')
                move(p_nAt + 1, kContent, p_nDepth > 0 ? p_nDepth - 1 : 0);
            else
                move(p_nAt + 1, kEndTag, p_nDepth);
            break;
        case kEntityInContent:
            move(p_nAt + 1, c == ';' ? kContent : p_eState, p_nDepth);
            break;
        case kEntityInTagSingle:
            move(p_nAt + 1, c == ';' ? kTagSingle : p_eState, p_nDepth);
            break;
        case kEntityInTagDouble:
            move(p_nAt + 1, c == ';' ? kTagDouble : p_eState, p_nDepth);
            break;
        case kEntityInDeclSingle:
            move(p_nAt + 1, c == ';' ? kDeclSingle : p_eState, p_nDepth);
            break;
        case kEntityInDeclDouble:
            move(p_nAt + 1, c == ';' ? kDeclDouble : p_eState, p_nDepth);
            break;
        case kReadStates:
            break;
        }
    }

    struct Move {
        size_t nAt;
        ReadState eState;
        int nDepth;
    };
    // The most moves one step makes: a character that may start an entity and may be a
    // sequence of several bytes or one.
    static const int kMostMoves = 3;

    int m_aanDepth[kStepRing][kReadStates];
    Move m_astMoves[kMostMoves];
    int m_nMoves = 0;
    // The states reached at each position of the ring, and how many positions have any.
    unsigned m_anReached[kStepRing] = {};
    int m_nPending = 0;
    int m_nDeepest = 0;
    const int m_nStopAbove;
};

// True when the text holds no more than p_nMost places where a reading can open an element. A
// reading goes one level down only at a '<' that is not an end tag, a declaration, a comment,
// CDATA or another "<!" tag, each such '<' at most once, so however the text is read it nests no
// deeper than that: the whole nesting bound need not be worked out.
bool opensAtMost(const char* szText, int p_nMost)
{
    int nOpens = 0;
    for (const char* p = strchr(szText, '<'); p != nullptr; p = strchr(p + 1, '<')) {
        const char cNext = p[1];
        if (cNext != '/' && cNext != '?' && cNext != '!' && cNext != '\0' && ++nOpens > p_nMost)
            return false;
    }
    return true;
}

}  // namespace

const int StyleDocument::kMaxDepth = kMaxStyleDepth;

int StyleDocument::nestingBound(const char* szText, int p_nStopAbove)
{
    if (szText == nullptr)
        return 0;
    return NestingBound(p_nStopAbove).measure(szText);
}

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
    if (szText == nullptr) {
        Clear();
        return false;
    }
    if (!opensAtMost(szText, kMaxDepth) && nestingBound(szText, kMaxDepth) > kMaxDepth) {
        // Refused as a parse that failed at its first element would be.
        Clear();
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, eEncoding);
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
    // Never a FIFO or a device: a read that could wait forever, or never end.
    const int nFd = openRegularFile(szPath);
    if (nFd < 0) {
        Clear();
        return false;
    }
    char szChunk[4096];
    ssize_t nRead = 0;
    while ((nRead = ::read(nFd, szChunk, sizeof(szChunk))) > 0 || (nRead < 0 && errno == EINTR)) {
        if (nRead > 0)
            strText.append(szChunk, static_cast<size_t>(nRead));
    }
    bool bReadWhole = nRead == 0;
    ::close(nFd);
    // A NUL inside the file ends the text, as it ends the parse of a file.
    return bReadWhole && LoadMem(strText.c_str(), eEncoding);
}
