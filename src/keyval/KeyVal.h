/// @file
/// KeyVal: one image parameter, a key and its value (8 bytes, no padding).
#ifndef TORVANE_KEYVAL_KEYVAL_H
#define TORVANE_KEYVAL_KEYVAL_H

#include "platform/types.h"

/// One image parameter: a numbered key and its value.
struct KeyVal {
    u32 key;        ///< the parameter key (KEY_*)
    int32_t value;  ///< its value
};

#endif
