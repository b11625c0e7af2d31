// The mapping of ImagingSettings20 onto the keys, and the Imaging operations on one channel.
#include "onvif/SensorOnvifImaging.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

#include "controller/SensorKeyCatalogue.h"
#include "interfaces/ia_ioctrl.h"

namespace sensoronvif {

namespace {

// Mode tokens. Key values listed twice under one token read as that token; the first one is
// what setting the token sends when the key holds none of them.
const SensorOnvifModePair kOffOn[] = {{0, "OFF"}, {1, "ON"}};
// 0 auto, 1 manual, 2 shutter priority, 3 iris priority: both priorities are automatic.
const SensorOnvifModePair kExposureModes[] = {{0, "AUTO"}, {1, "MANUAL"}, {2, "AUTO"}, {3, "AUTO"}};
// 0 auto, 1 manual, 2 semi-auto (one automatic run after a zoom).
const SensorOnvifModePair kFocusModes[] = {{0, "AUTO"}, {1, "MANUAL"}, {2, "AUTO"}};
// The day/night rule: the cut filter is in (ON) by day, out (OFF) by night; AUTO is the
// automatic rule and the timed one reads as automatic too.
const SensorOnvifModePair kIrCutModes[] = {{0, "AUTO"}, {1, "ON"}, {2, "OFF"}, {3, "AUTO"}};
// 0 off, 1 digital, 2 HDR.
const SensorOnvifModePair kWdrModes[] = {{0, "OFF"}, {1, "ON"}, {2, "ON"}};
// 0 auto, 1..4 the fixed light presets (the gains do not apply), 5 manual gains.
const SensorOnvifModePair kWhiteBalanceModes[] = {{0, "AUTO"}, {5, "MANUAL"}, {1, "AUTO"},
                                                  {2, "AUTO"}, {3, "AUTO"},   {4, "AUTO"}};

// Fills two neighbouring fields of a row, the mode table and its entry count, where a row without
// modes has nullptr and 0. The argument must be the array itself, since sizeof of a pointer would
// give a wrong count.
#define SENSOR_ONVIF_MODES(table) table, sizeof(table) / sizeof(table[0])

// The style gives shutter times in microseconds (40000 is its 1/25 s), ONVIF's unit, and the
// nearest focus distance in centimetres where ONVIF counts metres.
const double kSame = 1.0;
const double kCentimetresToMetres = 0.01;

// Both the settings and the options are answered in the order of these rows. The first path names
// the setting and must be unique, because the lookup stops at the first match; the later path
// names its options and can differ, as with YrGain for CrGain. Keys are given by name and looked
// up in the key catalogue at run time.
const SensorOnvifMapRow kImagingMap[] = {
    {"BacklightCompensation/Mode", "KEY_BLC_SWITCH", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kOffOn), "BacklightCompensation/Mode", "token"},
    {"BacklightCompensation/Level", "KEY_BLC_STRG", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "BacklightCompensation/Level", "style's level"},
    {"Brightness", "KEY_BRIGHTNESS", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Brightness",
     "style's level"},
    {"ColorSaturation", "KEY_SATURATION", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "ColorSaturation",
     "style's level"},
    {"Contrast", "KEY_CONTRAST", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Contrast",
     "style's level"},
    {"Exposure/Mode", "KEY_EXPOSE_MODE", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kExposureModes), "Exposure/Mode", "token"},
    {"Exposure/MinExposureTime", "KEY_MIN_SHUTTER", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "Exposure/MinExposureTime", "microseconds"},
    {"Exposure/MaxExposureTime", "KEY_MAX_SHUTTER", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "Exposure/MaxExposureTime", "microseconds"},
    {"Exposure/MaxGain", "KEY_MAX_GAIN", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Exposure/MaxGain",
     "style's level (not dB)"},
    {"Exposure/ExposureTime", "KEY_FIX_SHUTTER", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "Exposure/ExposureTime", "microseconds"},
    {"Exposure/Gain", "KEY_FIX_GAIN", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Exposure/Gain",
     "style's level (not dB)"},
    {"Exposure/Iris", "KEY_IRIS_POSITION", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Exposure/Iris",
     "lens position (not dB)"},
    {"Focus/AutoFocusMode", "KEY_AUTO_FOCUS_MODE", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kFocusModes), "Focus/AutoFocusModes", "token"},
    {"Focus/NearLimit", "KEY_AUTO_FOCUS_NEAR_LIMIT", SENSOR_ONVIF_NUMBER, kCentimetresToMetres,
     nullptr, 0, "Focus/NearLimit", "metres"},
    {"IrCutFilter", "KEY_DN_MODE", SENSOR_ONVIF_MODE, kSame, SENSOR_ONVIF_MODES(kIrCutModes),
     "IrCutFilterModes", "token"},
    {"Sharpness", "KEY_SHARPNESS", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0, "Sharpness",
     "style's level"},
    {"WideDynamicRange/Mode", "KEY_WDR_MODE", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kWdrModes), "WideDynamicRange/Mode", "token"},
    {"WideDynamicRange/Level", "KEY_WDR_STRG", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "WideDynamicRange/Level", "style's level"},
    {"WhiteBalance/Mode", "KEY_WB_MODE", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kWhiteBalanceModes), "WhiteBalance/Mode", "token"},
    {"WhiteBalance/CrGain", "KEY_R_GAIN", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "WhiteBalance/YrGain", "style's level"},
    {"WhiteBalance/CbGain", "KEY_B_GAIN", SENSOR_ONVIF_NUMBER, kSame, nullptr, 0,
     "WhiteBalance/YbGain", "style's level"},
    {"Extension/ImageStabilization/Mode", "KEY_ANTI_SHAKE_SWITCH", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kOffOn), "Extension/ImageStabilization/Mode", "token"},
    {"Extension/ImageStabilization/Level", "KEY_ANTI_SHAKE_STRG", SENSOR_ONVIF_NUMBER, kSame,
     nullptr, 0, "Extension/ImageStabilization/Level", "style's level"},
    {"Extension/Extension/Extension/Defogging/Mode", "KEY_DEFLG_SWITCH", SENSOR_ONVIF_MODE, kSame,
     SENSOR_ONVIF_MODES(kOffOn), "Extension/Extension/Extension/DefoggingOptions/Mode", "token"},
    {"Extension/Extension/Extension/Defogging/Level", "KEY_DEFLG_STRG", SENSOR_ONVIF_LEVEL, kSame,
     nullptr, 0, "Extension/Extension/Extension/DefoggingOptions/Level", "0..1 of the range"},
    {"Extension/Extension/Extension/NoiseReduction/Level", "KEY_3D_NR_STRG_M", SENSOR_ONVIF_LEVEL,
     kSame, nullptr, 0, "Extension/Extension/Extension/NoiseReductionOptions/Level",
     "0..1 of the range"},
};

// The focus lens's position key: Move, Stop and GetStatus drive it.
const char* const kFocusPositionKey = "KEY_MF_POSITION";
// A value read back from a level differs from the asked one by less than this.
const double kValueTolerance = 1e-6;

// Writes a value within the tolerance of a whole number without decimals, anything else with up to
// six significant digits: 40000 gives "40000" and a third gives "0.333333".
std::string numberText(double p_dValue)
{
    char szText[32];
    if (std::fabs(p_dValue - std::round(p_dValue)) < kValueTolerance)
        std::snprintf(szText, sizeof(szText), "%lld",
                      static_cast<long long>(std::llround(p_dValue)));
    else
        std::snprintf(szText, sizeof(szText), "%.6g", p_dValue);
    return szText;
}

// A whole ONVIF number: finite, nothing after it but blanks.
bool readNumber(const std::string& p_strText, double& p_dValue)
{
    const char* szText = p_strText.c_str();
    while (*szText == ' ' || *szText == '\t' || *szText == '\n' || *szText == '\r')
        ++szText;
    if (*szText == '\0')
        return false;
    char* pEnd = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover value
    // would make a good number fail.
    errno = 0;
    p_dValue = std::strtod(szText, &pEnd);
    // The finite check is needed because strtod also accepts texts such as "inf" and "nan".
    if (errno != 0 || pEnd == szText || !std::isfinite(p_dValue))
        return false;
    while (*pEnd == ' ' || *pEnd == '\t' || *pEnd == '\n' || *pEnd == '\r')
        ++pEnd;
    return *pEnd == '\0';
}

// The attribute must be a decimal integer to its last character: "12" is read and "12px" is
// refused. On false p_nValue keeps its old value, so a caller's default survives a missing or
// malformed attribute.
bool readIntAttribute(const TiXmlElement* p_pElement, const char* p_szName, int& p_nValue)
{
    const char* szValue = p_pElement->Attribute(p_szName);
    if (szValue == nullptr || *szValue == '\0')
        return false;
    char* pEnd = nullptr;
    errno = 0;
    long nValue = std::strtol(szValue, &pEnd, 10);
    // long can be wider than int, so the limits are checked before the value is narrowed.
    if (errno != 0 || *pEnd != '\0' || nValue < INT32_MIN || nValue > INT32_MAX)
        return false;
    p_nValue = static_cast<int>(nValue);
    return true;
}

// Collects the controls of the style: every element with a numeric id and a value; the first
// control of a key is the one the page shows.
void collectControls(const TiXmlElement* p_pParent,
                     std::map<u32, SensorOnvifImaging::Control>& p_mapControls)
{
    for (const TiXmlElement* pChild = p_pParent->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        // An element lacking a usable id or a value is treated as a container and searched
        // further. Once an element counts as a control, only its item children are looked at, so
        // controls nested inside it are not collected.
        int nKey = 0;
        if (!readIntAttribute(pChild, "id", nKey) || nKey < 0 ||
            pChild->Attribute("value") == nullptr) {
            collectControls(pChild, p_mapControls);
            continue;
        }
        SensorOnvifImaging::Control stControl;
        // Both limits must be readable for the range to count; a lone min or max leaves the
        // control without one.
        stControl.bHasRange = readIntAttribute(pChild, "min", stControl.nMin) &&
                              readIntAttribute(pChild, "max", stControl.nMax);
        // A missing, zero or negative step becomes 1. Control::allows divides by the step, so it
        // must never be 0.
        if (!readIntAttribute(pChild, "step", stControl.nStep) || stControl.nStep <= 0)
            stControl.nStep = 1;
        for (const TiXmlElement* pItem = pChild->FirstChildElement("item"); pItem != nullptr;
             pItem = pItem->NextSiblingElement("item")) {
            int nValue = 0;
            if (readIntAttribute(pItem, "index", nValue))
                stControl.vecChoices.push_back(nValue);
        }
        // emplace leaves an existing entry alone, which is what makes the first control in
        // document order win. Assigning through the index operator would keep the last one.
        p_mapControls.emplace(static_cast<u32>(nKey), stControl);
    }
}

// The code is "Sender" when the request itself is at fault and "Receiver" when the channel or its
// hardware could not carry it out.
SensorOnvifFault fault(const char* p_szCode, const char* p_szSubcode, const char* p_szDetail,
                       const std::string& p_strReason)
{
    return {p_szCode, p_szSubcode, p_szDetail, p_strReason};
}

// The common answer to a value or a setting name that cannot be accepted; the reason text is what
// tells the cases apart.
SensorOnvifFault settingsInvalid(const std::string& p_strReason)
{
    return fault("Sender", "ter:InvalidArgVal", "ter:SettingsInvalid", p_strReason);
}

// The lowest and highest value a control offers.
void controlBounds(const SensorOnvifImaging::Control& p_stControl, int& p_nMin, int& p_nMax)
{
    // Listed choices decide first and need not be sorted. The range, if there is one, then narrows
    // them: choices 0, 5 and 10 with a range of 2..8 give 2..8, so a bound need not be one of the
    // choices.
    if (!p_stControl.vecChoices.empty()) {
        p_nMin = p_nMax = p_stControl.vecChoices.front();
        for (int nValue : p_stControl.vecChoices) {
            p_nMin = nValue < p_nMin ? nValue : p_nMin;
            p_nMax = nValue > p_nMax ? nValue : p_nMax;
        }
        if (p_stControl.bHasRange) {
            p_nMin = p_nMin < p_stControl.nMin ? p_stControl.nMin : p_nMin;
            p_nMax = p_nMax > p_stControl.nMax ? p_stControl.nMax : p_nMax;
        }
        return;
    }
    p_nMin = p_stControl.nMin;
    p_nMax = p_stControl.nMax;
}

}  // namespace

// The table is static, so the returned pointer stays valid for the life of the program; p_nCount
// receives the number of rows.
const SensorOnvifMapRow* sensorOnvifImagingMap(size_t& p_nCount)
{
    p_nCount = sizeof(kImagingMap) / sizeof(kImagingMap[0]);
    return kImagingMap;
}

// The path must match exactly, letter case included. The result points into the static table, or
// is nullptr when no row has that path.
const SensorOnvifMapRow* findSensorOnvifRow(const std::string& p_strPath)
{
    for (const SensorOnvifMapRow& stRow : kImagingMap) {
        if (p_strPath == stRow.szPath)
            return &stRow;
    }
    return nullptr;
}

// Gives 0 when the catalogue does not know the row's key name. Callers take 0 as "no key": reading
// skips the row and setting refuses it.
u32 sensorOnvifRowKey(const SensorOnvifMapRow& p_stRow)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfoByName(p_stRow.szKeyName);
    return pInfo != nullptr ? pInfo->nKey : 0;
}

// A value must pass the range, the step and the list of choices, as far as the control has them.
// With a range of 0..100 and a step of 5, 15 passes while 12 and 105 fail. A control with neither
// range nor choices allows any value.
bool SensorOnvifImaging::Control::allows(int p_nValue) const
{
    if (bHasRange && (p_nValue < nMin || p_nValue > nMax))
        return false;
    // Steps count from the minimum, not from zero: from 1 in steps of 2 the values are 1, 3, 5.
    // The difference is taken in 64 bits because a large value minus a negative minimum could
    // overflow an int.
    if (bHasRange && (static_cast<long long>(p_nValue) - nMin) % nStep != 0)
        return false;
    if (vecChoices.empty())
        return true;
    for (int nChoice : vecChoices) {
        if (nChoice == p_nValue)
            return true;
    }
    return false;
}

// The token is built from the channel number, so channel 1 answers to "VideoSource_1". Channels
// count from 1 here, as the calls into the algorithm library subtract 1. No style is read yet; the
// first operation that needs it does so.
SensorOnvifImaging::SensorOnvifImaging(ISensorController& p_objController, int p_nChannel)
    : m_objController(p_objController),
      m_nChannel(p_nChannel),
      m_strToken("VideoSource_" + std::to_string(p_nChannel))
{
}

// Rebuilds the control map from the controller's current style text. Pointers obtained from
// control() become invalid here, so none may be held across a call.
bool SensorOnvifImaging::refresh()
{
    m_mapControls.clear();
    // Set whether or not the parse succeeds, so checkToken and control try only once by
    // themselves. After a failure the channel stays without settings until refresh is called
    // again.
    m_bStyleRead = true;
    std::string strStyle = m_objController.getUIStyleFile();
    TiXmlDocument objStyle;
    objStyle.Parse(strStyle.c_str(), nullptr, TIXML_ENCODING_UTF8);
    m_bStyleValid = !objStyle.Error() && objStyle.RootElement() != nullptr;
    if (m_bStyleValid)
        collectControls(objStyle.RootElement(), m_mapControls);
    return m_bStyleValid;
}

// Reads the style on first use. The pointer refers to the map's own entry and holds until the next
// refresh; nullptr means the style has no control for the key.
const SensorOnvifImaging::Control* SensorOnvifImaging::control(u32 p_nKey)
{
    if (!m_bStyleRead)
        refresh();
    auto found = m_mapControls.find(p_nKey);
    return found != m_mapControls.end() ? &found->second : nullptr;
}

// The gate in front of the operations: the token is compared first, then the style is read if it
// has not been, and a channel without a usable style is refused. A default-constructed fault
// stands for success, here and in the callers.
SensorOnvifFault SensorOnvifImaging::checkToken(const std::string& p_strToken)
{
    if (p_strToken != m_strToken)
        return fault("Sender", "ter:InvalidArgVal", "ter:NoSource",
                     "no video source '" + p_strToken + "' (this channel's is " + m_strToken + ")");
    if (!m_bStyleRead)
        refresh();
    if (!m_bStyleValid)
        return fault("Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource",
                     "the channel has no image settings (it is not up)");
    return SensorOnvifFault();
}

// Reports the present value of every row that the style, the controller and the conversion can all
// serve. A row that cannot be served is left out without a fault, so a short or empty list is
// still a success.
SensorOnvifFault SensorOnvifImaging::getImagingSettings(
    const std::string& p_strToken, std::vector<SensorOnvifSetting>& p_vecSettings)
{
    p_vecSettings.clear();
    SensorOnvifFault stFault = checkToken(p_strToken);
    if (stFault.failed())
        return stFault;
    for (const SensorOnvifMapRow& stRow : kImagingMap) {
        u32 nKey = sensorOnvifRowKey(stRow);
        // Key 0 is never looked up, because it is the mark for an unknown key name.
        const Control* pControl = nKey != 0 ? control(nKey) : nullptr;
        int nValue = 0;
        if (pControl == nullptr || !m_objController.getParameter(static_cast<int>(nKey), nValue))
            continue;
        std::string strValue;
        if (stRow.eKind == SENSOR_ONVIF_MODE) {
            // The search ends at the first pair holding the key's value. Several values can share
            // a token: exposure mode 2 reads as "AUTO", just as 0 does.
            for (size_t i = 0; i < stRow.nModes && strValue.empty(); ++i) {
                if (stRow.pModes[i].nKeyValue == nValue)
                    strValue = stRow.pModes[i].szToken;
            }
            // A value that no token stands for is left out rather than guessed.
            if (strValue.empty())
                continue;
        } else if (stRow.eKind == SENSOR_ONVIF_LEVEL) {
            int nMin = 0, nMax = 0;
            controlBounds(*pControl, nMin, nMax);
            // An empty span has no fraction to report and would divide by zero below.
            if (nMax <= nMin)
                continue;
            // The position within the control's bounds: 50 in 0..200 reads as 0.25. keyValueOf
            // applies the inverse.
            strValue = numberText(static_cast<double>(nValue - nMin) / (nMax - nMin));
        } else {
            strValue = numberText(nValue * stRow.dScale);
        }
        p_vecSettings.push_back({stRow.szPath, strValue});
    }
    return SensorOnvifFault();
}

// Describes what setImagingSettings may be given, using the same rows and controls. It consults
// the style only, so the sensor's own narrower limits can still refuse a value offered here.
SensorOnvifFault SensorOnvifImaging::getOptions(const std::string& p_strToken,
                                                std::vector<SensorOnvifOption>& p_vecOptions)
{
    p_vecOptions.clear();
    SensorOnvifFault stFault = checkToken(p_strToken);
    if (stFault.failed())
        return stFault;
    for (const SensorOnvifMapRow& stRow : kImagingMap) {
        u32 nKey = sensorOnvifRowKey(stRow);
        const Control* pControl = nKey != 0 ? control(nKey) : nullptr;
        if (pControl == nullptr)
            continue;
        SensorOnvifOption stOption;
        stOption.strPath = stRow.szOptionPath;
        if (stRow.eKind == SENSOR_ONVIF_MODE) {
            for (size_t i = 0; i < stRow.nModes; ++i) {
                // A token is offered once even if several key values stand for it. It is enough
                // that one of them is allowed: if the style permits WDR modes 0 and 2 but not 1,
                // "ON" is still listed because of 2.
                bool bKnown = false;
                for (const std::string& strMode : stOption.vecModes)
                    bKnown = bKnown || strMode == stRow.pModes[i].szToken;
                if (!bKnown && pControl->allows(stRow.pModes[i].nKeyValue))
                    stOption.vecModes.push_back(stRow.pModes[i].szToken);
            }
            if (stOption.vecModes.empty())
                continue;
        } else if (stRow.eKind == SENSOR_ONVIF_LEVEL) {
            // ONVIF offers a normalised level as a flag: the level can be set, over 0..1.
            stOption.vecModes.push_back("true");
        } else {
            int nMin = 0, nMax = 0;
            // A control with neither a range nor choices has no bounds to report, so the row is
            // dropped.
            if (!pControl->bHasRange && pControl->vecChoices.empty())
                continue;
            controlBounds(*pControl, nMin, nMax);
            stOption.bRange = true;
            // Bounds are given in ONVIF's unit: a near limit of 10..500 centimetres is offered as
            // 0.1..5 metres.
            stOption.dMin = nMin * stRow.dScale;
            stOption.dMax = nMax * stRow.dScale;
        }
        p_vecOptions.push_back(stOption);
    }
    return SensorOnvifFault();
}

// Asks the algorithm library for limits that depend on the fitted sensor. Only a definite answer
// excludes a value: if a query fails or the command is not listed, the result is true and the
// style's check stands alone. p_strWhy is written only when the result is false.
bool SensorOnvifImaging::sensorAllows(u32 p_nIaCmd, int p_nValue, std::string& p_strWhy)
{
    // Which commands the sensor names a range for; the others have only the style's.
    ia_dynamic_params_cmds_st stList;
    std::memset(&stList, 0, sizeof(stList));
    // The library counts channels from 0, this class from 1.
    if (ia_ioctrl_v2(m_nChannel - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &stList) != 0)
        return true;
    // The count comes from the library and is capped to the array's size, so the loop cannot read
    // past cmd_list.
    int nCount = stList.cmd_cnt < IA_DYNAMIC_CMD_MAX ? stList.cmd_cnt : IA_DYNAMIC_CMD_MAX;
    bool bListed = false;
    for (int i = 0; i < nCount; ++i)
        bListed = bListed || stList.cmd_list[i] == static_cast<int>(p_nIaCmd);
    if (!bListed)
        return true;
    ia_dynamic_params_attr_st stAttr;
    std::memset(&stAttr, 0, sizeof(stAttr));
    if (ia_ioctrl_v2(m_nChannel - 1, static_cast<int>(p_nIaCmd), IA_CMD_OPT_GET_PARAM_RNAGE,
                     &stAttr) != 0)
        return true;
    // Type 0 is a list of single values, so min_val and max_val are not consulted for it; any
    // other type is judged by its inclusive limits.
    if (stAttr.param_type == 0) {
        int nItems =
            stAttr.items_cnt < IA_DYNAMIC_ITEM_MAX ? stAttr.items_cnt : IA_DYNAMIC_ITEM_MAX;
        for (int i = 0; i < nItems; ++i) {
            if (stAttr.item[i] == p_nValue)
                return true;
        }
        p_strWhy = "not in the sensor's list";
        return false;
    }
    if (p_nValue < stAttr.min_val || p_nValue > stAttr.max_val) {
        p_strWhy = "outside the sensor's range " + std::to_string(stAttr.min_val) + ".." +
                   std::to_string(stAttr.max_val);
        return false;
    }
    return true;
}

// Checks in the order catalogue and style control, values the style allows, then the sensor
// itself. The library is therefore asked only about values that the style already accepts, and
// p_strWhy names the first check that failed.
bool SensorOnvifImaging::valueAllowed(u32 p_nKey, int p_nValue, std::string& p_strWhy)
{
    const SensorKeyInfo* pInfo = findSensorKeyInfo(p_nKey);
    const Control* pControl = control(p_nKey);
    if (pInfo == nullptr || !pInfo->bInMap || pControl == nullptr) {
        p_strWhy = "this sensor has no such setting";
        return false;
    }
    if (!pControl->allows(p_nValue)) {
        p_strWhy = "not among the values the sensor's style allows";
        return false;
    }
    // A command number of 0 leaves nothing to ask the library about, so the style's verdict is
    // final.
    return pInfo->nIaCmd == 0 || sensorAllows(pInfo->nIaCmd, p_nValue, p_strWhy);
}

// Turns one setting from its ONVIF text into a key and value, and checks that value before handing
// it out. p_stKeyVal is complete only when no fault is returned, as its key is filled in before
// the value is known.
SensorOnvifFault SensorOnvifImaging::keyValueOf(const SensorOnvifMapRow& p_stRow,
                                                const SensorOnvifSetting& p_stSet,
                                                KeyVal& p_stKeyVal)
{
    u32 nKey = sensorOnvifRowKey(p_stRow);
    const Control* pControl = nKey != 0 ? control(nKey) : nullptr;
    if (pControl == nullptr)
        return settingsInvalid(p_stSet.strPath + ": this sensor has no such setting");
    p_stKeyVal.key = nKey;
    int nValue = 0;
    if (p_stRow.eKind == SENSOR_ONVIF_MODE) {
        int nCurrent = 0;
        bool bHasCurrent = m_objController.getParameter(static_cast<int>(nKey), nCurrent);
        bool bFound = false;
        // The key's present value when it already reads as the token, else the token's
        // first value the style allows.
        for (size_t i = 0; i < p_stRow.nModes && !bFound; ++i) {
            const SensorOnvifModePair& stPair = p_stRow.pModes[i];
            // Keeps a finer choice that the token cannot express: with exposure mode 3 in force,
            // setting "AUTO" sends 3 again and does not fall back to 0.
            if (p_stSet.strValue == stPair.szToken && bHasCurrent && stPair.nKeyValue == nCurrent) {
                nValue = nCurrent;
                bFound = true;
            }
        }
        // The order of the pairs is the order of preference. For white balance "AUTO" this tries 0
        // first and then the presets 1 to 4, taking the first one allowed.
        for (size_t i = 0; i < p_stRow.nModes && !bFound; ++i) {
            const SensorOnvifModePair& stPair = p_stRow.pModes[i];
            if (p_stSet.strValue == stPair.szToken && pControl->allows(stPair.nKeyValue)) {
                nValue = stPair.nKeyValue;
                bFound = true;
            }
        }
        if (!bFound)
            return settingsInvalid(p_stSet.strPath + ": '" + p_stSet.strValue +
                                   "' is not a mode this sensor offers");
    } else {
        double dValue = 0;
        if (!readNumber(p_stSet.strValue, dValue))
            return settingsInvalid(p_stSet.strPath + ": '" + p_stSet.strValue + "' is no number");
        double dKeyValue = 0;
        if (p_stRow.eKind == SENSOR_ONVIF_LEVEL) {
            int nMin = 0, nMax = 0;
            controlBounds(*pControl, nMin, nMax);
            if (dValue < 0 || dValue > 1)
                return settingsInvalid(p_stSet.strPath + ": " + p_stSet.strValue +
                                       " is outside 0..1");
            // Maps the fraction onto the control's bounds: 0.5 of 0..255 is 127.5, which the
            // rounding below turns into 128.
            dKeyValue = nMin + dValue * (nMax - nMin);
        } else {
            dKeyValue = dValue / p_stRow.dScale;
        }
        // Has to come before the conversion to int, which could not represent a larger number.
        if (dKeyValue < INT32_MIN || dKeyValue > INT32_MAX)
            return settingsInvalid(p_stSet.strPath + ": " + p_stSet.strValue + " is out of range");
        // A number the key cannot hold is refused rather than rounded; a level is a fraction of
        // the range and lands on the nearest step of it.
        if (p_stRow.eKind == SENSOR_ONVIF_NUMBER &&
            std::fabs(dKeyValue - std::round(dKeyValue)) > kValueTolerance)
            return settingsInvalid(p_stSet.strPath + ": " + p_stSet.strValue +
                                   " is between two values the key can hold");
        nValue = static_cast<int>(std::lround(dKeyValue));
    }
    std::string strWhy;
    // The check runs on the final key value, after scaling and rounding, and also covers a mode
    // value that was kept from the present state.
    if (!valueAllowed(nKey, nValue, strWhy))
        return settingsInvalid(p_stSet.strPath + ": " + p_stSet.strValue + " " + strWhy);
    p_stKeyVal.value = nValue;
    return SensorOnvifFault();
}

// Works in two phases: every setting is converted and checked first, and only then are all of them
// sent in a single call. One bad setting therefore returns its fault before anything reaches the
// controller.
SensorOnvifFault SensorOnvifImaging::setImagingSettings(
    const std::string& p_strToken, const std::vector<SensorOnvifSetting>& p_vecSettings,
    bool p_bForcePersistence)
{
    SensorOnvifFault stFault = checkToken(p_strToken);
    if (stFault.failed())
        return stFault;
    std::vector<KeyVal> vecKeyVals;
    for (const SensorOnvifSetting& stSet : p_vecSettings) {
        const SensorOnvifMapRow* pRow = findSensorOnvifRow(stSet.strPath);
        if (pRow == nullptr)
            return settingsInvalid(stSet.strPath + ": no key carries this setting");
        KeyVal stKeyVal{0, 0};
        stFault = keyValueOf(*pRow, stSet, stKeyVal);
        if (stFault.failed())
            return stFault;
        // Duplicates are found by key, not by path, so two paths leading to one key would be
        // refused as well.
        for (const KeyVal& stEarlier : vecKeyVals) {
            if (stEarlier.key == stKeyVal.key)
                return settingsInvalid(stSet.strPath + ": given twice");
        }
        vecKeyVals.push_back(stKeyVal);
    }
    // An empty list sends nothing but is no fault, and storing can still be requested with it.
    if (!vecKeyVals.empty()) {
        int nResult = m_objController.setParameters(vecKeyVals.data(),
                                                    static_cast<u32>(vecKeyVals.size()), true);
        // The message negates a non-zero result to name the refused key, so a result of -12 is
        // reported as key 12.
        if (nResult != 0)
            return fault("Receiver", "ter:Action", "ter:SettingsInvalid",
                         "the sensor refused key " + std::to_string(-nResult));
    }
    // Storing comes last, after the values are in force. A failure here does not take them back,
    // which is why the fault says they were applied.
    if (p_bForcePersistence && m_objController.flush() != 0)
        return fault("Receiver", "ter:Action", "ter:SettingsInvalid",
                     "the settings were applied but could not be stored");
    return SensorOnvifFault();
}

// Also serves move, stop and getStatus as their token and lens check. A channel without a focus
// lens is a success with bHasLens unset, so those callers have to test the flag themselves.
SensorOnvifFault SensorOnvifImaging::getMoveOptions(const std::string& p_strToken,
                                                    SensorOnvifMoveOptions& p_stOptions)
{
    // Reset before any check, so a fault never leaves values of an earlier call in the result.
    p_stOptions = SensorOnvifMoveOptions();
    SensorOnvifFault stFault = checkToken(p_strToken);
    if (stFault.failed())
        return stFault;
    const SensorKeyInfo* pInfo = findSensorKeyInfoByName(kFocusPositionKey);
    const Control* pControl = pInfo != nullptr ? control(pInfo->nKey) : nullptr;
    if (pControl == nullptr || !pControl->bHasRange)
        return SensorOnvifFault();
    int nMin = 0, nMax = 0;
    controlBounds(*pControl, nMin, nMax);
    // A range whose ends are equal leaves no room to move and counts as having no lens.
    p_stOptions.bHasLens = nMax > nMin;
    p_stOptions.dMin = nMin;
    p_stOptions.dMax = nMax;
    return SensorOnvifFault();
}

// Checks the lens first, then drives it by direction for a continuous move or to a target position
// for the other kinds. Success means that the controller accepted the command; getStatus tells
// whether the motor is still running.
SensorOnvifFault SensorOnvifImaging::move(const std::string& p_strToken,
                                          const SensorOnvifMove& p_stMove)
{
    SensorOnvifMoveOptions stOptions;
    SensorOnvifFault stFault = getMoveOptions(p_strToken, stOptions);
    if (stFault.failed())
        return stFault;
    if (!stOptions.bHasLens)
        return fault("Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource",
                     "this channel has no focus lens");
    // Needed ahead of the limits below: a NaN compares false with both of them and would slip
    // through to the rounding.
    if (!std::isfinite(p_stMove.dValue))
        return settingsInvalid("the move's value is no number");
    bool bDone = false;
    if (p_stMove.eKind == SENSOR_ONVIF_MOVE_CONTINUOUS) {
        // The lens moves in steps: a continuous move is one step in the speed's direction.
        if (p_stMove.dValue > 0)
            bDone = m_objController.focusFar();
        else if (p_stMove.dValue < 0)
            bDone = m_objController.focusNear();
        else
            bDone = true;
    } else {
        double dTarget = p_stMove.dValue;
        // A relative value is a signed distance from the present position: at 300, a move by -50
        // aims for 250. An absolute value is the target as it stands.
        if (p_stMove.eKind == SENSOR_ONVIF_MOVE_RELATIVE) {
            int nPosition = 0;
            if (!m_objController.getFocusValue(nPosition))
                return fault("Receiver", "ter:Action", "ter:SettingsInvalid",
                             "the lens's position could not be read");
            dTarget += nPosition;
        }
        // A target beyond the lens's limits is refused, not clamped, so a relative move near an
        // end can fail where a smaller one would succeed.
        if (dTarget < stOptions.dMin || dTarget > stOptions.dMax)
            return settingsInvalid("focus position " + numberText(dTarget) + " is outside " +
                                   numberText(stOptions.dMin) + ".." + numberText(stOptions.dMax));
        // Both limits are whole numbers, so rounding a target between them cannot carry it
        // outside.
        bDone = m_objController.setFocusValue(static_cast<int>(std::lround(dTarget)));
    }
    if (!bDone)
        return fault("Receiver", "ter:Action", "ter:SettingsInvalid", "the lens refused the move");
    return SensorOnvifFault();
}

// Only validates the token and the lens; no command is sent to the controller.
SensorOnvifFault SensorOnvifImaging::stop(const std::string& p_strToken)
{
    SensorOnvifMoveOptions stOptions;
    SensorOnvifFault stFault = getMoveOptions(p_strToken, stOptions);
    if (stFault.failed())
        return stFault;
    if (!stOptions.bHasLens)
        return fault("Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource",
                     "this channel has no focus lens");
    // Every move is a step or a position the lens reaches by itself: nothing keeps moving.
    return SensorOnvifFault();
}

// The position is required and its failure is a fault. The movement state is optional: if it
// cannot be had, the call still succeeds and reports "UNKNOWN".
SensorOnvifFault SensorOnvifImaging::getStatus(const std::string& p_strToken,
                                               SensorOnvifFocusStatus& p_stStatus)
{
    p_stStatus = SensorOnvifFocusStatus();
    SensorOnvifMoveOptions stOptions;
    SensorOnvifFault stFault = getMoveOptions(p_strToken, stOptions);
    if (stFault.failed())
        return stFault;
    if (!stOptions.bHasLens)
        return fault("Receiver", "ter:ActionNotSupported", "ter:NoImagingForSource",
                     "this channel has no focus lens");
    int nPosition = 0;
    if (!m_objController.getFocusValue(nPosition))
        return fault("Receiver", "ter:Action", "ter:SettingsInvalid",
                     "the lens's position could not be read");
    p_stStatus.dPosition = nPosition;
    // The library tells whether the position command is still running: non-zero while the
    // motor moves.
    const SensorKeyInfo* pInfo = findSensorKeyInfoByName(kFocusPositionKey);
    int nRunning = 0;
    // The test for nullptr must stay first, as the command number is taken from the catalogue
    // entry.
    if (pInfo == nullptr ||
        !m_objController.getCmdExecStatus(static_cast<int>(pInfo->nIaCmd), nRunning))
        p_stStatus.strMoveStatus = "UNKNOWN";
    else
        p_stStatus.strMoveStatus = nRunning != 0 ? "MOVING" : "IDLE";
    return SensorOnvifFault();
}

}  // namespace sensoronvif
