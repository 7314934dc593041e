// KeyVal: one image parameter, a key and its value (8 bytes, no padding).
#ifndef TORVANE_KEYVAL_KEYVAL_H
#define TORVANE_KEYVAL_KEYVAL_H

#include "platform/types.h"

struct KeyVal {
    u32 key;
    int32_t value;
};

#endif
