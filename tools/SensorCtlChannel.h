// The channel sensorctl drives: a controller on the simulated image pipeline and video module.
#pragma once

#include <string>

#include "controller/ISensorController.h"
#include "sim/SimVideoStreamModule.h"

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
    // A scheme's table (the factory table at index schemeSum()); nullptr when there is none.
    const KeyVal* table(int p_nScheme) const;
    // One pass of the sensor thread's body on the caller's thread, under the host lock, so
    // that it decides with what the caller has just changed.
    void runPass();
    // The sensor thread: the day command stops it and runs the passes itself, one a second.
    GThread* sensorThreadObject() const { return m_pSensorThread; }
};

class Channel {
public:
    Channel() = default;
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Reads the channel's configuration from the root and runs init; false after an error.
    bool up(int p_nChannel, bool p_bTrace, bool p_bNight);
    void down();

    ToolController& controller() { return m_objController; }
    SimVideoStreamModule& videoModule() { return m_objVideo; }
    // The camera path of a user scheme's parameter file (not rooted).
    std::string schemeFile(int p_nScheme);

private:
    SimVideoStreamModule m_objVideo;
    ToolController m_objController;
    bool m_bUp = false;
};

class Session;
// The session's channel for a channel command, brought up at the first; nullptr after an error.
Channel* channelFor(Session& p_objSession, const char* p_szCommand);

}  // namespace sensorctl
