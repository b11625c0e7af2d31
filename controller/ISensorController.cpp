// The controller object: construction, channel and device rules, schedule check and accessors.
#include "controller/ISensorController.h"

// The beaway flag lives with the style code; seen here with the public header to keep both
// declarations identical.
#include "config/SensorBeawayFlag.h"
#include "config/SensorDeviceTypes.h"
#include "controller/SensorSchedule.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"

namespace {

// Factory description of the machine: device type and hardware identity.
const char* const kMachineInfoFile = SENSOR_MACHINE_INFO_FILE;
// The name the host gives the per-controller background thread.
const char* const kSensorThreadName = "SensorThread";

// Channels count from 1.
const int kFirstChannel = 1;

}  // namespace

std::atomic<int> ISensorController::m_nPassKeycmd{-1};
std::atomic<int> ISensorController::m_nChanneldDosomething{-1};

ISensorController::ISensorController()
    : m_stSysConf(),
      m_nCameraID(1),
      m_objMutex(),
      m_pSensorThread(nullptr),
      m_nLastScheme(-1),
      m_nCurScheme(-1),
      m_nParamMode(1),
      m_ppUserKeyVal(nullptr),
      m_pstKeyValTmp(nullptr),
      m_pFctKeyVal(nullptr),
      m_nKeyValSum(0),
      m_pstKeyValCopy(nullptr),
      m_pKeyCmdMap(nullptr),
      m_nVersion(8),
      m_pVideoStreamModule(nullptr),
      m_objMachineInfo(),
      m_nStatus(0),
      m_nKeyCmdSum(170),
      m_nLastInWindow(255),
      m_bLprMode(false),
      m_bShowWDRFalg(true),
      m_bSchemeByTime(false),
      m_bSchemeByDN(false),
      m_bisLimitedIrPower(false),
      m_bHasLens(true),
      m_bPassShutterOnce(false),
      m_bThermal(false),
      m_bShowLDCFlag(true),
      m_objZoomFocusParam(),
      m_objHostLockOwner(std::thread::id()),
      m_bZoomFocusLocked(false)
{
    function<int> objBody = make_function(&ISensorController::sensorThread, this);
    function<int> objOnStart = make_function(&GThread::emptyFun);
    function<int> objOnStop = make_function(&GThread::emptyFun);
    m_pSensorThread = new GThread(objBody, kSensorThreadName, objOnStart, objOnStop);

    m_nStatus = 0;
    sensorReloadRoot();
    SystemInfoParser::parseMachineInfo(sensorPath(kMachineInfoFile), m_objMachineInfo);
}

ISensorController::~ISensorController()
{
    if (m_pSensorThread != nullptr) {
        m_pSensorThread->stop();
        delete m_pSensorThread;
        m_pSensorThread = nullptr;
    }
    // A host that destroys a controller without uinit would otherwise leak its tables and
    // style texts; the thread is stopped above, so nothing reads them any more.
    releaseTables();
    uinitSysConf(&m_stSysConf);
}

void ISensorController::setChannelID(int p_nChannelID)
{
    int nDeviceType = m_objMachineInfo.getDeviceType();
    if (nDeviceType == SENSOR_THERMAL_ONLY_DEVICE) {
        m_nCameraID = SENSOR_THERMAL_CHANNEL;
    } else {
        // Channels count from 1, and the library's channel is one less: below 1 there is no
        // channel to address (the smallest int has not even a number one less), so the
        // channel stays as it was.
        SENSOR_ASSERT(p_nChannelID >= kFirstChannel, "p_nChannelID(%d)\n", p_nChannelID);
        if (p_nChannelID >= kFirstChannel)
            m_nCameraID = p_nChannelID;
    }
    if (m_nCameraID == SENSOR_THERMAL_CHANNEL && deviceHasThermalChannel(nDeviceType))
        m_bThermal = true;
}

void ISensorController::setVideoStreamModule(VideoStreamModule* p_pVideoStreamModule)
{
    m_pVideoStreamModule = p_pVideoStreamModule;
}

int ISensorController::getSensorStatus()
{
    return (m_nStatus.load() & SENSOR_STATUS_READY) != 0 ? 1 : 0;
}

u32 ISensorController::getSensorType()
{
    return static_cast<u32>(m_stSysConf.moduleConfig.nModuleId);
}

int ISensorController::paramCheck()
{
    // Without a current table that reaches the window rows there is no window to refuse, so a
    // style without scheme keys can still be saved.
    u32 nScheme = static_cast<u32>(m_nCurScheme.load());
    SchemeWindow stWindow;
    if (m_ppUserKeyVal == nullptr || nScheme > m_stSysConf.nSchemeSum ||
        !readSchemeWindow(m_ppUserKeyVal[nScheme], m_nKeyValSum, stWindow))
        return SNS_SUCCESS;

    if (stWindow.nStart > kScheduleDayEnd)
        return kScheduleStartInvalid;
    if (stWindow.nEnd > kScheduleDayEnd)
        return kScheduleEndInvalid;
    if (stWindow.nStart < stWindow.nEnd)
        return SNS_SUCCESS;
    return kScheduleNotOrdered;
}

void ISensorController::printDebugMsg() {}

void ISensorController::setShowWDRFalg(bool p_bShow)
{
    m_bShowWDRFalg = p_bShow;
}

bool ISensorController::getShowWDRFalg(bool& p_bShow)
{
    p_bShow = m_bShowWDRFalg;
    return true;
}

void ISensorController::setShowBeawayFalg(bool p_bShow)
{
    setshowBeawayFalg(p_bShow);
}

bool ISensorController::getShowBeawayFalg(bool& p_bShow)
{
    p_bShow = getshowBeawayFalg();
    return true;
}

int ISensorController::getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam)
{
    std::lock_guard<std::mutex> guard(m_objZoomFocusGuard);
    p_objParam = m_objZoomFocusParam;
    return SNS_SUCCESS;
}

int ISensorController::setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam)
{
    std::lock_guard<std::mutex> guard(m_objZoomFocusGuard);
    m_objZoomFocusParam = p_objParam;
    m_bZoomFocusLocked = m_objZoomFocusParam.getLockZoomFocusEnable();
    return SNS_SUCCESS;
}
