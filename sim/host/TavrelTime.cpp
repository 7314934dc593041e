// TavrelTime: the blocking wait, counted and scaled through hostsim (a
// factor of 0 only yields the processor).
#include "platform/TavrelTime.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include "SimClock.h"

void TavrelTime::wait() const {
    long long span = static_cast<long long>(m_nSeconds) * 1000000LL + m_nMicroseconds;
    if (span < 0) span = 0;
    double factor = hostsim::clock::noteWait(static_cast<unsigned long long>(span));
    long long scaled = static_cast<long long>(static_cast<double>(span) * factor);
    if (scaled <= 0) {
        sched_yield();
        return;
    }
    struct timespec left;
    left.tv_sec = static_cast<time_t>(scaled / 1000000LL);
    left.tv_nsec = static_cast<long>((scaled % 1000000LL) * 1000);
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
