// DailyWindow: reading a row's daily window and the check of its times.
#include "controller/DailyWindow.h"

#include <stddef.h>

namespace {

// Inclusive limit: a window may end at 2400, but one starting there is refused as empty.
const u32 kEndOfDay = 2400;

}  // namespace

// Unsigned arithmetic wraps: 8:30 gives 830, while hour -1 with minute 0 gives 4294967196, which
// checkDailyWindow refuses.
u32 timeOfDay(int32_t hour, int32_t minute) {
    return static_cast<u32>(hour) * 100u + static_cast<u32>(minute);
}

bool getRowDailyWindow(const KeyVal* row, u32 count, u32& start, u32& end) {
    // On failure start and end keep the caller's values.
    if (row == NULL || count < WINDOW_RECORDS) return false;
    start = timeOfDay(row[WINDOW_START_HOUR_POS].value, row[WINDOW_START_MIN_POS].value);
    end = timeOfDay(row[WINDOW_END_HOUR_POS].value, row[WINDOW_END_MIN_POS].value);
    return true;
}

int checkDailyWindow(u32 start, u32 end) {
    if (start > kEndOfDay) return WINDOW_START_INVALID;
    if (end > kEndOfDay) return WINDOW_END_INVALID;
    if (start >= end) return WINDOW_EMPTY;
    return WINDOW_VALID;
}

int checkDailyWindow(const KeyVal* row, u32 count) {
    u32 start = 0;
    u32 end = 0;
    // Without this return the initial zeros would be checked and reported as WINDOW_EMPTY.
    if (!getRowDailyWindow(row, count, start, end)) return WINDOW_START_INVALID;
    return checkDailyWindow(start, end);
}
