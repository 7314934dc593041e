// Names of the parameter keys that the controller's own rules refer to. The
// key-command table holds every key with its command and handler; these are
// only the numbers the handlers, start-up and the scheme logic name in code.
#ifndef TORVANE_CONTROLLER_SENSORKEYS_H
#define TORVANE_CONTROLLER_SENSORKEYS_H

enum SensorKey {
    KEY_EMPTY1 = 10,  // the two empty keys: stored, never applied
    KEY_EMPTY2 = 11,
    KEY_EXPOSE_MODE = 16,
    KEY_MAX_SHUTTER = 49,
    KEY_METER_AREA = 96,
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
    KEY_WHITE_SWITCH = 170,
    KEY_WHITE_MODE = 171,
    KEY_AUTO_FOCUS_MODE = 1536,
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
