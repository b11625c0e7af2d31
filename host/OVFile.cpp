// OVFile over POSIX file descriptors, with the write limit that tests use to simulate a full
// device.
#include "interfaces/OVFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/HostTestControls.h"

// The build gives every target 64-bit file offsets: on a 32-bit board a 32-bit off_t would cut
// lengths past 2 GiB and make stat and open fail on such files.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Bytes fetched per read while looking for the end of a line; lines in the files the camera
// reads this way (switch file, machine file, field-of-view file) are far shorter.
const int kLineChunk = 4096;
// Permissions of a created file before the umask: the camera's files are world-readable.
const mode_t kCreateMode = 0644;
// Marks the write limit as not set.
const INT64 kNoWriteLimit = -1;

std::atomic<INT64> g_nWriteBudget(kNoWriteLimit);

// Bytes of a write of `wanted` bytes that the test limit lets through (all when no limit is
// set); what is granted is taken off the budget.
INT64 grantWrite(INT64 wanted)
{
    INT64 budget = g_nWriteBudget.load();
    for (;;) {
        if (budget == kNoWriteLimit)
            return wanted;
        INT64 granted = budget < wanted ? budget : wanted;
        if (g_nWriteBudget.compare_exchange_weak(budget, budget - granted))
            return granted;
    }
}

int openFlags(int mode)
{
    bool writes = (mode & (OVFile::modeWrite | OVFile::modeTruncate | OVFile::modeAppend)) != 0;
    if (!writes)
        return O_RDONLY | O_CLOEXEC;
    int flags = ((mode & OVFile::modeRead) ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC;
    if (mode & OVFile::modeTruncate)
        flags |= O_TRUNC;
    if (mode & OVFile::modeAppend)
        flags |= O_APPEND;
    return flags;
}

// Reads up to length bytes, retrying interrupted and partial reads; -1 only when nothing was read.
int readFully(int fd, char* buffer, int length)
{
    int done = 0;
    while (done < length) {
        ssize_t got = ::read(fd, buffer + done, static_cast<size_t>(length - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += static_cast<int>(got);
    }
    return done;
}

// Writes all length bytes unless the device refuses; -1 only when nothing was written.
int writeFully(int fd, const char* buffer, int length)
{
    int done = 0;
    while (done < length) {
        ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(length - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done > 0 ? done : -1;
        done += static_cast<int>(put);
    }
    return done;
}

void stripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Appends the next chunk of the file to pending; false at the end of the file.
bool fetchChunk(int fd, std::string& pending, bool& eof)
{
    char chunk[kLineChunk];
    int got = readFully(fd, chunk, kLineChunk);
    if (got <= 0) {
        eof = true;
        return false;
    }
    if (got < kLineChunk)
        eof = true;
    pending.append(chunk, static_cast<size_t>(got));
    return true;
}

// Takes the next line out of pending (fetching more as needed); false when no line is left.
bool nextLine(int fd, std::string& pending, bool& eof, std::string& line)
{
    line.clear();
    if (fd < 0)
        return false;
    for (;;) {
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            stripLineEnd(line);
            return true;
        }
        if (eof || !fetchChunk(fd, pending, eof))
            break;
    }
    if (pending.empty())
        return false;
    // The last line of a file without a final end-of-line.
    line.swap(pending);
    pending.clear();
    stripLineEnd(line);
    return true;
}

}  // namespace

namespace hosttest {

void limitWrites(INT64 bytes)
{
    g_nWriteBudget.store(bytes < 0 ? 0 : bytes);
}

void clearWriteLimit()
{
    g_nWriteBudget.store(kNoWriteLimit);
}

INT64 writeBudgetLeft()
{
    return g_nWriteBudget.load();
}

}  // namespace hosttest

OVFile::OVFile() : m_nFd(-1), m_bEof(false) {}

OVFile::~OVFile()
{
    close();
}

int OVFile::open(const char* path, int mode)
{
    close();
    if (path == nullptr)
        return 0;
    int fd = ::open(path, openFlags(mode), kCreateMode);
    if (fd < 0)
        return 0;
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return 0;
    }
    m_nFd = fd;
    return 1;
}

int OVFile::read(void* buffer, int length)
{
    if (m_nFd < 0 || length < 0 || (buffer == nullptr && length > 0))
        return -1;
    char* out = static_cast<char*>(buffer);
    // Bytes already fetched by ReadOneLine come first, so both ways of reading can be mixed.
    int fromPending = static_cast<int>(m_strPending.size()) < length
                          ? static_cast<int>(m_strPending.size())
                          : length;
    if (fromPending > 0) {
        std::memcpy(out, m_strPending.data(), static_cast<size_t>(fromPending));
        m_strPending.erase(0, static_cast<size_t>(fromPending));
    }
    if (fromPending == length)
        return length;
    int got = readFully(m_nFd, out + fromPending, length - fromPending);
    if (got < 0)
        return fromPending > 0 ? fromPending : -1;
    if (got < length - fromPending)
        m_bEof = true;
    return fromPending + got;
}

int OVFile::write(const void* buffer, int length)
{
    if (m_nFd < 0 || length < 0 || (buffer == nullptr && length > 0))
        return -1;
    if (length == 0)
        return 0;
    int granted = static_cast<int>(grantWrite(length));
    if (granted == 0) {
        errno = ENOSPC;
        return -1;
    }
    return writeFully(m_nFd, static_cast<const char*>(buffer), granted);
}

INT64 OVFile::getLength()
{
    struct stat info;
    if (m_nFd < 0 || fstat(m_nFd, &info) != 0)
        return -1;
    return static_cast<INT64>(info.st_size);
}

std::string OVFile::ReadOneLine()
{
    std::string line;
    nextLine(m_nFd, m_strPending, m_bEof, line);
    return line;
}

int OVFile::ReadLines(std::vector<std::string>& lines)
{
    int appended = 0;
    std::string line;
    while (nextLine(m_nFd, m_strPending, m_bEof, line)) {
        lines.push_back(line);
        ++appended;
    }
    return appended;
}

void OVFile::close()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_strPending.clear();
    m_bEof = false;
}

bool OVFile::isOpen() const
{
    return m_nFd >= 0;
}
