// MachineInfo: the machine information file (device type, hardware model and
// code) and its parser.
#ifndef TORVANE_PLATFORM_MACHINEINFO_H
#define TORVANE_PLATFORM_MACHINEINFO_H

#include <string>

class MachineInfo {
public:
    MachineInfo() : m_nDeviceType(0) {}
    int getDeviceType() const { return m_nDeviceType; }
    const std::string& getHardwareModel() const { return m_strHardwareModel; }
    const std::string& getHardwareCode() const { return m_strHardwareCode; }
    void setDeviceType(int type) { m_nDeviceType = type; }
    void setHardwareModel(const std::string& model) { m_strHardwareModel = model; }
    void setHardwareCode(const std::string& code) { m_strHardwareCode = code; }

private:
    int m_nDeviceType;
    std::string m_strHardwareModel;
    std::string m_strHardwareCode;
};

class SystemInfoParser {
public:
    // Reads the INI file into info; true on success. Fields absent from the
    // file keep their values.
    static bool parseMachineInfo(const std::string& path, MachineInfo& info);
};

#endif
