// Basic integer types shared by the library, the ISP interface and the host framework.
#ifndef TORVANE_PLATFORM_TYPES_H
#define TORVANE_PLATFORM_TYPES_H

#include <stdint.h>

typedef uint32_t u32;
typedef uint16_t u16;
typedef int64_t INT64;

#define SNS_SUCCESS 0

#endif
