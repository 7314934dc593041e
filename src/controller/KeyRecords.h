// KeyRecords: the keys whose handler sends the ISP a whole record, built from
// the new value and the sibling keys cached in the scheme in force. One row
// per key, the record's fields in their order, each named by the key that
// fills it (0: the field is sent as 0). The day/night handlers build their
// records from this table, and the tools read it to tell which keys a switch
// sends together; it is inline for both.
#ifndef TORVANE_CONTROLLER_KEYRECORDS_H
#define TORVANE_CONTROLLER_KEYRECORDS_H

#include <stddef.h>

#include "controller/SensorKeys.h"
#include "platform/types.h"

enum { KEY_RECORD_MAX_FIELDS = 4 };

struct KeyRecord {
    u32 key;                            // the key being applied (its command)
    const char* record;                 // the record's name
    u32 fieldCount;
    u32 fields[KEY_RECORD_MAX_FIELDS];  // key filling each field, 0 for none
};

// dn_thr_st: d2n_thr, n2d_thr, dn_sensitivity. dn_time_st: d2n_hour,
// d2n_min, n2d_hour, n2d_min.
const KeyRecord kKeyRecords[] = {
    {KEY_DTN_THR, "dn_thr_st", 3, {KEY_DTN_THR, KEY_NTD_THR, 0}},
    {KEY_NTD_THR, "dn_thr_st", 3, {KEY_DTN_THR, KEY_NTD_THR, 0}},
    {KEY_DN_SENSITIVITY, "dn_thr_st", 3, {0, 0, KEY_DN_SENSITIVITY}},
    {KEY_DTN_H, "dn_time_st", 4, {KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M}},
    {KEY_DTN_M, "dn_time_st", 4, {KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M}},
    {KEY_NTD_H, "dn_time_st", 4, {KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M}},
    {KEY_NTD_M, "dn_time_st", 4, {KEY_DTN_H, KEY_DTN_M, KEY_NTD_H, KEY_NTD_M}},
};

// The row of key, or NULL when its handler sends the one value it is given.
inline const KeyRecord* findKeyRecord(u32 key) {
    for (size_t i = 0; i < sizeof(kKeyRecords) / sizeof(kKeyRecords[0]); ++i)
        if (kKeyRecords[i].key == key) return &kKeyRecords[i];
    return NULL;
}

#endif
