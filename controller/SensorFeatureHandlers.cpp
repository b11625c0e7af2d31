// Feature handlers: keys that need the video module, a display flag or a record of several keys.
#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorKeyCatalogue.h"
#include "diag/SensorDebug.h"

namespace {

// Video-module key that brackets a change of the wide-dynamic-range mode (0 before, 1 after).
const int kVideoKeyWdrChange = 2370;
const int kWdrChangeBegin = 0;
const int kWdrChangeEnd = 1;

// Fields of the day/night threshold record, as the catalogue numbers them.
const int kThrDayToNight = 0;
const int kThrNightToDay = 1;
const int kThrSensitivity = 2;
const int kThrFieldCount = 3;
// Fields of the day/night time record.
const int kTimeFieldCount = 4;

int valueAt(const void* p_pVal)
{
    return *static_cast<const int*>(p_pVal);
}

}  // namespace

int ISensorController::doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // Not offered on this channel: the caller stores 0, and the pipeline is left alone.
    if (!m_bShowWDRFalg) {
        *static_cast<int*>(p_pVal) = 0;
        return SNS_SUCCESS;
    }
    notifyToVideo(kVideoKeyWdrChange, kWdrChangeBegin);
    int nRet = notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal));
    const int nSet = doIaCmd(p_nKey, p_nDir, p_pVal);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSet, "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)");
    notifyToVideo(kVideoKeyWdrChange, kWdrChangeEnd);
    return nRet;
}

int ISensorController::doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    const int nSet = doIaCmd(p_nKey, p_nDir, p_pVal);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSet, "SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal)");
    return notifyToVideo(static_cast<int>(p_nKey), valueAt(p_pVal));
}

int ISensorController::doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    const int nNotified = notifyToVideo(p_nKey, *(u32*)p_pVal);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nNotified,
                       "SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal)");
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

int ISensorController::doIaCmd_PanoTuning(u32 p_nKey, u32 /*p_nDir*/, void* p_pVal)
{
    // Stitching and mixed-stream tuning belong to the video pipeline alone.
    int nKey = static_cast<int>(p_nKey);
    int nVal = valueAt(p_pVal);
    const int nNotified = notifyToVideo(nKey, nVal);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nNotified, "SNS_SUCCESS == notifyToVideo(nKey, nVal)");
    return SNS_SUCCESS;
}

// The day/night rows are sent with their key's own number as command, so the command tells
// which field of the record arrives; the two thresholds complete each other from the table.
int ISensorController::doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    dn_thr_st stThr = {};
    u32 nScheme = static_cast<u32>(m_nCurScheme.load());
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_nKey);
    int nField = sensorKeyHas(pInfo, SENSOR_KEY_DN_THRESHOLD) ? pInfo->nRecordField : -1;
    int anFields[kThrFieldCount] = {};
    if (nField >= 0 && nField < kThrFieldCount) {
        anFields[nField] = valueAt(p_pVal);
        if (nField == kThrDayToNight || nField == kThrNightToDay) {
            int nOther = nField == kThrDayToNight ? kThrNightToDay : kThrDayToNight;
            const SensorKeyInfo* pOther = findSensorKeyByField(SENSOR_KEY_DN_THRESHOLD, nOther);
            u32 nPartner = 0;
            if (pOther != nullptr && getKeyValFromCache(nScheme, pOther->nKey, nPartner) >= 0)
                anFields[nOther] = static_cast<int>(nPartner);
        }
    }
    stThr.d2n_thr = anFields[kThrDayToNight];
    stThr.n2d_thr = anFields[kThrNightToDay];
    stThr.dn_sensitivity = anFields[kThrSensitivity];
    sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_NONE,
                     "m_nCurScheme(%u) dn_thr_st.d2n_thr(%u) dn_thr_st.n2d_thr(%u)  "
                     "dn_thr_st.dn_sensitivity(%u)\n",
                     nScheme, static_cast<u32>(stThr.d2n_thr), static_cast<u32>(stThr.n2d_thr),
                     static_cast<u32>(stThr.dn_sensitivity));
    int nRet = doIaCmd(p_nKey, p_nDir, &stThr);
    // While the last saved parameters are restored, a refused threshold must not stop the rest.
    if ((m_nStatus.load() & SENSOR_STATUS_RESTORE_LAST) != 0)
        return SNS_SUCCESS;
    return nRet;
}

int ISensorController::doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // The record's fields in order, each with the key that holds it in the scheme table.
    const SensorKeyInfo* apFields[kTimeFieldCount] = {};
    for (int i = 0; i < kTimeFieldCount; ++i)
        apFields[i] = findSensorKeyByField(SENSOR_KEY_DN_TIME, i);
    int anFields[kTimeFieldCount] = {};
    // Any command that is not one of the first three fields sets the last one.
    int nOwn = kTimeFieldCount - 1;
    for (int i = 0; i + 1 < kTimeFieldCount; ++i) {
        if (apFields[i] != nullptr && apFields[i]->nKey == p_nKey)
            nOwn = i;
    }
    u32 nScheme = static_cast<u32>(m_nCurScheme.load());
    for (int i = 0; i < kTimeFieldCount; ++i) {
        u32 nPartner = 0;
        if (i == nOwn)
            anFields[i] = valueAt(p_pVal);
        else if (apFields[i] != nullptr &&
                 getKeyValFromCache(nScheme, apFields[i]->nKey, nPartner) >= 0)
            anFields[i] = static_cast<int>(nPartner);
    }
    dn_time_st stTime = {anFields[0], anFields[1], anFields[2], anFields[3]};
    sensorColourLine(SENSOR_DEBUG_QUIET_MAX, SENSOR_COLOUR_NONE,
                     "m_nCurScheme(%u) dn_time_st.d2n_hour(%u) dn_time_st.d2n_min(%u) "
                     "dn_time_st.n2d_hour(%u) dn_time_st.n2d_min(%u) \n",
                     nScheme, static_cast<u32>(stTime.d2n_hour), static_cast<u32>(stTime.d2n_min),
                     static_cast<u32>(stTime.n2d_hour), static_cast<u32>(stTime.n2d_min));
    return doIaCmd(p_nKey, p_nDir, &stTime);
}

int ISensorController::doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // The library works on a copy: what it writes back never reaches the caller's record.
    int nMirror = valueAt(p_pVal);
    const int nNotified = notifyToVideo(p_nKey, nMirror);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nNotified, "SNS_SUCCESS == notifyToVideo(p_nKey, nMirror)");
    return doIaCmd(p_nKey, p_nDir, &nMirror);
}

int ISensorController::doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal)
{
    // Hidden on this device: the caller stores 0, and the pipeline is left alone.
    if (!getshowBeawayFalg()) {
        *static_cast<int*>(p_pVal) = 0;
        return SNS_SUCCESS;
    }
    int nBeaway = valueAt(p_pVal);
    const int nNotified = notifyToVideo(p_nKey, nBeaway);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nNotified, "SNS_SUCCESS == notifyToVideo(p_nKey, nBeaway)");
    return doIaCmd(p_nKey, p_nDir, &nBeaway);
}
