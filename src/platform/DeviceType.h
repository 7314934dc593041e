// DeviceType: the host's device type number and its named constants.
#ifndef TORVANE_PLATFORM_DEVICETYPE_H
#define TORVANE_PLATFORM_DEVICETYPE_H

// Keeps one device type number, 0 until set, and hands it back unchanged; the unnamed enum
// supplies int values to compare it with.
class DeviceType {
public:
    enum {
        IPCAMERA = 1,
        IPDOME = 4,
        LPR = 8,
        FACE_DETECT = 9,
        VEHICLE_DETECT = 11,
        THERMAL_DOUBLE_SENSOR_DEVICE = 13,
        THERMAL_DEVICE = 14,
        AIMULTI_OBJECT_DETECT = 15,
        IPP = 16,
        HUMAN_TEMPERATURE = 17,
        FISHEYE = 18,
        THERMAL_DOUBLE_SENSOR_DOME_DEVICE = 19,
        DOMECORE = 20,
        DOMECORE_THERMAL_DEVICE = 104
    };

    // 0 equals none of the constants, so an unset object matches no named type.
    DeviceType() : m_nId(0) {}
    // No range check: 2, which has no constant, is stored too.
    void setDeviceTypeId(int id) { m_nId = id; }
    int getDeviceTypeId() const { return m_nId; }

private:
    int m_nId;
};

#endif
