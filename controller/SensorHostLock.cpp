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

void ISensorController::lockHost(const char* p_szFile, int p_nLine)
{
    m_objMutex.Lock(p_szFile, p_nLine);
    m_objHostLockOwner.store(std::this_thread::get_id());
}

bool ISensorController::tryLockHost(const char* p_szFile, int p_nLine)
{
    if (!m_objMutex.TryLock(p_szFile, p_nLine))
        return false;
    m_objHostLockOwner.store(std::this_thread::get_id());
    return true;
}

void ISensorController::unlockHost()
{
    m_objHostLockOwner.store(std::thread::id());
    m_objMutex.Unlock();
}

bool ISensorController::isHostLockedByCaller() const
{
    return m_objHostLockOwner.load() == std::this_thread::get_id();
}
