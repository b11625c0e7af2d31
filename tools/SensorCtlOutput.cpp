// sensorctl's output streams, error lines and the key names read from the key-command map.
#include "tools/SensorCtlOutput.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

#include "controller/ISensorController.h"

namespace sensorctl {

namespace {

FILE* g_pResults = stdout;
const char* const kProgramName = "sensorctl";
// Width of the "(key,value)" column of pair lines: the longest pair a camera holds,
// "(8240,-2147483648)", plus a blank.
const int kPairColumn = 20;

// Reads the names out of the controller's own map, so that no second copy of it can drift.
class KeyCmdNames : public ISensorController {
public:
    KeyCmdNames()
    {
        buildKeyCmdMap();
        for (u32 i = 0; m_pKeyCmdMap != nullptr && i < m_nKeyCmdSum; ++i) {
            const keycmd& stRow = m_pKeyCmdMap[i];
            // The first row of a key is the one the controller finds.
            m_mapNames.emplace(stRow.nKey, std::string(stRow.szKey, strnlen(stRow.szKey, KEYCMD_KEY_LEN)));
        }
    }
    const std::map<u32, std::string>& names() const { return m_mapNames; }

private:
    std::map<u32, std::string> m_mapNames;
};

const std::map<u32, std::string>& keyNames()
{
    static const KeyCmdNames s_objNames;
    return s_objNames.names();
}

}  // namespace

void redirectLibraryOutput()
{
    std::fflush(stdout);
    int nResults = dup(STDOUT_FILENO);
    FILE* pResults = nResults >= 0 ? fdopen(nResults, "w") : nullptr;
    if (pResults == nullptr)
        return;
    g_pResults = pResults;
    setvbuf(g_pResults, nullptr, _IOLBF, 0);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    setvbuf(stdout, nullptr, _IOLBF, 0);
}

void silenceLibraryOutput()
{
    std::fflush(stdout);
    int nNull = open("/dev/null", O_WRONLY);
    if (nNull < 0)
        return;
    dup2(nNull, STDOUT_FILENO);
    close(nNull);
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
    std::fprintf(stderr, "%s: ", kProgramName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

std::string keyName(u32 p_nKey)
{
    const std::map<u32, std::string>& mapNames = keyNames();
    auto found = mapNames.find(p_nKey);
    return found != mapNames.end() ? found->second : std::string("-");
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
