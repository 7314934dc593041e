// hostsim: the clock and sleep state of the host framework stand-in, shared
// by TavrelTime and KyDeviceTime and steered by tests and the emulator.
#include "hostsim.h"

#include <atomic>

#include <pthread.h>

#include "SimClock.h"
#include "ThreadFault.h"

namespace {

struct ClockState {
    bool fixed;
    int hour;
    int minute;
    int second;
    double sleepScale;
    unsigned long long sleeps;
    unsigned long long sleptUs;
};

pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
// A process that never calls reset() (the emulator in real time) sleeps
// for real.
ClockState g_state = {false, 0, 0, 0, 1.0, 0, 0};

class Guard {
public:
    Guard() { pthread_mutex_lock(&g_mutex); }
    ~Guard() { pthread_mutex_unlock(&g_mutex); }
};

}  // namespace

namespace hostsim {

namespace {
std::atomic<SystemResponder> g_systemResponder(static_cast<SystemResponder>(NULL));
}

void setSystemResponder(SystemResponder responder) { g_systemResponder.store(responder); }

SystemResponder systemResponder() { return g_systemResponder.load(); }

void reset() {
    setSystemResponder(NULL);
    setSteppedPasses(false);
    setPlainFileOpens(false);
    threadfault::clear();
    Guard guard;
    g_state.fixed = false;
    g_state.hour = g_state.minute = g_state.second = 0;
    g_state.sleepScale = 0.0;
    g_state.sleeps = 0;
    g_state.sleptUs = 0;
}

void setDeviceTime(int hour, int minute, int second) {
    Guard guard;
    g_state.fixed = true;
    g_state.hour = hour;
    g_state.minute = minute;
    g_state.second = second;
}

void useSystemClock() {
    Guard guard;
    g_state.fixed = false;
}

void setSleepScale(double factor) {
    Guard guard;
    g_state.sleepScale = factor > 0.0 ? factor : 0.0;
}

unsigned long long sleepCount() {
    Guard guard;
    return g_state.sleeps;
}

unsigned long long sleptMicroseconds() {
    Guard guard;
    return g_state.sleptUs;
}

namespace clock {

double noteWait(unsigned long long microseconds) {
    Guard guard;
    ++g_state.sleeps;
    g_state.sleptUs += microseconds;
    return g_state.sleepScale;
}

bool fixedTime(int* hour, int* minute, int* second) {
    Guard guard;
    if (!g_state.fixed) return false;
    *hour = g_state.hour;
    *minute = g_state.minute;
    *second = g_state.second;
    return true;
}

}  // namespace clock
}  // namespace hostsim
