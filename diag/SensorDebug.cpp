// Debug level, abort switch and the report engines behind the SENSOR_* macros.
// The abort goes through the C library's assertion-failure routine, which <assert.h> declares
// only while NDEBUG is off; release builds define NDEBUG.
#ifdef NDEBUG
#undef NDEBUG
#endif
#include <assert.h>

#include "diag/SensorDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "interfaces/OVFile.h"
#include "interfaces/OVLogger.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"

std::atomic<int> g_nDebugLevel{1};
std::atomic<bool> g_bEnAssert{false};

namespace {

// Level and abort switch in force while no switch file exists.
const int kDefaultDebugLevel = 1;
// The switch file: first line the level, second line the abort switch.
const char* const kDebugSwitchFile = SENSOR_DEBUG_SWITCH_FILE;
// OVFile's read mode as the switch file is opened with.
const int kSwitchFileReadMode = 1;

const char* const kErrorLogFile = SENSOR_ERROR_LOG_FILE;
// Rotation limits handed to the host logger: bytes per log file and files kept.
const int kLogMaxSize = 10240;
const int kLogMaxCount = 3;

const char* const kColourPrefixFormat = "\x1b[%dm\x1b[%dm";
const char* const kColourReset = "\x1b[0m";
const char* const kConsoleHeaderFormat = "%s file:%s fun:%s line:%d\n";
const char* const kLogHeaderFormat = "file:%s fun:%s line:%d\n";
const char* const kAssertionLineFormat = "%s   ~~~Assertion failed.\n";
// Attribute number of every colour prefix: plain text.
const int kPlainAttribute = 0;
// The expression text an aborting assertion hands to the C library.
const char* const kAbortExpression = "bRet";

// One row per report kind, in SensorReportKind order.
struct ReportKindInfo {
    const char* tag;
    int minLevel;  // shown when g_nDebugLevel >= minLevel
    int colour;
    bool logged;
};

const ReportKindInfo kReportKinds[] = {
    {"[sensor assert]", 0, SENSOR_COLOUR_RED, true},
    {"[sensor warn]", 4, SENSOR_COLOUR_NONE, true},
    {"[sensor err]", 6, SENSOR_COLOUR_NONE, false},
    {"[sensor dbg]", 6, SENSOR_COLOUR_NONE, false},
    {"[sensor info]", 7, SENSOR_COLOUR_MAGENTA, false},
};

// Formats into a buffer that grows to the whole text, so no report is ever cut short.
std::string formatText(const char* format, va_list args)
{
    std::string text;
    if (format == nullptr) {
        return text;
    }
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length <= 0) {
        return text;
    }
    if (static_cast<size_t>(length) < sizeof(small)) {
        text.assign(small, length);
        return text;
    }
    text.resize(static_cast<size_t>(length) + 1);
    vsnprintf(&text[0], text.size(), format, args);
    text.resize(length);
    return text;
}

std::string formatf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    return text;
}

// Refreshes the level and tells whether a block needing minLevel is shown.
bool blockShown(int minLevel)
{
    updateDebugLevel();
    return g_nDebugLevel.load(std::memory_order_relaxed) >= minLevel;
}

// Prefix, optional header, message and reset, written in one piece so that reports from
// several threads do not interleave within a block.
void printBlock(int colour, const std::string& header, const std::string& message)
{
    std::string block = formatf(kColourPrefixFormat, kPlainAttribute, colour);
    block += header;
    block += message;
    block += kColourReset;
    fwrite(block.data(), 1, block.size(), stdout);
    fflush(stdout);
}

std::string consoleHeader(const char* tag, const char* file, const char* function, int line)
{
    return formatf(kConsoleHeaderFormat, tag, file, function, line);
}

std::string logHeader(const char* file, const char* function, int line)
{
    return formatf(kLogHeaderFormat, file, function, line);
}

// One logger per logged block; what the log writes answer is not the caller's concern.
void writeLogLines(const char* tag, const std::string* lines, size_t count)
{
    OVLogger logger;
    logger.init(sensorPath(kErrorLogFile), kLogMaxSize, kLogMaxCount);
    for (size_t i = 0; i < count; ++i) {
        logger.writeLog(tag, lines[i]);
    }
}

// A block with header: console, and for logged kinds the log header and the message.
void emitHeaderBlock(const char* tag, int colour, bool logged, const char* file,
                     const char* function, int line, const std::string& message)
{
    printBlock(colour, consoleHeader(tag, file, function, line), message);
    if (logged) {
        const std::string lines[] = {logHeader(file, function, line), message};
        writeLogLines(tag, lines, 2);
    }
}

const ReportKindInfo& assertKind()
{
    return kReportKinds[SENSOR_REPORT_ASSERT];
}

void reportAssertion(const char* file, const char* function, int line, const char* check,
                     const char* signature, const std::string& detail)
{
    const ReportKindInfo& kind = assertKind();
    if (blockShown(kind.minLevel)) {
        emitHeaderBlock(kind.tag, kind.colour, true, file, function, line,
                        formatf(kAssertionLineFormat, check));
    }
    if (blockShown(kind.minLevel)) {
        printBlock(kind.colour, std::string(), detail);
        writeLogLines(kind.tag, &detail, 1);
    }
    if (g_bEnAssert.load(std::memory_order_relaxed)) {
        __assert_fail(kAbortExpression, file, static_cast<unsigned int>(line), signature);
    }
}

}  // namespace

void updateDebugLevel()
{
    std::string path = sensorPath(kDebugSwitchFile);
    if (access(path.c_str(), F_OK) != 0) {
        g_nDebugLevel.store(kDefaultDebugLevel, std::memory_order_relaxed);
        g_bEnAssert.store(false, std::memory_order_relaxed);
        return;
    }
    OVFile file;
    if (!file.open(path.c_str(), kSwitchFileReadMode)) {
        return;
    }
    std::string levelLine = file.ReadOneLine();
    std::string abortLine = file.ReadOneLine();
    file.close();
    g_nDebugLevel.store(levelLine.empty() ? kDefaultDebugLevel : atoi(levelLine.c_str()),
                        std::memory_order_relaxed);
    g_bEnAssert.store(!abortLine.empty() && atoi(abortLine.c_str()) != 0,
                      std::memory_order_relaxed);
}

void sensorReportAssert(const char* file, const char* function, int line, const char* check,
                        const char* signature, const char* detailFormat, ...)
{
    va_list args;
    va_start(args, detailFormat);
    std::string detail = formatText(detailFormat, args);
    va_end(args);
    reportAssertion(file, function, line, check, signature, detail);
}

void sensorReportAssert(const char* file, const char* function, int line, const char* check,
                        const char* signature)
{
    reportAssertion(file, function, line, check, signature, std::string());
}

void sensorReport(SensorReportKind kind, int colour, const char* file, const char* function,
                  int line, const char* format, ...)
{
    const ReportKindInfo& info = kReportKinds[kind];
    if (!blockShown(info.minLevel)) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string message = formatText(format, args);
    va_end(args);
    emitHeaderBlock(info.tag, colour != SENSOR_COLOUR_NONE ? colour : info.colour, info.logged,
                    file, function, line, message);
}

void sensorReportNotice(const char* file, const char* function, int line, const char* format, ...)
{
    const ReportKindInfo& kind = assertKind();
    if (!blockShown(kind.minLevel)) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string message = formatText(format, args);
    va_end(args);
    emitHeaderBlock(kind.tag, SENSOR_COLOUR_NONE, true, file, function, line, message);
}

void sensorColourLine(int minLevel, int colour, const char* format, ...)
{
    updateDebugLevel();
    if (g_nDebugLevel.load(std::memory_order_relaxed) <= minLevel) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    printBlock(colour, std::string(), text);
}
