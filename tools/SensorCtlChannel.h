// The channel sensorctl drives: a controller on the simulated image pipeline and video module.
#pragma once

#include <string>

#include "sim/SimVideoStreamModule.h"
#include "tools/SensorCtlToolController.h"

namespace sensorctl {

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
