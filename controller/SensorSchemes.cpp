// Parameter schemes: switching, the host's choice, the schedule, the field of view and the sensor
// thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "controller/SensorKeyCatalogue.h"
#include "controller/SensorSchedule.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/OVFile.h"
#include "interfaces/OrvaneTime.h"
#include "storage/SensorFile.h"

namespace {

// How long a pass tries for the host lock before it leaves the decision to its next second:
// short enough that a reset stopping the thread never waits long for the pass to end. The
// pause is the host's own wait, which a stop of the thread cuts short, so a shut-down never
// waits for it.
const int kPassLockTries = 20;
const long kPassLockRetryPauseMicros = 2000;

// Value of an empty cross-channel request slot.
const int kNoRequest = -1;
// Field-of-view file written by the thermal/visible mixing of the host.
const char* const kSyncFovFile = SENSOR_SYNC_FOV_FILE;
// OVFile mode of a plain read.
const int kReadMode = OVFile::modeRead;
// Room for a "zoom%d" or "focus%d" tag.
const size_t kTagLen = 32;

// Day/night rule: the day scheme and the night scheme.
const int kDayScheme = 0;
const int kNightScheme = 1;
// LPR mode: what the last switch was made for.
const u32 kOutsideWindow = 0;

// The sensor thread's wait between passes.
const long kPassWaitSeconds = 1;

// The value of "<tag>...=<number>...," on a line; p_nValue stays as it is without a match.
void readFovValue(const std::string& p_strLine, const char* p_szTag, int& p_nValue)
{
    size_t nTag = p_strLine.find(p_szTag);
    if (nTag == std::string::npos)
        return;
    size_t nEqual = p_strLine.find('=', nTag);
    if (nEqual == std::string::npos || p_strLine.find(',', nEqual) == std::string::npos)
        return;
    p_nValue = std::atoi(p_strLine.c_str() + nEqual + 1);
}

}  // namespace

ISensorController::StatusBit::StatusBit(ISensorController* p_pOwner, u32 p_nBit)
    : m_pOwner(p_pOwner), m_nBit(p_nBit)
{
    m_pOwner->m_nStatus.fetch_or(m_nBit);
}

ISensorController::StatusBit::~StatusBit()
{
    m_pOwner->m_nStatus.fetch_and(~m_nBit);
}

ISensorController::PassLock::PassLock(ISensorController* p_pOwner)
    : m_pOwner(p_pOwner), m_bHeld(false), m_bTaken(false)
{
    if (m_pOwner->isHostLockedByCaller()) {
        m_bHeld = true;
        return;
    }
    // A few short tries, so that steady host traffic cannot keep the pass from ever switching;
    // none while a reset runs, whose holder is about to stop this thread.
    for (int nTry = 0; nTry < kPassLockTries; ++nTry) {
        if ((m_pOwner->m_nStatus.load() & SENSOR_STATUS_RESET) != 0)
            break;
        m_bTaken = m_pOwner->tryLockHost(__FILE__, __LINE__);
        if (m_bTaken)
            break;
        OrvaneTime::wait(OrvaneTime(0, kPassLockRetryPauseMicros));
    }
    m_bHeld = m_bTaken;
}

ISensorController::PassLock::~PassLock()
{
    if (m_bTaken)
        m_pOwner->unlockHost();
}

bool ISensorController::isSchemeIndex(int p_nScheme) const
{
    return m_ppUserKeyVal != nullptr && p_nScheme >= 0 &&
           static_cast<u32>(p_nScheme) <= m_stSysConf.nSchemeSum;
}

int ISensorController::switch_to(int p_nScheme)
{
    return switch_to(p_nScheme, false);
}

int ISensorController::switch_to(int p_nScheme, bool p_bFull)
{
    // Without tables, or for an index past the factory table, there is nothing to apply.
    if (!isReady() || !isSchemeIndex(p_nScheme))
        return -1;
    StatusBit objSwitching(this, SENSOR_STATUS_SWITCH);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;
    if (p_bFull) {
        setParameters(m_ppUserKeyVal[p_nScheme], m_nKeyValSum, false);
    } else {
        const int nSet = setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSet,
                           "SNS_SUCCESS == setParameters(m_ppUserKeyVal[m_nCurScheme], "
                           "m_nKeyValSum, true)",
                           "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme.load(),
                           m_nKeyValSum);
    }
    return SNS_SUCCESS;
}

int ISensorController::LPR_switch_to(int p_nScheme)
{
    if (!isReady() || !isSchemeIndex(p_nScheme) || m_pstKeyValCopy == nullptr)
        return -1;
    StatusBit objSwitching(this, SENSOR_STATUS_SWITCH);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;
    std::memcpy(m_pstKeyValCopy, m_ppUserKeyVal[p_nScheme], m_nKeyValSum * sizeof(KeyVal));
    // The plate camera keeps its own day/night handling; the table keeps the user's value.
    u32 nCatalogueRows = 0;
    const SensorKeyInfo* pCatalogue = sensorKeyCatalogue(nCatalogueRows);
    for (u32 nRow = 0; nRow < nCatalogueRows; ++nRow) {
        if (!sensorKeyHas(&pCatalogue[nRow], SENSOR_KEY_LPR_SWITCH_OFF))
            continue;
        for (u32 i = 0; i < m_nKeyValSum; ++i) {
            if (m_pstKeyValCopy[i].key == pCatalogue[nRow].nKey) {
                m_pstKeyValCopy[i].value = 0;
                break;
            }
        }
    }
    setParameters(m_pstKeyValCopy, m_nKeyValSum, false);
    return 0;
}

int ISensorController::judgeCurScheme(int& p_nScheme, int& p_nInWindow)
{
    OVSystemTime stNow = OVDeviceTime::getCurrentTime();
    u32 nNow = scheduleValue(stNow.wHour, stNow.wMinute);
    p_nInWindow = 0;
    // A table that does not reach the window rows has no window.
    for (u32 i = 0; m_ppUserKeyVal != nullptr && i < m_stSysConf.nSchemeSum; ++i) {
        SchemeWindow stWindow;
        if (!readSchemeWindow(m_ppUserKeyVal[i], m_nKeyValSum, stWindow))
            break;
        if (stWindow.nStart <= nNow && nNow < stWindow.nEnd) {
            p_nScheme = static_cast<int>(i);
            p_nInWindow = 1;
            return SNS_SUCCESS;
        }
    }
    p_nScheme = 0;
    return SNS_SUCCESS;
}

bool ISensorController::setParamScheme(int p_nScheme)
{
    HostLock objLock(this, __FILE__, __LINE__);
    if (!isReady())
        return false;
    if (!(p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum)) {
        SENSOR_ASSERT(p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum,
                      "p_nScheme(%d)\n", p_nScheme);
        return false;
    }
    // No reset, restore or switch runs here: each sets its busy bit (StatusBit, which requires
    // the host lock) and clears it before it gives the lock back, so there is none to wait for.
    return SNS_SUCCESS == switch_to(p_nScheme, false);
}

bool ISensorController::getParamScheme(int& p_nScheme)
{
    HostLock objLock(this, __FILE__, __LINE__);
    p_nScheme = m_nCurScheme;
    return true;
}

bool ISensorController::setParamMode(int p_nMode)
{
    HostLock objLock(this, __FILE__, __LINE__);
    SENSOR_ASSERT(0 == p_nMode || 1 == p_nMode, "p_nMode(%d)\n", p_nMode);
    // No busy bit can be set here, as in setParamScheme.
    m_nParamMode = p_nMode;
    return true;
}

bool ISensorController::getParamMode(int& p_nMode)
{
    HostLock objLock(this, __FILE__, __LINE__);
    p_nMode = m_nParamMode;
    return true;
}

int ISensorController::sync_fov()
{
    std::vector<std::string> vecLines;
    OVFile objFile;
    const std::string strFov = sensorPath(kSyncFovFile);
    // Only a regular file, opened without blocking: a FIFO there must not stall the thread.
    const int nFov = openRegularFile(strFov.c_str());
    if (nFov >= 0 && objFile.open(heldFileName(nFov, strFov.c_str()).c_str(), kReadMode)) {
        objFile.ReadLines(vecLines);
        objFile.close();
    }
    if (nFov >= 0)
        ::close(nFov);
    char szZoomTag[kTagLen];
    char szFocusTag[kTagLen];
    std::snprintf(szZoomTag, sizeof(szZoomTag), "zoom%d", m_nCameraID);
    std::snprintf(szFocusTag, sizeof(szFocusTag), "focus%d", m_nCameraID);

    int nZoom = -1;
    int nFocus = -1;
    for (const std::string& strLine : vecLines) {
        readFovValue(strLine, szZoomTag, nZoom);
        readFovValue(strLine, szFocusTag, nFocus);
        std::printf("zoom= %d,focus= %d \n", nZoom, nFocus);
        // Focus only tells that the file's pair is complete; the lens focuses by itself.
        if (nZoom > 0 && nFocus > 0) {
            setZoomValue(nZoom);
            return 1;
        }
    }
    if (nZoom > 0)
        setZoomValue(nZoom);
    return 1;
}

void ISensorController::takeCrossChannelRequest()
{
    // Taking the slot by exchange means that a request is carried out once even if two
    // passes (the thread's and init's) look at it at the same moment.
    int nChannel = m_nCameraID;
    if (!m_nChanneldDosomething.compare_exchange_strong(nChannel, kNoRequest))
        return;
    int nCmd = m_nPassKeycmd.exchange(kNoRequest);
    if (nCmd >= 0 && sensorKeyHasTraits(static_cast<u32>(nCmd), SENSOR_KEY_CROSS_CHANNEL))
        sync_fov();
}

int ISensorController::schemeOfDayNight()
{
    int nState = 0;
    getDNState(nState);
    return nState != 0 ? kNightScheme : kDayScheme;
}

ISensorController::SchemeMove ISensorController::chooseSchemeMove(int& p_nScheme, int p_nSchedule)
{
    bool bBusy = (m_nStatus.load() & SENSOR_STATUS_NO_SWITCH_MASK) != 0;
    if (m_bSchemeByDN) {
        p_nScheme = schemeOfDayNight();
        return (m_nCurScheme == p_nScheme || bBusy) ? SCHEME_STAY : SCHEME_DIFF;
    }
    if (!m_bSchemeByTime)
        return SCHEME_STAY;
    if (!m_bLprMode)
        return (m_nCurScheme == p_nScheme || bBusy) ? SCHEME_STAY : SCHEME_DIFF;

    u32 nLastInWindow = m_nLastInWindow;
    if (p_nSchedule == 0) {
        p_nScheme = schemeOfDayNight();
        if ((nLastInWindow == kOutsideWindow && m_nCurScheme == p_nScheme) || bBusy)
            return SCHEME_STAY;
        return SCHEME_LPR;
    }
    bool bStillInside = nLastInWindow == static_cast<u32>(p_nSchedule);
    if ((bStillInside && m_nCurScheme == p_nScheme) || bBusy)
        return SCHEME_STAY;
    // Coming from outside every window (or the first time) the whole scheme goes out again.
    return bStillInside ? SCHEME_DIFF : SCHEME_FULL;
}

// Not analysed: the pass lock is only tried, and the tables are touched only once held() says
// it was taken (or is held by this thread already), a condition the analysis cannot follow.
int ISensorController::sensorThread() SENSOR_NO_THREAD_SAFETY_ANALYSIS
{
    // The wait stays outside the lock, so the host is never held up by an idle thread.
    if ((m_nStatus.load() & SENSOR_STATUS_RESET) == 0)
        OrvaneTime::wait(OrvaneTime(kPassWaitSeconds, 0));
    takeCrossChannelRequest();

    // Deciding and switching happen under the host lock, so no host operation can change the
    // scheme or the tables between the thread's decision and its switch. The lock is only
    // tried: while a host operation holds it (a reset stopping this thread among them) the
    // pass gives way and decides again a second later.
    PassLock objLock(this);
    if (!objLock.held() || !isReady() || 0 == m_nParamMode)
        return 0;
    int nScheme = 0;
    int nSchedule = 0;
    // Taken before the switch: applying scheme 0 may change the rule flags.
    bool bByTime = !m_bSchemeByDN && m_bSchemeByTime;
    if (bByTime) {
        const int nJudged = judgeCurScheme(nScheme, nSchedule);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nJudged,
                           "SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule)", "nScheme(%d)\n",
                           nScheme);
    }

    SchemeMove eMove = chooseSchemeMove(nScheme, nSchedule);
    if (SCHEME_DIFF == eMove) {
        const int nSwitched = switch_to(nScheme);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSwitched, "SNS_SUCCESS == switch_to(nScheme)",
                           "nScheme(%d)\n", nScheme);
    } else if (SCHEME_FULL == eMove) {
        const int nSwitched = switch_to(nScheme, true);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSwitched, "SNS_SUCCESS == switch_to(nScheme, true)",
                           "nScheme(%d)\n", nScheme);
    } else if (SCHEME_LPR == eMove)
        LPR_switch_to(nScheme);
    // With the time rule in LPR mode each switch remembers whether it was made in a window.
    if (SCHEME_STAY != eMove && bByTime && m_bLprMode)
        m_nLastInWindow = static_cast<u32>(nSchedule);
    return 0;
}
