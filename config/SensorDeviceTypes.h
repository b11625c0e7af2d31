// What the library knows of the thermal device types, for the style choice and the controller.
#pragma once

#include "interfaces/SystemInfoParser.h"

// The channel that is the thermal sensor on the devices with one beside a visible sensor.
const int SENSOR_THERMAL_CHANNEL = 2;
// Device type whose only sensor is thermal: its controller always runs as the thermal channel,
// and the video module knows that sensor as its channel 1.
const int SENSOR_THERMAL_ONLY_DEVICE = DeviceType::THERMAL_DEVICE;

// True for the device types whose channel 2 is a thermal sensor (the style's device table).
bool deviceHasThermalChannel(int p_nDeviceType);
