// GThread: a real thread that runs its body again and again until stop(),
// which joins it; it can be started again after a stop.
#include "platform/GThread.h"

#include "PassGate.h"
#include "ThreadFault.h"

namespace {

// Linux limits thread names to 15 characters.
const size_t kThreadNameMax = 15;

// The GThread running on this thread, if any.
thread_local GThread* t_pCurrent = NULL;

}  // namespace

GThread::GThread(const function<int>& body, const std::string& name,
                 const function<int>& onStart, const function<int>& onStop)
    : m_body(body), m_onStart(onStart), m_onStop(onStop), m_strName(name), m_thread(),
      m_bStarted(false), m_nStop(0) {
    // hostsim::failNextThreadBody(): the copy of the body is refused.
    if (threadfault::take()) SafePointer<CallableBase<int> >::report("Already destructed 1");
    pthread_mutex_init(&m_mutex, NULL);
}

// Must not run on the thread itself (the thread could not be joined).
GThread::~GThread() {
    stop();
    pthread_mutex_destroy(&m_mutex);
}

int GThread::emptyFun() { return 0; }

void* GThread::entry(void* self) {
    GThread* thread = static_cast<GThread*>(self);
    t_pCurrent = thread;
    pthread_setname_np(pthread_self(), thread->m_strName.substr(0, kThreadNameMax).c_str());
    thread->m_onStart();
    // Under stepped passes each call waits for its grant (PassGate.h).
    while (hostsim::gate::awaitPass(thread, &thread->m_nStop)) {
        thread->m_body();
        hostsim::gate::passDone(thread);
    }
    hostsim::gate::leave(thread);
    thread->m_onStop();
    return NULL;
}

// A thread that stopped itself from its body is joined and started afresh;
// called from the body, start() cancels that body's own stop request.
bool GThread::start() {
    if (t_pCurrent == this) {
        __atomic_store_n(&m_nStop, 0, __ATOMIC_RELEASE);
        return true;
    }
    pthread_mutex_lock(&m_mutex);
    if (__atomic_load_n(&m_bStarted, __ATOMIC_ACQUIRE) && __atomic_load_n(&m_nStop, __ATOMIC_ACQUIRE) != 0) {
        pthread_join(m_thread, NULL);
        __atomic_store_n(&m_bStarted, false, __ATOMIC_RELEASE);
    }
    bool running = true;
    if (!__atomic_load_n(&m_bStarted, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(&m_nStop, 0, __ATOMIC_RELEASE);
        hostsim::gate::join(this);
        running = pthread_create(&m_thread, NULL, &GThread::entry, this) == 0;
        if (!running) hostsim::gate::leave(this);
        __atomic_store_n(&m_bStarted, running, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&m_mutex);
    return running;
}

// From the body itself: no further body call starts; the thread is joined
// by the next stop() from another thread or by the destructor.
bool GThread::stop() {
    if (t_pCurrent == this) {
        __atomic_store_n(&m_nStop, 1, __ATOMIC_RELEASE);
        return true;
    }
    pthread_mutex_lock(&m_mutex);
    if (__atomic_load_n(&m_bStarted, __ATOMIC_ACQUIRE)) {
        __atomic_store_n(&m_nStop, 1, __ATOMIC_RELEASE);
        hostsim::gate::wake();
        pthread_join(m_thread, NULL);
        hostsim::gate::leave(this);
        __atomic_store_n(&m_bStarted, false, __ATOMIC_RELEASE);
    }
    pthread_mutex_unlock(&m_mutex);
    return true;
}

bool GThread::isRunning() const {
    return __atomic_load_n(&m_bStarted, __ATOMIC_ACQUIRE) &&
           __atomic_load_n(&m_nStop, __ATOMIC_ACQUIRE) == 0;
}
