// sensorctl's output streams: text results or JSON documents, error lines and traces.
#include "tools/SensorCtlOutput.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlReports.h"

namespace sensorctl {

namespace {

// Splits the tool's output between a results stream and stderr, and gives results either as text
// or as JSON documents of one line each. In text mode result writes straight away; under --json it
// collects text that endDocument adds to the command's document. A command therefore runs between
// beginDocument, which clears the state, and endDocument, which writes it out. Errors and warnings
// go to stderr in both modes and are also noted in the document. Trace lines become documents of
// their own under --json, and g_objWriteLock keeps them from mixing with the results.
FILE* g_pResults = stdout;
// Stays null until traceStream is first called under --json.
FILE* g_pTrace = nullptr;
bool g_bJson = false;
nlohmann::json g_objDocument = nlohmann::json::object();
std::string g_strDocumentText;  // result text of a command under --json
// Trace lines come from the sensor thread too; a document is written whole under this lock.
std::mutex g_objWriteLock;
// The start of a trace line whose line feed has not arrived yet, kept from one write to the next.
std::string g_strTracePartial;

const char* const kProgramName = "sensorctl";
void (*g_pfnResultsClosed)() = nullptr;

// The reader of the results is gone: nothing more can be told.
void checkResultsOpen()
{
    // Call this right after writing: errno is only telling until the next library call changes it.
    // A write to a closed pipe gives EPIPE only where SIGPIPE does not end the process first.
    if (g_pfnResultsClosed != nullptr && std::ferror(g_pResults) != 0 && errno == EPIPE)
        g_pfnResultsClosed();
}
// Width of the "(key,value)" column of pair lines: the longest pair a camera holds,
// "(8240,-2147483648)", plus a blank.
const int kPairColumn = 20;

// Formats in two passes, the first only to measure. It runs on a copy because vsnprintf uses up a
// va_list and the second pass needs the arguments again. "key %d" with 7 measures 5, so the buffer
// gets 6 characters with the terminating zero and is then cut back to 5. An empty result or a
// format error gives an empty string.
std::string formatArgs(const char* p_szFormat, va_list p_args)
{
    va_list args;
    va_copy(args, p_args);
    int nLength = std::vsnprintf(nullptr, 0, p_szFormat, args);
    va_end(args);
    if (nLength <= 0)
        return std::string();
    std::string strText(static_cast<size_t>(nLength) + 1, '\0');
    std::vsnprintf(&strText[0], strText.size(), p_szFormat, p_args);
    strText.resize(static_cast<size_t>(nLength));
    return strText;
}

// The indent of -1 keeps a document on one line, so a reader can split the stream at line feeds.
// Invalid UTF-8, which would otherwise make dump throw, is replaced. The flush sends each document
// out at once.
void writeDocument(const nlohmann::json& p_objDocument)
{
    std::lock_guard<std::mutex> objLock(g_objWriteLock);
    std::string strLine =
        p_objDocument.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(g_pResults, "%s\n", strLine.c_str());
    std::fflush(g_pResults);
    checkResultsOpen();
}

// The trace stream under --json: every whole line becomes a trace document.
ssize_t writeTraceDocuments(void*, const char* p_pBuffer, size_t p_nSize)
{
    // Writes need not end at line ends. After "cam a\nca" the document for "cam a" is written and
    // "ca" waits here; a following "m b\n" completes "cam b".
    g_strTracePartial.append(p_pBuffer, p_nSize);
    size_t nStart = 0;
    for (size_t nEnd = g_strTracePartial.find('\n'); nEnd != std::string::npos;
         nEnd = g_strTracePartial.find('\n', nStart)) {
        std::string strLine = g_strTracePartial.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // The first word of the line. Without a blank, find gives npos and the whole line becomes
        // the source.
        std::string strSource = strLine.substr(0, strLine.find(' '));
        writeDocument({{"trace", strSource}, {"text", strLine}});
    }
    g_strTracePartial.erase(0, nStart);
    // Reports the whole buffer as taken, the kept rest included; a smaller number would count as a
    // write error on the stream.
    return static_cast<ssize_t>(p_nSize);
}

void toStderr(const char* p_szPrefix, const std::string& p_strText)
{
    // Results and pending library output go out first, so that on a terminal the message appears
    // after what led to it.
    std::fflush(g_pResults);
    drainLibraryOutput();
    std::fprintf(stderr, "%s: %s%s\n", kProgramName, p_szPrefix, p_strText.c_str());
    std::fflush(stderr);
}

}  // namespace

void onResultsClosed(void (*p_pfnHandler)())
{
    g_pfnResultsClosed = p_pfnHandler;
}

void useResultStream()
{
    // Gives the results a descriptor of their own, so a later redirection of standard output does
    // not carry them along. What stdout has buffered is flushed first to keep the order.
    std::fflush(stdout);
    int nResults = dup(STDOUT_FILENO);
    FILE* pResults = nResults >= 0 ? fdopen(nResults, "w") : nullptr;
    // Without a stream of its own the tool goes on writing its results to stdout.
    if (pResults == nullptr)
        return;
    // Keeps programs started by exec from inheriting the results descriptor and holding a pipe
    // open after sensorctl has ended.
    fcntl(nResults, F_SETFD, FD_CLOEXEC);
    g_pResults = pResults;
    setvbuf(g_pResults, nullptr, _IOLBF, 0);
}

FILE* resultStream()
{
    return g_pResults;
}

void setJsonOutput(bool p_bJson)
{
    g_bJson = p_bJson;
}

bool jsonOutput()
{
    return g_bJson;
}

nlohmann::json& document()
{
    return g_objDocument;
}

void beginDocument(const std::string& p_strCommand)
{
    g_objDocument = nlohmann::json::object();
    g_objDocument["command"] = p_strCommand;
    g_strDocumentText.clear();
}

// Closes a command's document with its status and writes it; in text mode it does nothing. The
// collected text becomes an array of lines: "a\n\nb\n" gives "a", "" and "b", with no empty entry
// after the last line feed.
void endDocument(const char* p_szStatus)
{
    if (!g_bJson)
        return;
    g_objDocument["status"] = p_szStatus;
    if (!g_strDocumentText.empty()) {
        nlohmann::json objLines = nlohmann::json::array();
        size_t nStart = 0;
        while (nStart < g_strDocumentText.size()) {
            size_t nEnd = g_strDocumentText.find('\n', nStart);
            // For a last line without a line feed nEnd is npos; the length is then larger than
            // what is left, and substr stops at the end of the text.
            objLines.push_back(g_strDocumentText.substr(nStart, nEnd - nStart));
            nStart = nEnd == std::string::npos ? g_strDocumentText.size() : nEnd + 1;
        }
        g_objDocument["text"] = objLines;
    }
    writeDocument(g_objDocument);
    g_strDocumentText.clear();
}

void result(const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    if (g_bJson) {
        // Added without a separator, so several calls can build one line; endDocument splits the
        // text at its line feeds.
        g_strDocumentText += formatArgs(p_szFormat, args);
    } else {
        std::lock_guard<std::mutex> objLock(g_objWriteLock);
        std::vfprintf(g_pResults, p_szFormat, args);
        checkResultsOpen();
    }
    va_end(args);
}

void error(const std::string& p_strWhat, const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    std::string strText = p_strWhat + ": " + formatArgs(p_szFormat, args);
    va_end(args);
    // The first error finds no such member: operator[] creates it as null and push_back turns that
    // into an array. A command without errors thus has no "errors" member.
    g_objDocument["errors"].push_back(strText);
    toStderr("", strText);
}

void warning(const std::string& p_strWhat, const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    std::string strText = p_strWhat + ": " + formatArgs(p_szFormat, args);
    va_end(args);
    g_objDocument["warnings"].push_back(strText);
    toStderr("warning: ", strText);
}

void progress(const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    std::string strText = formatArgs(p_szFormat, args);
    va_end(args);
    toStderr("", strText);
}

FILE* traceStream()
{
    if (!g_bJson)
        return stderr;
    if (g_pTrace == nullptr) {
        cookie_io_functions_t stFunctions;
        std::memset(&stFunctions, 0, sizeof(stFunctions));
        stFunctions.write = writeTraceDocuments;
        g_pTrace = fopencookie(nullptr, "w", stFunctions);
        if (g_pTrace == nullptr)
            return stderr;
        // With line buffering a finished line reaches writeTraceDocuments without waiting for a
        // full buffer.
        setvbuf(g_pTrace, nullptr, _IOLBF, 0);
    }
    return g_pTrace;
}

void resultPair(const KeyVal& p_stKeyVal, const std::string& p_strNote)
{
    // The key is printed as a signed number. The longest possible pair, two times "-2147483648"
    // with brackets and comma, takes 25 characters and fits.
    char szPair[32];
    std::snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(p_stKeyVal.key),
                  p_stKeyVal.value);
    if (p_strNote.empty())
        result("%-*s%s\n", kPairColumn, szPair, keyName(p_stKeyVal.key).c_str());
    else
        result("%-*s%s \"%s\"\n", kPairColumn, szPair, keyName(p_stKeyVal.key).c_str(),
               p_strNote.c_str());
}

void resultPairs(const KeyVal* p_pTable, u32 p_nRows)
{
    // A null table prints nothing, whatever p_nRows says.
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i)
        resultPair(p_pTable[i]);
}

nlohmann::json pairsJson(const KeyVal* p_pTable, u32 p_nRows)
{
    nlohmann::json objPairs = nlohmann::json::array();
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i) {
        // A key the catalogue does not know gets a null name but keeps its place in the array, so
        // the rows still match the table.
        const KeyEntry* pEntry = findKey(p_pTable[i].key);
        objPairs.push_back(
            {{"key", p_pTable[i].key},
             {"name", pEntry != nullptr ? nlohmann::json(pEntry->strName) : nlohmann::json()},
             {"value", p_pTable[i].value}});
    }
    return objPairs;
}

}  // namespace sensorctl
