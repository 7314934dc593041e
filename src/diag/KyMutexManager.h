// KyMutexManager: scoped lock guard; every lock of the library goes through it.
#ifndef TORVANE_DIAG_KYMUTEXMANAGER_H
#define TORVANE_DIAG_KYMUTEXMANAGER_H

#include "diag/export.h"
#include "platform/KyMutex.h"

class KyMutexManager {
public:
    KyMutexManager(KyMutex* mutex, const char* file, int line) : m_pMutex(mutex) {
        m_pMutex->Lock(file, line);
    }
    // The unlock is labelled with the guard's own location, not the caller's.
    ~KyMutexManager() { m_pMutex->Unlock(kGuardFile, kGuardLine); }

private:
    KyMutexManager(const KyMutexManager&);
    KyMutexManager& operator=(const KyMutexManager&);
    static const char* const kGuardFile;
    static const int kGuardLine = 74;
    KyMutex* m_pMutex;
};

// Holds mutex until the end of the enclosing scope.
#define SNS_LOCK(mutex) KyMutexManager objLockGuard_(&(mutex), __FILE__, __LINE__)
// The controller's scheme-cache lock, in the same scope as SNS_LOCK or alone.
#define SNS_LOCK_CACHE(mutex) KyMutexManager objCacheGuard_(&(mutex), __FILE__, __LINE__)

#endif
