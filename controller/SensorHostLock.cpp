// The controller's host-operation lock over m_objMutex, aware of the thread that holds it.
#include "controller/SensorHostLock.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The gate's count is waited on and woken through the kernel's futex on its word, the one
// blocking wait the C++17 library lacks.
int* futexWord(std::atomic<int>& p_nCount)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is one plain word");
    return reinterpret_cast<int*>(&p_nCount);
}

}  // namespace

void sensorWaitForPassTaking(std::atomic<int>& p_nCount, int p_nSeen)
{
    while ((p_nSeen & kHostGatePassTaking) != 0) {
        syscall(SYS_futex, futexWord(p_nCount), FUTEX_WAIT_PRIVATE, p_nSeen, nullptr, nullptr, 0);
        p_nSeen = p_nCount.load(std::memory_order_acquire);
    }
}

bool ISensorController::tryLockHost(const char* p_szFile, int p_nLine)
{
    int nFree = 0;
    if (!m_objHostGate.nHolders.compare_exchange_strong(nFree, 1 | kHostGatePassTaking))
        return false;
    // Nobody held or waited for the mutex, and whoever comes now waits until this thread holds
    // it: Lock returns at once. The host framework offers no try-lock of its own.
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const int nCount =
        m_objHostGate.nHolders.fetch_and(~kHostGatePassTaking, std::memory_order_acq_rel);
    if ((nCount & ~kHostGatePassTaking) > 1)
        syscall(SYS_futex, futexWord(m_objHostGate.nHolders), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
                nullptr, 0);
    return true;
}

bool ISensorController::isHostLockedByCaller() const
{
    return m_objHostLockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
