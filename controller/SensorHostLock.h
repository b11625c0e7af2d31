// The host lock's common path, inline in every host operation: a count in the gate, then the
// host framework's mutex. The library's own header, never installed: a host compiles none of it.
#pragma once

#include <atomic>
#include <thread>

#include "controller/ISensorController.h"

// Set in the gate's count by a sensor pass from the moment it finds the count at zero until
// it holds the mutex: a host thread that comes in between waits for the pass to take the mutex
// first, so the pass can never be left waiting behind a holder that may be about to stop it.
const int kHostGatePassTaking = 1 << 30;

// Waits while a sensor pass is between finding the gate free and holding the mutex, p_nSeen
// being the count as the caller found it; out of line, since a host thread seldom meets one.
void sensorWaitForPassTaking(std::atomic<int>& p_nCount, int p_nSeen);

// A holder raises the count before it asks for the mutex and lowers it after giving it back,
// so the count is never below the number of threads holding or waiting for m_objMutex.
//
// The owner is only ever compared with the asking thread's own id, and a thread always sees its
// own stores: relaxed order suffices, and spares every host operation two full fences.
inline void ISensorController::lockHost(const char* p_szFile, int p_nLine)
{
    const int nCount = m_objHostGate.nHolders.fetch_add(1);
    if ((nCount & kHostGatePassTaking) != 0)
        sensorWaitForPassTaking(m_objHostGate.nHolders, nCount);
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

inline void ISensorController::unlockHost()
{
    m_objHostLockOwner.store(std::thread::id(), std::memory_order_relaxed);
    {
        // The host releases its mutex only through its scope guard.
        OVMutexManager objRelease(&m_objMutex);
    }
    m_objHostGate.nHolders.fetch_sub(1, std::memory_order_release);
}

inline ISensorController::HostLock::HostLock(ISensorController* p_pOwner, const char* p_szFile,
                                             int p_nLine)
    : m_pOwner(p_pOwner)
{
    m_pOwner->lockHost(p_szFile, p_nLine);
}

inline ISensorController::HostLock::~HostLock()
{
    m_pOwner->unlockHost();
}
