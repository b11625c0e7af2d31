// The controller as sensorctl drives it: read access to the state a field engineer looks at.
#pragma once

#include <string>

#include "controller/ISensorController.h"

namespace sensorctl {

// The controller with read access to what a field engineer wants to see of its state.
class ToolController : public ISensorController {
public:
    int channel() const { return m_nCameraID; }
    bool thermal() const { return m_bThermal; }
    bool hasLens() const { return m_bHasLens; }
    bool schemeByTime() const { return m_bSchemeByTime; }
    bool schemeByDayNight() const { return m_bSchemeByDN; }
    bool ldcShown() const { return m_bShowLDCFlag; }
    u32 schemeSum() const { return m_stSysConf.nSchemeSum; }
    int deviceType() const { return m_stSysConf.nDeviceType; }
    std::string detail() const { return m_stSysConf.moduleConfig.szDetail; }
    u32 rows() const { return m_nKeyValSum; }
    int currentScheme() const { return m_nCurScheme; }
    // The factory table is current: what is set then reaches the pipeline but is not stored.
    bool factoryCurrent() const { return currentScheme() == static_cast<int>(schemeSum()); }
    // A scheme's table (the factory table at index schemeSum()); nullptr when there is none.
    const KeyVal* table(int p_nScheme) const;
    // One pass of the sensor thread's body on the caller's thread, under the host lock, so
    // that it decides with what the caller has just changed.
    void runPass();
    // The sensor thread: the day command stops it and runs the passes itself, one a second.
    GThread* sensorThreadObject() const { return m_pSensorThread; }
};

}  // namespace sensorctl
