// What the library's inotify watches of a single file ask for: the debug switch's and the
// merged style's, which both must see every way the file can change, and no more of a busy
// directory than its own entry.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <sys/inotify.h>
#include <unistd.h>

namespace sensorwatch {

// Entries of the directory coming and going, and the directory itself going; what happens
// inside the file shows on the file's own watch, so writes to the other files of a busy /tmp
// stay out of the queue.
constexpr uint32_t kDirectoryMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Written, truncated, closed after writing, or its times, permissions or links changed.
constexpr uint32_t kFileMask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
// Room for a batch of events; larger batches are read in several goes.
constexpr size_t kBufferSize = 4096;
// The longest single event: its header and the longest name the system allows.
constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;

// Takes every event out of the non-blocking queue p_nFd, handing each to p_fnTake. False when
// the queue itself failed: it is then closed, unless the descriptor is no longer ours (closed
// behind the library's back, it may belong to someone else by now), and the caller stops
// watching.
template <typename TakeEvent>
bool drainQueue(int p_nFd, TakeEvent&& p_fnTake)
{
    alignas(inotify_event) char arrBuffer[kBufferSize];
    for (;;) {
        const ssize_t nRead = read(p_nFd, arrBuffer, sizeof(arrBuffer));
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (nRead <= 0) {
            if (nRead == 0 || errno != EBADF)
                close(p_nFd);
            return false;
        }
        for (ssize_t nAt = 0; nAt < nRead;) {
            const inotify_event* pEvent = reinterpret_cast<const inotify_event*>(arrBuffer + nAt);
            nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
            p_fnTake(*pEvent);
        }
        // A read that left room for the largest event emptied the queue.
        if (static_cast<size_t>(nRead) <= sizeof(arrBuffer) - kLargestEvent)
            return true;
    }
}

}  // namespace sensorwatch
