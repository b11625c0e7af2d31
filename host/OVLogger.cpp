// OVLogger: one timestamped line per entry, appended to a log that rotates by size and count.
#include "interfaces/OVLogger.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "interfaces/OrvaneTime.h"

// The build gives every target 64-bit file offsets: on a 32-bit board a 32-bit off_t would cut
// lengths past 2 GiB and make stat and open fail on such files.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");

namespace {

// Permissions of a created log: readable by the support tools that collect it.
const mode_t kLogMode = 0644;
// Room for "YYYY-MM-DD HH:MM:SS" and its terminator.
const int kStampLength = 20;

// The fuzz tree's form (SENSOR_HOST_LOG_DISCARDED) takes each entry and drops it: the library
// writes several entries per refused request, and the time stamp, directory check, size check
// and append of each would be most of a fuzz input's time. Nothing reads the log back there.
#ifdef SENSOR_HOST_LOG_DISCARDED
const bool kEntriesDiscarded = true;
#else
const bool kEntriesDiscarded = false;
#endif

// Loggers are short-lived objects (the library makes one per report) writing the same files
// from several threads; one process-wide lock keeps a rotation from racing an append.
std::mutex g_objLogLock;

std::string rotatedName(const std::string& path, int index)
{
    return path + "." + std::to_string(index);
}

INT64 fileSize(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<INT64>(info.st_size);
}

// path -> path.1 -> ... -> path.(count-1); the oldest falls off the end.
void rotate(const std::string& path, int count)
{
    if (count <= 1) {
        unlink(path.c_str());
        return;
    }
    unlink(rotatedName(path, count - 1).c_str());
    for (int index = count - 2; index >= 1; --index)
        rename(rotatedName(path, index).c_str(), rotatedName(path, index + 1).c_str());
    rename(path.c_str(), rotatedName(path, 1).c_str());
}

bool makeParentDirectory(const std::string& path)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    return std::filesystem::is_directory(parent, error);
}

std::string timeStamp()
{
    OVSystemTime now = OVDeviceTime::getCurrentTime();
    char stamp[kStampLength];
    std::snprintf(stamp, sizeof(stamp), "%04u-%02u-%02u %02u:%02u:%02u", now.wYear % 10000u,
                  now.wMonth % 100u, now.wDay % 100u, now.wHour % 100u, now.wMinute % 100u,
                  now.wSecond % 100u);
    return stamp;
}

// "<stamp> <tag> <text>", ending in exactly one end-of-line of its own.
std::string formatEntry(const std::string& tag, const std::string& text)
{
    std::string entry = timeStamp() + " " + tag;
    if (!text.empty())
        entry += " " + text;
    if (entry.back() != '\n')
        entry += '\n';
    return entry;
}

bool appendToFile(const std::string& path, const std::string& entry)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kLogMode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < entry.size()) {
        ssize_t put = write(fd, entry.data() + done, entry.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    bool closed = close(fd) == 0;
    return done == entry.size() && closed;
}

}  // namespace

OVLogger::OVLogger() : m_nMaxSize(0), m_nMaxCount(0) {}

OVLogger::~OVLogger() {}

bool OVLogger::init(const std::string& path, int maxSize, int maxCount)
{
    m_strPath.clear();
    if (path.empty() || maxSize <= 0 || maxCount <= 0)
        return false;
    try {
        m_strPath = path;
    } catch (...) {
        return false;
    }
    m_nMaxSize = maxSize;
    m_nMaxCount = maxCount;
    return true;
}

bool OVLogger::writeLog(const std::string& tag, const std::string& text)
{
    if (m_strPath.empty())
        return false;
    if (kEntriesDiscarded)
        return true;
    try {
        std::string entry = formatEntry(tag, text);
        std::lock_guard<std::mutex> guard(g_objLogLock);
        if (!makeParentDirectory(m_strPath))
            return false;
        // An entry is never split: one longer than the limit goes alone into a fresh file.
        INT64 size = fileSize(m_strPath);
        if (size > 0 && size + static_cast<INT64>(entry.size()) > m_nMaxSize)
            rotate(m_strPath, m_nMaxCount);
        return appendToFile(m_strPath, entry);
    } catch (...) {
        return false;
    }
}
