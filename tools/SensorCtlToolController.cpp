// The tool's view of the controller's tables and one pass of its sensor thread.
#include "tools/SensorCtlToolController.h"

#include "controller/SensorHostLock.h"

namespace sensorctl {

const KeyVal* ToolController::table(int p_nScheme) const
{
    if (m_ppUserKeyVal == nullptr || p_nScheme < 0 ||
        static_cast<u32>(p_nScheme) > m_stSysConf.nSchemeSum)
        return nullptr;
    return m_ppUserKeyVal[p_nScheme];
}

void ToolController::runPass()
{
    lockHost(__FILE__, __LINE__);
    sensorThread();
    unlockHost();
}

}  // namespace sensorctl
