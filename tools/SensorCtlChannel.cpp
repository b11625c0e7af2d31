// Bringing the channel up and down, and the session that owns it and the simulated clock.
#include "tools/SensorCtlChannel.h"

#include <cstdlib>

#include "diag/SensorPaths.h"
#include "sim/SimIa.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"

namespace sensorctl {

Channel::~Channel()
{
    down();
}

bool Channel::up(int p_nChannel, bool p_bTrace, bool p_bNight)
{
    MachineInfo objMachine;
    ModuleConfigure objModule;
    if (!readChannelConfiguration(p_nChannel, objMachine, objModule))
        return false;
    if (p_bTrace)
        m_objVideo.setTrace(traceStream());
    m_objController.setChannelID(p_nChannel);
    m_objController.setVideoStreamModule(&m_objVideo);
    // The image-algorithm library counts channels from 0.
    if (p_bNight)
        sim::setDayNight(m_objController.channel() - 1, 1);
    progress("bringing up channel %d (the sensor thread's first pass takes a second) ...",
             m_objController.channel());
    if (!m_objController.init(objModule)) {
        error("init", "channel %d did not come up", m_objController.channel());
        return false;
    }
    m_bUp = true;
    progress("channel %d up, scheme %d", m_objController.channel(),
             m_objController.currentScheme());
    return true;
}

void Channel::down()
{
    if (!m_bUp)
        return;
    m_objController.uinit();
    m_bUp = false;
}

std::string Channel::schemeFile(int p_nScheme)
{
    // The camera's own path, as a field engineer finds it on the camera; sensorPath() roots it.
    char szPath[128];
    if (m_objController.thermal())
        std::snprintf(szPath, sizeof(szPath), SENSOR_THERMAL_PARAM_FILE, p_nScheme);
    else
        std::snprintf(szPath, sizeof(szPath), SENSOR_PARAM_FILE, m_objController.channel(),
                      p_nScheme);
    return szPath;
}

Channel* channelFor(Session& p_objSession, const char* p_szCommand)
{
    bool bFailedBefore = p_objSession.channelFailed();
    Channel* pChannel = p_objSession.channel();
    // The first failure has named its cause; later commands only say that they cannot run.
    if (pChannel == nullptr && bFailedBefore)
        error(p_szCommand, "channel %d is not up", p_objSession.options().nChannel);
    return pChannel;
}

}  // namespace sensorctl
