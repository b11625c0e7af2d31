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
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag/SensorFileWatch.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/OVLogger.h"

std::atomic<int> g_nDebugLevel{SENSOR_DEBUG_LEVEL_DEFAULT};
extern std::atomic<int> g_nSensorDebugLevelHere __attribute__((alias("g_nDebugLevel")));
std::atomic<bool> g_bEnAssert{false};
SensorSwitchQuickView g_stSwitchQuickView;

namespace {

// Set and read under the switch's lock only; while set, no queue is published.
SensorLookObserver g_fnSensorLookObserver = nullptr;

// The switch file: first line the level, second line the abort switch.
const char* const kDebugSwitchFile = SENSOR_DEBUG_SWITCH_FILE;
// Bytes of the switch file that count: its two lines are a few bytes.
const size_t kSwitchReadLimit = 4096;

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
// Names the file the failed assertions' texts are appended to (see captureAssertion).
const char* const kCaptureVariable = "SENSOR_REPORT_CAPTURE";

// One row per report kind, in SensorReportKind order; the level each is shown from is
// kSensorReportMinLevel's, which the inline look beside the macros needs.
struct ReportKindInfo {
    const char* tag;
    int colour;
    bool logged;
};

const ReportKindInfo kReportKinds[] = {
    {"[sensor assert]", SENSOR_COLOUR_RED, true},    {"[sensor warn]", SENSOR_COLOUR_NONE, true},
    {"[sensor err]", SENSOR_COLOUR_NONE, false},     {"[sensor dbg]", SENSOR_COLOUR_NONE, false},
    {"[sensor info]", SENSOR_COLOUR_MAGENTA, false},
};
static_assert(sizeof(kReportKinds) / sizeof(kReportKinds[0]) ==
                  sizeof(kSensorReportMinLevel) / sizeof(kSensorReportMinLevel[0]),
              "one level per report kind");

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

// The switch file's two lines, as the globals take them.
void takeSwitchLines(const std::string& p_strLevelLine, const std::string& p_strAbortLine)
{
    g_nDebugLevel.store(
        p_strLevelLine.empty() ? SENSOR_DEBUG_LEVEL_DEFAULT : atoi(p_strLevelLine.c_str()),
        std::memory_order_relaxed);
    g_bEnAssert.store(!p_strAbortLine.empty() && atoi(p_strAbortLine.c_str()) != 0,
                      std::memory_order_relaxed);
}

void takeDefaults()
{
    g_nDebugLevel.store(SENSOR_DEBUG_LEVEL_DEFAULT, std::memory_order_relaxed);
    g_bEnAssert.store(false, std::memory_order_relaxed);
}

// The next line of p_strText from p_nAt on, without its end of line ("\n", and a "\r" before
// it); empty at the end.
std::string nextLine(const std::string& p_strText, size_t& p_nAt)
{
    if (p_nAt >= p_strText.size())
        return std::string();
    size_t nEnd = p_strText.find('\n', p_nAt);
    if (nEnd == std::string::npos)
        nEnd = p_strText.size();
    std::string strLine = p_strText.substr(p_nAt, nEnd - p_nAt);
    p_nAt = nEnd + 1;
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    return strLine;
}

// Sets both globals from the switch file at p_strPath as it stands. /tmp is world-writable on
// a camera, so anything may sit at the path: only a regular file is opened (a FIFO would hold
// the open, a device would see it), the open never waits, and what the open finds must still
// be a regular file; anything else is there but cannot be read, which leaves the globals as
// they are. Only the first kSwitchReadLimit bytes count, so a huge file costs neither time nor
// memory.
void readSwitchFile(const std::string& p_strPath)
{
    struct stat stFile;
    if (stat(p_strPath.c_str(), &stFile) != 0) {
        takeDefaults();
        return;
    }
    if (!S_ISREG(stFile.st_mode))
        return;
    const int nFd = open(p_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFd < 0)
        return;
    // Replaced between the two looks.
    if (fstat(nFd, &stFile) != 0 || !S_ISREG(stFile.st_mode)) {
        close(nFd);
        return;
    }
    std::string strText(kSwitchReadLimit, '\0');
    size_t nGot = 0;
    bool bFailed = false;
    while (nGot < strText.size()) {
        const ssize_t nRead = read(nFd, &strText[nGot], strText.size() - nGot);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0)
            bFailed = true;
        if (nRead <= 0)
            break;
        nGot += static_cast<size_t>(nRead);
    }
    close(nFd);
    if (bFailed)
        return;
    strText.resize(nGot);
    size_t nAt = 0;
    const std::string strLevelLine = nextLine(strText, nAt);
    const std::string strAbortLine = nextLine(strText, nAt);
    takeSwitchLines(strLevelLine, strAbortLine);
}

// Every report sees the switch as it stands when the report starts: a report that starts
// after the call that created, removed or rewrote the file returned (in any thread or
// process) goes by the new contents. Reading the file at every report would cost an open (and
// while it exists a read and a close) each time, and reports are frequent. The file and its
// directory are watched instead (inotify): the kernel queues the event inside the call that
// changes them, so a report that finds the queue empty knows the file is as last read, with
// one non-blocking read. Only when the queue holds an event for the file is the file read
// again, after the watches are set anew, so that a change during the read queues again.
//
// Events are only taken out of the queue under one lock, which also covers reading the file:
// a thread that took an event out holds it until the globals show the file. The common look
// (sensorQuickSwitchLook, inline beside the report macros, going by g_stSwitchQuickView)
// takes no lock: it asks how many bytes the queue holds (FIONREAD, which takes nothing out)
// between two readings of a generation counter that is odd while a locked look runs. An empty
// queue with the same even generation on both sides means no thread took an event out before
// the ask whose file read has not yet been published: an event taken out needs the lock and
// an odd generation first, and the kernel's queue lock orders that mark before the ask that
// finds the queue empty. Anything else (a queued event, a locked look under way or ended in
// between, a state without a usable queue) takes the lock, and so waits for the other look.
//
// The directory watch sees the file created, removed or renamed in or out; the watch on the
// file itself sees it written, truncated or its permissions changed. A file the watches
// cannot stand for (a symbolic link, whose target may change anywhere; a file that cannot be
// watched) is read at every report while it is there, and so is the file when no watch can
// be set at all. A missing directory holds no file: the defaults stand, and each report tries
// to watch it. The directories above the file's own are taken to stay (on the camera, "/").
class DebugSwitchWatch {
public:
    // Never destroyed: reports may come from threads that outlive static destruction.
    static DebugSwitchWatch& instance()
    {
        static DebugSwitchWatch* s_pWatch = new DebugSwitchWatch();
        return *s_pWatch;
    }

    DebugSwitchWatch()
    {
        // A child of fork shares the watch's queue with its parent: what one reads the other
        // would miss. The child sets up a queue of its own; the forking thread holds the lock
        // across the fork, so that in the child no other thread's look holds it.
        pthread_atfork(&lockBeforeFork, &unlockAfterFork, &markChildAfterFork);
    }

    // Reads the file now, in turn with the looks, so that what the file said before a change
    // never overwrites what a look found after it.
    void readNow()
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        readSwitchFile(sensorPath(kDebugSwitchFile));
    }

    // The look under the lock, for when the quick look cannot vouch for the globals; answers
    // the level, once the observer has seen it.
    int lockedLook()
    {
        SensorLookObserver fnObserver = nullptr;
        {
            std::lock_guard<std::mutex> objLock(m_objMutex);
            LockedLook objLocked(*this);
            lookLocked();
            fnObserver = g_fnSensorLookObserver;
        }
        // Outside the lock: the observer may report, or change the file for the next look.
        const int nLevel = g_nDebugLevel.load(std::memory_order_relaxed);
        if (fnObserver != nullptr)
            fnObserver(nLevel);
        return nLevel;
    }

    // Sets the observer; the quick look stops vouching for the globals while one is set.
    void observe(SensorLookObserver p_fnObserver)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        LockedLook objLocked(*this);
        g_fnSensorLookObserver = p_fnObserver;
    }

private:
    void lookLocked()
    {
        const std::string* pRoot = &sensorRoot();
        if (pRoot != m_pRoot || m_bForked) {
            restart(pRoot);
            return;
        }
        switch (m_eState) {
        case WatchState::kWatched:
            if (drainEvents())
                rescan();
            return;
        case WatchState::kFileUnvouched:
            if (drainEvents())
                rescan();
            else
                readSwitchFile(m_strPath);
            return;
        case WatchState::kNoDirectory:
            rescan();
            return;
        case WatchState::kUnwatched:
            readSwitchFile(m_strPath);
            return;
        }
    }

    // A look under the lock: the generation is odd while it runs; at its end the state the
    // quick look goes by is published, then the generation made even again.
    class LockedLook {
    public:
        explicit LockedLook(DebugSwitchWatch& p_objWatch) : m_objWatch(p_objWatch)
        {
            g_stSwitchQuickView.nGeneration.fetch_add(1, std::memory_order_seq_cst);
        }
        ~LockedLook()
        {
            const bool bQuick = m_objWatch.m_eState == WatchState::kWatched &&
                                m_objWatch.m_nFd >= 0 && !m_objWatch.m_bForked &&
                                g_fnSensorLookObserver == nullptr;
            g_stSwitchQuickView.nQueueFd.store(bQuick ? m_objWatch.m_nFd : -1);
            // A root coming into force clears the queue after it is in force. Should it clear it
            // before the store above, this look, which set its watch under the old root, sees the
            // new one here and clears it itself (all four in one total order).
            if (bQuick && g_pSensorRootInForce.load() != m_objWatch.m_pRoot)
                g_stSwitchQuickView.nQueueFd.store(-1);
            g_stSwitchQuickView.nGeneration.fetch_add(1, std::memory_order_release);
        }
        LockedLook(const LockedLook&) = delete;
        LockedLook& operator=(const LockedLook&) = delete;

    private:
        DebugSwitchWatch& m_objWatch;
    };

    enum class WatchState {
        // The queue stands for the file: absent, not a regular file, or a watched one.
        kWatched,
        // The directory is watched but the file there is not: read at every report.
        kFileUnvouched,
        // The file's directory is missing: every report tries to watch it.
        kNoDirectory,
        // No watch can be set: every report reads the file.
        kUnwatched,
    };

    // A new root (or the first look, or the first in a child of fork): watches set from
    // scratch for the file under it.
    void restart(const std::string* p_pRoot)
    {
        if (m_bForked) {
            if (m_nFd >= 0)
                close(m_nFd);
            m_nFd = -1;
            m_nDirWatch = -1;
            m_nFileWatch = -1;
            m_bForked = false;
        }
        m_pRoot = p_pRoot;
        m_strPath = *p_pRoot + kDebugSwitchFile;
        const std::string::size_type nSlash = m_strPath.rfind('/');
        m_strDirectory = m_strPath.substr(0, nSlash + 1);
        m_strName = m_strPath.substr(nSlash + 1);
        dropWatch(m_nDirWatch);
        dropWatch(m_nFileWatch);
        if (m_nFd < 0)
            m_nFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_nFd < 0) {
            m_eState = WatchState::kUnwatched;
            readSwitchFile(m_strPath);
            return;
        }
        rescan();
    }

    // Sets the watches that are missing, and then, with them in place, reads the file.
    void rescan()
    {
        if (m_nDirWatch < 0) {
            m_nDirWatch =
                inotify_add_watch(m_nFd, m_strDirectory.c_str(), sensorwatch::kDirectoryMask);
            if (m_nDirWatch < 0) {
                dropWatch(m_nFileWatch);
                if (errno == ENOENT || errno == ENOTDIR) {
                    m_eState = WatchState::kNoDirectory;
                    takeDefaults();
                } else {
                    m_eState = WatchState::kUnwatched;
                    readSwitchFile(m_strPath);
                }
                return;
            }
        }
        struct stat stEntry;
        if (lstat(m_strPath.c_str(), &stEntry) != 0) {
            dropWatch(m_nFileWatch);
            if (errno == ENOENT) {
                // Its creation shows in the directory.
                m_eState = WatchState::kWatched;
                takeDefaults();
            } else {
                m_eState = WatchState::kFileUnvouched;
                readSwitchFile(m_strPath);
            }
            return;
        }
        if (S_ISLNK(stEntry.st_mode)) {
            dropWatch(m_nFileWatch);
            m_eState = WatchState::kFileUnvouched;
            readSwitchFile(m_strPath);
            return;
        }
        if (!S_ISREG(stEntry.st_mode)) {
            // Not read, and it can only become a file through the directory: both stay.
            dropWatch(m_nFileWatch);
            m_eState = WatchState::kWatched;
            return;
        }
        const int nWatch =
            inotify_add_watch(m_nFd, m_strPath.c_str(), sensorwatch::kFileMask | IN_DONT_FOLLOW);
        if (nWatch != m_nFileWatch)
            dropWatch(m_nFileWatch);
        m_nFileWatch = nWatch;
        m_eState = nWatch >= 0 ? WatchState::kWatched : WatchState::kFileUnvouched;
        readSwitchFile(m_strPath);
    }

    void dropWatch(int& p_nWatch)
    {
        if (p_nWatch >= 0 && m_nFd >= 0)
            inotify_rm_watch(m_nFd, p_nWatch);
        p_nWatch = -1;
    }

    // Takes every event out of the queue; true when one may concern the file, and then the
    // watches that no longer stand for it are dropped, so that rescan() sets them anew.
    bool drainEvents()
    {
        bool bConcerned = false;
        if (sensorwatch::drainQueue(m_nFd, [this, &bConcerned](const inotify_event& p_stEvent) {
                bConcerned = takeEvent(p_stEvent) || bConcerned;
            })) {
            return bConcerned;
        }
        // The queue itself failed: from now on the file is read at every report.
        m_nFd = -1;
        m_nDirWatch = -1;
        m_nFileWatch = -1;
        m_eState = WatchState::kUnwatched;
        readSwitchFile(m_strPath);
        return false;
    }

    // True when the event may concern the file.
    bool takeEvent(const inotify_event& p_stEvent)
    {
        if (p_stEvent.mask & IN_Q_OVERFLOW) {
            // Events were lost, a directory's removal perhaps among them: set everything anew.
            dropWatch(m_nDirWatch);
            dropWatch(m_nFileWatch);
            return true;
        }
        if (p_stEvent.wd == m_nDirWatch && m_nDirWatch >= 0) {
            if (p_stEvent.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                // The directory went (or moved): its watch stands for nothing now.
                if (p_stEvent.mask & IN_IGNORED)
                    m_nDirWatch = -1;
                dropWatch(m_nDirWatch);
                return true;
            }
            return p_stEvent.len > 0 && m_strName == p_stEvent.name;
        }
        if (p_stEvent.wd == m_nFileWatch && m_nFileWatch >= 0) {
            if (p_stEvent.mask & IN_IGNORED)
                m_nFileWatch = -1;
            return true;
        }
        // The last words of a watch given up before.
        return false;
    }

    static void lockBeforeFork() { instance().m_objMutex.lock(); }
    static void unlockAfterFork() { instance().m_objMutex.unlock(); }
    static void markChildAfterFork()
    {
        DebugSwitchWatch& objWatch = instance();
        objWatch.m_bForked = true;
        g_stSwitchQuickView.nQueueFd.store(-1, std::memory_order_relaxed);
        objWatch.m_objMutex.unlock();
    }

    // The quick look's view of the state is g_stSwitchQuickView, set at each locked look's end.
    std::mutex m_objMutex;
    WatchState m_eState = WatchState::kUnwatched;
    // The root the watches were set for; nullptr before the first look.
    const std::string* m_pRoot = nullptr;
    // Set in a child of fork: the queue is the parent's.
    bool m_bForked = false;
    int m_nFd = -1;
    int m_nDirWatch = -1;
    int m_nFileWatch = -1;
    std::string m_strPath;
    std::string m_strDirectory;
    std::string m_strName;
};

// Looks at the switch and tells whether a block needing minLevel is shown.
bool blockShown(int minLevel)
{
    return sensorLookAtSwitch() >= minLevel;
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

// Tabs and line breaks written as C escapes, so that one record stays one line.
std::string escapeCaptured(const char* p_szText)
{
    std::string strOut;
    for (const char* p = p_szText; *p != '\0'; ++p) {
        if (*p == '\n') {
            strOut += "\\n";
        } else if (*p == '\t') {
            strOut += "\\t";
        } else if (*p == '\\') {
            strOut += "\\\\";
        } else {
            strOut += *p;
        }
    }
    return strOut;
}

// With SENSOR_REPORT_CAPTURE naming a file, every failed assertion appends one line to it,
// whatever the level: source file, function, check text and detail, tab separated. The test
// command collects the texts of the whole suite this way and holds them against a list, so that
// a change that alters a printed check text is seen. One append of one write per record, so
// that the processes of a parallel run do not mix their lines.
void captureAssertion(const char* file, const char* function, const char* check,
                      const std::string& detail)
{
    static const char* const s_szCapture = getenv(kCaptureVariable);
    if (s_szCapture == nullptr || *s_szCapture == '\0') {
        return;
    }
    const std::string strRecord = escapeCaptured(file) + '\t' + escapeCaptured(function) + '\t' +
                                  escapeCaptured(check) + '\t' + escapeCaptured(detail.c_str()) +
                                  '\n';
    const int nFd = open(s_szCapture, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (nFd < 0) {
        return;
    }
    const ssize_t nWritten = write(nFd, strRecord.data(), strRecord.size());
    (void)nWritten;
    close(nFd);
}

// A shown report block of a kind: its header, the message and, for logged kinds, the log.
void emitReport(SensorReportKind kind, int colour, const char* file, const char* function, int line,
                const char* format, va_list args)
{
    const ReportKindInfo& info = kReportKinds[kind];
    emitHeaderBlock(info.tag, colour != SENSOR_COLOUR_NONE ? colour : info.colour, info.logged,
                    file, function, line, formatText(format, args));
}

void reportAssertion(const char* file, const char* function, int line, const char* check,
                     const char* signature, const std::string& detail)
{
    captureAssertion(file, function, check, detail);
    const ReportKindInfo& kind = assertKind();
    if (blockShown(kSensorReportMinLevel[SENSOR_REPORT_ASSERT])) {
        emitHeaderBlock(kind.tag, kind.colour, true, file, function, line,
                        formatf(kAssertionLineFormat, check));
    }
    if (blockShown(kSensorReportMinLevel[SENSOR_REPORT_ASSERT])) {
        printBlock(kind.colour, std::string(), detail);
        writeLogLines(kind.tag, &detail, 1);
    }
    if (g_bEnAssert.load(std::memory_order_relaxed)) {
        __assert_fail(kAbortExpression, file, static_cast<unsigned int>(line), signature);
    }
}

}  // namespace

int sensorLockedSwitchLook()
{
    return DebugSwitchWatch::instance().lockedLook();
}

void updateDebugLevel()
{
    DebugSwitchWatch::instance().readNow();
}

void sensorObserveLooks(SensorLookObserver p_fnObserver)
{
    DebugSwitchWatch::instance().observe(p_fnObserver);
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
    if (!blockShown(kSensorReportMinLevel[kind])) {
        return;
    }
    va_list args;
    va_start(args, format);
    emitReport(kind, colour, file, function, line, format, args);
    va_end(args);
}

void sensorReportBlock(SensorReportKind kind, int colour, const char* file, const char* function,
                       int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    emitReport(kind, colour, file, function, line, format, args);
    va_end(args);
}

void sensorReportBlockAt(unsigned site, const char* file, const char* function, const char* format,
                         ...)
{
    const int line = static_cast<int>(site & ((1u << kSensorSiteLineBits) - 1));
    const int colour =
        static_cast<int>((site >> kSensorSiteLineBits) & ((1u << kSensorSiteColourBits) - 1));
    const auto kind =
        static_cast<SensorReportKind>(site >> (kSensorSiteLineBits + kSensorSiteColourBits));
    va_list args;
    va_start(args, format);
    emitReport(kind, colour, file, function, line, format, args);
    va_end(args);
}

void sensorReportNotice(const char* file, const char* function, int line, const char* format, ...)
{
    const ReportKindInfo& kind = assertKind();
    if (!blockShown(kSensorReportMinLevel[SENSOR_REPORT_ASSERT])) {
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
    if (sensorLookAtSwitch() <= minLevel) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = formatText(format, args);
    va_end(args);
    printBlock(colour, std::string(), text);
}
