// The controller's host-operation lock over m_objMutex, aware of the thread that holds it.
#include "controller/ISensorController.h"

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

// The owner is only ever compared with the asking thread's own id, and a thread always sees its
// own stores: relaxed order suffices, and spares every host operation two full fences.
void ISensorController::lockHost(const char* p_szFile, int p_nLine)
{
    m_objHostGate.lock();
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool ISensorController::tryLockHost(const char* p_szFile, int p_nLine)
{
    if (!m_objHostGate.try_lock())
        return false;
    // Every holder of m_objMutex took the gate first, so the mutex is free and Lock returns at
    // once: the host framework offers no try-lock of its own.
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void ISensorController::unlockHost()
{
    m_objHostLockOwner.store(std::thread::id(), std::memory_order_relaxed);
    {
        // The host releases its mutex only through its scope guard.
        OVMutexManager objRelease(&m_objMutex);
    }
    m_objHostGate.unlock();
}

bool ISensorController::isHostLockedByCaller() const
{
    return m_objHostLockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
