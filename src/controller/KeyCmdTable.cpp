// Key-command table: binds every parameter key to its ISP command and to the
// member function that applies it, with printable names for the traces.
#include "controller/ISensorController.h"

#include <stdio.h>
#include <string.h>

#include "diag/SensorDebug.h"

namespace {

struct HandlerRef {
    KeyHandler fn;
    const char* name;
};

struct KeyCmdSpec {
    u32 key;
    u32 ia_cmd;
    HandlerRef handler;
    const char* key_name;
};

// The handler's member pointer and its printed name, from one token.
#define HANDLER(fn) {&ISensorController::fn, "&ISensorController::" #fn}
#define ROW(name, key, cmd, fn) {key, cmd, HANDLER(fn), #name}
// Keys the parameter application consumes itself: no command, no handler.
#define NO_HANDLER_ROW(name, key) {key, 0, {NULL, "NULL"}, #name}

// Rows 0 to 113, in table order. The command is what the handler receives;
// where it differs from the key it is the ISP's number for that control.
const KeyCmdSpec kKeyCmdRows[] = {
    ROW(KEY_BRIGHTNESS, 34, 34, doIaCmd),
    ROW(KEY_SATURATION, 2337, 2337, doIaCmd),
    ROW(KEY_CONTRAST, 2353, 2353, doIaCmd),
    ROW(KEY_SHARPNESS, 2321, 2321, doIaCmd),
    ROW(KEY_METER_AREA, 96, 96, doIaCmd),
    ROW(KEY_EXPOSE_MODE, 16, 16, doIaCmd),
    ROW(KEY_MAX_SHUTTER, 49, 49, doIaCmd),
    ROW(KEY_FIX_SHUTTER, 50, 50, doIaCmd),
    ROW(KEY_MAX_GAIN, 65, 65, doIaCmd),
    ROW(KEY_FIX_GAIN, 66, 66, doIaCmd),
    ROW(KEY_IRIS_SWITCH, 80, 80, doIaCmd),
    ROW(KEY_IRIS_SPEED, 81, 81, doIaCmd),
    ROW(KEY_IRIS_POSITION, 82, 82, doIaCmd),
    ROW(KEY_IRIS_SIZE, 83, 85, doIaCmd),
    ROW(KEY_IRIS_UP, 17, 83, doIaCmd_User),
    ROW(KEY_IRIS_DOWN, 18, 84, doIaCmd_User),
    ROW(KEY_WB_MODE, 768, 768, doIaCmd),
    ROW(KEY_R_GAIN, 770, 770, doIaCmd),
    ROW(KEY_B_GAIN, 771, 771, doIaCmd),
    ROW(KEY_DN_MODE, 144, 144, doIaCmd),
    ROW(KEY_DELAY, 147, 147, doIaCmd),
    ROW(KEY_IR_SWITCH, 160, 160, doIaCmd),
    ROW(KEY_IR_MODE, 161, 161, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_NEAR, 162, 162, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_NEAR, 163, 163, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_MEDIUM, 164, 164, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_MEDIUM, 165, 165, doIaCmd),
    ROW(KEY_IR_AUTO_STRG_FAR, 166, 166, doIaCmd),
    ROW(KEY_IR_MANUAL_STRG_FAR, 167, 167, doIaCmd),
    ROW(KEY_WHITE_SWITCH, 170, 168, doIaCmd),
    ROW(KEY_WHITE_MODE, 171, 169, doIaCmd),
    ROW(KEY_WHITE_MANUAL_STRG, 172, 170, doIaCmd),
    ROW(KEY_WHITE_MANUAL_STRG_MEDIUM, 173, 171, doIaCmd),
    ROW(KEY_WHITE_MANUAL_STRG_FAR, 174, 172, doIaCmd),
    ROW(KEY_2D_NR_SWITCH, 2304, 2304, doIaCmd),
    ROW(KEY_2D_NR_MODE, 2305, 2305, doIaCmd),
    ROW(KEY_2D_NR_STRG_A, 2306, 2306, doIaCmd),
    ROW(KEY_2D_NR_STRG_M, 2307, 2307, doIaCmd),
    ROW(KEY_3D_NR_SWITCH, 2308, 2308, doIaCmd),
    ROW(KEY_3D_NR_MODE, 2309, 2309, doIaCmd),
    ROW(KEY_3D_NR_STRG_A, 2312, 2312, doIaCmd),
    ROW(KEY_3D_NR_STRG_M, 2313, 2313, doIaCmd),
    ROW(KEY_WDR_MODE, 2368, 2368, doHwdr),
    ROW(KEY_WDR_STRG, 2369, 2369, doIaCmd),
    ROW(KEY_HLC_SWITCH, 112, 112, doIaCmd),
    ROW(KEY_HLC_STRG, 113, 113, doIaCmd),
    ROW(KEY_BLC_SWITCH, 128, 128, doIaCmd),
    ROW(KEY_BLC_MODE, 129, 129, doIaCmd),
    ROW(KEY_BLC_STRG, 130, 130, doIaCmd),
    ROW(KEY_ANTI_SHAKE_SWITCH, 2416, 2416, doDIS),
    ROW(KEY_ANTI_SHAKE_STRG, 2417, 2417, doIaCmd),
    ROW(KEY_DEFLG_SWITCH, 2400, 2400, doIaCmd),
    ROW(KEY_DEFLG_STRG, 2401, 2401, doIaCmd),
    ROW(KEY_IN_OUT_SIDE, 176, 176, doIaCmd),
    ROW(KEY_MIRROR, 2384, 2384, doMirror),
    ROW(KEY_BEAWAY, 2385, 2385, doBeaway),
    ROW(KEY_DTN_THR, 145, 145, doDNThr),
    ROW(KEY_NTD_THR, 146, 146, doDNThr),
    ROW(KEY_DN_SENSITIVITY, 154, 154, doDNThr),
    ROW(KEY_DTN_H, 149, 149, doDNTime),
    ROW(KEY_DTN_M, 150, 150, doDNTime),
    ROW(KEY_NTD_H, 151, 151, doDNTime),
    ROW(KEY_NTD_M, 152, 152, doDNTime),
    ROW(KEY_AUTO_FOCUS_MODE, 1536, 1536, doIaCmd),
    ROW(KEY_AUTO_FOCUS_NEAR_LIMIT, 1537, 1537, doIaCmd),
    ROW(KEY_AUTO_FOCUS_SENSITIVITY, 1538, 1538, doIaCmd),
    ROW(KEY_AUTO_FOCUS_ONCE, 1539, 1539, doIaCmd_User),
    ROW(KEY_LENS_RESET, 1616, 1616, doIaCmd_User),
    ROW(KEY_ZOOM_OUT, 1570, 1570, doIaCmd_User),
    ROW(KEY_ZOOM_IN, 1569, 1569, doIaCmd_User),
    ROW(KEY_FOCUS_NEAR, 1553, 1553, doIaCmd_User),
    ROW(KEY_FOCUS_FAR, 1554, 1554, doIaCmd_User),
    ROW(KEY_DIGITAL_ZOOM, 1584, 1584, doIaCmd),
    ROW(KEY_MZOOM_SPEED, 1571, 1571, doIaCmd),
    NO_HANDLER_ROW(KEY_SCHEME_MODE, 8000),
    NO_HANDLER_ROW(KEY_SCHEME_START_HOUR, 8001),
    NO_HANDLER_ROW(KEY_SCHEME_START_MIN, 8002),
    NO_HANDLER_ROW(KEY_SCHEME_END_HOUR, 8003),
    NO_HANDLER_ROW(KEY_SCHEME_END_MIN, 8004),
    NO_HANDLER_ROW(KEY_EMPTY1, 10),
    NO_HANDLER_ROW(KEY_EMPTY2, 11),
    ROW(KEY_MF_POSITION, 1552, 1552, doIaCmd),
    ROW(KEY_MZ_POSITION, 1568, 1568, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_DIRECTION, 2432, 2432, doImageAdjust),
    ROW(KEY_CAP_OFF_ADJ_STEP, 2433, 2433, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_MIN, 2434, 2434, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_MAX, 2435, 2435, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_H_CUR, 2436, 2436, doImageAdjust),
    ROW(KEY_CAP_OFF_ADJ_V_MIN, 2437, 2437, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_V_MAX, 2438, 2438, doIaCmd),
    ROW(KEY_CAP_OFF_ADJ_V_CUR, 2439, 2439, doImageAdjust),
    ROW(KEY_SENSOR_FPS, 2497, 2464, doIaCmd_User),
    ROW(KEY_FREEZE, 2512, 2512, doIaCmd),
    ROW(KEY_GAMMA, 2528, 2528, doIaCmd),
    ROW(KEY_DN_AF_MODE, 2560, 2560, doIaCmd),
    ROW(KEY_NONE_COLOR_MODE, 8201, 8201, doIaCmd),
    ROW(KEY_DVE_MODE, 8202, 8202, doIaCmd),
    ROW(KEY_AUTO_TIME, 8203, 8203, doIaCmd),
    ROW(KEY_AUTO_TEMPR, 8209, 8209, doIaCmd),
    ROW(KEY_CONTROL_FFC_MODE, 8204, 8204, doIaCmd),
    ROW(KEY_IMAGES_ADJUST, 8205, 8205, doIaCmd),
    ROW(KEY_IMAGES_REGULATE, 8206, 8206, doIaCmd),
    ROW(KEY_FOCUS_SPEED_LEVEL, 8207, 8207, doIaCmd),
    ROW(KEY_DVE_TYPE, 8208, 8208, doIaCmd),
    ROW(KEY_SHUTTER_ADJUST, 8211, 8211, doIaCmd),
    ROW(KEY_BACKGROUND_ADJUST, 8212, 8212, doIaCmd_User),
    ROW(KEY_TEMPERATURE_STRIP_SWITCH, 8217, 8217, doIaCmd),
    ROW(IA_CMD_UI_SHUTTER_RESET, 8231, 8231, doIaCmd_User),
    ROW(KEY_PANO_STITCH_DIST, 9000, 9000, doIaCmd_PanoTuning),
    ROW(KEY_PANO_SAVE, 9001, 9001, doIaCmd_PanoTuning),
    ROW(KEY_PANO_RESET, 9002, 9002, doIaCmd_PanoTuning),
    ROW(KEY_PANO_PREVIEW, 9003, 9003, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ADJUST_EN, 9004, 9004, doIaCmd_PanoTuning),
    ROW(KEY_PANO_ID, 9005, 9005, doIaCmd_PanoTuning),
};

// Rows 114 to 137: for each panorama sensor n = 1..4, six rows with keys
// 9n01 to 9n06, named after the prefix and n; command = key.
const char* const kPanoSensorKeyNames[] = {
    "KEY_PANO_ADJUST_EN_", "KEY_PANO_YAW_",     "KEY_PANO_PITCH_",
    "KEY_PANO_ROLL_",      "KEY_PANO_OFFSETX_", "KEY_PANO_OFFSETY_",
};
const int kPanoSensors = 4;
const u32 kPanoSensorKeyBase = 9000;  // key = base + 100 * n + 1 + position
const HandlerRef kPanoSensorHandler = HANDLER(doIaCmd_PanoTuning);

#undef NO_HANDLER_ROW
#undef ROW
#undef HANDLER

const u32 kFixedRows = sizeof(kKeyCmdRows) / sizeof(kKeyCmdRows[0]);
const u32 kPanoRowsPerSensor = sizeof(kPanoSensorKeyNames) / sizeof(kPanoSensorKeyNames[0]);
const u32 kKeyCmdRowCount = kFixedRows + kPanoSensors * kPanoRowsPerSensor;

// The key of a panorama sensor's row; its command is the key.
u32 panoSensorKey(int sensor, u32 pos) { return kPanoSensorKeyBase + 100 * sensor + 1 + pos; }

// Copies a name with its terminating NUL; never more than size bytes.
void copyName(char* dst, const char* src, size_t size) {
    size_t len = strnlen(src, size - 1);
    memcpy(dst, src, len);
    dst[len] = '\0';
}

void fillRow(keycmd& row, u32 key, u32 ia_cmd, const HandlerRef& handler, const char* keyName) {
    row.key = key;
    row.ia_cmd = ia_cmd;
    row.handler = handler.fn;
    copyName(row.key_name, keyName, sizeof(row.key_name));
    copyName(row.handler_name, handler.name, sizeof(row.handler_name));
}

// Fills rows [0, min(capacity, 138)) in table order; returns 138.
u32 fillKeyCmdTable(keycmd* rows, u32 capacity) {
    u32 n = 0;
    for (u32 i = 0; i < kFixedRows; ++i, ++n) {
        const KeyCmdSpec& spec = kKeyCmdRows[i];
        if (n < capacity) fillRow(rows[n], spec.key, spec.ia_cmd, spec.handler, spec.key_name);
    }
    for (int sensor = 1; sensor <= kPanoSensors; ++sensor) {
        for (u32 pos = 0; pos < kPanoRowsPerSensor; ++pos, ++n) {
            if (n >= capacity) continue;
            u32 key = panoSensorKey(sensor, pos);
            char name[KEY_NAME_LEN];
            snprintf(name, sizeof(name), "%s%d", kPanoSensorKeyNames[pos], sensor);
            fillRow(rows[n], key, key, kPanoSensorHandler, name);
        }
    }
    return n;
}

}  // namespace

u32 copyKeyCmdTable(keycmd* rows, u32 capacity) {
    return fillKeyCmdTable(rows, rows == NULL ? 0 : capacity);
}

u32 keyCmdOf(u32 key) {
    for (u32 i = 0; i < kFixedRows; ++i)
        if (kKeyCmdRows[i].key == key) return kKeyCmdRows[i].ia_cmd;
    for (int sensor = 1; sensor <= kPanoSensors; ++sensor)
        for (u32 pos = 0; pos < kPanoRowsPerSensor; ++pos)
            if (panoSensorKey(sensor, pos) == key) return key;
    return 0;
}

// Fills m_pKeyCmdMap, which the caller allocated zero-filled with
// m_nKeyCmdNum rows, and sets m_nKeyCmdNum to the number of filled rows
// (138), so every later scan covers exactly those.
void ISensorController::buildKeyCmdMap() {
    SNS_ASSERT(m_nKeyCmdNum >= kKeyCmdRowCount);
    if (m_nKeyCmdNum < kKeyCmdRowCount) return;  // never write past the allocation
    m_nKeyCmdNum = fillKeyCmdTable(m_pKeyCmdMap, m_nKeyCmdNum);
    m_objKeyCmdIndex.build(m_pKeyCmdMap, m_nKeyCmdNum);
}

const keycmd* ISensorController::indexedKeyCmd(u32 key) const {
    u32 nIndexed = m_objKeyCmdIndex.find(key);
    if (nIndexed >= m_nKeyCmdNum || m_pKeyCmdMap == NULL || m_pKeyCmdMap[nIndexed].key != key) return NULL;
    return &m_pKeyCmdMap[nIndexed];
}

// Looks key up in table over its filled rows: m_nKeyCmdNum, and never more
// than the 138 rows the table has (before start-up m_nKeyCmdNum is still the
// first allocation's 150, and a caller's table sized by copyKeyCmdTable ends
// at row 137). Returns the index of the first matching row and copies it
// into row (names up to their NUL; bytes of row after the NUL stay as they
// were), or -1 with row untouched. A table not built yet has no rows. The
// controller's own table is found through its index; a key the index does
// not place there is scanned for.
int ISensorController::findFromKeyCmdMap(const keycmd* table, u32 key, keycmd& row) {
    const u32 nRows = m_nKeyCmdNum < kKeyCmdRowCount ? m_nKeyCmdNum : kKeyCmdRowCount;
    const keycmd* pIndexed = table == m_pKeyCmdMap ? indexedKeyCmd(key) : NULL;
    for (u32 i = pIndexed ? static_cast<u32>(pIndexed - table) : 0; table != NULL && i < nRows; ++i) {
        if (table[i].key != key) continue;
        row.key = table[i].key;
        row.ia_cmd = table[i].ia_cmd;
        row.handler = table[i].handler;
        copyName(row.key_name, table[i].key_name, sizeof(row.key_name));
        copyName(row.handler_name, table[i].handler_name, sizeof(row.handler_name));
        return static_cast<int>(i);
    }
    SNS_PRINT(0, 0, "cand not find key-cmd while key=%d\n", key);
    return -1;
}
