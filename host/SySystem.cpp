// sy_system: a shell command run through /bin/sh in its own process group, killed at its time
// limit.
#include "interfaces/SySystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/HostTestControls.h"

extern char** environ;

namespace {

const char* const kShell = "/bin/sh";
// Polling intervals while a command runs: the first short against the millisecond a quick
// command takes, growing to one short against the seconds of a time limit and long enough
// not to keep a core busy.
const std::chrono::microseconds kFirstPollInterval(50);
const std::chrono::microseconds kPollInterval(5000);
const double kNoScale = -1.0;

std::atomic<double> g_dTimeoutScale(kNoScale);

// The command's own process group, so that a kill also reaches what the shell started.
bool spawnShell(const char* command, pid_t& pid)
{
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0)
        return false;
    bool ready = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP) == 0 &&
                 posix_spawnattr_setpgroup(&attr, 0) == 0;
    char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                          const_cast<char*>(command), nullptr};
    bool spawned = ready && posix_spawn(&pid, kShell, nullptr, &attr, argv, environ) == 0;
    posix_spawnattr_destroy(&attr);
    return spawned;
}

// The exit status of a finished child, -1 when a signal ended it.
int exitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for pid until the deadline; true and its status when it ended in time.
bool waitUntil(pid_t pid, bool bounded, std::chrono::steady_clock::time_point deadline, int& status)
{
    std::chrono::microseconds interval = kFirstPollInterval;
    for (;;) {
        pid_t done = waitpid(pid, &status, bounded ? WNOHANG : 0);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR) {
            status = -1;
            return true;
        }
        if (bounded && done == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(interval);
            interval = std::min(interval * 2, kPollInterval);
        }
    }
}

std::chrono::steady_clock::duration timeLimit(int timeoutSeconds)
{
    double scale = g_dTimeoutScale.load();
    double seconds = timeoutSeconds * (scale == kNoScale ? 1.0 : scale);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

}  // namespace

namespace hosttest {

bool setCommandTimeoutScale(double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return false;
    g_dTimeoutScale.store(scale);
    return true;
}

void clearCommandTimeoutScale()
{
    g_dTimeoutScale.store(kNoScale);
}

}  // namespace hosttest

int sy_system(const char* command, int timeoutSeconds)
{
    if (command == nullptr)
        return -1;
    pid_t pid = 0;
    if (!spawnShell(command, pid))
        return -1;
    // A limit of 0 or less means the command may take as long as it needs.
    bool bounded = timeoutSeconds > 0;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now();
    if (bounded)
        deadline += timeLimit(timeoutSeconds);
    int status = 0;
    if (waitUntil(pid, bounded, deadline, status))
        return status < 0 ? -1 : exitStatus(status);
    kill(-pid, SIGKILL);
    waitUntil(pid, false, deadline, status);
    return -1;
}
