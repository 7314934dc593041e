// IspCommands: the table of commands whose data is not a plain value.
#include "IspCommands.h"

#include <stddef.h>

#include "platform/ia_ioctrl.h"

namespace ispsim {

namespace {

const unsigned kThrWords = sizeof(dn_thr_st) / sizeof(uint32_t);
const unsigned kTimeWords = sizeof(dn_time_st) / sizeof(uint32_t);

const CommandShape kShapes[] = {
    {145, CMD_RECORD, kThrWords},     // day-to-night threshold
    {146, CMD_RECORD, kThrWords},     // night-to-day threshold
    {154, CMD_RECORD, kThrWords},     // day/night sensitivity
    {149, CMD_RECORD, kTimeWords},    // day-to-night hour
    {150, CMD_RECORD, kTimeWords},    // day-to-night minute
    {151, CMD_RECORD, kTimeWords},    // night-to-day hour
    {152, CMD_RECORD, kTimeWords},    // night-to-day minute
    {IA_CMD_CAMERA_VERSION, CMD_VERSION, 0},
    {IA_CMD_SENSOR_CHECK, CMD_SENSOR_CHECK, sizeof(sensor_check_st) / sizeof(int32_t)},
    {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, CMD_LIST, sizeof(ia_dynamic_params_cmds_st) / sizeof(uint32_t)},
};

}  // namespace

CommandShape commandShape(u32 cmd) {
    for (size_t i = 0; i < sizeof(kShapes) / sizeof(kShapes[0]); ++i)
        if (kShapes[i].cmd == cmd) return kShapes[i];
    CommandShape value = {cmd, CMD_VALUE, 1};
    return value;
}

}  // namespace ispsim
