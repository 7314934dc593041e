// ISP control interface: the one C entry point of the image signal processor's
// control library, its options and the records it exchanges with the library.
#ifndef TORVANE_PLATFORM_IA_IOCTRL_H
#define TORVANE_PLATFORM_IA_IOCTRL_H

#include <stdint.h>

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Command numbers are the ISP's; per-key commands come from the key-command
// table. Only the commands the library names itself are listed here.
typedef uint32_t ia_cmd_e;

enum {
    IA_CMD_UI_MIRROR = 2384,                  // mirror mode
    IA_CMD_DN_STATE = 153,                    // current day/night state (read)
    IA_CMD_PTZ_RUN_STATE = 1632,              // pan/tilt running state (set)
    IA_CMD_AF_STATISTIC = 1648,               // auto-focus statistic (read)
    IA_CMD_CAMERA_VERSION = 2496,             // camera version text (read, 50 bytes)
    IA_CMD_SENSOR_CHECK = 0xB00,              // sensor check record (sensor_check_st)
    IA_CMD_DYNAMIC_PARAMS_CMDS_GET = 0x1010   // list of run-time listed commands
};

// Options: what the data pointer of ia_ioctrl_v2 carries.
typedef enum {
    IA_CMD_OPT_SET = 0,              // apply the value or record
    IA_CMD_OPT_GET = 1,              // write the current value or record
    IA_CMD_OPT_GET_PARAM_RNAGE = 2,  // fill an ia_dynamic_params_attr_st
    IA_CMD_OPT_CORRECT_PARAM = 3,    // replace one int32 in place by an accepted value
    IA_CMD_OPT_GET_EXEC_STATUS = 4   // write the command's execution status (int32)
} ia_cmd_opt_e;

enum { IA_DYNAMIC_CMDS_MAX = 16, IA_DYNAMIC_ITEMS_MAX = 64 };

// Commands whose permitted values the ISP reports at run time (68 bytes).
typedef struct {
    uint32_t cmd_cnt;                       // valid entries, at most 16
    uint32_t cmd_list[IA_DYNAMIC_CMDS_MAX];
} ia_dynamic_params_cmds_st;

// Permitted values of one listed command (276 bytes).
typedef struct {
    int32_t type;                           // 0: item[] holds the permitted values
    int32_t def_val;                        // default value
    uint32_t reserved[2];
    uint32_t items_cnt;                     // valid item entries, at most 64
    int32_t item[IA_DYNAMIC_ITEMS_MAX];
} ia_dynamic_params_attr_st;

// Sensor check request (command 0xB00): three request words and the result
// word the ISP fills for a read.
typedef struct {
    int32_t arg[3];
    int32_t result;
} sensor_check_st;

// Day/night threshold record of commands 145, 146 and 154 (12 bytes).
typedef struct {
    uint32_t d2n_thr;
    uint32_t n2d_thr;
    uint32_t dn_sensitivity;
} dn_thr_st;

// Day/night switching time record of commands 149 to 152 (16 bytes).
typedef struct {
    uint32_t d2n_hour;
    uint32_t d2n_min;
    uint32_t n2d_hour;
    uint32_t n2d_min;
} dn_time_st;

enum { IA_CAMERA_VERSION_LEN = 50 };

// Channel is zero-based; returns 0 (SNS_SUCCESS) on success.
int32_t ia_ioctrl_v2(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data);

#ifdef __cplusplus
}
#endif

#endif
