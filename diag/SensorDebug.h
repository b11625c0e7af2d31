// Debug level, abort switch and the five report kinds every check of the library goes through.
#pragma once

#include <atomic>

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

// Report threshold; higher shows more. Re-read from the switch file at every report.
extern SENSOR_API std::atomic<int> g_nDebugLevel;
// When true, a failed assertion aborts the process after its report.
extern SENSOR_API std::atomic<bool> g_bEnAssert;

// Refreshes both globals from the debug switch file.
SENSOR_API void updateDebugLevel();

// Report kinds, in the order of the tag table.
enum SensorReportKind {
    SENSOR_REPORT_ASSERT,
    SENSOR_REPORT_WARN,
    SENSOR_REPORT_ERR,
    SENSOR_REPORT_DBG,
    SENSOR_REPORT_INFO,
};

// True when a report of this kind made now would be shown (the switch is looked at as by a
// report). Lets a site skip building a large message that nobody would see.
bool sensorReportShown(SensorReportKind kind);

// Marks, for the life of the object, a library call on this thread whose reports come in quick
// succession (init, applying or reading a table). It starts with a look at the debug switch;
// inside it the switch is looked at no more than once a millisecond (the clock read every few
// reports): this thread cannot change the switch file before the call returns, and a change
// made elsewhere shows within that time. A batch that this thread starts within a microsecond
// of its previous report or batch (too short for any change of a file) keeps to the same
// millisecond at its start. Nests; any thread.
class SensorReportBatch {
public:
    SensorReportBatch();
    ~SensorReportBatch();
    SensorReportBatch(const SensorReportBatch&) = delete;
    SensorReportBatch& operator=(const SensorReportBatch&) = delete;
};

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
void sensorReportNotice(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A bare coloured line without header or log entry, shown when the level is above minLevel.
void sensorColourLine(int minLevel, int colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Evaluates the check into bRet; on failure reports it (with an optional printf-style detail)
// and aborts when g_bEnAssert is set. Never leaves the calling function otherwise.
// A check without detail picks the engine without a format, so no empty format string is
// handed to printf checking.
#define SENSOR_ASSERT(check, ...)                                                            \
    do {                                                                                     \
        bool bRet = (check);                                                                 \
        if (!bRet) {                                                                         \
            sensorReportAssert(SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, #check, \
                               SENSOR_REPORT_SIGNATURE __VA_OPT__(, ) __VA_ARGS__);          \
        }                                                                                    \
    } while (0)

#define SENSOR_WARN(...)                                                                      \
    sensorReport(SENSOR_REPORT_WARN, 0, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                 __VA_ARGS__)
#define SENSOR_ERR(...)                                                                      \
    sensorReport(SENSOR_REPORT_ERR, 0, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                 __VA_ARGS__)
#define SENSOR_DBG(...)                                                                      \
    sensorReport(SENSOR_REPORT_DBG, 0, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                 __VA_ARGS__)
// A debug trace in a colour of the site's choice.
#define SENSOR_DBG_COLOUR(colour, ...)                                                            \
    sensorReport(SENSOR_REPORT_DBG, colour, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                 __VA_ARGS__)
#define SENSOR_INFO(...)                                                                      \
    sensorReport(SENSOR_REPORT_INFO, 0, SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, \
                 __VA_ARGS__)
// Logged notice under the assertion tag, not red, never aborting.
#define SENSOR_NOTICE(...) \
    sensorReportNotice(SENSOR_SOURCE_FILE, SENSOR_REPORT_FUNCTION, __LINE__, __VA_ARGS__)
