// The command bridge: the base handler to the image-algorithm library, its gatekeepers and
// the notification of the channel's video module.
#include "config/SensorDeviceTypes.h"
#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorKeyCatalogue.h"

namespace {

// Lens commands, skipped while the host holds the zoom/focus lock.
const u32 kLensCmdFirst = IA_CMD_AUTO_FOCUS_MODE;
const u32 kLensCmdSpan = IA_CMD_LENS_RESET - IA_CMD_AUTO_FOCUS_MODE;
// Channel whose sensor thread carries out the cross-channel field-of-view request.
const int kSyncFovChannel = 1;
// The video module knows the only sensor of the thermal-only device as its channel 1.
const int kThermalOnlyVideoChannel = 1;

bool isLensCmd(u32 p_nKey)
{
    return p_nKey - kLensCmdFirst <= kLensCmdSpan;
}

}  // namespace

int ISensorController::doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    bool bLocked = m_bZoomFocusLocked.load();
    if (bLocked && isLensCmd(p_nKey))
        return SNS_SUCCESS;
    return ia_ioctrl_v2(m_nCameraID - 1, static_cast<int>(p_nKey), static_cast<int>(p_nDir),
                        p_pVal);
}

int ISensorController::doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // One shutter command after each shutdown passes even while the controller is busy.
    bool bPassOnce = m_bPassShutterOnce.exchange(false);
    if (!bPassOnce && (m_nStatus.load() & SENSOR_STATUS_BUSY_MASK) != 0)
        return SNS_SUCCESS;
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // User commands act only when set on their own, never while a whole table is applied.
    if ((m_nStatus.load() & SENSOR_STATUS_BUSY_MASK) != 0)
        return SNS_SUCCESS;
    // Auto-focus run: with a lens only, and on a visible channel only for a non-zero value.
    if (p_nKey == IA_CMD_AUTO_FOCUS_ONCE) {
        if (!m_bHasLens)
            return SNS_SUCCESS;
        if (!m_bThermal && *static_cast<int*>(p_pVal) == 0)
            return SNS_SUCCESS;
    }
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIoCrtl(u32 p_nKey, u32 /*p_nDir*/, void* /*p_pVal*/)
{
    if (sensorKeyHasTraits(p_nKey, SENSOR_KEY_CROSS_CHANNEL)) {
        // The command first: a pass that sees its channel named must find the command set.
        m_nPassKeycmd = static_cast<int>(p_nKey);
        m_nChanneldDosomething = kSyncFovChannel;
    }
    return SNS_SUCCESS;
}

int ISensorController::test_debugParam(u32 p_nKey, u32 /*p_nDir*/, void* p_pVal)
{
    notifyToVideo(static_cast<int>(p_nKey), *static_cast<int*>(p_pVal));
    return SNS_SUCCESS;
}

int ISensorController::notifyToVideo(int p_nKey, int p_nValue)
{
    if (m_pVideoStreamModule == nullptr)
        return SNS_SUCCESS;
    int nChannel = m_nCameraID;
    if (m_objMachineInfo.getDeviceType() == SENSOR_THERMAL_ONLY_DEVICE)
        nChannel = kThermalOnlyVideoChannel;
    return m_pVideoStreamModule->notifySensorParam(nChannel, p_nKey, p_nValue);
}
