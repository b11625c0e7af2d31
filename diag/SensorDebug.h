// Debug level, abort switch and the five report kinds every check of the library goes through.
#pragma once

#include <atomic>
#include <string>
#include <sys/ioctl.h>

#include "diag/SensorPath.h"
#include "interfaces/SensorTypes.h"

// The build names, for every source file, the file name that reports carry (the same name for
// every file of one subsystem), so field logs read the same whatever file a check lives in.
#ifndef SENSOR_SOURCE_FILE
#define SENSOR_SOURCE_FILE __FILE__
#endif

// The function a report names. A file whose checks sit in step helpers of one larger
// operation defines these around the helpers, so the field's logs still name that operation.
#ifndef SENSOR_REPORT_FUNCTION
#define SENSOR_REPORT_FUNCTION __FUNCTION__
#endif
#ifndef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_SIGNATURE __PRETTY_FUNCTION__
#endif

// Levels of the switch file that change what is shown; higher shows more. Assertions show at
// every level from 0 on.
enum SensorDebugLevel : int {
    // In force while no switch file exists.
    SENSOR_DEBUG_LEVEL_DEFAULT = 1,
    SENSOR_DEBUG_LEVEL_WARN = 4,
    // Errors, debug traces, the library's bare trace lines and its debug-only behaviour.
    SENSOR_DEBUG_LEVEL_DEBUG = 6,
    SENSOR_DEBUG_LEVEL_INFO = 7,
};
// The highest level without debug traces: what the trace lines and debug-only behaviour test
// "above".
const int SENSOR_DEBUG_QUIET_MAX = SENSOR_DEBUG_LEVEL_DEBUG - 1;

// Report threshold; higher shows more. Every report sees the switch file as it stands when
// the report starts.
extern SENSOR_API std::atomic<int> g_nDebugLevel;
// The same level under a hidden name, for the look every report makes: reached directly, not
// through the symbol table as the exported name must be.
extern SENSOR_INTERNAL std::atomic<int> g_nSensorDebugLevelHere;
// When true, a failed assertion aborts the process after its report.
extern SENSOR_API std::atomic<bool> g_bEnAssert;

// Refreshes both globals from the debug switch file now: no file gives the defaults (level 1,
// no abort); a file that is there but cannot be read as a regular file (no permission, a
// FIFO, a socket, a directory, a device) leaves both as they are. Never blocks. Any thread.
SENSOR_API void updateDebugLevel();

// Report kinds, in the order of the tag table.
enum SensorReportKind {
    SENSOR_REPORT_ASSERT,
    SENSOR_REPORT_WARN,
    SENSOR_REPORT_ERR,
    SENSOR_REPORT_DBG,
    SENSOR_REPORT_INFO,
};

// The level from which a report of each kind is shown, in SensorReportKind order.
constexpr int kSensorReportMinLevel[] = {
    0,
    SENSOR_DEBUG_LEVEL_WARN,
    SENSOR_DEBUG_LEVEL_DEBUG,
    SENSOR_DEBUG_LEVEL_DEBUG,
    SENSOR_DEBUG_LEVEL_INFO,
};

// Called at every look at the switch (each report block, each sensorReportShown), on the
// reporting thread once the look is done, with the level the report goes on with. It may
// change the switch file before it returns, and the report's next look sees the change. For
// tests that follow the level of each report; nullptr (the start) calls nothing. Any thread.
using SensorLookObserver = void (*)(int p_nLevel);
void sensorObserveLooks(SensorLookObserver p_fnObserver);

// What the lock-free look at the switch goes by, published by the look under the switch's
// lock at its end (diag/SensorDebug.cpp gives the protocol and why it is exact). Every report
// looks, so the lock-free look is inline; only the library's diag layer writes these.
struct SensorSwitchQuickView {
    // Odd while a look under the lock runs.
    std::atomic<unsigned> nGeneration{0};
    // The watch queue while it stands for the switch file under the root in force, else -1.
    // A root coming into force sets it to -1 and moves the generation on by two.
    std::atomic<int> nQueueFd{-1};
};
// Hidden, so that the inline look reaches them directly rather than through the symbol table.
extern SENSOR_INTERNAL SensorSwitchQuickView g_stSwitchQuickView;

// The look under the switch's lock, for whenever the lock-free one cannot vouch for the
// globals; out of line, as it is seldom needed. Answers the level the report goes on with, and
// calls the observer, if one is set, with it.
int sensorLockedSwitchLook();

// True when the queue stands for the file, holds nothing, and no look under the lock ran or
// runs meanwhile: the globals show the file as it stands.
inline bool sensorQuickSwitchLook()
{
    const unsigned nBefore = g_stSwitchQuickView.nGeneration.load(std::memory_order_acquire);
    if ((nBefore & 1u) != 0)
        return false;
    const int nFd = g_stSwitchQuickView.nQueueFd.load(std::memory_order_relaxed);
    if (nFd < 0)
        return false;
    int nQueued = 0;
    if (ioctl(nFd, FIONREAD, &nQueued) != 0 || nQueued != 0)
        return false;
    return g_stSwitchQuickView.nGeneration.load(std::memory_order_acquire) == nBefore;
}

// Brings both globals up to date as a report does, and answers the level it goes on with.
// While an observer is set no queue is published, so that every look is one under the lock,
// which calls it.
inline int sensorLookAtSwitch()
{
    if (sensorQuickSwitchLook())
        return g_nSensorDebugLevelHere.load(std::memory_order_relaxed);
    return sensorLockedSwitchLook();
}

// True when a report of this kind made now would be shown (the switch is looked at as by a
// report). Lets a site skip building a large message that nobody would see.
inline bool sensorReportShown(SensorReportKind kind)
{
    return sensorLookAtSwitch() >= kSensorReportMinLevel[kind];
}

// Colour numbers the reports use.
enum SensorColour {
    SENSOR_COLOUR_NONE = 0,
    SENSOR_COLOUR_RED = 31,
    SENSOR_COLOUR_GREEN = 32,
    SENSOR_COLOUR_YELLOW = 33,
    SENSOR_COLOUR_BLUE = 34,
    SENSOR_COLOUR_MAGENTA = 35,
    SENSOR_COLOUR_CYAN = 36,
    SENSOR_COLOUR_WHITE = 37,
};

// Report engines behind the macros below; call the macros, not these.
void sensorReportAssert(const char* file, const char* function, int line, const char* check,
                        const char* signature, const char* detailFormat, ...)
    __attribute__((format(printf, 6, 7)));
// The same for a check without detail: its detail block is empty.
void sensorReportAssert(const char* file, const char* function, int line, const char* check,
                        const char* signature);
void sensorReport(SensorReportKind kind, int colour, const char* file, const char* function,
                  int line, const char* format, ...) __attribute__((format(printf, 6, 7)));
// The same once a look said the block is shown: formats and writes it without looking again.
void sensorReportBlock(SensorReportKind kind, int colour, const char* file, const char* function,
                       int line, const char* format, ...) __attribute__((format(printf, 6, 7)));
// The same with the site's kind, colour and line in one word (sensorReportSiteWord), so that a
// call with up to two arguments passes everything in registers: a site that would otherwise
// push one on the stack makes its whole function keep a frame pointer.
void sensorReportBlockAt(unsigned site, const char* file, const char* function, const char* format,
                         ...) __attribute__((format(printf, 4, 5)));
constexpr unsigned kSensorSiteLineBits = 20;
constexpr unsigned kSensorSiteColourBits = 8;
constexpr unsigned sensorReportSiteWord(SensorReportKind kind, int colour, int line)
{
    return static_cast<unsigned>(line) | (static_cast<unsigned>(colour) << kSensorSiteLineBits) |
           (static_cast<unsigned>(kind) << (kSensorSiteLineBits + kSensorSiteColourBits));
}
constexpr bool sensorReportSiteFits(int colour, int line)
{
    return line >= 0 && static_cast<unsigned>(line) < (1u << kSensorSiteLineBits) && colour >= 0 &&
           static_cast<unsigned>(colour) < (1u << kSensorSiteColourBits);
}
// Never called: the report macros hand their arguments to it in an unevaluated operand, so the
// compiler checks them against the format, which the template below cannot have checked.
int sensorReportFormatCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report macros' engine: looks first, and only a shown block pays for the variable
// argument call that formats it. The arguments are worked out before the look, as for any
// call, whatever the level.
template <typename... Args>
inline void sensorReportIfShown(SensorReportKind kind, int colour, const char* file,
                                const char* function, int line, const char* format, Args... args)
{
    if (sensorReportShown(kind)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        if (sizeof...(Args) <= 2 && sensorReportSiteFits(colour, line))
            sensorReportBlockAt(sensorReportSiteWord(kind, colour, line), file, function, format,
                                args...);
        else
            sensorReportBlock(kind, colour, file, function, line, format, args...);
#pragma GCC diagnostic pop
    }
}
void sensorReportNotice(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A bare coloured line without header or log entry, shown when the level is above minLevel.
void sensorColourLine(int minLevel, int colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Checks a result the site has already worked out and, when it is false, reports it under
// p_szCheckText (with an optional printf-style detail), then aborts when g_bEnAssert is set.
// Never leaves the calling function otherwise. The work is done before, outside the check, so
// that a check only looks; p_szCheckText is the text the field's logs know the check by,
// typically the call whose result bOk holds, written as that call reads
// (bool bOpened = file.open(file_name); SENSOR_ASSERT_TEXT(bOpened, "file.open(file_name)")).
// A check without detail picks the engine without a format, so no empty format string is
// handed to printf checking.
#define SENSOR_ASSERT_TEXT(bOk, p_szCheckText, ...)                                                \
    do {                                                                                           \
        if (!(bOk)) {                                                                              \
            sensorReportAssert(SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__,               \
                               p_szCheckText, SENSOR_REPORT_SIGNATURE __VA_OPT__(, ) __VA_ARGS__); \
        }                                                                                          \
    } while (0)

// A check that only looks (a comparison, a flag), reported under its own source text.
#define SENSOR_ASSERT(check, ...) SENSOR_ASSERT_TEXT((check), #check __VA_OPT__(, ) __VA_ARGS__)

// A report of a kind in a colour (0: the kind's own), its arguments checked against the format.
#define SENSOR_REPORT_KIND(kind, colour, ...)                                                \
    ((void)sizeof(sensorReportFormatCheck(__VA_ARGS__)),                                     \
     sensorReportIfShown(kind, colour, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                         __VA_ARGS__))
#define SENSOR_WARN(...) SENSOR_REPORT_KIND(SENSOR_REPORT_WARN, 0, __VA_ARGS__)
#define SENSOR_ERR(...) SENSOR_REPORT_KIND(SENSOR_REPORT_ERR, 0, __VA_ARGS__)
#define SENSOR_DBG(...) SENSOR_REPORT_KIND(SENSOR_REPORT_DBG, 0, __VA_ARGS__)
// A debug trace in a colour of the site's choice.
#define SENSOR_DBG_COLOUR(colour, ...) SENSOR_REPORT_KIND(SENSOR_REPORT_DBG, colour, __VA_ARGS__)
#define SENSOR_INFO(...) SENSOR_REPORT_KIND(SENSOR_REPORT_INFO, 0, __VA_ARGS__)
// Logged notice under the assertion tag, not red, never aborting.
#define SENSOR_NOTICE(...) \
    sensorReportNotice(SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, __VA_ARGS__)
