// Host mutex with its scope guard; the lock call carries the caller's source position.
#pragma once

#include <mutex>

#include "interfaces/SensorTypes.h"

class OV_HOST_API OVMutex {
public:
    OVMutex();
    ~OVMutex();
    OVMutex(const OVMutex&) = delete;
    OVMutex& operator=(const OVMutex&) = delete;

    // Never called twice by one thread without an Unlock in between.
    void Lock(const char* file, int line);
    // PC host only, beyond the framework's contract (interfaces/PlatformImports.txt): the
    // library never calls them; it releases through OVMutexManager.
    // True when the lock was free and is now held.
    bool TryLock(const char* file, int line);
    void Unlock();

private:
    std::mutex m_mutex;
    const char* m_szFile;
    int m_nLine;
};

// Releases a mutex that the caller has already locked when the scope ends.
class OV_HOST_API OVMutexManager {
public:
    explicit OVMutexManager(OVMutex* mutex);
    ~OVMutexManager();
    OVMutexManager(const OVMutexManager&) = delete;
    OVMutexManager& operator=(const OVMutexManager&) = delete;

private:
    OVMutex* m_pMutex;
};
