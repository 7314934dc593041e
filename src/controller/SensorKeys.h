// Names of the parameter keys that the library's own rules refer to: the
// handlers, start-up, the scheme logic, the lens controls, the range and
// text reads, and the style adjustment (config/DnaStyle.cpp). The
// key-command table holds every key with its name, command and handler; a
// named key here is the number of the table's row of that name (a test
// holds them to it), and the ISP command of a key is taken from the table
// (keyCmdOf, controller/keycmd.h).
#ifndef TORVANE_CONTROLLER_SENSORKEYS_H
#define TORVANE_CONTROLLER_SENSORKEYS_H

enum SensorKey {
    // The two empty keys: stored, never applied. In the style they are the
    // placeholder controls shown instead of WDR and of beaway.
    KEY_EMPTY1 = 10,
    KEY_EMPTY2 = 11,
    KEY_EXPOSE_MODE = 16,
    KEY_IRIS_UP = 17,
    KEY_IRIS_DOWN = 18,
    KEY_MAX_SHUTTER = 49,
    KEY_FIX_SHUTTER = 50,
    KEY_IRIS_POSITION = 82,
    KEY_METER_AREA = 96,
    KEY_HLC_SWITCH = 112,
    KEY_BLC_SWITCH = 128,
    KEY_DN_MODE = 144,
    KEY_DTN_THR = 145,
    KEY_NTD_THR = 146,
    KEY_DTN_H = 149,
    KEY_DTN_M = 150,
    KEY_NTD_H = 151,
    KEY_NTD_M = 152,
    KEY_DN_SENSITIVITY = 154,
    KEY_IR_SWITCH = 160,
    KEY_IR_MODE = 161,
    KEY_IR_MANUAL_STRG_NEAR = 163,
    KEY_IR_MANUAL_STRG_MEDIUM = 165,
    KEY_IR_MANUAL_STRG_FAR = 167,
    KEY_WHITE_SWITCH = 170,
    KEY_WHITE_MODE = 171,
    KEY_AUTO_FOCUS_MODE = 1536,
    KEY_AUTO_FOCUS_NEAR_LIMIT = 1537,
    KEY_MF_POSITION = 1552,
    KEY_FOCUS_NEAR = 1553,
    KEY_FOCUS_FAR = 1554,
    KEY_MZ_POSITION = 1568,
    KEY_ZOOM_IN = 1569,
    KEY_ZOOM_OUT = 1570,
    KEY_WDR_MODE = 2368,
    KEY_MIRROR = 2384,
    KEY_BEAWAY = 2385,
    KEY_ANTI_SHAKE_SWITCH = 2416,
    KEY_SCHEME_MODE = 8000,
    // The daily window's fields, at its positions in every row
    // (controller/DailyWindow.h).
    KEY_SCHEME_START_HOUR = 8001,
    KEY_SCHEME_START_MIN = 8002,
    KEY_SCHEME_END_HOUR = 8003,
    KEY_SCHEME_END_MIN = 8004,
    // The thermal channel's colour and temperature-strip keys.
    KEY_NONE_COLOR_MODE = 8201,
    KEY_TEMPERATURE_STRIP_SWITCH = 8217
};

#endif
