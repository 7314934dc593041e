// KyMutex: a pthread mutex; error-checking unless NDEBUG, so a second lock by
// the owner or an unlock by another thread is caught: it is reported on
// stderr with the caller's file and line, and the process aborts (a lock
// error is a programming fault that must not pass unnoticed).
#include "platform/KyMutex.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

void fail(const char* what, int error, const char* file, int line) {
    fprintf(stderr, "KyMutex: %s at %s:%d failed: %s\n", what, file ? file : "?", line, strerror(error));
    abort();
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
    if (error != 0) fail("lock", error, file, line);
    return true;
}

bool KyMutex::Unlock(const char* file, int line) {
    int error = pthread_mutex_unlock(&m_mutex);
    if (error != 0) fail("unlock", error, file, line);
    return true;
}
