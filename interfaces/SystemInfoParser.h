// Host machine information: the device type and hardware identity from the factory file.
#pragma once

#include <string>

#include "interfaces/SensorTypes.h"

// One number of the host's device-type enumeration. The values are the host's; the library
// compares with the numbers only.
class OV_HOST_API DeviceType {
public:
    enum Type {
        UNKNOWN = 0,
        IPCAMERA = 1,
        IPDOME = 4,
        LPR = 8,
        FACE_DETECT = 9,
        VEHICLE_DETECT = 11,
        THERMAL_DEVICE = 13,
        THERMAL_DOUBLE_SENSOR_DEVICE = 14,
        FISHEYE = 15,
        AIMULTI_OBJECT_DETECT = 16,
        BINOCULAR_DEVICE = 17,
        HUMAN_TEMPERATURE = 18,
        THERMAL_DOUBLE_SENSOR_DOME_DEVICE = 19,
        DOMECORE = 20,
        IPP = 22,
        THERMAL_IPDOME = 23,
        DOMECORE_THERMAL_DEVICE = 104,
    };

    DeviceType(int value = UNKNOWN) : m_nValue(value) {}
    operator int() const { return m_nValue; }

private:
    int m_nValue;
};

class OV_HOST_API MachineInfo {
public:
    MachineInfo();

    DeviceType getDeviceType() const { return m_objDeviceType; }
    const std::string& getHardwareModel() const { return m_strHardwareModel; }
    const std::string& getHardwareCode() const { return m_strHardwareCode; }

    void setDeviceType(DeviceType type) { m_objDeviceType = type; }
    void setHardwareModel(const std::string& model) { m_strHardwareModel = model; }
    void setHardwareCode(const std::string& code) { m_strHardwareCode = code; }

private:
    DeviceType m_objDeviceType;
    std::string m_strHardwareModel;
    std::string m_strHardwareCode;
};

class OV_HOST_API SystemInfoParser {
public:
    // True when the machine file was read; fields it lacks keep their values.
    static bool parseMachineInfo(const std::string& path, MachineInfo& info);
};
