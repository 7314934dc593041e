/// @file
/// DailyWindow: the daily time window of a scheme row, which the schedule mode
/// follows and flush checks before it saves a row.
///
/// The window is read by position, not by key: the records at positions 1 to 4
/// of a row are its start hour, start minute, end hour and end minute (the
/// factory order puts KEY_SCHEME_START_HOUR .. KEY_SCHEME_END_MIN there). Times
/// are hour * 100 + minute, compared unsigned, so a negative field makes a time
/// huge; the window never wraps midnight.
///
/// Locking: pure functions of their arguments; no lock, safe from the video
/// module's callback.
#ifndef TORVANE_CONTROLLER_DAILYWINDOW_H
#define TORVANE_CONTROLLER_DAILYWINDOW_H

#include "diag/export.h"
#include "keyval/KeyVal.h"

/// Positions of the window's records in a row.
enum DailyWindowPosition {
    WINDOW_START_HOUR_POS = 1,  ///< start hour
    WINDOW_START_MIN_POS = 2,   ///< start minute
    WINDOW_END_HOUR_POS = 3,    ///< end hour
    WINDOW_END_MIN_POS = 4,     ///< end minute
    WINDOW_RECORDS = 5      ///< a row with fewer records has no window
};

/// Results of checkDailyWindow (and of the controller's paramCheck).
enum DailyWindowCheck {
    WINDOW_VALID = 0,             ///< a valid window
    WINDOW_START_INVALID = 505,   ///< start after 24:00, or no window at all
    WINDOW_END_INVALID = 506,     ///< end after 24:00 (start valid)
    WINDOW_EMPTY = 507            ///< start not before end (both valid)
};

/// hour * 100 + minute of a time of day, as an unsigned number.
TORVANE_API u32 timeOfDay(int32_t hour, int32_t minute);

/// The window of a row of count records; false when the row is too short.
TORVANE_API bool getRowDailyWindow(const KeyVal* row, u32 count, u32& start, u32& end);

/// The rule a saved row must meet: start and end at most 24:00 and start
/// before end. One of DailyWindowCheck.
TORVANE_API int checkDailyWindow(u32 start, u32 end);
/// The same for a row; WINDOW_START_INVALID when it has no window.
TORVANE_API int checkDailyWindow(const KeyVal* row, u32 count);

#endif
