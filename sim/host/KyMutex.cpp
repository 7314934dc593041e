// KyMutex: a pthread mutex; error-checking unless NDEBUG, so a second lock by
// the owner or an unlock by another thread is refused and reported.
#include "platform/KyMutex.h"

#include <stdio.h>
#include <string.h>

namespace {

void reportFailure(const char* what, int error, const char* file, int line) {
    fprintf(stderr, "KyMutex: %s at %s:%d failed: %s\n", what, file ? file : "?", line, strerror(error));
}

}  // namespace

KyMutex::KyMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
#ifndef NDEBUG
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
#endif
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

KyMutex::~KyMutex() { pthread_mutex_destroy(&m_mutex); }

bool KyMutex::Lock(const char* file, int line) {
    int error = pthread_mutex_lock(&m_mutex);
    if (error != 0) reportFailure("lock", error, file, line);
    return error == 0;
}

bool KyMutex::Unlock(const char* file, int line) {
    int error = pthread_mutex_unlock(&m_mutex);
    if (error != 0) reportFailure("unlock", error, file, line);
    return error == 0;
}
