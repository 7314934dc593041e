// KyDeviceTime: the device's local clock.
#ifndef TORVANE_PLATFORM_KYDEVICETIME_H
#define TORVANE_PLATFORM_KYDEVICETIME_H

#include "platform/types.h"

// Local time as 16-bit fields; the fifth is the hour, the sixth the minute.
struct KyTime {
    u16 year;
    u16 month;
    u16 day;
    u16 dayOfWeek;
    u16 hour;
    u16 minute;
    u16 second;
    u16 millisecond;
};

class KyDeviceTime {
public:
    static KyTime getCurrentTime();
};

#endif
