// The host's lens, iris, shutter, light and live-reading operations, the range text and the sensor
// check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorKeyCatalogue.h"
#include "diag/SensorDebug.h"
#include "interfaces/StringHandler.h"

namespace {

// A step of the focus or iris runs in these modes (focus mode 1, exposure mode 3).
const int kFocusStepMode = 1;
const int kExposeIrisMode = 3;
// Value of a single focus, iris or zoom step.
const int kStep = 1;

// Iris values below the lowest position are raised to it; values above the highest manual
// position select the largest aperture, 2^20, which the library takes as fully open.
const int kIrisMin = 256;
const int kIrisManualMax = 25600;
const int kIrisFullyOpen = 1048576;

// Lens position of each whole zoom ratio from 1x to 16x.
const u32 kZoomPositions[] = {16384, 24576, 27264, 28672, 29056, 29440, 29728, 30016,
                              30208, 30400, 30560, 30720, 30912, 31104, 31232, 31424};
const u32 kZoomPositionSum = sizeof(kZoomPositions) / sizeof(kZoomPositions[0]);
// Zoom ratios are given in thousandths.
const u32 kRatioUnit = 1000;

// The host addresses at most this many shutter settings by index.
const size_t kMaxShutterSteps = 30;

// Commands whose allowed values may be rendered as a range text.
const int kRangeCmds[] = {IA_CMD_MAX_SHUTTER,          IA_CMD_FIX_SHUTTER,
                          IA_CMD_MIN_SHUTTER,          IA_CMD_MIN_SHUTTER_NIGHT,
                          IA_CMD_MAX_SHUTTER_NIGHT,    IA_CMD_IRIS_POSITION,
                          IA_CMD_AUTO_FOCUS_NEAR_LIMIT};

// The sensor check asks for its result word when its second number is this.
const int kSensorCheckGet = 2;
// Pieces of a sensor check text: three request numbers.
const size_t kSensorCheckPieces = 3;
// Room for the sensor check's result word written as decimal text.
const size_t kSensorCheckTextLen = 32;

bool iaSet(ISensorController& p_objCtrl, u32 p_nCmd, int p_nValue)
{
    return p_objCtrl.doIaCmd(p_nCmd, IA_CMD_OPT_SET, &p_nValue) == SNS_SUCCESS;
}

bool iaGet(ISensorController& p_objCtrl, u32 p_nCmd, void* p_pValue)
{
    return p_objCtrl.doIaCmd(p_nCmd, IA_CMD_OPT_GET, p_pValue) == SNS_SUCCESS;
}

// Puts exposure into the iris mode first; false when the library refuses it.
bool irisStep(ISensorController& p_objCtrl, u32 p_nCmd, int p_nValue)
{
    if (!iaSet(p_objCtrl, IA_CMD_EXPOSE_MODE, kExposeIrisMode))
        return false;
    return iaSet(p_objCtrl, p_nCmd, p_nValue);
}

int clampIrisValue(int p_nValue)
{
    if (p_nValue < kIrisMin)
        return kIrisMin;
    if (p_nValue > kIrisManualMax)
        return kIrisFullyOpen;
    return p_nValue;
}

// Zoom ratio in thousandths, linear between the positions of whole ratios; false above 16x.
bool zoomRatio(u32 p_nPos, u32& p_nRatio)
{
    if (p_nPos <= kZoomPositions[0]) {
        p_nRatio = kRatioUnit;
        return true;
    }
    for (u32 i = 0; i + 1 < kZoomPositionSum; ++i) {
        u32 nLow = kZoomPositions[i];
        u32 nHigh = kZoomPositions[i + 1];
        if (nLow < p_nPos && p_nPos <= nHigh) {
            p_nRatio = (i + 2) * kRatioUnit - (nHigh - p_nPos) * kRatioUnit / (nHigh - nLow);
            return true;
        }
    }
    return false;
}

// The allowed shutter values in the library's order, at most kMaxShutterSteps of them.
std::vector<int> readShutterSteps(ISensorController& p_objCtrl)
{
    int nDefault = 0;
    std::string strRange;
    p_objCtrl.getSensorParamRange(IA_CMD_MAX_SHUTTER, nDefault, strRange);
    std::vector<int> vecSteps;
    size_t nPos = 0;
    while (nPos < strRange.size() && vecSteps.size() < kMaxShutterSteps) {
        size_t nBlank = strRange.find(' ', nPos);
        vecSteps.push_back(StringHandler::str2type<int>(strRange.substr(nPos, nBlank - nPos)));
        if (nBlank == std::string::npos)
            break;
        nPos = nBlank + 1;
    }
    return vecSteps;
}

// Position of the shutter value in force within p_vecSteps; false when unreadable or unlisted.
bool currentShutterStep(ISensorController& p_objCtrl, const std::vector<int>& p_vecSteps,
                        size_t& p_nIndex)
{
    int nValue = 0;
    if (!iaGet(p_objCtrl, IA_CMD_MAX_SHUTTER, &nValue))
        return false;
    for (size_t i = 0; i < p_vecSteps.size(); ++i) {
        if (p_vecSteps[i] == nValue) {
            p_nIndex = i;
            return true;
        }
    }
    return false;
}

// Moves the shutter p_nDelta steps (+1 or -1) along its list, staying at either end.
bool stepShutter(ISensorController& p_objCtrl, int p_nDelta)
{
    std::vector<int> vecSteps = readShutterSteps(p_objCtrl);
    size_t nIndex = 0;
    if (!currentShutterStep(p_objCtrl, vecSteps, nIndex))
        return false;
    if (p_nDelta > 0 && nIndex + 1 < vecSteps.size())
        ++nIndex;
    else if (p_nDelta < 0 && nIndex > 0)
        --nIndex;
    return p_objCtrl.setParameter(KEY_MAX_SHUTTER, vecSteps[nIndex], true) == SNS_SUCCESS;
}

bool isRangeCmd(int p_nCmd)
{
    for (int nCmd : kRangeCmds) {
        if (nCmd == p_nCmd)
            return true;
    }
    return false;
}

// The allowed values as decimal numbers separated by single blanks.
void appendRangeText(const ia_dynamic_params_attr_st& p_stRange, std::string& p_strText)
{
    int nCount = p_stRange.items_cnt;
    if (nCount > IA_DYNAMIC_ITEM_MAX)
        nCount = IA_DYNAMIC_ITEM_MAX;
    for (int i = 0; i < nCount; ++i) {
        if (i > 0)
            p_strText += " ";
        p_strText += std::to_string(p_stRange.item[i]);
    }
}

}  // namespace

bool ISensorController::focusFar()
{
    if (!m_bHasLens)
        return true;
    iaSet(*this, IA_CMD_AUTO_FOCUS_MODE, kFocusStepMode);
    return iaSet(*this, IA_CMD_FOCUS_FAR, kStep);
}

bool ISensorController::focusNear()
{
    if (!m_bHasLens)
        return true;
    iaSet(*this, IA_CMD_AUTO_FOCUS_MODE, kFocusStepMode);
    return iaSet(*this, IA_CMD_FOCUS_NEAR, kStep);
}

bool ISensorController::irisUp()
{
    return irisStep(*this, IA_CMD_IRIS_UP, kStep);
}
bool ISensorController::irisDown()
{
    return irisStep(*this, IA_CMD_IRIS_DOWN, kStep);
}
bool ISensorController::zoomIn()
{
    return iaSet(*this, IA_CMD_ZOOM_IN, kStep);
}
bool ISensorController::zoomOut()
{
    return iaSet(*this, IA_CMD_ZOOM_OUT, kStep);
}

bool ISensorController::setZoomValue(int p_nPos)
{
    return !m_bHasLens || iaSet(*this, IA_CMD_MZ_POSITION, p_nPos);
}

// A position beyond the 16x one leaves the ratio as it was.
bool ISensorController::getZoomValue(int& p_nPos, int& p_nRatio)
{
    if (!m_bHasLens) {
        p_nPos = 0;
        return true;
    }
    if (!iaGet(*this, IA_CMD_MZ_POSITION, &p_nPos))
        return false;
    u32 nRatio = 0;
    if (zoomRatio(static_cast<u32>(p_nPos), nRatio))
        p_nRatio = static_cast<int>(nRatio);
    return true;
}

bool ISensorController::setPTZRunState(int p_nState)
{
    return !m_bHasLens || iaSet(*this, IA_CMD_PTZ_RUN_STATE, p_nState);
}

bool ISensorController::setFocusValue(int p_nPos)
{
    return !m_bHasLens || iaSet(*this, IA_CMD_MF_POSITION, p_nPos);
}

bool ISensorController::getFocusValue(int& p_nPos)
{
    if (!m_bHasLens) {
        p_nPos = 0;
        return true;
    }
    return iaGet(*this, IA_CMD_MF_POSITION, &p_nPos);
}

bool ISensorController::setFocusMode(int p_nMode)
{
    return iaSet(*this, IA_CMD_AUTO_FOCUS_MODE, p_nMode);
}
bool ISensorController::getFocusMode(int& p_nMode)
{
    return iaGet(*this, IA_CMD_AUTO_FOCUS_MODE, &p_nMode);
}
bool ISensorController::setDNState(int p_nState)
{
    return iaSet(*this, IA_CMD_DN_STATE, p_nState);
}
bool ISensorController::getDNState(int& p_nState)
{
    return iaGet(*this, IA_CMD_DN_STATE, &p_nState);
}
bool ISensorController::getAFStatistic(u32& p_nValue)
{
    return iaGet(*this, IA_CMD_AF_STATISTIC, &p_nValue);
}
bool ISensorController::getWDR(int& p_nValue)
{
    return iaGet(*this, IA_CMD_WDR_MODE, &p_nValue);
}

// The library may adjust the strategy in the caller's variable.
bool ISensorController::setExposureStrategy(int& p_nStrategy)
{
    return doIaCmd(IA_CMD_EXPOSURE_STRATEGY, IA_CMD_OPT_SET, &p_nStrategy) == SNS_SUCCESS;
}

bool ISensorController::getCmdExecStatus(int p_nCmd, int& p_nStatus)
{
    return doIaCmd(static_cast<u32>(p_nCmd), IA_CMD_OPT_GET_EXEC_STATUS, &p_nStatus) == SNS_SUCCESS;
}

bool ISensorController::getCameraVerInf(std::string& p_strVersion)
{
    char szVersion[IA_VERSION_TEXT_LEN];
    memset(szVersion, 0, sizeof(szVersion));
    if (!iaGet(*this, IA_CMD_VERSION_GET, szVersion))
        return false;
    // A library that fills the whole buffer without a terminator still gives a bounded text.
    p_strVersion.assign(szVersion, strnlen(szVersion, sizeof(szVersion)));
    return true;
}

bool ISensorController::getIRSwitch(int& p_nValue)
{
    return iaGet(*this, IA_CMD_IR_SWITCH, &p_nValue);
}
bool ISensorController::getWhiteSwitch(int& p_nValue)
{
    return iaGet(*this, IA_CMD_WHITE_SWITCH, &p_nValue);
}
bool ISensorController::getWhiteMode(int& p_nValue)
{
    return iaGet(*this, IA_CMD_WHITE_MODE, &p_nValue);
}
bool ISensorController::getLightType(int& p_nValue)
{
    return iaGet(*this, IA_CMD_LIGHT_TYPE, &p_nValue);
}
bool ISensorController::getIrisValue(int& p_nValue)
{
    return iaGet(*this, IA_CMD_IRIS_POSITION, &p_nValue);
}

bool ISensorController::setIrisValue(int p_nValue)
{
    return irisStep(*this, IA_CMD_IRIS_POSITION, clampIrisValue(p_nValue));
}

bool ISensorController::getHeatStatus(bool& p_bHeating)
{
    return iaGet(*this, IA_CMD_HEAT_STATUS, &p_bHeating);
}
bool ISensorController::getTempValue(int& p_nValue)
{
    return iaGet(*this, IA_CMD_TEMPERATURE, &p_nValue);
}

bool ISensorController::setIrLedInfo(void* p_pInfo)
{
    return doIaCmd(IA_CMD_IR_LED_INFO, IA_CMD_OPT_SET, p_pInfo) == SNS_SUCCESS;
}

bool ISensorController::setWhiteMode(int p_nMode)
{
    return setNamedKey(*this, __func__, p_nMode);
}

bool ISensorController::setLightType(int p_nType)
{
    if (static_cast<u32>(p_nType) > static_cast<u32>(SENSOR_LIGHT_TYPE_MAX))
        return false;
    return setNamedKey(*this, __func__, p_nType);
}

// Only one light is on at a time: switching the infrared light on switches the white one off.
bool ISensorController::setIRSwitch(int p_nOn)
{
    if (p_nOn == SENSOR_SWITCH_ON) {
        int nWhite = 0;
        if (!getWhiteSwitch(nWhite))
            return false;
        if (nWhite == SENSOR_SWITCH_ON && !setWhiteSwitch(SENSOR_SWITCH_OFF))
            return false;
    }
    return setNamedKey(*this, __func__, p_nOn);
}

bool ISensorController::setWhiteSwitch(int p_nOn)
{
    if (p_nOn == SENSOR_SWITCH_ON) {
        int nIr = 0;
        if (!getIRSwitch(nIr))
            return false;
        if (nIr == SENSOR_SWITCH_ON && !setIRSwitch(SENSOR_SWITCH_OFF))
            return false;
    }
    return setNamedKey(*this, __func__, p_nOn);
}

bool ISensorController::getShutterValue(int& p_nIndex)
{
    std::vector<int> vecSteps = readShutterSteps(*this);
    size_t nIndex = 0;
    if (!currentShutterStep(*this, vecSteps, nIndex))
        return false;
    p_nIndex = static_cast<int>(nIndex);
    return true;
}

bool ISensorController::setShutterValue(int p_nIndex)
{
    std::vector<int> vecSteps = readShutterSteps(*this);
    if (p_nIndex < 0 || static_cast<size_t>(p_nIndex) >= vecSteps.size())
        return false;
    return setParameter(KEY_MAX_SHUTTER, vecSteps[p_nIndex], true) == SNS_SUCCESS;
}

bool ISensorController::shutterUp()
{
    return stepShutter(*this, 1);
}
bool ISensorController::shutterDown()
{
    return stepShutter(*this, -1);
}

bool ISensorController::getSensorParamRange(int p_nCmd, int& p_nDefault, std::string& p_strText)
{
    ia_dynamic_params_cmds_st dnaCmdList;
    ia_dynamic_params_attr_st stDynamicParam;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    memset(&stDynamicParam, 0, sizeof(stDynamicParam));
    const int nListed = ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET,
                                     IA_CMD_OPT_GET, (void*)(&dnaCmdList));
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nListed,
                       "SNS_SUCCESS == ia_ioctrl_v2(m_nCameraID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                       "IA_CMD_OPT_GET, (void*)(&dnaCmdList))");
    // The library lists at most IA_DYNAMIC_CMD_MAX commands; a larger count is not read past.
    int nCount = dnaCmdList.cmd_cnt < IA_DYNAMIC_CMD_MAX ? dnaCmdList.cmd_cnt : IA_DYNAMIC_CMD_MAX;
    for (int i = 0; i < nCount; ++i) {
        if (dnaCmdList.cmd_list[i] != p_nCmd)
            continue;
        if (!isRangeCmd(p_nCmd))
            return false;
        const int nRange = doIaCmd(p_nCmd, IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&stDynamicParam));
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRange,
                           "SNS_SUCCESS == doIaCmd(p_nCmd, IA_CMD_OPT_GET_PARAM_RNAGE, "
                           "(void*)(&stDynamicParam))");
        if (stDynamicParam.param_type != 0)
            return true;
        p_nDefault = stDynamicParam.default_val;
        appendRangeText(stDynamicParam, p_strText);
        printf("cmd=%d DefaltParam=%d strParamRange=%s\n", p_nCmd, p_nDefault, p_strText.c_str());
        return true;
    }
    return false;
}

int ISensorController::SensorCheck(std::string& p_strText)
{
    std::vector<std::string> vecPieces;
    if (!parseSensorParameter(p_strText, vecPieces) || vecPieces.size() < kSensorCheckPieces) {
        printf("%s%d getParameters fail p_strIds = %s \n", SENSOR_SOURCE_FILE, __LINE__,
               p_strText.c_str());
        return 0;
    }
    ia_sensor_check_st stCheck;
    memset(&stCheck, 0, sizeof(stCheck));
    stCheck.param1 = atoi(vecPieces[0].c_str());
    stCheck.param2 = atoi(vecPieces[1].c_str());
    stCheck.param3 = atoi(vecPieces[2].c_str());
    bool bGet = stCheck.param2 == kSensorCheckGet;
    int nRet = ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_SENSOR_CHECK,
                            bGet ? IA_CMD_OPT_GET : IA_CMD_OPT_SET, &stCheck);
    if (bGet) {
        char szResult[kSensorCheckTextLen];
        memset(szResult, 0, sizeof(szResult));
        snprintf(szResult, sizeof(szResult), "%d", stCheck.result);
        p_strText = szResult;
    }
    return nRet;
}
