// The one place where the camera's absolute paths meet the file-system root of this process.
#pragma once

#include <atomic>
#include <string>

#include "interfaces/SensorTypes.h"

// The root in force once one was loaded, else nullptr; set only under the root registry's
// lock, and never to nullptr again. Read it through sensorRoot().
extern SENSOR_INTERNAL std::atomic<const std::string*> g_pSensorRootInForce;

// Loads the root at its first use; out of line, as only the first look of a process needs it.
const std::string& sensorLoadRootAtFirstUse();

// The root in force: $SENSOR_ROOT as it stood at the first use or at the last
// sensorReloadRoot() ("" when unset). The text lives as long as the process, and a root that
// comes into force gets a text of its own, so the address tells whether the root moved. Any
// thread. Inline, since every report's look at the debug switch asks for it.
inline const std::string& sensorRoot()
{
    const std::string* pCurrent = g_pSensorRootInForce.load(std::memory_order_acquire);
    return pCurrent != nullptr ? *pCurrent : sensorLoadRootAtFirstUse();
}

// Reads $SENSOR_ROOT again. The library does so when a controller is made and at each init,
// so a tool or test that moves the root before either needs nothing more; code that moves it
// and then opens camera paths directly calls this first. Not while another thread changes the
// environment.
void sensorReloadRoot();

// The camera path prefixed by the root in force (no root: the path as it stands).
std::string sensorPath(const std::string& cameraPath);

// The root as a shell word that the shell takes literally ('' quoted), or an empty text when
// there is no root; put it directly before a camera path in a command.
std::string sensorShellRoot();
