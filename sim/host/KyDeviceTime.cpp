// KyDeviceTime: the device's local clock, either the system clock or the
// fixed time of day set through hostsim.
#include "platform/KyDeviceTime.h"

#include <sys/time.h>
#include <time.h>

#include "SimClock.h"

// Reads the system clock, converts it to local time and copies it field by field into a KyTime,
// then lets a fixed time of day override the clock part.
KyTime KyDeviceTime::getCurrentTime() {
    struct timeval now;
    gettimeofday(&now, NULL);
    time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);

    KyTime time;
    time.year = static_cast<u16>(local.tm_year + 1900);
    time.month = static_cast<u16>(local.tm_mon + 1);
    time.day = static_cast<u16>(local.tm_mday);
    time.dayOfWeek = static_cast<u16>(local.tm_wday);
    time.hour = static_cast<u16>(local.tm_hour);
    time.minute = static_cast<u16>(local.tm_min);
    time.second = static_cast<u16>(local.tm_sec);
    // Microseconds run to 999999, so this gives 0 to 999.
    time.millisecond = static_cast<u16>(now.tv_usec / 1000);

    int hour, minute, second;
    // The date and weekday still come from the system clock; only the time of day is replaced.
    if (hostsim::clock::fixedTime(&hour, &minute, &second)) {
        time.hour = static_cast<u16>(hour);
        time.minute = static_cast<u16>(minute);
        time.second = static_cast<u16>(second);
        time.millisecond = 0;
    }
    return time;
}
