// OVMutex over std::mutex, remembering where it was last taken, and its scope guard.
#include "interfaces/OVMutex.h"

OVMutex::OVMutex() : m_szFile(nullptr), m_nLine(0) {}

OVMutex::~OVMutex() {}

void OVMutex::Lock(const char* file, int line)
{
    m_mutex.lock();
    // Kept for a debugger looking at a stuck lock: who holds it.
    m_szFile = file;
    m_nLine = line;
}

bool OVMutex::TryLock(const char* file, int line)
{
    if (!m_mutex.try_lock())
        return false;
    m_szFile = file;
    m_nLine = line;
    return true;
}

void OVMutex::Unlock()
{
    m_szFile = nullptr;
    m_nLine = 0;
    m_mutex.unlock();
}

OVMutexManager::OVMutexManager(OVMutex* mutex) : m_pMutex(mutex) {}

OVMutexManager::~OVMutexManager()
{
    if (m_pMutex != nullptr)
        m_pMutex->Unlock();
}
