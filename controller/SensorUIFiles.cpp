// The controller's UI operations: the adapted style text and the UI file table lookups.
#include <string>

#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "diag/SensorDebug.h"
#include "interfaces/OrvaneTime.h"

namespace {

// The video module is polled this often at most before the style is served anyway: 1.5 s in
// all, longer than a stream reconfiguration normally keeps it busy.
const int kMaxBusyWaits = 30;
// One wait between two polls: 50 ms.
const long kBusyWaitMicroseconds = 50000;

// The row the key selects: the first with that key, else the first row; none in an empty table.
const UIFileEntry* selectUIFile(const SysConfig& p_stSysConf, int p_nFileKey)
{
    if (p_stSysConf.pstUIFile == nullptr || p_stSysConf.nUIFileSum == 0)
        return nullptr;
    for (u32 i = 0; i < p_stSysConf.nUIFileSum; ++i) {
        if (p_stSysConf.pstUIFile[i].nFileKey == p_nFileKey)
            return &p_stSysConf.pstUIFile[i];
    }
    return &p_stSysConf.pstUIFile[0];
}

std::string textOrEmpty(const char* p_szText)
{
    return p_szText != nullptr ? std::string(p_szText) : std::string();
}

// Gives a busy video module a bounded time to settle; the style is served afterwards either way.
void waitWhileBusy(VideoStreamModule* p_pVideoStreamModule)
{
    if (p_pVideoStreamModule == nullptr)
        return;
    for (int nWaits = 0; p_pVideoStreamModule->isBusy() != 0 && nWaits < kMaxBusyWaits; ++nWaits)
        OrvaneTime::wait(OrvaneTime(0, kBusyWaitMicroseconds));
}

}  // namespace

std::string ISensorController::getUIStyleFile()
{
    waitWhileBusy(m_pVideoStreamModule);
    HostLock lock(this, __FILE__, __LINE__);
    std::string strTmp;
    const int nAdapted =
        getDnaStyle(m_nCameraID, m_stSysConf.szUIStyle, strTmp, m_bShowWDRFalg, m_bShowLDCFlag);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nAdapted,
                       "SNS_SUCCESS == getDnaStyle(m_nCameraID,m_stSysConf.szUIStyle, "
                       "strTmp,m_bShowWDRFalg,m_bShowLDCFlag)");
    return strTmp;
}

std::string ISensorController::getUICommonFile(int p_nFileKey)
{
    HostLock lock(this, __FILE__, __LINE__);
    const UIFileEntry* pstEntry = selectUIFile(m_stSysConf, p_nFileKey);
    return pstEntry != nullptr ? textOrEmpty(pstEntry->szCommonFile) : std::string();
}

std::string ISensorController::getUILanguageFile(int p_nFileKey)
{
    HostLock lock(this, __FILE__, __LINE__);
    const UIFileEntry* pstEntry = selectUIFile(m_stSysConf, p_nFileKey);
    return pstEntry != nullptr ? textOrEmpty(pstEntry->szLanguageFile) : std::string();
}
