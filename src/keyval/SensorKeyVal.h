/// @file
/// Pair text "(key,value)(key,value)..." and the correction of a parameter row
/// to the values the ISP accepts.
///
/// Locking: none; the text functions touch only their arguments, and
/// keyval_correct calls the ISP (the controller calls it under its mutex and
/// cache lock from getAllParameters).
#ifndef TORVANE_KEYVAL_SENSORKEYVAL_H
#define TORVANE_KEYVAL_SENSORKEYVAL_H

#include <string>

#include "diag/export.h"
#include "keyval/KeyVal.h"

/// Appends "(%d,%d)" for each record (the key through a signed conversion).
TORVANE_API void keyval_st2str(std::string& text, KeyVal* records, u32 count);

/// Reads the groups of a pair text into records; *count is the number stored.
/// Reading: characters outside "(" ... ")" are skipped; each group is scanned
/// as "(%d,%d)" would scan it, and a number that cannot be read keeps the
/// previous group's number (0 in the first group); a "(" that is the last
/// character, or a group without ")", ends the text. A number that does not
/// fit 32 bits reads as the nearest 32-bit limit (INT32_MIN or INT32_MAX).
/// This form has no capacity: the destination must hold one record per "("
/// of the text. Prefer keyval_str2st_bounded.
TORVANE_API void keyval_str2st(const std::string& text, KeyVal* records, u32* count);

/// The same reading into a destination of `capacity` records: the groups
/// beyond the capacity are refused (not stored, one assertion report for the
/// text). Returns the number of groups refused, 0 when all fitted.
TORVANE_API u32 keyval_str2st_bounded(const std::string& text, KeyVal* records, u32 capacity,
                                      u32* count);

/// @cond internal
/// One number read as the pair text reads it (blanks, an optional sign,
/// digits; trailing characters ignored; the nearest 32-bit limit beyond 32
/// bits); 0 when no digit follows.
int32_t keyval_number(const char* text);
/// @endcond

/// Corrects the row's values of the ISP's dynamic commands in place, in the
/// ISP's list order (first record of each listed key). SNS_SUCCESS; a listed
/// command missing from the row or a refused ISP call is an assertion report
/// only. A null row is refused with -1 and no ISP call.
TORVANE_API int keyval_correct(int p_nChannel_id, KeyVal* p_pKeyval, u32 count);

#endif
