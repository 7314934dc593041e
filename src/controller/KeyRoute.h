// KeyRoute: where the parameter application sends one key, decided before
// the key-command table is consulted. The rule is inline so that the
// controller's setParameters and the tools that predict a switch (the
// emulator's diff) compile the same text.
#ifndef TORVANE_CONTROLLER_KEYROUTE_H
#define TORVANE_CONTROLLER_KEYROUTE_H

#include <stddef.h>

#include "config/ThermalChannel.h"
#include "controller/SensorKeys.h"
#include "keyval/KeyVal.h"

enum KeyRoute {
    KEY_ROUTE_RECORD_ONLY,   // the two empty keys and the daily window: only recorded
    KEY_ROUTE_THERMAL_HANDLER,  // thermal channel: mirror and stabilisation through their handlers
    KEY_ROUTE_THERMAL_VIDEO,    // thermal channel: the video module instead of the ISP
    KEY_ROUTE_SCHEME_MODE,      // KEY_SCHEME_MODE: sets the mode flags, then recorded
    KEY_ROUTE_DN_HELD,       // shared day/night key outside the day scheme: recorded, not sent
    KEY_ROUTE_DN_SHARED,     // shared day/night key in the day scheme: copied to row 1, then the table
    KEY_ROUTE_TABLE          // its handler in the key-command table
};

namespace keyroute {

// Keys that are only recorded: the two empty keys and the schedule window.
const u32 kRecordOnlyKeys[] = {KEY_EMPTY1,           KEY_EMPTY2,         KEY_SCHEME_START_HOUR,
                               KEY_SCHEME_START_MIN, KEY_SCHEME_END_HOUR, KEY_SCHEME_END_MIN};
// Keys that the thermal channel routes around the table: the mirror and the
// stabilisation switch straight to their handlers (whose results never fail
// the list), the colour and temperature-strip keys to the video module.
const u32 kThermalHandlerKeys[] = {KEY_MIRROR, KEY_ANTI_SHAKE_SWITCH};
const u32 kThermalVideoKeys[] = {KEY_NONE_COLOR_MODE, KEY_TEMPERATURE_STRIP_SWITCH};
// Day/night settings held identical in the day (0) and night (1) schemes
// while schemes follow the day/night state.
const u32 kSharedDayNightKeys[] = {KEY_DN_MODE, KEY_DTN_THR, KEY_NTD_THR, KEY_DTN_H,
                                   KEY_DTN_M,   KEY_NTD_H,   KEY_NTD_M};
const int kDayScheme = 0;
const u32 kNightScheme = 1;

template <size_t N>
inline bool contains(const u32 (&table)[N], u32 value) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value) return true;
    return false;
}

}  // namespace keyroute

// The route of key on channel cameraId, with the day/night mode flag and the
// scheme in force (during a switch: the scheme being put in force).
inline KeyRoute keyRoute(u32 key, int cameraId, bool dnSwitch, int curScheme) {
    using namespace keyroute;
    if (contains(kRecordOnlyKeys, key)) return KEY_ROUTE_RECORD_ONLY;
    if (isThermalChannel(cameraId) && contains(kThermalHandlerKeys, key))
        return KEY_ROUTE_THERMAL_HANDLER;
    if (isThermalChannel(cameraId) && contains(kThermalVideoKeys, key)) return KEY_ROUTE_THERMAL_VIDEO;
    if (key == KEY_SCHEME_MODE) return KEY_ROUTE_SCHEME_MODE;
    if (dnSwitch && contains(kSharedDayNightKeys, key))
        return curScheme == kDayScheme ? KEY_ROUTE_DN_SHARED : KEY_ROUTE_DN_HELD;
    return KEY_ROUTE_TABLE;
}

// Index of the first record of row[0..count-1] with key, or -1: the search
// by which the scheme cache is read, so the first record of a key wins.
inline int findKeyInRow(const KeyVal* row, u32 count, u32 key) {
    for (u32 i = 0; row != NULL && i < count; ++i)
        if (row[i].key == key) return static_cast<int>(i);
    return -1;
}

#endif
