// sensorctl's output streams, error lines and the key names read from the key-command map.
#include "tools/SensorCtlOutput.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlReports.h"

namespace sensorctl {

namespace {

FILE* g_pResults = stdout;
const char* const kProgramName = "sensorctl";
// Width of the "(key,value)" column of pair lines: the longest pair a camera holds,
// "(8240,-2147483648)", plus a blank.
const int kPairColumn = 20;

}  // namespace

void useResultStream()
{
    std::fflush(stdout);
    int nResults = dup(STDOUT_FILENO);
    FILE* pResults = nResults >= 0 ? fdopen(nResults, "w") : nullptr;
    if (pResults == nullptr)
        return;
    g_pResults = pResults;
    setvbuf(g_pResults, nullptr, _IOLBF, 0);
}

FILE* resultStream()
{
    return g_pResults;
}

void result(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(g_pResults, format, args);
    va_end(args);
}

void error(const std::string& what, const char* format, ...)
{
    std::fflush(g_pResults);
    drainLibraryOutput();
    std::fprintf(stderr, "%s: %s: ", kProgramName, what.c_str());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void progress(const char* format, ...)
{
    std::fflush(g_pResults);
    drainLibraryOutput();
    std::fprintf(stderr, "%s: ", kProgramName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void resultPair(const KeyVal& p_stKeyVal)
{
    char szPair[32];
    std::snprintf(szPair, sizeof(szPair), "(%d,%d)", static_cast<int>(p_stKeyVal.key), p_stKeyVal.value);
    result("%-*s%s\n", kPairColumn, szPair, keyName(p_stKeyVal.key).c_str());
}

void resultPairs(const KeyVal* p_pTable, u32 p_nRows)
{
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i)
        resultPair(p_pTable[i]);
}

}  // namespace sensorctl
