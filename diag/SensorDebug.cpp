// Debug level, abort switch and the report engines behind the SENSOR_* macros.
// The abort goes through the C library's assertion-failure routine, which <assert.h> declares
// only while NDEBUG is off; release builds define NDEBUG.
#ifdef NDEBUG
#undef NDEBUG
#endif
#include "diag/SensorDebug.h"

#include <assert.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/OVFile.h"
#include "interfaces/OVLogger.h"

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

// Reading the switch file at every report cost a path lookup (and, while the file exists, an
// open and two reads) per report, shown or not, and reports are frequent. The directory of the
// file is watched instead: a report asks the watch whether anything happened to the file (one
// read of the watch's queue, nothing when the queue is empty) and re-reads the file only then.
// Where no watch can be set (no inotify, no directory yet) the report checks the file itself.
//
// A report also skips asking when the previous ask was less than kSwitchRecheckNanoseconds ago,
// or, when this thread's previous report (or batch) was less than that ago, when the previous
// ask was less than kBatchRecheckNanoseconds ago. A writer in this thread needs at least an
// open or an unlink between two of its reports, each far longer than kSwitchRecheckNanoseconds,
// so its change shows at its next report; a writer elsewhere is seen within
// kBatchRecheckNanoseconds, and at once by a thread that has been away from the library.
const long kSwitchRecheckNanoseconds = 1000;
// The bound on changes made elsewhere, for a thread that keeps reporting (and within a
// SensorReportBatch).
const long kBatchRecheckNanoseconds = 1000000;
// Reports of a batch between two readings of the clock.
const unsigned kBatchReportsPerClockRead = 8;
thread_local int t_nReportBatchDepth = 0;
thread_local unsigned t_nBatchReports = 0;
// When this thread was last known to be inside the library (a report, or the end of its
// outermost batch): the time since then bounds what it has had to change the switch file itself.
thread_local long long t_nLastInside = LLONG_MIN / 2;
// Room for a batch of watch events; larger batches are read in several goes.
const size_t kWatchBufferSize = 4096;

long long monotonicNanoseconds()
{
    timespec stNow;
    clock_gettime(CLOCK_MONOTONIC, &stNow);
    return static_cast<long long>(stNow.tv_sec) * 1000000000LL + stNow.tv_nsec;
}

class DebugSwitchWatch {
public:
    // Brings both globals up to date for a report.
    void refresh()
    {
        // Within a batch the clock itself is read only every few reports.
        if (t_nReportBatchDepth > 0 && (++t_nBatchReports % kBatchReportsPerClockRead) != 0)
            return;
        lookForThread(t_nReportBatchDepth > 0);
    }

    // The look that opens a batch.
    void startBatch() { lookForThread(false); }

private:
    // A thread that was inside the library less than kSwitchRecheckNanoseconds ago cannot
    // have changed the file since (no change of a file is that quick), and what it saw then
    // holds for it now; only the batch rule's bound on changes made elsewhere asks for a look.
    void lookForThread(bool p_bInBatch)
    {
        const long long nNow = monotonicNanoseconds();
        const bool bStraight = nNow - t_nLastInside < kSwitchRecheckNanoseconds;
        t_nLastInside = nNow;
        look(nNow, p_bInBatch || bStraight ? kBatchRecheckNanoseconds : kSwitchRecheckNanoseconds);
    }

    // Asks the watch unless the previous look is less than p_nRecheck old.
    void look(long long nNow, long p_nRecheck)
    {
        if (nNow - m_nLastCheck.load(std::memory_order_acquire) < p_nRecheck)
            return;
        std::lock_guard<std::mutex> objLock(m_objMutex);
        if (m_strRoot != sensorRoot() || m_nDirWatch < 0) {
            m_strRoot = sensorRoot();
            arm(sensorPath(kDebugSwitchFile));
            updateDebugLevel();
        } else if (drainEvents()) {
            // Set before the read, so that a change after the read shows in the queue.
            watchFile();
            updateDebugLevel();
        }
        // A watch that broke while draining is set again, and the file read, at the next look.
        // The time from before the look: a change after it is as far from the next look.
        m_nLastCheck.store(nNow, std::memory_order_release);
    }

    // Watches the directory of the file (its creation, removal, renaming and writes show
    // there) and the file itself (writes through a link to it show only there); leaves no
    // directory watch when it cannot be set, and the reports then check the file themselves.
    void arm(const std::string& p_strPath)
    {
        if (m_nFd < 0)
            m_nFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_strPath = p_strPath;
        if (m_nFd < 0)
            return;
        if (m_nDirWatch >= 0)
            inotify_rm_watch(m_nFd, m_nDirWatch);
        m_nDirWatch = -1;
        std::string::size_type nSlash = p_strPath.rfind('/');
        m_strName = nSlash == std::string::npos ? p_strPath : p_strPath.substr(nSlash + 1);
        const std::string strDirectory =
            nSlash == std::string::npos ? "." : p_strPath.substr(0, nSlash + 1);
        m_nDirWatch = inotify_add_watch(m_nFd, strDirectory.c_str(), kDirectoryMask);
        watchFile();
        drainEvents();
    }

    void watchFile()
    {
        if (m_nFileWatch >= 0)
            inotify_rm_watch(m_nFd, m_nFileWatch);
        m_nFileWatch = inotify_add_watch(m_nFd, m_strPath.c_str(), kFileMask);
    }

    // Empties the watch's queue; true when an event may concern the file.
    bool drainEvents()
    {
        bool bConcerned = false;
        alignas(inotify_event) char arrBuffer[kWatchBufferSize];
        for (;;) {
            ssize_t nRead = read(m_nFd, arrBuffer, sizeof(arrBuffer));
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0)
                return bConcerned;
            for (ssize_t nAt = 0; nAt < nRead;) {
                const inotify_event* pEvent =
                    reinterpret_cast<const inotify_event*>(arrBuffer + nAt);
                nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
                if (pEvent->mask & IN_Q_OVERFLOW) {
                    bConcerned = true;
                } else if (pEvent->wd == m_nFileWatch) {
                    bConcerned = true;
                    if (pEvent->mask & IN_IGNORED)
                        m_nFileWatch = -1;
                } else if (pEvent->wd == m_nDirWatch) {
                    if (pEvent->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                        bConcerned = true;
                        m_nDirWatch = -1;
                    } else if (pEvent->len > 0 && m_strName == pEvent->name) {
                        bConcerned = true;
                    }
                }
            }
        }
    }

    static const uint32_t kDirectoryMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                           IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    static const uint32_t kFileMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

    std::mutex m_objMutex;
    std::atomic<long long> m_nLastCheck{LLONG_MIN / 2};
    int m_nFd = -1;
    int m_nDirWatch = -1;
    int m_nFileWatch = -1;
    std::string m_strRoot;
    std::string m_strPath;
    std::string m_strName;
};

// Never destroyed: reports may come from threads that outlive static destruction.
DebugSwitchWatch& debugSwitchWatch()
{
    static DebugSwitchWatch* s_pWatch = new DebugSwitchWatch();
    return *s_pWatch;
}

void refreshForReport()
{
    debugSwitchWatch().refresh();
}

// Refreshes the level and tells whether a block needing minLevel is shown.
bool blockShown(int minLevel)
{
    refreshForReport();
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

SensorReportBatch::SensorReportBatch()
{
    // The batch starts with a look, so that what this thread did before the call is seen
    // inside it.
    if (t_nReportBatchDepth == 0)
        debugSwitchWatch().startBatch();
    ++t_nReportBatchDepth;
}

SensorReportBatch::~SensorReportBatch()
{
    if (--t_nReportBatchDepth == 0)
        t_nLastInside = monotonicNanoseconds();
}

bool sensorReportShown(SensorReportKind kind)
{
    return blockShown(kReportKinds[kind].minLevel);
}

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
    refreshForReport();
    if (g_nDebugLevel.load(std::memory_order_relaxed) <= minLevel) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    printBlock(colour, std::string(), text);
}
