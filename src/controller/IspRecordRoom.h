// IspRecordRoom: room for any one record the ISP interface exchanges, for a
// call that passes a value where the command may carry a whole record. A key
// missing from the key-command table goes to the ISP with its number as the
// command, and a command of that number may be a record command (the camera
// version text, a day/night record, the sensor check, the command list): the
// ISP then reads or writes the whole record, which must not run past the one
// value. The value is the first word; the rest is zero.
#ifndef TORVANE_CONTROLLER_ISPRECORDROOM_H
#define TORVANE_CONTROLLER_ISPRECORDROOM_H

#include <string.h>

#include "platform/ia_ioctrl.h"

union IspRecordRoom {
    int32_t value;
    char version[IA_CAMERA_VERSION_LEN];
    dn_thr_st threshold;
    dn_time_st time;
    sensor_check_st check;
    ia_dynamic_params_cmds_st list;
    ia_dynamic_params_attr_st attr;
};

// Room holding value in its first word, the rest zero.
inline IspRecordRoom ispRecordRoom(int32_t value) {
    IspRecordRoom room;
    memset(&room, 0, sizeof(room));
    room.value = value;
    return room;
}

#endif
