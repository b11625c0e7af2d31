// The controller's host-operation lock over m_objMutex, aware of the thread that holds it.
#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "controller/ISensorController.h"

namespace {

// Set in the gate's count by a sensor pass from the moment it finds the count at zero until
// it holds the mutex: a host thread that comes in between waits for the pass to take the mutex
// first, so the pass can never be left waiting behind a holder that may be about to stop it.
const int kPassTaking = 1 << 30;

// The gate's count is waited on and woken through the kernel's futex on its word, the one
// blocking wait the C++17 library lacks.
int* futexWord(std::atomic<int>& p_nCount)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "a futex is one plain word");
    return reinterpret_cast<int*>(&p_nCount);
}

// Waits while a sensor pass is between finding the gate free and holding the mutex; out of
// line, since a host thread seldom meets one.
__attribute__((noinline)) void waitForPassTaking(std::atomic<int>& p_nCount, int p_nSeen)
{
    while ((p_nSeen & kPassTaking) != 0) {
        syscall(SYS_futex, futexWord(p_nCount), FUTEX_WAIT_PRIVATE, p_nSeen, nullptr, nullptr, 0);
        p_nSeen = p_nCount.load(std::memory_order_acquire);
    }
}

}  // namespace

ISensorController::HostLock::HostLock(ISensorController* p_pOwner, const char* p_szFile,
                                      int p_nLine)
    : m_pOwner(p_pOwner)
{
    m_pOwner->lockHost(p_szFile, p_nLine);
}

ISensorController::HostLock::~HostLock()
{
    m_pOwner->unlockHost();
}

// A holder raises the count before it asks for the mutex and lowers it after giving it back,
// so the count is never below the number of threads holding or waiting for m_objMutex.
//
// The owner is only ever compared with the asking thread's own id, and a thread always sees its
// own stores: relaxed order suffices, and spares every host operation two full fences.
void ISensorController::lockHost(const char* p_szFile, int p_nLine)
{
    const int nCount = m_objHostGate.nHolders.fetch_add(1);
    if ((nCount & kPassTaking) != 0)
        waitForPassTaking(m_objHostGate.nHolders, nCount);
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool ISensorController::tryLockHost(const char* p_szFile, int p_nLine)
{
    int nFree = 0;
    if (!m_objHostGate.nHolders.compare_exchange_strong(nFree, 1 | kPassTaking))
        return false;
    // Nobody held or waited for the mutex, and whoever comes now waits until this thread holds
    // it: Lock returns at once. The host framework offers no try-lock of its own.
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const int nCount = m_objHostGate.nHolders.fetch_and(~kPassTaking, std::memory_order_acq_rel);
    if ((nCount & ~kPassTaking) > 1)
        syscall(SYS_futex, futexWord(m_objHostGate.nHolders), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
                nullptr, 0);
    return true;
}

void ISensorController::unlockHost()
{
    m_objHostLockOwner.store(std::thread::id(), std::memory_order_relaxed);
    {
        // The host releases its mutex only through its scope guard.
        OVMutexManager objRelease(&m_objMutex);
    }
    m_objHostGate.nHolders.fetch_sub(1, std::memory_order_release);
}

bool ISensorController::isHostLockedByCaller() const
{
    return m_objHostLockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
