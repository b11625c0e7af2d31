// Capturing the library's console output in a memory file and finding its assertion reports.
#include "tools/SensorCtlReports.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sensorctl {

namespace {

// The two lines of an assertion block: its header and the failed check.
const char* const kAssertHeader = "[sensor assert] file:";
const char* const kAssertFailed = "   ~~~Assertion failed.";
const char kEscape = '\x1b';
const size_t kReadChunk = 4096;

int g_nCapture = -1;      // our descriptor of the memory file standard output now writes to
off_t g_nReadOffset = 0;  // what has been read of it
bool g_bForward = true;
std::string g_strPartial;  // a line the library has not finished yet
std::string g_strWhere;    // the header of the assertion block being read
std::vector<LibraryReport> g_vecPending;

// The line without its colour sequences ("ESC[...m").
std::string plainLine(const std::string& p_strLine)
{
    std::string strPlain;
    for (size_t i = 0; i < p_strLine.size(); ++i) {
        if (p_strLine[i] == kEscape) {
            size_t nEnd = p_strLine.find('m', i);
            if (nEnd == std::string::npos)
                break;
            i = nEnd;
            continue;
        }
        strPlain += p_strLine[i];
    }
    return strPlain;
}

// "file:F fun:G line:N" as "F:G:N".
std::string whereOf(const std::string& p_strHeader)
{
    std::string strWhere;
    for (const char* szField : {"file:", " fun:", " line:"}) {
        size_t nAt = p_strHeader.find(szField);
        if (nAt == std::string::npos)
            return p_strHeader;
        size_t nStart = nAt + std::strlen(szField);
        size_t nEnd = p_strHeader.find(' ', nStart);
        strWhere += (strWhere.empty() ? "" : ":") + p_strHeader.substr(nStart, nEnd - nStart);
    }
    return strWhere;
}

void readLine(const std::string& p_strLine)
{
    std::string strPlain = plainLine(p_strLine);
    size_t nHeader = strPlain.find(kAssertHeader);
    if (nHeader != std::string::npos) {
        g_strWhere = whereOf(strPlain.substr(nHeader + std::strlen("[sensor assert] ")));
        return;
    }
    size_t nFailed = strPlain.find(kAssertFailed);
    if (nFailed != std::string::npos && !g_strWhere.empty()) {
        g_vecPending.push_back(LibraryReport{strPlain.substr(0, nFailed), g_strWhere});
        g_strWhere.clear();
    }
}

}  // namespace

void captureLibraryOutput(bool p_bForward)
{
    g_bForward = p_bForward;
    std::fflush(stdout);
    int nMemory = memfd_create("sensorctl-library-output", MFD_CLOEXEC);
    if (nMemory < 0)
        return;
    // Appending, so the library's writes always land behind what is already there.
    if (dup2(nMemory, STDOUT_FILENO) < 0) {
        close(nMemory);
        return;
    }
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_APPEND);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    g_nCapture = nMemory;
}

void drainLibraryOutput()
{
    if (g_nCapture < 0)
        return;
    std::fflush(stdout);
    char achBuffer[kReadChunk];
    while (true) {
        ssize_t nRead = pread(g_nCapture, achBuffer, sizeof(achBuffer), g_nReadOffset);
        if (nRead <= 0)
            break;
        g_nReadOffset += nRead;
        if (g_bForward)
            std::fwrite(achBuffer, 1, static_cast<size_t>(nRead), stderr);
        g_strPartial.append(achBuffer, static_cast<size_t>(nRead));
    }
    if (g_bForward)
        std::fflush(stderr);
    size_t nStart = 0;
    for (size_t nEnd = g_strPartial.find('\n'); nEnd != std::string::npos;
         nEnd = g_strPartial.find('\n', nStart)) {
        readLine(g_strPartial.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    g_strPartial.erase(0, nStart);
}

bool libraryReportsPending()
{
    drainLibraryOutput();
    return !g_vecPending.empty();
}

std::vector<LibraryReport> takeLibraryReports()
{
    drainLibraryOutput();
    std::vector<LibraryReport> vecReports;
    vecReports.swap(g_vecPending);
    return vecReports;
}

void restoreLibraryReports(const std::vector<LibraryReport>& p_vecReports)
{
    g_vecPending.insert(g_vecPending.begin(), p_vecReports.begin(), p_vecReports.end());
}

}  // namespace sensorctl
