// IspCommands: what the data of each command of the simulated ISP is. Most
// commands carry one signed 32-bit value; the few listed in IspCommands.cpp
// carry a record, the command list, the version text or the sensor check.
#ifndef TORVANE_SIM_ISPCOMMANDS_H
#define TORVANE_SIM_ISPCOMMANDS_H

#include "platform/types.h"

namespace ispsim {

enum CommandKind {
    CMD_VALUE,          // one int32
    CMD_RECORD,         // `words` words, stored and read back whole
    CMD_LIST,           // ia_dynamic_params_cmds_st (read only)
    CMD_VERSION,        // the camera version text, IA_CAMERA_VERSION_LEN bytes
    CMD_SENSOR_CHECK    // sensor_check_st
};

struct CommandShape {
    u32 cmd;
    CommandKind kind;
    unsigned words;     // 32-bit words of the data for a set or get
};

// The shape of cmd; commands not in the table are plain values.
CommandShape commandShape(u32 cmd);

}  // namespace ispsim

#endif
