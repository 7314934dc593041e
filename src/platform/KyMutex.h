// KyMutex: the host framework's mutex. File and line only label diagnostics.
// Debug builds use an error-checking mutex, so a double lock is reported.
#ifndef TORVANE_PLATFORM_KYMUTEX_H
#define TORVANE_PLATFORM_KYMUTEX_H

#include <pthread.h>

class KyMutex {
public:
    KyMutex();
    ~KyMutex();
    bool Lock(const char* file, int line);
    bool Unlock(const char* file, int line);

private:
    KyMutex(const KyMutex&);
    KyMutex& operator=(const KyMutex&);
    pthread_mutex_t m_mutex;
};

#endif
