// SOAP 1.2 of the Device, Media and Imaging services over the mapping, and the token check.
#include "onvif/SensorOnvifService.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <tinyxml.h>

#include "onvif/SensorOnvifDigest.h"

namespace sensoronvif {

namespace {

// The SOAP, device, media and imaging namespaces work both ways: envelope() declares them in
// answers, and answer() compares a request's resolved namespaces with them. The schema and error
// namespaces are only declared, and the two security ones are only compared.
const char* const kSoapNamespace = "http://www.w3.org/2003/05/soap-envelope";
const char* const kDeviceNamespace = "http://www.onvif.org/ver10/device/wsdl";
const char* const kMediaNamespace = "http://www.onvif.org/ver10/media/wsdl";
const char* const kImagingNamespace = "http://www.onvif.org/ver20/imaging/wsdl";
const char* const kSchemaNamespace = "http://www.onvif.org/ver10/schema";
const char* const kErrorNamespace = "http://www.onvif.org/ver10/error";
const char* const kSecurityNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
const char* const kUtilityNamespace =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
// Compared with the end of the Password's Type attribute, so a full profile URI that ends in this
// fragment matches as well as the bare fragment.
const char* const kDigestType = "#PasswordDigest";
// Must stay in lower case: handleHttp() lowers the request's media type before comparing it with
// this. Answers carry the same type with a charset added.
const char* const kSoapContentType = "application/soap+xml";
// A nonce is random bytes; more than this is no nonce but a way to fill memory.
const size_t kMaxNonceBytes = 64;
// Asked for the profile and the video source: the channel's one stream, at a nominal size
// (the simulated video module has no stream of its own).
const char* const kProfileToken = "Profile_1";
const char* const kVideoSourceConfigToken = "VideoSourceConfig_1";
const char* const kVideoEncoderConfigToken = "VideoEncoderConfig_1";
const int kNominalWidth = 1920;
const int kNominalHeight = 1080;
const int kNominalFramerate = 25;

// Cuts a qualified name after its last colon: "tt:Mode" gives "Mode", and a name without a colon
// comes back whole. Clients choose their own prefixes, so names are compared in this form.
std::string localName(const char* p_szName)
{
    const char* szColon = std::strrchr(p_szName, ':');
    return szColon != nullptr ? szColon + 1 : p_szName;
}

// The namespace of an element's prefix, from the xmlns attributes of it and its ancestors.
std::string namespaceOf(const TiXmlElement* p_pElement)
{
    // Builds the attribute that would declare the prefix, "xmlns:tt" for "tt:Mode" or plain
    // "xmlns" for "Mode", and walks up from the element itself. The innermost declaration wins, as
    // XML scoping demands.
    std::string strName = p_pElement->Value();
    size_t nColon = strName.find(':');
    std::string strAttribute =
        nColon == std::string::npos ? "xmlns" : "xmlns:" + strName.substr(0, nColon);
    for (const TiXmlNode* pNode = p_pElement; pNode != nullptr; pNode = pNode->Parent()) {
        const TiXmlElement* pElement = pNode->ToElement();
        // The topmost parent is the document node, which is no element and has no attributes; its
        // own parent is null, so the loop ends there.
        if (pElement == nullptr)
            continue;
        const char* szNamespace = pElement->Attribute(strAttribute.c_str());
        if (szNamespace != nullptr)
            return szNamespace;
    }
    // An undeclared prefix gives an empty namespace, which equals none of the constants above, so
    // such an element is not recognised by isElement().
    return std::string();
}

// Takes null, so a missing root or child simply reads as "not this element". Name and namespace
// must both match, whatever prefix the client uses.
bool isElement(const TiXmlElement* p_pElement, const char* p_szNamespace, const char* p_szName)
{
    return p_pElement != nullptr && localName(p_pElement->Value()) == p_szName &&
           namespaceOf(p_pElement) == p_szNamespace;
}

// The first child with this local name (any namespace: the request's own schema elements).
const TiXmlElement* child(const TiXmlElement* p_pParent, const char* p_szName)
{
    // Passing null through lets lookups be chained: child() of a missing element is null again,
    // and textOf() turns that into an empty string. Callers test the end result instead of each
    // level.
    if (p_pParent == nullptr)
        return nullptr;
    for (const TiXmlElement* pChild = p_pParent->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (localName(pChild->Value()) == p_szName)
            return pChild;
    }
    return nullptr;
}

std::string textOf(const TiXmlElement* p_pElement)
{
    // GetText() gives null for an empty element or one that does not start with text. That case, a
    // missing element and pure white space all become the empty string, so callers cannot tell
    // them apart.
    const char* szText = p_pElement != nullptr ? p_pElement->GetText() : nullptr;
    std::string strText = szText != nullptr ? szText : "";
    // Pretty-printed requests put line breaks around values, so the ends are trimmed while inner
    // white space stays: " AUTO \n" becomes "AUTO".
    size_t nFirst = strText.find_first_not_of(" \t\r\n");
    size_t nLast = strText.find_last_not_of(" \t\r\n");
    return nFirst == std::string::npos ? std::string() : strText.substr(nFirst, nLast - nFirst + 1);
}

// The length of the well-formed UTF-8 sequence at p_nAt (1 to 4), or 0 where none starts.
size_t utf8SequenceLength(const std::string& p_strText, size_t p_nAt)
{
    const unsigned char chLead = static_cast<unsigned char>(p_strText[p_nAt]);
    size_t nLength = 0;
    unsigned char chMin = 0x80, chMax = 0xBF;  // the range of the second byte
    if (chLead < 0x80)
        return 1;
    // Lead bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong
    // forms, so they all fall through to 0. The bytes C3 A9 give 2.
    if (chLead >= 0xC2 && chLead <= 0xDF) {
        nLength = 2;
    } else if (chLead >= 0xE0 && chLead <= 0xEF) {
        nLength = 3;
        chMin = chLead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        chMax = chLead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (chLead >= 0xF0 && chLead <= 0xF4) {
        nLength = 4;
        // After 0xF0 a second byte below 0x90 would be an overlong form of a character under
        // U+10000; after 0xF4 one above 0x8F would pass U+10FFFF, the last code point.
        chMin = chLead == 0xF0 ? 0x90 : 0x80;
        chMax = chLead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read: a three-byte lead with only one byte after it
    // is a cut-off sequence and counts as malformed.
    if (p_nAt + nLength > p_strText.size())
        return 0;
    // Only the second byte has a narrowed range; the third and fourth may be anything from 0x80 to
    // 0xBF. E0 80 80 fails at i = 1, because 0x80 is below the minimum 0xA0.
    for (size_t i = 1; i < nLength; ++i) {
        const unsigned char ch = static_cast<unsigned char>(p_strText[p_nAt + i]);
        if (ch < (i == 1 ? chMin : 0x80) || ch > (i == 1 ? chMax : 0xBF))
            return 0;
    }
    return nLength;
}

// Text as XML character data. A request's own bytes come back in some answers (an unknown
// operation's name): what is no character XML allows (a broken UTF-8 sequence, a control
// character) becomes '?', so that every answer stays a document a client can parse.
std::string escape(const std::string& p_strText)
{
    std::string strOut;
    for (size_t i = 0; i < p_strText.size();) {
        const char ch = p_strText[i];
        const size_t nLength = utf8SequenceLength(p_strText, i);
        // A valid multi-byte sequence is copied whole. None of its bytes can be a markup
        // character, since they all lie at 0x80 or above.
        if (nLength > 1) {
            strOut.append(p_strText, i, nLength);
            i += nLength;
            continue;
        }
        // From here exactly one byte is consumed, so after a broken sequence the scan resumes at
        // the very next byte and finds any valid character there. The text "a<" followed by byte
        // 01 comes out as "a&lt;?".
        ++i;
        const unsigned char chByte = static_cast<unsigned char>(ch);
        if (nLength == 0 || (chByte < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')) {
            strOut += '?';
            continue;
        }
        switch (ch) {
        case '&':
            strOut += "&amp;";
            break;
        case '<':
            strOut += "&lt;";
            break;
        case '>':
            strOut += "&gt;";
            break;
        case '"':
            strOut += "&quot;";
            break;
        default:
            strOut += ch;
        }
    }
    return strOut;
}

// Only the text is escaped. The name goes in as it is, prefix included, so it must be a valid XML
// name and must not come from a request.
std::string element(const std::string& p_strName, const std::string& p_strText)
{
    return "<" + p_strName + ">" + escape(p_strText) + "</" + p_strName + ">";
}

// Whole numbers are written without a decimal point and others with up to six significant digits:
// 50.0 gives "50" and 0.3333333 gives "0.333333". The tolerance of 1e-9 absorbs the rounding left
// by scaling, so 2.9999999999 is still written as "3".
std::string number(double p_dValue)
{
    char szText[32];
    if (std::fabs(p_dValue - std::round(p_dValue)) < 1e-9)
        std::snprintf(szText, sizeof(szText), "%lld",
                      static_cast<long long>(std::llround(p_dValue)));
    else
        std::snprintf(szText, sizeof(szText), "%.6g", p_dValue);
    return szText;
}

// The name must bring its own prefix, unlike the paths of PathWriter::add(), which prepends "tt:"
// itself.
std::string range(const std::string& p_strName, double p_dMin, double p_dMax)
{
    return "<" + p_strName + ">" + element("tt:Min", number(p_dMin)) +
           element("tt:Max", number(p_dMax)) + "</" + p_strName + ">";
}

// The body is inserted unescaped, so it must be finished XML whose text has passed through
// escape() or element(). The prefixes declared here are the ones the answer builders write; a new
// prefix in a builder needs its declaration here, or the answer does not parse.
std::string envelope(const std::string& p_strBody)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<s:Envelope xmlns:s=\"") +
           kSoapNamespace + "\" xmlns:tds=\"" + kDeviceNamespace + "\" xmlns:trt=\"" +
           kMediaNamespace + "\" xmlns:timg=\"" + kImagingNamespace + "\" xmlns:tt=\"" +
           kSchemaNamespace + "\" xmlns:ter=\"" + kErrorNamespace + "\"><s:Body>" + p_strBody +
           "</s:Body></s:Envelope>\n";
}

// Nested elements from '/' paths, in the order given; a group is closed as soon as a path
// leaves it. Leaves with several values (a list of modes) repeat their element.
class PathWriter {
public:
    // Splits the path and compares its groups with the ones still open. "Exposure/Mode" opens
    // Exposure and writes Mode; "Exposure/Gain" then shares one group and writes only Gain;
    // "Focus/AutoFocusMode" shares none, so Exposure is closed first. Paths of one group must
    // arrive next to each other, or the group's element appears twice.
    void add(const std::string& p_strPath, const std::vector<std::string>& p_vecValues)
    {
        std::vector<std::string> vecParts;
        size_t nAt = 0;
        while (true) {
            size_t nSlash = p_strPath.find('/', nAt);
            vecParts.push_back(p_strPath.substr(nAt, nSlash - nAt));
            if (nSlash == std::string::npos)
                break;
            nAt = nSlash + 1;
        }
        // The "+ 1" keeps the last part out of the comparison: it is the leaf, not a group, and
        // must never be matched with an open element or pushed on the stack.
        size_t nCommon = 0;
        while (nCommon < m_vecOpen.size() && nCommon + 1 < vecParts.size() &&
               m_vecOpen[nCommon] == vecParts[nCommon])
            ++nCommon;
        // Closing comes before opening, so that the new groups become children of the shared ones
        // and not of the group just left.
        closeTo(nCommon);
        for (size_t i = nCommon; i + 1 < vecParts.size(); ++i) {
            m_strOut += "<tt:" + vecParts[i] + ">";
            m_vecOpen.push_back(vecParts[i]);
        }
        // With no values the groups are still opened but no leaf is written; addRaw() relies on
        // this.
        for (const std::string& strValue : p_vecValues)
            m_strOut += element("tt:" + vecParts.back(), strValue);
    }
    // Places ready-made XML inside the group the path names. The added slash makes the last part
    // empty, so add("Exposure/") treats Exposure as a group to open and, having no values, writes
    // no leaf. An empty path means the top level, where all open groups have to be closed first.
    void addRaw(const std::string& p_strPath, const std::string& p_strXml)
    {
        if (p_strPath.empty())
            closeTo(0);
        else
            add(p_strPath + "/", {});
        m_strOut += p_strXml;
    }
    // Has to be the last call on a writer: until then the groups of the last path are still open
    // and the text is not balanced.
    std::string finish()
    {
        closeTo(0);
        return m_strOut;
    }

private:
    // Closes from the innermost group outwards, down to the given number of open groups, which
    // keeps the tags properly nested.
    void closeTo(size_t p_nDepth)
    {
        while (m_vecOpen.size() > p_nDepth) {
            m_strOut += "</tt:" + m_vecOpen.back() + ">";
            m_vecOpen.pop_back();
        }
    }
    // The groups now open, outermost first; each entry has its start tag in m_strOut and still
    // owes its end tag.
    std::vector<std::string> m_vecOpen;
    std::string m_strOut;
};

// The leaves below an element as '/' paths of local names.
void collectLeaves(const TiXmlElement* p_pParent, const std::string& p_strPrefix,
                   std::vector<SensorOnvifSetting>& p_vecSettings)
{
    for (const TiXmlElement* pChild = p_pParent->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        // Prefixes are dropped and levels joined, so Exposure holding Mode with the text AUTO
        // yields the path "Exposure/Mode" and the value "AUTO". These are the same paths
        // PathWriter takes in the other direction.
        std::string strPath = p_strPrefix + localName(pChild->Value());
        // An element with child elements is a group and gives no setting of its own; an empty
        // element counts as a leaf with an empty value. The recursion is bounded because
        // screenSensorOnvifRequest() has limited the nesting before parsing.
        if (pChild->FirstChildElement() != nullptr)
            collectLeaves(pChild, strPath + "/", p_vecSettings);
        else
            p_vecSettings.push_back({strPath, textOf(pChild)});
    }
}

SensorOnvifFault senderFault(const char* p_szSubcode, const char* p_szDetail,
                             const std::string& p_strReason)
{
    return {"Sender", p_szSubcode, p_szDetail, p_strReason};
}

SensorOnvifHttpAnswer soapAnswer(int p_nStatus, const std::string& p_strBody)
{
    SensorOnvifHttpAnswer stAnswer;
    stAnswer.nStatus = p_nStatus;
    stAnswer.strContentType = std::string(kSoapContentType) + "; charset=utf-8";
    stAnswer.strBody = p_strBody;
    return stAnswer;
}

// Only a "Receiver" fault becomes HTTP 500; "Sender" and "VersionMismatch" become 400. The SOAP
// fault in the body carries the detail.
SensorOnvifHttpAnswer faultAnswer(const SensorOnvifFault& p_stFault)
{
    return soapAnswer(p_stFault.strCode == "Receiver" ? 500 : 400,
                      sensorOnvifFaultEnvelope(p_stFault));
}

// For refusals made before the request is taken as SOAP at all: an unknown path, a wrong media
// type or too large a body.
SensorOnvifHttpAnswer plainAnswer(int p_nStatus, const std::string& p_strText)
{
    SensorOnvifHttpAnswer stAnswer;
    stAnswer.nStatus = p_nStatus;
    stAnswer.strContentType = "text/plain; charset=utf-8";
    stAnswer.strBody = p_strText + "\n";
    return stAnswer;
}

// The stream a profile names. Clients look for one before they use the source; the stream
// itself is the host's, so this describes it nominally and nothing here serves it.
std::string videoEncoderConfiguration()
{
    return std::string("<tt:VideoEncoderConfiguration token=\"") + kVideoEncoderConfigToken +
           "\">" + element("tt:Name", kVideoEncoderConfigToken) + element("tt:UseCount", "1") +
           element("tt:Encoding", "H264") + "<tt:Resolution>" +
           element("tt:Width", std::to_string(kNominalWidth)) +
           element("tt:Height", std::to_string(kNominalHeight)) + "</tt:Resolution>" +
           element("tt:Quality", "5") + "<tt:RateControl>" +
           element("tt:FrameRateLimit", std::to_string(kNominalFramerate)) +
           element("tt:EncodingInterval", "1") + element("tt:BitrateLimit", "4096") +
           "</tt:RateControl><tt:Multicast><tt:Address>" + element("tt:Type", "IPv4") +
           element("tt:IPv4Address", "0.0.0.0") + "</tt:Address>" + element("tt:Port", "0") +
           element("tt:TTL", "0") + element("tt:AutoStart", "false") + "</tt:Multicast>" +
           element("tt:SessionTimeout", "PT60S") + "</tt:VideoEncoderConfiguration>";
}

// Gives an empty string when the request names no video source; judging the token is left to the
// SensorOnvifImaging operations it is passed to.
std::string tokenOf(const TiXmlElement* p_pRequest)
{
    return textOf(child(p_pRequest, "VideoSourceToken"));
}

}  // namespace

std::string sensorOnvifFaultEnvelope(const SensorOnvifFault& p_stFault)
{
    // SOAP 1.2 nests each subcode inside the code above it. The start tags are therefore appended
    // while the end tags are prepended: Sender with ter:InvalidArgVal and ter:NoProfile gives
    // Code, then Subcode, then an inner Subcode, closed in reverse. A detail code without a
    // subcode is not written, as it would have no parent.
    std::string strCode = "<s:Code>" + element("s:Value", "s:" + p_stFault.strCode);
    std::string strClose = "</s:Code>";
    if (!p_stFault.strSubcode.empty()) {
        strCode += "<s:Subcode>" + element("s:Value", p_stFault.strSubcode);
        strClose = "</s:Subcode>" + strClose;
        if (!p_stFault.strDetailCode.empty()) {
            strCode += "<s:Subcode>" + element("s:Value", p_stFault.strDetailCode);
            strClose = "</s:Subcode>" + strClose;
        }
    }
    return envelope("<s:Fault>" + strCode + strClose + "<s:Reason><s:Text xml:lang=\"en\">" +
                    escape(p_stFault.strReason) + "</s:Text></s:Reason></s:Fault>");
}

// Has to pass before the text reaches TinyXML, as answer() arranges. It makes two passes, first
// over the encoding and then over the tags, and leaves the remaining well-formedness errors to the
// parser. On refusal p_strWhy holds the reason that goes into the fault.
bool screenSensorOnvifRequest(const std::string& p_strBody, std::string& p_strWhy)
{
    // SOAP 1.2 is UTF-8 here. TinyXML steps over a character by its lead byte's length, so a
    // broken sequence would make it read past the end of the text, and a quote swallowed into
    // a character would make it read the tags otherwise than the check below does.
    for (size_t i = 0; i < p_strBody.size();) {
        const size_t nLength = utf8SequenceLength(p_strBody, i);
        if (nLength == 0) {
            p_strWhy = "the request is not well-formed UTF-8";
            return false;
        }
        i += nLength;
    }
    // Counts the elements open at this point: for an element a holding an empty element b it goes
    // to 1, stays at 1 for the self-closed b and returns to 0.
    int nDepth = 0;
    size_t nSize = p_strBody.size();
    for (size_t i = 0; i < nSize; ++i) {
        char ch = p_strBody[i];
        // The parser gets a C string and would stop at a NUL, so anything after it would be
        // dropped without an error. The UTF-8 pass lets NUL through as an ordinary one-byte
        // character.
        if (ch == '\0') {
            p_strWhy = "the request holds a NUL byte";
            return false;
        }
        if (ch != '<')
            continue;
        if (i + 1 >= nSize)
            break;
        char chNext = p_strBody[i + 1];
        // Everything that begins with "<!" is refused, which covers DOCTYPE and its entities too.
        // Comments and CDATA could hold '<' and '>' that are no tags and would upset the counting
        // below.
        if (chNext == '!') {
            p_strWhy = "declarations, comments and CDATA are refused";
            return false;
        }
        // The end of the tag, outside quoted attribute values.
        size_t nEnd = i + 1;
        char chQuote = '\0';
        for (; nEnd < nSize; ++nEnd) {
            char chAt = p_strBody[nEnd];
            if (chQuote != '\0') {
                // Inside quotes only the same quote character ends the value, so neither a '>' nor
                // the other kind of quote counts. In a tag with the attribute b="x>y" the first
                // '>' is skipped.
                chQuote = chAt == chQuote ? '\0' : chQuote;
            } else if (chAt == '"' || chAt == '\'') {
                chQuote = chAt;
            } else if (chAt == '>') {
                break;
            }
        }
        if (nEnd >= nSize)
            break;  // an unterminated tag: the parser refuses it
        // End tags lower the depth. Processing instructions and tags ending in "/>" leave it
        // alone, and any other tag raises it; the increment comes last in the condition so that it
        // happens only for those.
        if (chNext == '/')
            --nDepth;
        else if (chNext != '?' && p_strBody[nEnd - 1] != '/' && ++nDepth > kSensorOnvifMaxDepth) {
            p_strWhy = "elements nested deeper than " + std::to_string(kSensorOnvifMaxDepth);
            return false;
        }
        // Jumps to the closing '>', so the characters of the tag, quoted '<' included, are not
        // looked at again.
        i = nEnd;
    }
    return true;
}

// Reads an xs:dateTime such as "2024-01-01T12:00:00.5+02:00" into UTC seconds. The zone is
// mandatory here: a time without "Z" or an offset is refused, because it would not name one
// instant. p_nTime is written only on success.
bool readSensorOnvifTime(const std::string& p_strText, time_t& p_nTime)
{
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0, nUsed = 0;
    // "%n" stores how many characters were consumed and is not counted in the result. Demanding 19
    // enforces full-width fields: "2024-1-01T12:00:00" gives six numbers but only 18 characters.
    if (std::sscanf(p_strText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &nYear, &nMonth, &nDay, &nHour,
                    &nMinute, &nSecond, &nUsed) != 6 ||
        nUsed != 19)
        return false;
    // Second 60 admits a leap second. The day is checked only against 31; timegm() carries an
    // excess over, so 30 February becomes a day in March.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 || nMinute > 59 ||
        nSecond > 60 || nYear < 1970)
        return false;
    size_t nAt = 19;
    // A fraction needs at least one digit after the point. It is skipped, not rounded, since the
    // result counts whole seconds.
    if (nAt < p_strText.size() && p_strText[nAt] == '.') {
        ++nAt;
        size_t nDigits = 0;
        while (nAt < p_strText.size() && p_strText[nAt] >= '0' && p_strText[nAt] <= '9') {
            ++nAt;
            ++nDigits;
        }
        if (nDigits == 0)
            return false;
    }
    long nOffset = 0;
    std::string strZone = p_strText.substr(nAt);
    if (strZone == "Z") {
        nOffset = 0;
    } else if (strZone.size() == 6 && (strZone[0] == '+' || strZone[0] == '-') &&
               strZone[3] == ':') {
        int nZoneHour = 0, nZoneMinute = 0, nZoneUsed = 0;
        if (std::sscanf(strZone.c_str() + 1, "%2d:%2d%n", &nZoneHour, &nZoneMinute, &nZoneUsed) !=
                2 ||
            nZoneUsed != 5 || nZoneHour > 14 || nZoneMinute > 59)
            return false;
        // The offset is what local time is ahead of UTC, hence the subtraction at the end:
        // "+02:00" gives 7200, and 12:00:00 becomes 10:00:00 UTC. "-05:30" gives -19800, which
        // moves the result later.
        nOffset = (nZoneHour * 60L + nZoneMinute) * 60L * (strZone[0] == '-' ? -1 : 1);
    } else {
        return false;
    }
    struct tm stTime;
    std::memset(&stTime, 0, sizeof(stTime));
    stTime.tm_year = nYear - 1900;
    stTime.tm_mon = nMonth - 1;
    stTime.tm_mday = nDay;
    stTime.tm_hour = nHour;
    stTime.tm_min = nMinute;
    stTime.tm_sec = nSecond;
    // timegm() reads the fields as UTC, whereas mktime() would apply the host's own time zone and
    // shift the result by it.
    p_nTime = timegm(&stTime) - nOffset;
    return true;
}

SensorOnvifAuth::SensorOnvifAuth(std::vector<SensorOnvifUser> p_vecUsers, Clock p_fnClock)
    : m_vecUsers(std::move(p_vecUsers)), m_fnClock(std::move(p_fnClock))
{
}

// Runs the check and keeps the failure count under one lock, since both the count and the nonce
// table are shared between requests. One success sets the count back to 0; failures raise it by
// one up to kMaxDelaySteps, which caps the delay.
bool SensorOnvifAuth::check(const TiXmlElement* p_pSecurity, std::string& p_strWhy)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    bool bPassed = checkLocked(p_pSecurity, p_strWhy);
    m_nFailures = bPassed ? 0 : (m_nFailures < kMaxDelaySteps ? m_nFailures + 1 : kMaxDelaySteps);
    return bPassed;
}

// Takes the same mutex as check(), which is not recursive, so it must not be called from
// checkLocked().
unsigned SensorOnvifAuth::failureDelayMs() const
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    return m_nFailures * kDelayStepMs;
}

// Expects m_objMutex to be held. The order matters: form first, then time, then password, and the
// nonce table last, so a request that fails earlier neither takes a place in the table nor uses up
// a nonce.
bool SensorOnvifAuth::checkLocked(const TiXmlElement* p_pSecurity, std::string& p_strWhy)
{
    // p_pSecurity may be null when the request had no Security header; child() passes that on and
    // the first refusal covers it.
    const TiXmlElement* pToken = child(p_pSecurity, "UsernameToken");
    if (pToken == nullptr || namespaceOf(pToken) != kSecurityNamespace) {
        p_strWhy = "a WS-Security UsernameToken is required";
        return false;
    }
    const TiXmlElement* pPassword = child(pToken, "Password");
    const TiXmlElement* pNonce = child(pToken, "Nonce");
    const TiXmlElement* pCreated = child(pToken, "Created");
    const char* szType = pPassword != nullptr ? pPassword->Attribute("Type") : nullptr;
    std::string strType = szType != nullptr ? szType : "";
    size_t nTypeLength = std::strlen(kDigestType);
    if (pPassword == nullptr || pNonce == nullptr || pCreated == nullptr ||
        strType.size() < nTypeLength ||
        strType.compare(strType.size() - nTypeLength, nTypeLength, kDigestType) != 0 ||
        namespaceOf(pCreated) != kUtilityNamespace) {
        p_strWhy = "the token must carry a PasswordDigest, a Nonce and a Created time";
        return false;
    }
    std::string strNonce;
    // The nonce is kept as decoded bytes, since the digest is formed over the bytes and not over
    // their base64 text. The same bytes are later the key in the nonce table.
    if (!base64Decode(textOf(pNonce), strNonce) || strNonce.empty() ||
        strNonce.size() > kMaxNonceBytes) {
        p_strWhy = "the Nonce is no base64 of 1 to " + std::to_string(kMaxNonceBytes) + " bytes";
        return false;
    }
    std::string strCreated = textOf(pCreated);
    time_t nCreated = 0;
    time_t nNow = m_fnClock();
    // The difference is taken without its sign, so a client's clock may run ahead or behind by the
    // same amount. A text that cannot be read gets the same answer as one outside the window.
    if (!readSensorOnvifTime(strCreated, nCreated) ||
        std::labs(static_cast<long>(nCreated - nNow)) > kSensorOnvifCreatedWindowSeconds) {
        p_strWhy = "the Created time is not within " +
                   std::to_string(kSensorOnvifCreatedWindowSeconds) +
                   " s of the camera's clock (GetSystemDateAndTime tells it)";
        return false;
    }
    std::string strGiven;
    if (!base64Decode(textOf(pPassword), strGiven)) {
        p_strWhy = "the password digest is no base64";
        return false;
    }
    std::string strUser = textOf(child(pToken, "Username"));
    // Every user's digest is computed, so that the time does not tell which names exist.
    bool bMatched = false;
    for (const SensorOnvifUser& stUser : m_vecUsers) {
        // The WS-Security password digest is SHA-1 over nonce, Created and password. Created goes
        // in as the text the client sent: the same instant written differently, say with an offset
        // instead of "Z", has another digest.
        std::string strExpected = sha1(strNonce + strCreated + stUser.strPassword);
        bool bDigest = equalConstantTime(strExpected, strGiven);
        // The loop runs to the end even after a match. Digest and name must belong to the same
        // user: another user's password under this name does not match.
        bMatched = bMatched || (bDigest && stUser.strName == strUser);
    }
    if (!bMatched) {
        p_strWhy = "wrong user name or password";
        return false;
    }
    // Expired entries go before the size is tested, so that only tokens that could still be
    // accepted count against kMaxNonces. An entry whose time equals now stays, because the window
    // test above still accepts its Created time at that second.
    for (auto it = m_mapNonces.begin(); it != m_mapNonces.end();) {
        if (it->second < nNow)
            it = m_mapNonces.erase(it);
        else
            ++it;
    }
    if (m_mapNonces.count(strNonce) != 0) {
        p_strWhy = "this nonce was used before (a replayed request)";
        return false;
    }
    // When the table is full the request is refused. Dropping a live entry instead would let its
    // token be used a second time.
    if (m_mapNonces.size() >= kMaxNonces) {
        p_strWhy = "too many requests within the window; try again later";
        return false;
    }
    // A token stays acceptable until its Created time leaves the window.
    m_mapNonces.emplace(strNonce, nCreated + kSensorOnvifCreatedWindowSeconds);
    return true;
}

// These paths are matched in handleHttp(), route the request in answer() and are appended to the
// base URL in the addresses that GetCapabilities and GetServices announce, so a change here moves
// all of them together.
const char* const SensorOnvifService::kDevicePath = "/onvif/device_service";
const char* const SensorOnvifService::kMediaPath = "/onvif/media_service";
const char* const SensorOnvifService::kImagingPath = "/onvif/imaging_service";

SensorOnvifService::SensorOnvifService(SensorOnvifImaging& p_objImaging, SensorOnvifAuth& p_objAuth,
                                       const SensorOnvifDeviceInfo& p_stDevice,
                                       const std::string& p_strBaseUrl,
                                       SensorOnvifAuth::Clock p_fnClock, Delay p_fnDelay)
    : m_objImaging(p_objImaging),
      m_objAuth(p_objAuth),
      m_stDevice(p_stDevice),
      m_strBaseUrl(p_strBaseUrl),
      m_fnClock(std::move(p_fnClock)),
      m_fnDelay(std::move(p_fnDelay))
{
}

// Tests path, media type and size before anything is parsed, the cheap refusals first. What passes
// goes to answer(), which always replies with a SOAP envelope, be it a response or a fault.
SensorOnvifHttpAnswer SensorOnvifService::handleHttp(const std::string& p_strPath,
                                                     const std::string& p_strContentType,
                                                     const std::string& p_strBody)
{
    if (p_strPath != kDevicePath && p_strPath != kMediaPath && p_strPath != kImagingPath)
        return plainAnswer(404, "no such service");
    // Parameters after ';' are ignored: "Application/SOAP+XML ; charset=utf-8" is cut, stripped of
    // its trailing space and lowered to "application/soap+xml". Without a ';' find() gives npos
    // and the whole text is kept.
    std::string strType = p_strContentType.substr(0, p_strContentType.find(';'));
    while (!strType.empty() && strType.back() == ' ')
        strType.pop_back();
    for (char& ch : strType)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (strType != kSoapContentType)
        return plainAnswer(415, std::string("SOAP 1.2 requests only (") + kSoapContentType + ")");
    if (p_strBody.size() > kSensorOnvifMaxRequestBytes)
        return plainAnswer(413, "the request is larger than " +
                                    std::to_string(kSensorOnvifMaxRequestBytes) + " bytes");
    bool bAuthFailed = false;
    SensorOnvifHttpAnswer stAnswer;
    {
        // Only one request at a time is answered, which SensorOnvifImaging requires of its
        // callers.
        std::lock_guard<std::mutex> objLock(m_objMutex);
        stAnswer = answer(p_strPath, p_strBody, bAuthFailed);
    }
    // The wait happens after the lock is released, so a failed login slows its own caller and does
    // not hold up the others. Without a delay function there is no wait.
    if (bAuthFailed && m_fnDelay)
        m_fnDelay(m_objAuth.failureDelayMs());
    return stAnswer;
}

SensorOnvifHttpAnswer SensorOnvifService::answer(const std::string& p_strPath,
                                                 const std::string& p_strBody, bool& p_bAuthFailed)
{
    std::string strWhy;
    if (!screenSensorOnvifRequest(p_strBody, strWhy))
        return faultAnswer(senderFault("ter:WellFormed", "", strWhy));
    TiXmlDocument objDoc;
    // objDoc owns all the nodes, so the element pointers below, including the one handed to the
    // service methods, are valid only until this method returns.
    objDoc.Parse(p_strBody.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* pEnvelope = objDoc.RootElement();
    if (objDoc.Error() || pEnvelope == nullptr)
        return faultAnswer(senderFault("ter:WellFormed", "", "the request is no XML document"));
    if (!isElement(pEnvelope, kSoapNamespace, "Envelope"))
        return faultAnswer({"VersionMismatch", "", "", "a SOAP 1.2 Envelope is required"});
    const TiXmlElement* pHeader = nullptr;
    const TiXmlElement* pBody = nullptr;
    // Accepts at most one Header, which must come before the Body, and exactly one Body. A second
    // Body or any foreign element is refused, so it is never open which part was authenticated and
    // which is carried out.
    for (const TiXmlElement* pChild = pEnvelope->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (isElement(pChild, kSoapNamespace, "Header") && pHeader == nullptr && pBody == nullptr)
            pHeader = pChild;
        else if (isElement(pChild, kSoapNamespace, "Body") && pBody == nullptr)
            pBody = pChild;
        else
            return faultAnswer(senderFault("ter:Tag", "", "unexpected element in the Envelope"));
    }
    const TiXmlElement* pRequest = pBody != nullptr ? pBody->FirstChildElement() : nullptr;
    // Also covers a missing or empty Body. Two requests in one Body are refused, since only one
    // could be answered.
    if (pRequest == nullptr || pRequest->NextSiblingElement() != nullptr)
        return faultAnswer(senderFault("ter:Tag", "", "the Body must hold one request"));
    std::string strNamespace = namespaceOf(pRequest);
    std::string strOperation = localName(pRequest->Value());

    // The clock is open to everyone: clients read it to compute their tokens.
    bool bOpen = strNamespace == kDeviceNamespace && strOperation == "GetSystemDateAndTime";
    // The exemption looks at namespace and operation only. Sent to another service's path, the
    // clock request gets past the login but then matches no branch below and ends as
    // ter:ActionNotSupported.
    if (!bOpen) {
        const TiXmlElement* pSecurity = child(pHeader, "Security");
        if (pSecurity != nullptr && namespaceOf(pSecurity) != kSecurityNamespace)
            pSecurity = nullptr;
        if (!m_objAuth.check(pSecurity, strWhy)) {
            p_bAuthFailed = true;
            return faultAnswer(senderFault("ter:NotAuthorized", "", strWhy));
        }
    }

    SensorOnvifFault stFault;
    std::string strResponse;
    // The namespace and the path must name the same service; an imaging request posted to the
    // device path is not redirected but refused.
    if (strNamespace == kDeviceNamespace && p_strPath == kDevicePath)
        strResponse = device(strOperation, pRequest, stFault);
    else if (strNamespace == kMediaNamespace && p_strPath == kMediaPath)
        strResponse = media(strOperation, pRequest, stFault);
    else if (strNamespace == kImagingNamespace && p_strPath == kImagingPath)
        strResponse = imaging(strOperation, pRequest, stFault);
    else
        stFault = {"Receiver", "ter:ActionNotSupported", "",
                   "this service has no operation " + strOperation + " in " + strNamespace};
    // The service methods may return response text even when they set a fault, so the fault has to
    // be looked at first; the text is then dropped.
    if (stFault.failed())
        return faultAnswer(stFault);
    return soapAnswer(200, envelope(strResponse));
}

std::string SensorOnvifService::device(const std::string& p_strOperation,
                                       const TiXmlElement* p_pRequest, SensorOnvifFault& p_stFault)
{
    (void)p_pRequest;
    if (p_strOperation == "GetSystemDateAndTime") {
        // Uses a clock passed in at construction, in UTC. Clients form their Created time from
        // this answer, so it has to agree with the clock SensorOnvifAuth compares against, or
        // valid logins fall outside the window.
        time_t nNow = m_fnClock();
        struct tm stUtc;
        gmtime_r(&nNow, &stUtc);
        return "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime>" +
               element("tt:DateTimeType", "Manual") + element("tt:DaylightSavings", "false") +
               "<tt:TimeZone>" + element("tt:TZ", "UTC0") +
               "</tt:TimeZone><tt:UTCDateTime><tt:Time>" +
               element("tt:Hour", std::to_string(stUtc.tm_hour)) +
               element("tt:Minute", std::to_string(stUtc.tm_min)) +
               element("tt:Second", std::to_string(stUtc.tm_sec)) + "</tt:Time><tt:Date>" +
               element("tt:Year", std::to_string(stUtc.tm_year + 1900)) +
               element("tt:Month", std::to_string(stUtc.tm_mon + 1)) +
               element("tt:Day", std::to_string(stUtc.tm_mday)) +
               "</tt:Date></tt:UTCDateTime></tds:SystemDateAndTime>"
               "</tds:GetSystemDateAndTimeResponse>";
    }
    if (p_strOperation == "GetCapabilities") {
        return "<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device>" +
               element("tt:XAddr", m_strBaseUrl + kDevicePath) + "</tt:Device><tt:Imaging>" +
               element("tt:XAddr", m_strBaseUrl + kImagingPath) + "</tt:Imaging><tt:Media>" +
               element("tt:XAddr", m_strBaseUrl + kMediaPath) + "<tt:StreamingCapabilities>" +
               element("tt:RTPMulticast", "false") + element("tt:RTP_TCP", "false") +
               element("tt:RTP_RTSP_TCP", "false") +
               "</tt:StreamingCapabilities></tt:Media></tds:Capabilities>"
               "</tds:GetCapabilitiesResponse>";
    }
    if (p_strOperation == "GetServices") {
        struct Service {
            const char* szNamespace;
            const char* szPath;
            int nMajor;
        };
        const Service astServices[] = {{kDeviceNamespace, kDevicePath, 2},
                                       {kMediaNamespace, kMediaPath, 2},
                                       {kImagingNamespace, kImagingPath, 2}};
        std::string strOut = "<tds:GetServicesResponse>";
        for (const Service& stService : astServices)
            strOut += "<tds:Service>" + element("tds:Namespace", stService.szNamespace) +
                      element("tds:XAddr", m_strBaseUrl + stService.szPath) + "<tds:Version>" +
                      element("tt:Major", std::to_string(stService.nMajor)) +
                      element("tt:Minor", "0") + "</tds:Version></tds:Service>";
        return strOut + "</tds:GetServicesResponse>";
    }
    if (p_strOperation == "GetDeviceInformation") {
        return "<tds:GetDeviceInformationResponse>" +
               element("tds:Manufacturer", m_stDevice.strManufacturer) +
               element("tds:Model", m_stDevice.strModel) +
               element("tds:FirmwareVersion", m_stDevice.strFirmwareVersion) +
               element("tds:SerialNumber", m_stDevice.strSerialNumber) +
               element("tds:HardwareId", m_stDevice.strHardwareId) +
               "</tds:GetDeviceInformationResponse>";
    }
    p_stFault = {"Receiver", "ter:ActionNotSupported", "",
                 "the device service has no operation " + p_strOperation};
    return std::string();
}

std::string SensorOnvifService::media(const std::string& p_strOperation,
                                      const TiXmlElement* p_pRequest, SensorOnvifFault& p_stFault)
{
    const std::string& strSource = m_objImaging.videoSourceToken();
    // One profile, the channel's: GetProfile answers it whatever token is asked for only when
    // the token is its own.
    auto profile = [&strSource](const char* p_szElement) {
        return std::string("<") + p_szElement + " token=\"" + kProfileToken + "\" fixed=\"true\">" +
               element("tt:Name", kProfileToken) + "<tt:VideoSourceConfiguration token=\"" +
               kVideoSourceConfigToken + "\">" + element("tt:Name", kVideoSourceConfigToken) +
               element("tt:UseCount", "1") + element("tt:SourceToken", strSource) +
               "<tt:Bounds x=\"0\" y=\"0\" width=\"" + std::to_string(kNominalWidth) +
               "\" height=\"" + std::to_string(kNominalHeight) +
               "\"/></tt:VideoSourceConfiguration>" + videoEncoderConfiguration() + "</" +
               p_szElement + ">";
    };
    if (p_strOperation == "GetProfiles")
        return "<trt:GetProfilesResponse>" + profile("trt:Profiles") + "</trt:GetProfilesResponse>";
    if (p_strOperation == "GetProfile") {
        std::string strToken = textOf(child(p_pRequest, "ProfileToken"));
        if (strToken != kProfileToken) {
            p_stFault = senderFault(
                "ter:InvalidArgVal", "ter:NoProfile",
                "no profile '" + strToken + "' (the channel's is " + kProfileToken + ")");
            return std::string();
        }
        return "<trt:GetProfileResponse>" + profile("trt:Profile") + "</trt:GetProfileResponse>";
    }
    // The token stands in an attribute here and so does not pass through element(); it is escaped
    // by hand for that reason.
    if (p_strOperation == "GetVideoSources") {
        return "<trt:GetVideoSourcesResponse><trt:VideoSources token=\"" + escape(strSource) +
               "\">" + element("tt:Framerate", std::to_string(kNominalFramerate)) +
               "<tt:Resolution>" + element("tt:Width", std::to_string(kNominalWidth)) +
               element("tt:Height", std::to_string(kNominalHeight)) +
               "</tt:Resolution></trt:VideoSources></trt:GetVideoSourcesResponse>";
    }
    p_stFault = {"Receiver", "ter:ActionNotSupported", "",
                 "the media service has no operation " + p_strOperation};
    return std::string();
}

std::string SensorOnvifService::imaging(const std::string& p_strOperation,
                                        const TiXmlElement* p_pRequest, SensorOnvifFault& p_stFault)
{
    std::string strToken = tokenOf(p_pRequest);
    if (p_strOperation == "GetServiceCapabilities") {
        return "<timg:GetServiceCapabilitiesResponse><timg:Capabilities "
               "ImageStabilization=\"true\"/></timg:GetServiceCapabilitiesResponse>";
    }
    if (p_strOperation == "GetImagingSettings") {
        std::vector<SensorOnvifSetting> vecSettings;
        // In this and the other operations a fault is only stored; the answer is still built from
        // whatever was filled in, and answer() discards it when the fault is set.
        p_stFault = m_objImaging.getImagingSettings(strToken, vecSettings);
        PathWriter objWriter;
        for (const SensorOnvifSetting& stSetting : vecSettings)
            objWriter.add(stSetting.strPath, {stSetting.strValue});
        return "<timg:GetImagingSettingsResponse><timg:ImagingSettings>" + objWriter.finish() +
               "</timg:ImagingSettings></timg:GetImagingSettingsResponse>";
    }
    if (p_strOperation == "GetOptions") {
        std::vector<SensorOnvifOption> vecOptions;
        p_stFault = m_objImaging.getOptions(strToken, vecOptions);
        PathWriter objWriter;
        for (const SensorOnvifOption& stOption : vecOptions) {
            // An option of tokens repeats its element once for each mode. A range has child
            // elements of its own, so it is built as XML and placed by addRaw().
            if (!stOption.bRange) {
                objWriter.add(stOption.strPath, stOption.vecModes);
                continue;
            }
            // "Exposure/Gain" splits into the parent "Exposure" and the leaf "Gain"; "Brightness"
            // has no slash, so its parent is empty and the range goes to the top level.
            size_t nSlash = stOption.strPath.rfind('/');
            std::string strParent =
                nSlash == std::string::npos ? std::string() : stOption.strPath.substr(0, nSlash);
            std::string strLeaf =
                stOption.strPath.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
            std::string strRange = range("tt:" + strLeaf, stOption.dMin, stOption.dMax);
            objWriter.addRaw(strParent, strRange);
        }
        return "<timg:GetOptionsResponse><timg:ImagingOptions>" + objWriter.finish() +
               "</timg:ImagingOptions></timg:GetOptionsResponse>";
    }
    if (p_strOperation == "SetImagingSettings") {
        const TiXmlElement* pSettings = child(p_pRequest, "ImagingSettings");
        if (pSettings == nullptr) {
            p_stFault = senderFault("ter:InvalidArgVal", "ter:SettingsInvalid",
                                    "the request has no ImagingSettings");
            return std::string();
        }
        std::vector<SensorOnvifSetting> vecSettings;
        collectLeaves(pSettings, "", vecSettings);
        std::string strPersist = textOf(child(p_pRequest, "ForcePersistence"));
        // These are the four spellings xs:boolean knows; anything else is refused before a setting
        // is touched. A missing element reads as empty and passes.
        if (!strPersist.empty() && strPersist != "true" && strPersist != "false" &&
            strPersist != "1" && strPersist != "0") {
            p_stFault = senderFault("ter:InvalidArgVal", "ter:SettingsInvalid",
                                    "ForcePersistence must be true or false");
            return std::string();
        }
        // ForcePersistence is true unless the client says otherwise.
        bool bPersist = strPersist != "false" && strPersist != "0";
        p_stFault = m_objImaging.setImagingSettings(strToken, vecSettings, bPersist);
        return "<timg:SetImagingSettingsResponse/>";
    }
    if (p_strOperation == "GetMoveOptions") {
        SensorOnvifMoveOptions stOptions;
        p_stFault = m_objImaging.getMoveOptions(strToken, stOptions);
        std::string strOut = "<timg:GetMoveOptionsResponse><timg:MoveOptions>";
        if (stOptions.bHasLens) {
            // The longest possible move runs from one end of the range to the other, in either
            // direction: positions 0 to 1000 give distances from -1000 to 1000. Without a lens
            // MoveOptions stays empty.
            double dSpan = stOptions.dMax - stOptions.dMin;
            strOut += "<tt:Absolute>" + range("tt:Position", stOptions.dMin, stOptions.dMax) +
                      "</tt:Absolute><tt:Relative>" + range("tt:Distance", -dSpan, dSpan) +
                      "</tt:Relative><tt:Continuous>" + range("tt:Speed", -1, 1) +
                      "</tt:Continuous>";
        }
        return strOut + "</timg:MoveOptions></timg:GetMoveOptionsResponse>";
    }
    if (p_strOperation == "Move") {
        const TiXmlElement* pFocus = child(p_pRequest, "Focus");
        struct Kind {
            const char* szElement;
            const char* szValue;
            SensorOnvifMoveKind eKind;
        };
        const Kind astKinds[] = {{"Absolute", "Position", SENSOR_ONVIF_MOVE_ABSOLUTE},
                                 {"Relative", "Distance", SENSOR_ONVIF_MOVE_RELATIVE},
                                 {"Continuous", "Speed", SENSOR_ONVIF_MOVE_CONTINUOUS}};
        int nKinds = 0;
        SensorOnvifMove stMove;
        bool bNumber = true;
        // Looks for all three kinds instead of stopping at the first, so that a request with two
        // of them is noticed and refused. With exactly one found, stMove and bNumber can only stem
        // from that one. A missing Focus finds none and is refused as well.
        for (const Kind& stKind : astKinds) {
            const TiXmlElement* pKind = child(pFocus, stKind.szElement);
            if (pKind == nullptr)
                continue;
            ++nKinds;
            stMove.eKind = stKind.eKind;
            std::string strValue = textOf(child(pKind, stKind.szValue));
            char* pEnd = nullptr;
            stMove.dValue = std::strtod(strValue.c_str(), &pEnd);
            // The whole text must be a number: "12abc" leaves the end pointer at 'a'. An empty
            // text is tested separately because strtod() then stops at the terminator too. "inf"
            // and "nan" are read by strtod() but are no usable positions.
            bNumber = !strValue.empty() && *pEnd == '\0' && std::isfinite(stMove.dValue);
        }
        if (nKinds != 1 || !bNumber) {
            p_stFault = senderFault("ter:InvalidArgVal", "ter:SettingsInvalid",
                                    "Move needs one Focus move (Absolute, Relative or Continuous) "
                                    "with its number");
            return std::string();
        }
        p_stFault = m_objImaging.move(strToken, stMove);
        return "<timg:MoveResponse/>";
    }
    if (p_strOperation == "Stop") {
        p_stFault = m_objImaging.stop(strToken);
        return "<timg:StopResponse/>";
    }
    if (p_strOperation == "GetStatus") {
        SensorOnvifFocusStatus stStatus;
        p_stFault = m_objImaging.getStatus(strToken, stStatus);
        return "<timg:GetStatusResponse><timg:Status><tt:FocusStatus20>" +
               element("tt:Position", number(stStatus.dPosition)) +
               element("tt:MoveStatus", stStatus.strMoveStatus) +
               "</tt:FocusStatus20></timg:Status></timg:GetStatusResponse>";
    }
    // Reached only when no operation above matched; the name comes from the request and is escaped
    // when the fault envelope is written.
    p_stFault = {"Receiver", "ter:ActionNotSupported", "",
                 "the imaging service has no operation " + p_strOperation};
    return std::string();
}

}  // namespace sensoronvif
