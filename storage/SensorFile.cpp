// Whole-file helpers, the binary parameter files and the version file.
#include "storage/SensorFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "interfaces/OVFile.h"

// The build gives every target 64-bit file offsets: on a 32-bit board a 32-bit off_t would cut
// lengths past 2 GiB and make stat and open fail on such files.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Bytes of the version file: one unsigned 32-bit little-endian number.
const INT64 kVersionFileLen = 4;
// Room for a formatted parameter-file name: the directory, two numbers and the suffix.
const size_t kParamFileNameLen = 128;

// The host's file object with what the host framework does not offer: whether the last open
// succeeded, and reads that never block in open. A host's open of a FIFO waits for a writer
// (forever, if none comes), so a read opens the file here first without blocking, refuses
// anything but a regular file, and hands the host the name of that very file.
class TrackedFile {
public:
    TrackedFile() = default;
    ~TrackedFile() { close(); }
    TrackedFile(const TrackedFile&) = delete;
    TrackedFile& operator=(const TrackedFile&) = delete;

    int open(const char* path, int mode = OVFile::modeRead)
    {
        close();
        if (mode != OVFile::modeRead) {
            m_bOpen = m_objFile.open(path, mode) != 0;
            return m_bOpen ? 1 : 0;
        }
        m_nHeld = openRegularFile(path);
        if (m_nHeld < 0)
            return 0;
        return openHeld(path, mode);
    }
    // Opens, with mode, the file behind a descriptor the caller made and gives up to it.
    int openDescriptor(int p_nFd, const char* path, int mode)
    {
        close();
        m_nHeld = p_nFd;
        return openHeld(path, mode);
    }
    int read(void* buffer, int length) { return m_objFile.read(buffer, length); }
    int write(const void* buffer, int length) { return m_objFile.write(buffer, length); }
    INT64 getLength() { return m_objFile.getLength(); }
    void close()
    {
        m_objFile.close();
        m_bOpen = false;
        if (m_nHeld >= 0)
            ::close(m_nHeld);
        m_nHeld = -1;
    }
    bool isOpen() const { return m_bOpen; }
    // Closes as close() does; with p_bSync, what was written reaches the device first, synced
    // through the descriptor held since the open (the very file, whatever its name now is).
    // True when it was open and, if asked, synced.
    bool closeSynced(bool p_bSync)
    {
        const bool bWasOpen = m_bOpen;
        m_objFile.close();
        m_bOpen = false;
        const bool bSynced = bWasOpen && (!p_bSync || (m_nHeld >= 0 && ::fsync(m_nHeld) == 0));
        if (m_nHeld >= 0)
            ::close(m_nHeld);
        m_nHeld = -1;
        return bSynced;
    }

private:
    int openHeld(const char* path, int mode)
    {
        m_bOpen = m_objFile.open(heldFileName(m_nHeld, path).c_str(), mode) != 0;
        if (!m_bOpen)
            close();
        return m_bOpen ? 1 : 0;
    }

    OVFile m_objFile;
    bool m_bOpen = false;
    int m_nHeld = -1;
};

// Bytes of a "/proc/self/fd/N" name.
const size_t kDescriptorNameLen = 32;

// Links followed before a write gives up and replaces the last one reached (the system's
// own limit for a path lookup).
const int kMaxLinkHops = 40;

// The file a write to path is meant for: path itself, or, when it is a symbolic link, the end
// of its chain of links (which need not exist yet). Relative links count from their own
// directory.
std::string replacementTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size()) {
            return current;
        }
        std::string next(link.data(), static_cast<size_t>(length));
        if (next[0] != '/') {
            std::string::size_type slash = current.rfind('/');
            next =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = next;
    }
    return current;
}

// A process id has at most this many digits (it is a positive int).
const std::string::size_type kMaxPidDigits = 10;

// True for a name that a writer of base left behind: base "." PID "." digits ".tmp", where
// PID is no running process (this one's own and live ones may still be writing it).
bool isStaleTemporary(const std::string& name, const std::string& base)
{
    const std::string suffix = ".tmp";
    if (name.size() <= base.size() + suffix.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::string middle = name.substr(base.size(), name.size() - base.size() - suffix.size());
    // "." digits "." digits
    std::string::size_type dot = middle.find('.', 1);
    if (middle.size() < 4 || middle[0] != '.' || dot == std::string::npos ||
        dot + 1 >= middle.size()) {
        return false;
    }
    for (std::string::size_type i = 1; i < middle.size(); ++i) {
        if (i != dot && !isdigit(static_cast<unsigned char>(middle[i]))) {
            return false;
        }
    }
    if (dot <= 1 || dot > kMaxPidDigits + 1) {
        return false;
    }
    long long pid = std::stoll(middle.substr(1, dot - 1));
    bool running =
        pid == static_cast<long long>(getpid()) ||
        (pid > 0 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM));
    return !running;
}

// How long a write to a FIFO or device waits for its reader to take more bytes before it
// counts as failed: a reader that stopped reading must not hold the caller.
const int kDirectWriteWaitMs = 1000;
// Temporary names tried when one is taken (by a file a process of the same id left).
const int kTemporaryTries = 8;
// Permissions of a created file before the umask: the camera's files are world-readable.
const mode_t kCreatedFileMode = 0644;

// True when others may create and replace names in path's directory (/tmp on a camera): a
// symbolic link there may be anyone's, so a write never follows one.
bool inSharedDirectory(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat info;
    return ::stat(directory.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
}

// Writes all bytes to a non-blocking descriptor, waiting a bounded time whenever the reader
// is behind; the bytes written (fewer when it failed or stalled), or -1 when none were.
int writeWithoutHanging(int p_nFd, const char* p_pBytes, int p_nLen)
{
    int nDone = 0;
    while (nDone < p_nLen) {
        ssize_t nPut = ::write(p_nFd, p_pBytes + nDone, static_cast<size_t>(p_nLen - nDone));
        if (nPut > 0) {
            nDone += static_cast<int>(nPut);
            continue;
        }
        if (nPut < 0 && errno == EINTR)
            continue;
        struct pollfd stWait = {p_nFd, POLLOUT, 0};
        if (nPut < 0 && errno == EAGAIN && ::poll(&stWait, 1, kDirectWriteWaitMs) > 0 &&
            (stWait.revents & POLLOUT) != 0)
            continue;
        break;
    }
    return nDone > 0 || p_nLen == 0 ? nDone : -1;
}

// Every write goes to a sibling of the target first and replaces the target only once the
// whole content reached the device, so a power cut or a full flash never leaves a
// truncated parameter or version file behind.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the temporary sibling of target with mode; non-zero on success. A device or FIFO
    // is written directly, since replacing it would put a plain file in its place and leave
    // the device unwritten; its open never waits for a reader (none: the open fails). A
    // symbolic link in a shared directory is replaced itself, its target never touched;
    // elsewhere (the flash) a symlinked target is replaced at the end of its links, so the
    // link stays and its file gets the content.
    int open(const char* target, int mode)
    {
        const std::string strNamed = target != nullptr ? target : "";
        const bool bShared = inSharedDirectory(strNamed);
        m_strTarget = bShared ? strNamed : replacementTarget(strNamed);
        m_bComplete = true;
        if (isWrittenThrough(m_strTarget, bShared)) {
            m_strTemp.clear();
            m_nDirectFd = ::open(m_strTarget.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                          (bShared ? O_NOFOLLOW : 0));
            m_bDirectOpen = m_nDirectFd >= 0;
            return m_bDirectOpen ? 1 : 0;
        }
        // A name of its own, made here: nothing another user placed at it is written through.
        for (int nTry = 0; nTry < kTemporaryTries; ++nTry) {
            m_strTemp = temporaryName(m_strTarget);
            int nFd =
                ::open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       kCreatedFileMode);
            if (nFd >= 0)
                return m_objFile.openDescriptor(nFd, m_strTemp.c_str(), mode);
            if (errno != EEXIST)
                break;
        }
        m_strTemp.clear();
        return 0;
    }

    // As OVFile::write (also when the open failed); a short or failed write spoils the file.
    int write(const void* buffer, int length)
    {
        int written = m_bDirectOpen ? writeWithoutHanging(m_nDirectFd,
                                                          static_cast<const char*>(buffer), length)
                                    : m_objFile.write(buffer, length);
        if (written != length) {
            m_bComplete = false;
        }
        return written;
    }

    // Closes the file and, when everything was written, makes it the target. True when the
    // target now holds the new content.
    bool close()
    {
        if (m_bDirectOpen) {
            m_bDirectOpen = false;
            const bool bClosed = ::close(m_nDirectFd) == 0;
            m_nDirectFd = -1;
            return bClosed && m_bComplete;
        }
        bool wasOpen = m_objFile.isOpen();
        const bool bSynced = m_objFile.closeSynced(m_bComplete);
        if (!wasOpen) {
            discard();
            return false;
        }
        if (!m_bComplete || !bSynced || ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
            discard();
            return false;
        }
        m_strTemp.clear();
        syncDirectory(m_strTarget);
        return true;
    }

private:
    // Unique per process and call, so writers of one file on several threads never share it.
    // isStaleTemporary below recognises exactly this form.
    static std::string temporaryName(const std::string& target)
    {
        static std::atomic<unsigned> s_nSerial{0};
        char suffix[64];
        snprintf(suffix, sizeof(suffix), ".%d.%u.tmp", static_cast<int>(getpid()), s_nSerial++);
        return target + suffix;
    }

    // Devices, FIFOs and sockets take the bytes themselves; a regular file, a missing one or
    // anything else (a directory fails at the rename; a link in a shared directory is
    // replaced) is replaced.
    static bool isWrittenThrough(const std::string& path, bool p_bNoFollow)
    {
        struct stat info;
        if ((p_bNoFollow ? ::lstat(path.c_str(), &info) : ::stat(path.c_str(), &info)) != 0) {
            return false;
        }
        return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISFIFO(info.st_mode) ||
               S_ISSOCK(info.st_mode);
    }

    // Makes the rename itself survive a power cut.
    static void syncDirectory(const std::string& path)
    {
        std::string::size_type slash = path.rfind('/');
        std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    void discard()
    {
        m_objFile.close();
        if (m_bDirectOpen) {
            ::close(m_nDirectFd);
            m_nDirectFd = -1;
            m_bDirectOpen = false;
        }
        if (!m_strTemp.empty()) {
            ::unlink(m_strTemp.c_str());
            m_strTemp.clear();
        }
    }

    TrackedFile m_objFile;
    std::string m_strTarget;
    std::string m_strTemp;
    int m_nDirectFd = -1;
    bool m_bDirectOpen = false;
    bool m_bComplete = true;
};

// Parameter files are little-endian whatever the host; on a little-endian host these are
// plain copies.
void keyValToLittleEndian(const KeyVal* table, u32 rows, std::vector<KeyVal>& out)
{
    out.resize(rows);
    for (u32 i = 0; i < rows; ++i) {
        out[i].key = htole32(table[i].key);
        out[i].value = static_cast<int>(htole32(static_cast<u32>(table[i].value)));
    }
}

// Converts the rows a read filled completely from the file's byte order.
void keyValFromLittleEndian(KeyVal* table, u32 rows, size_t bytesRead)
{
    // A failed read shows as a count beyond the table: nothing was filled.
    size_t filled = bytesRead <= sizeof(KeyVal) * rows ? bytesRead / sizeof(KeyVal) : 0;
    for (size_t i = 0; i < filled; ++i) {
        table[i].key = le32toh(table[i].key);
        table[i].value = static_cast<int>(le32toh(static_cast<u32>(table[i].value)));
    }
}

// The library's one reader of its own: a regular file opened without blocking, closed with its
// scope. Every read goes through it except the exported loaders (getFileLen, loadFromFile,
// keyValFromFile), which read through the host's file object as hosts have always seen them
// do (TrackedFile above).
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const char* p_szName) : m_nFd(openRegularFile(p_szName, &m_stOpened)) {}
    ~ReadOnlyFile()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool isOpen() const { return m_nFd >= 0; }
    // The stamp and the length are those of the file as it was opened: the look that proved it
    // a regular file tells them, and a read is of the same moment.
    bool stamp(SensorFileStamp& p_stStamp) const
    {
        if (m_nFd < 0)
            return false;
        p_stStamp = SensorFileStamp(m_stOpened);
        return true;
    }
    // The length of a regular file, or -1.
    INT64 length() const
    {
        if (m_nFd < 0 || !S_ISREG(m_stOpened.st_mode))
            return -1;
        return static_cast<INT64>(m_stOpened.st_size);
    }
    // Reads exactly p_nLen bytes; false when the file ended or failed before.
    bool readExactly(void* p_pData, size_t p_nLen) const
    {
        char* pAt = static_cast<char*>(p_pData);
        while (p_nLen > 0) {
            ssize_t nRead = ::read(m_nFd, pAt, p_nLen);
            if (nRead < 0 && errno == EINTR)
                continue;
            if (nRead <= 0)
                return false;
            pAt += nRead;
            p_nLen -= static_cast<size_t>(nRead);
        }
        return true;
    }

private:
    struct stat m_stOpened = {};
    int m_nFd;
};

}  // namespace

std::string heldFileName(int p_nFd, const char* p_szPath)
{
    static const bool s_bProcFds = ::access("/proc/self/fd", X_OK) == 0;
    if (!s_bProcFds)
        return p_szPath;
    char szName[kDescriptorNameLen];
    snprintf(szName, sizeof(szName), "/proc/self/fd/%d", p_nFd);
    return szName;
}

SensorFileStamp::SensorFileStamp(const struct stat& p_stInfo)
    : nDevice(p_stInfo.st_dev),
      nInode(p_stInfo.st_ino),
      nSize(p_stInfo.st_size),
      stModified(p_stInfo.st_mtim),
      stChanged(p_stInfo.st_ctim)
{
}

bool SensorFileStamp::of(const char* p_szPath, SensorFileStamp& p_stStamp)
{
    struct stat stInfo;
    if (p_szPath == nullptr || ::stat(p_szPath, &stInfo) != 0)
        return false;
    p_stStamp = SensorFileStamp(stInfo);
    return true;
}

bool SensorFileStamp::operator==(const SensorFileStamp& p_stOther) const
{
    return nDevice == p_stOther.nDevice && nInode == p_stOther.nInode && nSize == p_stOther.nSize &&
           stModified.tv_sec == p_stOther.stModified.tv_sec &&
           stModified.tv_nsec == p_stOther.stModified.tv_nsec &&
           stChanged.tv_sec == p_stOther.stChanged.tv_sec &&
           stChanged.tv_nsec == p_stOther.stChanged.tv_nsec;
}

bool SensorFileStamp::settledAt(time_t p_nNow) const
{
    return p_nNow > std::max(stModified.tv_sec, stChanged.tv_sec) + 1;
}

bool readStamped(const char* file_name, SensorFileStamp& p_stStamp, std::string& p_strContent)
{
    // openRegularFile refused anything but a regular file: the stamp's size is its length.
    ReadOnlyFile objFile(file_name);
    if (!objFile.isOpen() || !objFile.stamp(p_stStamp) || p_stStamp.nSize < 0)
        return false;
    p_strContent.resize(static_cast<size_t>(p_stStamp.nSize));
    return objFile.readExactly(&p_strContent[0], p_strContent.size());
}

// The trace of a whole-file load, the same from every loader: field logs know it by this name.
#undef SENSOR_REPORT_FUNCTION
#define SENSOR_REPORT_FUNCTION "loadFromFile"
void traceFileLoad(const char* file_name)
{
    SENSOR_DBG_COLOUR(SENSOR_COLOUR_WHITE, "open file:%s\n", file_name);
}
#undef SENSOR_REPORT_FUNCTION
#define SENSOR_REPORT_FUNCTION __FUNCTION__

std::string paramFilePath(int p_nCameraID, int p_nScheme, bool p_bThermal)
{
    char name[kParamFileNameLen];
    if (p_bThermal) {
        snprintf(name, sizeof(name), SENSOR_THERMAL_PARAM_FILE, p_nScheme);
    } else {
        snprintf(name, sizeof(name), SENSOR_PARAM_FILE, p_nCameraID, p_nScheme);
    }
    return sensorPath(name);
}

int openRegularFile(const char* file_name, struct stat* p_pOpened)
{
    struct stat stInfo;
    // Anything but a regular file is refused before it is opened (a device's open may act),
    // and once more on what the open reached, in case the name changed in between.
    if (file_name == nullptr || ::stat(file_name, &stInfo) != 0)
        return -1;
    if (!S_ISREG(stInfo.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    int nFd = ::open(file_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFd < 0)
        return -1;
    if (::fstat(nFd, &stInfo) != 0 || !S_ISREG(stInfo.st_mode)) {
        ::close(nFd);
        errno = EINVAL;
        return -1;
    }
    if (p_pOpened != nullptr)
        *p_pOpened = stInfo;
    return nFd;
}

bool replaceWholeFile(const char* file_name, const char* p_pBytes, size_t p_nLen)
{
    if (p_nLen > static_cast<size_t>(INT_MAX))
        return false;
    ReplacingFile file;
    const int nLen = static_cast<int>(p_nLen);
    const bool bOpened = file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate) != 0;
    const bool bWritten = bOpened && file.write(p_pBytes, nLen) == nLen;
    return file.close() && bWritten;
}

INT64 getFileLen(const char* file_name)
{
    TrackedFile file;
    const bool bOpened = file.open(file_name);
    SENSOR_ASSERT_TEXT(bOpened, "file.open(file_name)", "file_name(%s)", file_name);
    // Callers size a buffer of the length plus one; a file that cannot be opened has none.
    return file.isOpen() ? file.getLength() : 0;
}

int loadFromFile(const char* file_name, char* data, INT64 file_len)
{
    traceFileLoad(file_name);
    TrackedFile file;
    if (!file.open(file_name)) {
        return -1;
    }
    int nSize = file.read(data, static_cast<int>(file_len));
    if (static_cast<INT64>(nSize) != file_len) {
        return -1;
    }
    file.close();
    return nSize;
}

int saveToFile(char* file_name, char* data, INT64 file_len)
{
    ReplacingFile file;
    const bool bOpened = file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate);
    SENSOR_ASSERT_TEXT(bOpened, "file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate)",
                       "file_name(%s)\n", file_name);
    const INT64 nSize = file.write(data, file_len);
    SENSOR_ASSERT_TEXT(file_len == nSize, "file_len == (nSize=file.write(data, file_len))",
                       "file_len(%d)\n", static_cast<int>(file_len));
    bool bReplaced = file.close();
    if (nSize == file_len && !bReplaced) {
        // Everything was written but could not replace the target: the old file stands.
        SENSOR_ASSERT(bReplaced, "file_name(%s)\n", file_name);
        return -1;
    }
    return static_cast<int>(nSize);
}

int keyValFromFile(char* file_name, KeyVal* table, u32 p_nKeyValNum)
{
    TrackedFile file;
    const bool bOpened = file.open(file_name);
    SENSOR_ASSERT_TEXT(bOpened, "file.open(file_name)", "file_name(%s)\n", file_name);
    // A failed read (-1) becomes a count that matches no table size.
    size_t nSize =
        static_cast<size_t>(file.read(table, static_cast<int>(sizeof(KeyVal) * p_nKeyValNum)));
    keyValFromLittleEndian(table, p_nKeyValNum, nSize);
    SENSOR_ASSERT(nSize == sizeof(KeyVal)*p_nKeyValNum,
                  "file_name(%s) nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", file_name,
                  static_cast<int>(nSize), static_cast<int>(sizeof(KeyVal)),
                  static_cast<int>(p_nKeyValNum));
    file.close();
    return bOpened && nSize == sizeof(KeyVal) * p_nKeyValNum ? SNS_SUCCESS : -1;
}

int keyValToFile(char* file_name, KeyVal* table, u32 p_nKeyValSum)
{
    std::vector<KeyVal> records;
    keyValToLittleEndian(table, p_nKeyValSum, records);
    ReplacingFile file;
    const bool bOpened = file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate);
    SENSOR_ASSERT_TEXT(bOpened, "file.open(file_name, OVFile::modeWrite | OVFile::modeTruncate)",
                       "file_name(%s)\n", file_name);
    size_t nSize = static_cast<size_t>(
        file.write(records.data(), static_cast<int>(sizeof(KeyVal) * p_nKeyValSum)));
    SENSOR_ASSERT(nSize == sizeof(KeyVal)*p_nKeyValSum,
                  "nSize(%d) sizeof(KeyVal) = %d, p_nKeyValNum(%d)\n", static_cast<int>(nSize),
                  static_cast<int>(sizeof(KeyVal)), static_cast<int>(p_nKeyValSum));
    // The old file stays when the write fell short (reported above) or could not replace it;
    // either way the table did not land, and the caller must not take it as stored.
    bool bReplaced = file.close();
    if (nSize == sizeof(KeyVal) * p_nKeyValSum && !bReplaced)
        SENSOR_ASSERT(bReplaced, "file_name(%s)\n", file_name);
    return bReplaced && nSize == sizeof(KeyVal) * p_nKeyValSum ? SNS_SUCCESS : -1;
}

namespace {

// Directories last seen without any temporary file, by their stamp when seen. A settled stamp
// changes with any later entry added or removed.
class CleanDirectories {
public:
    bool isClean(const std::string& p_strDirectory, const SensorFileStamp& p_stNow)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        auto it = m_mapClean.find(p_strDirectory);
        return it != m_mapClean.end() && it->second == p_stNow &&
               p_stNow.settledAt(std::time(nullptr));
    }
    void noteClean(const std::string& p_strDirectory, const SensorFileStamp& p_stSeen)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        m_mapClean[p_strDirectory] = p_stSeen;
    }

private:
    std::mutex m_objMutex;
    std::map<std::string, SensorFileStamp> m_mapClean;
};

CleanDirectories& cleanDirectories()
{
    static CleanDirectories* s_pDirectories = new CleanDirectories();
    return *s_pDirectories;
}

}  // namespace

int removeStaleTemporaries(const std::string& file_name)
{
    std::string target = replacementTarget(file_name);
    std::string::size_type slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // init asks once per parameter file, all in one directory: a directory seen without any
    // temporary, and unchanged since, holds none still.
    SensorFileStamp stDirectory;
    const bool bStamped = SensorFileStamp::of(directory.c_str(), stDirectory);
    if (bStamped && cleanDirectories().isClean(directory, stDirectory)) {
        return 0;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    bool anyTemporary = false;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        const bool temporary = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
        if (isStaleTemporary(name, base) && ::unlink((directory + name).c_str()) == 0) {
            ++removed;
        } else if (temporary) {
            anyTemporary = true;
        }
    }
    ::closedir(dir);
    if (bStamped && !anyTemporary) {
        cleanDirectories().noteClean(directory, stDirectory);
    }
    return removed;
}

namespace {

// The version file as getVersion last read it: its stamp and its four bytes. setVersion, which
// init calls right after, then knows without reading the file again whether it holds the
// version already.
struct ReadVersion {
    std::mutex objMutex;
    std::string strPath;
    SensorFileStamp stStamp;
    u32 nStored = 0;
    bool bValid = false;
};

ReadVersion& readVersion()
{
    static ReadVersion* s_pRead = new ReadVersion();
    return *s_pRead;
}

// True when the file at path is the one getVersion read, unchanged, holding stored alone.
bool versionFileHolds(const std::string& path, u32 stored)
{
    SensorFileStamp stNow;
    ReadVersion& stRead = readVersion();
    std::lock_guard<std::mutex> objLock(stRead.objMutex);
    return stRead.bValid && stRead.strPath == path && stRead.nStored == stored &&
           stRead.stStamp.nSize == kVersionFileLen && SensorFileStamp::of(path.c_str(), stNow) &&
           stNow == stRead.stStamp && stNow.settledAt(std::time(nullptr));
}

}  // namespace

int getVersion(u32* version)
{
    u32 stored = 0;
    std::string path = sensorPath(SENSOR_VERSION_FILE);
    // Read as loadFromFile reads it (its trace included), with the stamp of what was read.
    traceFileLoad(path.c_str());
    ReadOnlyFile objFile(path.c_str());
    SensorFileStamp stStamp;
    if (!objFile.isOpen() || !objFile.stamp(stStamp) ||
        !objFile.readExactly(&stored, sizeof(stored))) {
        return -1;
    }
    {
        ReadVersion& stRead = readVersion();
        std::lock_guard<std::mutex> objLock(stRead.objMutex);
        stRead.strPath = path;
        stRead.stStamp = stStamp;
        stRead.nStored = stored;
        stRead.bValid = true;
    }
    *version = le32toh(stored);
    return 0;
}

int setVersion(u32 version)
{
    u32 stored = htole32(version);
    std::string path = sensorPath(SENSOR_VERSION_FILE);
    // A flash write per boot wears the flash: a file that already holds this version, and
    // nothing else, stays as it is.
    if (versionFileHolds(path, stored)) {
        return 0;
    }
    {
        ReadOnlyFile objFile(path.c_str());
        u32 current = 0;
        if (objFile.isOpen() && objFile.length() == kVersionFileLen &&
            objFile.readExactly(&current, sizeof(current)) && current == stored)
            return 0;
    }
    // A short write leaves the old file in place, so only a whole version counts as stored.
    return saveToFile(&path[0], reinterpret_cast<char*>(&stored), kVersionFileLen) ==
                   kVersionFileLen
               ? 0
               : -1;
}

int loadWholeFile(const char* file_name, char** p_ppData, INT64* p_pnLen)
{
    ReadOnlyFile objFile(file_name);
    const INT64 nLen = objFile.isOpen() ? objFile.length() : -1;
    if (nLen < 0)
        return -1;
    char* pData = static_cast<char*>(malloc(static_cast<size_t>(nLen) + 1));
    if (pData == nullptr)
        return -1;
    traceFileLoad(file_name);
    if (!objFile.readExactly(pData, static_cast<size_t>(nLen))) {
        free(pData);
        return -1;
    }
    pData[nLen] = '\0';
    *p_ppData = pData;
    *p_pnLen = nLen;
    return 0;
}

bool fileHoldsExactly(const char* file_name, const char* p_pBytes, size_t p_nLen)
{
    // Few reads for a style file, with a piece far smaller than one.
    const size_t kComparePiece = 8192;
    ReadOnlyFile objFile(file_name);
    if (!objFile.isOpen() || objFile.length() != static_cast<INT64>(p_nLen))
        return false;
    std::unique_ptr<char[]> pPiece(new (std::nothrow) char[std::min(kComparePiece, p_nLen + 1)]);
    if (pPiece == nullptr)
        return false;
    for (size_t nAt = 0; nAt < p_nLen;) {
        const size_t nPiece = std::min(kComparePiece, p_nLen - nAt);
        if (!objFile.readExactly(pPiece.get(), nPiece) ||
            memcmp(pPiece.get(), p_pBytes + nAt, nPiece) != 0)
            return false;
        nAt += nPiece;
    }
    return true;
}

int loadKeyValRecords(const char* file_name, std::vector<KeyVal>& p_vecRecords, u32 p_nMaxRecords)
{
    ReadOnlyFile objFile(file_name);
    const INT64 nLen = objFile.isOpen() ? objFile.length() : -1;
    if (nLen < 0)
        return -1;
    INT64 nRecords = nLen / static_cast<INT64>(sizeof(KeyVal));
    if (nRecords > static_cast<INT64>(p_nMaxRecords))
        nRecords = p_nMaxRecords;
    std::vector<KeyVal> vecRecords(static_cast<size_t>(nRecords));
    if (!objFile.readExactly(vecRecords.data(), vecRecords.size() * sizeof(KeyVal)))
        return -1;
    keyValFromLittleEndian(vecRecords.data(), static_cast<u32>(vecRecords.size()),
                           vecRecords.size() * sizeof(KeyVal));
    p_vecRecords.swap(vecRecords);
    return 0;
}
