// Per-channel system configuration: module copy, scheme count, device type and merged style.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/SensorDeviceTypes.h"
#include "config/SensorMergedStyle.h"
#include "config/sensor.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/SystemInfoParser.h"
#include "storage/SensorFile.h"

namespace {

// Placeholder of the carried module texts that the library never reads.
const char* const MODULE_TEXT_PLACEHOLDER = "xxx";

// Which documents a device type draws its settings page from.
struct DeviceTypeStyle {
    int nDeviceType;
    bool bPlainStyle;         // the generic style; the others take the dome style
    bool bThermalOnChannel2;  // channel 2 shows the thermal sensor
};

// The device types the library accepts, with their document choice.
const DeviceTypeStyle DEVICE_TYPE_STYLES[] = {
    {DeviceType::IPCAMERA, true, false},
    {DeviceType::IPDOME, false, false},
    {DeviceType::LPR, true, false},
    {DeviceType::FACE_DETECT, true, false},
    {DeviceType::VEHICLE_DETECT, true, false},
    {DeviceType::THERMAL_DEVICE, true, true},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE, true, true},
    {DeviceType::FISHEYE, true, false},
    {DeviceType::AIMULTI_OBJECT_DETECT, true, false},
    {DeviceType::BINOCULAR_DEVICE, true, true},
    {DeviceType::HUMAN_TEMPERATURE, true, false},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE, false, true},
    {DeviceType::DOMECORE, false, false},
    {DeviceType::IPP, true, false},
    {DeviceType::THERMAL_IPDOME, false, true},
    {DeviceType::DOMECORE_THERMAL_DEVICE, false, false},
};

// The style document and its diversity document of one family.
struct StyleDocumentPair {
    const char* szStyle;
    const char* szDiversity;
};

const StyleDocumentPair PLAIN_DOCUMENTS = {SENSOR_STYLE_FILE, SENSOR_STYLE_DIVERSITY_FILE};
const StyleDocumentPair DOME_DOCUMENTS = {SENSOR_DOME_STYLE_FILE, SENSOR_DOME_STYLE_DIVERSITY_FILE};
const StyleDocumentPair THERMAL_DOCUMENTS = {SENSOR_THERMAL_STYLE_FILE,
                                             SENSOR_THERMAL_STYLE_DIVERSITY_FILE};

// The check below names the machine file as field logs know it, so the path is written out
// there; this keeps that text the same path as the paths header's.
constexpr bool sameText(const char* p_szLeft, const char* p_szRight)
{
    return *p_szLeft == *p_szRight && (*p_szLeft == '\0' || sameText(p_szLeft + 1, p_szRight + 1));
}
static_assert(sameText("/mnt/mtd/code/factory_setting/machineinfo.ini", SENSOR_MACHINE_INFO_FILE),
              "the machine file of the check is the paths header's");

const DeviceTypeStyle* findDeviceType(int p_nDeviceType)
{
    for (const DeviceTypeStyle& stRow : DEVICE_TYPE_STYLES) {
        if (stRow.nDeviceType == p_nDeviceType) {
            return &stRow;
        }
    }
    return nullptr;
}

}  // namespace

bool deviceHasThermalChannel(int p_nDeviceType)
{
    const DeviceTypeStyle* pRow = findDeviceType(p_nDeviceType);
    return pRow != nullptr && pRow->bThermalOnChannel2;
}

namespace {

// A document that gave no text at all (missing, empty or unreadable) leaves the channel without
// the rows it describes.
void noteUnreadDocument(const char* p_szText, const std::string& p_strFileName)
{
    if (p_szText == nullptr || p_szText[0] == '\0')
        noteStyleReadFailure(p_strFileName + " is missing, empty or unreadable");
}

// Unknown device types take the dome documents.
const StyleDocumentPair& chooseDocuments(int p_nChannelID, int p_nDeviceType)
{
    const DeviceTypeStyle* pRow = findDeviceType(p_nDeviceType);
    if (pRow == nullptr) {
        return DOME_DOCUMENTS;
    }
    if (p_nChannelID == SENSOR_THERMAL_CHANNEL && pRow->bThermalOnChannel2) {
        return THERMAL_DOCUMENTS;
    }
    return pRow->bPlainStyle ? PLAIN_DOCUMENTS : DOME_DOCUMENTS;
}

// Copies a host text into a fixed field, cut to the field with its terminator kept.
template <size_t N>
void copyField(char (&p_szField)[N], const std::string& p_strText)
{
    const size_t nLen = std::min(p_strText.size(), N - 1);
    memcpy(p_szField, p_strText.data(), nLen);
    p_szField[nLen] = '\0';
}

// Room of a document and its terminator; a failed length reads as an empty document.
size_t documentRoom(INT64 p_nLen)
{
    return p_nLen > 0 ? static_cast<size_t>(p_nLen) + 1 : 1;
}

// A zeroed buffer for a whole document and its room (the length is asked anew for the
// allocation and the clearing, as the field logs count the failed opens of a missing file).
char* allocDocument(const std::string& p_strFileName, size_t& p_nRoom)
{
    p_nRoom = documentRoom(getFileLen(p_strFileName.c_str()));
    char* pText = static_cast<char*>(malloc(p_nRoom));
    if (pText != nullptr) {
        // A file that grew since the allocation must not clear past the buffer.
        memset(pText, 0, std::min(p_nRoom, documentRoom(getFileLen(p_strFileName.c_str()))));
    }
    return pText;
}

// The length a document is loaded with: the file's, but never more than its buffer holds
// besides the terminator, should the file have grown since the allocation.
INT64 boundedFileLen(const char* p_szFileName, size_t p_nRoom)
{
    return std::min<INT64>(getFileLen(p_szFileName), static_cast<INT64>(p_nRoom) - 1);
}

void fillModuleConfig(const ModuleConfigure& p_objModuleConfigure, ModuleConfig* p_pModule)
{
    copyField(p_pModule->szTextA, MODULE_TEXT_PLACEHOLDER);
    copyField(p_pModule->szTextB, MODULE_TEXT_PLACEHOLDER);
    p_pModule->nModuleId = p_objModuleConfigure.getModuleId();
    copyField(p_pModule->szDetail, p_objModuleConfigure.getDetail());
    copyField(p_pModule->szParameters, p_objModuleConfigure.getParameters());
}

}  // namespace

int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure,
                SysConfig* p_stSysConf)
{
    MachineInfo machineInfo;
    return initSysConf(p_nChannelID, p_objModuleConfigure, p_stSysConf, machineInfo);
}

int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure,
                SysConfig* p_stSysConf, MachineInfo& machineInfo)
{
    memset(p_stSysConf, 0, sizeof(*p_stSysConf));
    clearStyleReadFailure();
    fillModuleConfig(p_objModuleConfigure, &p_stSysConf->moduleConfig);

    if (SNS_SUCCESS != getDetailFieldTou32(p_stSysConf->moduleConfig.szDetail, "max_scheme",
                                           &p_stSysConf->nSchemeSum)) {
        p_stSysConf->nSchemeSum = SENSOR_SCHEME_SUM_DEFAULT;
    }
    // A negative value arrives here as a huge unsigned number; either would make init lay out
    // tables it cannot hold.
    SENSOR_ASSERT(p_stSysConf->nSchemeSum <= SENSOR_SCHEME_SUM_MAX,
                  "max_scheme(%d) out of range 0..%d, using %d schemes\n",
                  static_cast<int>(p_stSysConf->nSchemeSum), SENSOR_SCHEME_SUM_MAX,
                  SENSOR_SCHEME_SUM_DEFAULT);
    if (p_stSysConf->nSchemeSum > SENSOR_SCHEME_SUM_MAX) {
        p_stSysConf->nSchemeSum = SENSOR_SCHEME_SUM_DEFAULT;
    }

    // The machine file is read under the process's root; the check names the camera's path.
    const bool bMachineRead = SystemInfoParser::parseMachineInfo(
        sensorPath("/mnt/mtd/code/factory_setting/machineinfo.ini"), machineInfo);
    SENSOR_ASSERT_TEXT(bMachineRead,
                       "SystemInfoParser::parseMachineInfo(\"/mnt/mtd/code/factory_setting/"
                       "machineinfo.ini\", machineInfo)");
    p_stSysConf->nDeviceType = machineInfo.getDeviceType();
    SENSOR_ASSERT(DeviceType::IPCAMERA == p_stSysConf->nDeviceType ||
                      DeviceType::FACE_DETECT == p_stSysConf->nDeviceType ||
                      DeviceType::VEHICLE_DETECT == p_stSysConf->nDeviceType ||
                      DeviceType::AIMULTI_OBJECT_DETECT == p_stSysConf->nDeviceType ||
                      DeviceType::IPDOME == p_stSysConf->nDeviceType ||
                      DeviceType::LPR == p_stSysConf->nDeviceType ||
                      DeviceType::IPP == p_stSysConf->nDeviceType ||
                      DeviceType::HUMAN_TEMPERATURE == p_stSysConf->nDeviceType ||
                      DeviceType::THERMAL_DEVICE == p_stSysConf->nDeviceType ||
                      DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE == p_stSysConf->nDeviceType ||
                      DeviceType::FISHEYE == p_stSysConf->nDeviceType ||
                      DeviceType::DOMECORE == p_stSysConf->nDeviceType ||
                      DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE == p_stSysConf->nDeviceType ||
                      DeviceType::BINOCULAR_DEVICE == p_stSysConf->nDeviceType ||
                      DeviceType::THERMAL_IPDOME == p_stSysConf->nDeviceType ||
                      DeviceType::DOMECORE_THERMAL_DEVICE == p_stSysConf->nDeviceType,
                  "machineinfo, devicetype(%d) error, must be 1 or 4 or 8 or 9 or 13\n",
                  p_stSysConf->nDeviceType);

    const StyleDocumentPair& stDocuments = chooseDocuments(p_nChannelID, p_stSysConf->nDeviceType);
    const std::string strStyleFileName = sensorPath(stDocuments.szStyle);
    INT64 nStyleLen = 0;
    if (loadWholeFile(strStyleFileName.c_str(), &p_stSysConf->szUIStyle, &nStyleLen) == 0) {
        // Read with one open; the check is the one of the step-by-step load below.
        SENSOR_ASSERT_TEXT(static_cast<int>(nStyleLen) > 0,
                           "loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                           "getFileLen(strStyleFileName.c_str())) > 0");
    } else {
        size_t nStyleRoom = 0;
        p_stSysConf->szUIStyle = allocDocument(strStyleFileName, nStyleRoom);
        // The length is bounded to the buffer.
        const INT64 nLen = boundedFileLen(strStyleFileName.c_str(), nStyleRoom);
        const int nLoaded = loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, nLen);
        SENSOR_ASSERT_TEXT(nLoaded > 0,
                           "loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                           "getFileLen(strStyleFileName.c_str())) > 0");
    }

    noteUnreadDocument(p_stSysConf->szUIStyle, strStyleFileName);

    const std::string strStyleDivFileName = sensorPath(stDocuments.szDiversity);
    char* ui_styleDiversity = nullptr;
    INT64 nDiversityLen = 0;
    if (loadWholeFile(strStyleDivFileName.c_str(), &ui_styleDiversity, &nDiversityLen) == 0) {
        SENSOR_ASSERT_TEXT(static_cast<int>(nDiversityLen) > 0,
                           "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                           "getFileLen(strStyleDivFileName.c_str())) > 0");
    } else {
        size_t nDiversityRoom = 0;
        ui_styleDiversity = allocDocument(strStyleDivFileName, nDiversityRoom);
        const INT64 nLen = boundedFileLen(strStyleDivFileName.c_str(), nDiversityRoom);
        const int nLoaded = loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, nLen);
        SENSOR_ASSERT_TEXT(nLoaded > 0,
                           "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                           "getFileLen(strStyleDivFileName.c_str())) > 0");
    }

    noteUnreadDocument(ui_styleDiversity, strStyleDivFileName);

    const int nMerged = mergeStyle(p_nChannelID, &p_stSysConf->moduleConfig,
                                   &p_stSysConf->szUIStyle, ui_styleDiversity);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nMerged,
                       "SNS_SUCCESS == mergeStyle(p_nChannelID,&p_stSysConf->moduleConfig, "
                       "&p_stSysConf->szUIStyle, ui_styleDiversity)");
    free(ui_styleDiversity);
    return 0;
}

void uinitSysConf(SysConfig* p_stSysConf)
{
    if (p_stSysConf == nullptr) {
        return;
    }
    if (p_stSysConf->pstUIFile != nullptr) {
        for (u32 i = 0; i < p_stSysConf->nUIFileSum; ++i) {
            free(p_stSysConf->pstUIFile[i].szCommonFile);
            free(p_stSysConf->pstUIFile[i].szLanguageFile);
            p_stSysConf->pstUIFile[i].szCommonFile = nullptr;
            p_stSysConf->pstUIFile[i].szLanguageFile = nullptr;
        }
    }
    free(p_stSysConf->szUIStyle);
    p_stSysConf->szUIStyle = nullptr;
}
