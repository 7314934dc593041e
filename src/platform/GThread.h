// GThread: the host framework's thread. It is built stopped; once started it
// calls its body again and again until stop(), which joins it.
#ifndef TORVANE_PLATFORM_GTHREAD_H
#define TORVANE_PLATFORM_GTHREAD_H

#include <pthread.h>

#include <string>

#include "platform/function.h"

class GThread {
public:
    // onStart runs once on the new thread before the first body call, onStop
    // once after the last.
    GThread(const function<int>& body, const std::string& name,
            const function<int>& onStart, const function<int>& onStop);
    ~GThread();

    bool start();   // true when the thread runs (also when it already ran)
    bool stop();    // true once the thread has ended; no body call runs after it
    bool isRunning() const;
    const std::string& getName() const { return m_strName; }

    // The framework's callable that does nothing.
    static int emptyFun();

private:
    GThread(const GThread&);
    GThread& operator=(const GThread&);
    static void* entry(void* self);

    function<int> m_body;
    function<int> m_onStart;
    function<int> m_onStop;
    std::string m_strName;
    pthread_t m_thread;
    pthread_mutex_t m_mutex;
    bool m_bStarted;
    volatile int m_nStop;
};

#endif
