// Start-up and shut-down of a controller: init builds a whole channel, uinit takes it down again.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <glob.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "config/SensorKeys.h"
#include "config/SensorMergedStyle.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "controller/SensorKeyCatalogue.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "storage/SensorFile.h"

namespace {

// The scheme of an LPR camera that starts with plate-reading values (the catalogue's LPR
// defaults) instead of the factory's.
const u32 kLprScheme = 1;

// Room of a rooted file path: whatever the system can open, so that a long root is never cut.
const size_t kPathLen = PATH_MAX;
// The schemes the ordinary removal pattern covers (0 to 3).
const u32 kPatternSchemes = 4;

// Markers of the module detail text.
const char* const kLimitedIrMarker = "(isInfrared=17)";
const char* const kInfraredOffMarker = "(isInfrared=0)";
const char* const kInfraredOnMarker = "(isInfrared=1)";
const char* const kLensIdItem = "lensId";

// Models whose small streams cannot carry the beaway overlay.
const char* const kBeawayLimitedModels[] = {"Hi3516AV200", "Hi3516AV200Thermal"};
// Encoder type of those streams, and the largest height that cannot carry it.
const int kBeawayLimitedEncoder = 1;
const int kBeawayMaxLimitedHeight = 255;

// A parameter file holds one record per table row (at most the map's 165 keys); a file far
// longer than that is not one, and only its start is looked at.
const u32 kMaxSchemeFileRecords = 1024;

// The display flags of a fresh start (the constructor's): every init reads the factory rows
// with these, so a reset lays out the same rows and writes the same files as a first start,
// whatever the video module later hides.
const bool kFreshShowWDR = true;
const bool kFreshShowLDC = true;

// What "rm -rf" does with one path: a directory with its contents (a link is removed, not
// followed); nothing there is no error. False when something could not be removed.
bool removeTree(const std::string& p_strPath)
{
    struct stat stInfo;
    if (::lstat(p_strPath.c_str(), &stInfo) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(stInfo.st_mode))
        return ::unlink(p_strPath.c_str()) == 0 || errno == ENOENT;
    bool bRemoved = true;
    if (DIR* pDir = ::opendir(p_strPath.c_str())) {
        while (struct dirent* pEntry = ::readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != "..")
                bRemoved = removeTree(p_strPath + "/" + strName) && bRemoved;
        }
        ::closedir(pDir);
    } else {
        bRemoved = false;
    }
    return (::rmdir(p_strPath.c_str()) == 0 || errno == ENOENT) && bRemoved;
}

// The text as a glob(3) pattern that matches only itself.
std::string globLiteral(const std::string& p_strText)
{
    std::string strPattern;
    for (char c : p_strText) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            strPattern += '\\';
        strPattern += c;
    }
    return strPattern;
}

// What "rm -rf" does with a pattern: every match removed, directories with their contents;
// no match is no error. False when a match could not be removed.
bool removeMatching(const std::string& p_strPattern)
{
    glob_t stMatches;
    std::memset(&stMatches, 0, sizeof(stMatches));
    int nResult = glob(p_strPattern.c_str(), 0, nullptr, &stMatches);
    bool bRemoved = nResult == 0 || nResult == GLOB_NOMATCH;
    for (size_t i = 0; nResult == 0 && i < stMatches.gl_pathc; ++i)
        bRemoved = removeTree(stMatches.gl_pathv[i]) && bRemoved;
    globfree(&stMatches);
    return bRemoved;
}

bool isBeawayLimitedModel(const std::string& p_strModel)
{
    for (const char* szModel : kBeawayLimitedModels) {
        if (p_strModel == szModel)
            return true;
    }
    return false;
}

// False when the detail text names no fitted lens: no item, no '=', no ')' after it, or id 0.
bool detailHasLens(const std::string& p_strDetail)
{
    size_t nItem = p_strDetail.find(kLensIdItem);
    if (nItem == std::string::npos)
        return false;
    size_t nEqual = p_strDetail.find('=', nItem);
    if (nEqual == std::string::npos || p_strDetail.find(')', nEqual) == std::string::npos)
        return false;
    return std::atoi(p_strDetail.c_str() + nEqual + 1) != 0;
}

// The n-th row of a key takes the n-th record of that key (n counting from 0); rows without
// one keep their value. Every file the library writes holds the table's rows in the table's
// order, so the records and the rows are walked in step: while their keys agree, the n-th row
// of a key is the n-th record of it. Records in another order (or with other keys) are matched
// by key through the positions of each key's records, rather than a scan of the file per row.
void takeRecordsByKey(const std::vector<KeyVal>& p_vecRecords, KeyVal* p_pTable, u32 p_nRows)
{
    const u32 nInStep = static_cast<u32>(std::min<size_t>(p_vecRecords.size(), p_nRows));
    u32 nAgreed = 0;
    while (nAgreed < nInStep && p_vecRecords[nAgreed].key == p_pTable[nAgreed].key)
        ++nAgreed;
    if (nAgreed == nInStep) {
        // Fewer records: all of them are in place; the rows past their end keep their value.
        for (u32 i = 0; i < nInStep; ++i)
            p_pTable[i].value = p_vecRecords[i].value;
        return;
    }
    std::unordered_map<u32, std::vector<u32>> mapPositions;
    mapPositions.reserve(p_vecRecords.size());
    for (u32 i = 0; i < p_vecRecords.size(); ++i)
        mapPositions[p_vecRecords[i].key].push_back(i);
    std::unordered_map<u32, u32> mapSeen;
    mapSeen.reserve(p_nRows);
    for (u32 i = 0; i < p_nRows; ++i) {
        const u32 nNth = mapSeen[p_pTable[i].key]++;
        auto it = mapPositions.find(p_pTable[i].key);
        if (it != mapPositions.end() && nNth < it->second.size())
            p_pTable[i].value = p_vecRecords[it->second[nNth]].value;
    }
}

void setFirstRow(KeyVal* p_pTable, u32 p_nRows, const KeyVal& p_stValue)
{
    for (u32 i = 0; i < p_nRows; ++i) {
        if (p_pTable[i].key == p_stValue.key) {
            p_pTable[i].value = p_stValue.value;
            return;
        }
    }
}

}  // namespace

void ISensorController::formatSchemePath(int p_nScheme, char* p_szPath, u32 p_nSize) const
{
    std::string strPath = paramFilePath(m_nCameraID, p_nScheme, m_bThermal);
    std::snprintf(p_szPath, p_nSize, "%s", strPath.c_str());
}

bool ISensorController::removeSchemeFiles()
{
    // The files the removal command of the field names, "rm -rf <pattern>": matched and removed
    // here, in this process, so that a removal can never outlive a caller killed during it
    // and later delete the files the next start has just created. The root is taken
    // literally; only the pattern's own wildcards match.
    char szPattern[kPathLen];
    if (m_bThermal)
        std::snprintf(szPattern, sizeof(szPattern), "%s", SENSOR_THERMAL_PARAM_FILES_PATTERN);
    else
        std::snprintf(szPattern, sizeof(szPattern), SENSOR_PARAM_FILES_PATTERN, m_nCameraID);
    bool bRemoved = removeMatching(globLiteral(sensorPath("")) + szPattern);

    // Schemes past the pattern's 0 to 3: each by its own name, nothing else can be reached.
    for (u32 i = kPatternSchemes; i < m_stSysConf.nSchemeSum; ++i) {
        std::string strPath = paramFilePath(m_nCameraID, static_cast<int>(i), m_bThermal);
        bRemoved = removeTree(strPath) && bRemoved;
    }
    return bRemoved;
}

void ISensorController::layoutSchemeTables()
{
    // The style may list more controls than there is room for; the rest were not read.
    if (m_nKeyValSum > m_nKeyCmdSum)
        m_nKeyValSum = m_nKeyCmdSum;
    // layoutTables takes the factory rows over into table S, frees the separate buffer and
    // allocates the scratch table.
    layoutTables(m_stSysConf.nSchemeSum, m_pFctKeyVal, m_nKeyValSum);
}

void ISensorController::readModuleDetail(const MachineInfo& p_objMachineInfo)
{
    DeviceType objDeviceType = p_objMachineInfo.getDeviceType();
    std::string strDetail = m_stSysConf.moduleConfig.szDetail;
    if (strDetail.find(kLimitedIrMarker) != std::string::npos) {
        std::printf("#### m_bisLimitedIrPower is true!\n");
        m_bisLimitedIrPower = true;
    }
    if (!detailHasLens(strDetail))
        m_bHasLens = false;
    if (DeviceType::LPR == objDeviceType &&
        strDetail.find(kInfraredOffMarker) == std::string::npos &&
        strDetail.find(kInfraredOnMarker) == std::string::npos)
        m_bLprMode = true;
}

void ISensorController::loadSchemeByKey(u32 p_nScheme, const char* p_szPath)
{
    // Rows the file lacks keep the factory value, so a short file or one written under another
    // row count never leaves a row undefined or puts a record into another key's row.
    KeyVal* pTable = m_ppUserKeyVal[p_nScheme];
    std::memcpy(pTable, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));

    INT64 nLength = getFileLen(p_szPath);
    u32 nRecords = nLength > 0 ? static_cast<u32>(nLength / static_cast<INT64>(sizeof(KeyVal))) : 0;
    if (nLength / static_cast<INT64>(sizeof(KeyVal)) > kMaxSchemeFileRecords)
        nRecords = kMaxSchemeFileRecords;
    if (nRecords == 0)
        return;
    std::vector<KeyVal> vecRecords(nRecords);
    std::string strPath = p_szPath;
    if (SNS_SUCCESS != keyValFromFile(&strPath[0], vecRecords.data(), nRecords))
        return;
    takeRecordsByKey(vecRecords, pTable, m_nKeyValSum);
}

bool ISensorController::loadExistingScheme(u32 p_nScheme, const char* p_szPath)
{
    std::vector<KeyVal> vecRecords;
    if (loadKeyValRecords(p_szPath, vecRecords, kMaxSchemeFileRecords) != 0)
        return false;
    if (vecRecords.size() < m_nKeyValSum) {
        // Short or empty: its records are taken by key below all the same, and the reader's
        // own size check tells the field log which file fell short and by how much.
        std::vector<KeyVal> vecCheck(m_nKeyValSum);
        std::string strPath = p_szPath;
        keyValFromFile(&strPath[0], vecCheck.data(), m_nKeyValSum);
    }
    KeyVal* pTable = m_ppUserKeyVal[p_nScheme];
    std::memcpy(pTable, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    takeRecordsByKey(vecRecords, pTable, m_nKeyValSum);
    return true;
}

bool ISensorController::prepareSchemeFile(u32 p_nScheme)
{
    char szTmp[kPathLen];
    formatSchemePath(static_cast<int>(p_nScheme), szTmp, sizeof(szTmp));
    // A power cut between the write of a temporary sibling and its rename leaves the sibling.
    removeStaleTemporaries(szTmp);
    u32 nSchemeSum = m_stSysConf.nSchemeSum;
    // A file that exists and reads whole is loaded with one open; anything else takes the steps
    // below, which create it or report what is wrong with it.
    if (loadExistingScheme(p_nScheme, szTmp)) {
        readSchemeMode(p_nScheme);
        return true;
    }
    if (m_bStyleUnread && access(szTmp, F_OK) != 0) {
        // Created from a table that lacks rows, the file would be written again from the
        // whole style only after its next version change: it waits for a start that reads it.
        std::memcpy(m_ppUserKeyVal[p_nScheme], m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
        readSchemeMode(p_nScheme);
        return false;
    }
    bool bStored = true;
    bool bWritten = false;
    if (access(szTmp, F_OK) != 0) {
        KeyVal* pSource = m_pFctKeyVal;
        if (!m_bLprMode && p_nScheme == 0) {
            // Kept in the factory table, so every file created after this one starts fixed too.
            setKeyValToCache(nSchemeSum, KEY_SCHEME_MODE, SENSOR_SCHEME_FIXED, true);
        } else if (m_bLprMode && p_nScheme == kLprScheme) {
            std::memcpy(m_pstKeyValCopy, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
            u32 nCatalogueRows = 0;
            const SensorKeyInfo* pCatalogue = sensorKeyCatalogue(nCatalogueRows);
            for (u32 i = 0; i < nCatalogueRows; ++i) {
                if (pCatalogue[i].bHasLprDefault) {
                    KeyVal stValue = {pCatalogue[i].nKey, pCatalogue[i].nLprDefault};
                    setFirstRow(m_pstKeyValCopy, m_nKeyValSum, stValue);
                }
            }
            pSource = m_pstKeyValCopy;
        }
        bStored = SNS_SUCCESS == keyValToFile(szTmp, pSource, m_nKeyValSum);
        bWritten = bStored;
    }
    // A file just written whole is read back as an existing one is; anything else through the
    // loader that reports what it cannot read.
    if (!bWritten || !loadExistingScheme(p_nScheme, szTmp))
        loadSchemeByKey(p_nScheme, szTmp);
    readSchemeMode(p_nScheme);
    return bStored;
}

void ISensorController::readSchemeMode(u32 p_nScheme)
{
    u32 nMode = 0;
    if (p_nScheme == 0 && getKeyValFromCache(0, KEY_SCHEME_MODE, nMode) >= 0) {
        m_bSchemeByTime = static_cast<int>(nMode) == SENSOR_SCHEME_BY_TIME;
        m_bSchemeByDN = static_cast<int>(nMode) == SENSOR_SCHEME_BY_DAY_NIGHT;
    }
}

void ISensorController::deriveDisplayFlags(const MachineInfo& p_objMachineInfo)
{
    m_bShowWDRFalg = true;
    m_bShowLDCFlag = false;
    if (m_pVideoStreamModule == nullptr) {
        setshowBeawayFalg(true);
        return;
    }

    // The flag is the process's: set once with this channel's verdict, so that channels
    // started from several threads at once never see it flip on between another's two stores.
    std::vector<AVStreamParam> vecStreams;
    m_pVideoStreamModule->getAllStreamParam(vecStreams);
    bool bShowBeaway = true;
    if (isBeawayLimitedModel(p_objMachineInfo.getHardwareModel())) {
        for (const AVStreamParam& objStream : vecStreams) {
            if (objStream.getVideoEncoderType() == kBeawayLimitedEncoder &&
                objStream.getVideoHeight() <= kBeawayMaxLimitedHeight)
                bShowBeaway = false;
        }
    }
    setshowBeawayFalg(bShowBeaway);

    LimitedFramesWDRModeParam objLimited;
    m_pVideoStreamModule->getLimitedFramesWDRModeParam(m_nCameraID, objLimited);
    if (objLimited.getLimitFramesModeId() == 0 && objLimited.getLimitWdr() == 1)
        m_bShowWDRFalg = false;
    if (objLimited.getLDCSupport() != 0 && objLimited.getLDCSwitch() != 0)
        m_bShowLDCFlag = true;
}

ISensorController::VersionState ISensorController::versionState(u32& p_nStored) const
{
    if (SNS_SUCCESS == getVersion(&p_nStored))
        return p_nStored == m_nVersion ? VERSION_CURRENT : VERSION_OTHER;
    struct stat stInfo;
    const std::string strVersionFile = sensorPath(SENSOR_VERSION_FILE);
    if (::stat(strVersionFile.c_str(), &stInfo) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return VERSION_OTHER;
    return VERSION_UNREAD;
}

bool ISensorController::schemeFilesMatchVersion()
{
    u32 nVersion = 0;
    const VersionState eState = versionState(nVersion);
    if (eState == VERSION_CURRENT)
        return true;
    if (eState == VERSION_OTHER) {
        // Another version, or none at all (the first start): the files are of another format.
        SENSOR_WARN(
            "check the sensor version,   local(%u) --> libimgtune.so(%u), source the cmd: rm -rf "
            "/mnt/mtd/code/config*/sensor*\n",
            nVersion, m_nVersion);
        return false;
    }
    const std::string strVersionFile = sensorPath(SENSOR_VERSION_FILE);
    struct stat stInfo;
    const bool bDirectory = ::stat(strVersionFile.c_str(), &stInfo) == 0 && S_ISDIR(stInfo.st_mode);
    // There, but not read whole: that tells nothing about the files' format, and removing them
    // would lose every saved value to a single read error. The version is written anew at the
    // end of init, once a directory in its place is gone.
    const bool bVersionFileRead = false;
    if (bDirectory) {
        const bool bRemoved = ::rmdir(strVersionFile.c_str()) == 0;
        SENSOR_ASSERT(bVersionFileRead,
                      "%s is a directory (%s), the scheme files are loaded as they are\n",
                      strVersionFile.c_str(), bRemoved ? "removed" : "cannot be removed");
    } else {
        SENSOR_ASSERT(bVersionFileRead,
                      "%s could not be read, the scheme files are loaded as they are\n",
                      strVersionFile.c_str());
    }
    return true;
}

// Not analysed: init runs on the host's one thread before the controller is shared, or under
// resetParameters' host lock, and the analysis cannot tell which of the two holds.
bool ISensorController::init(const ModuleConfigure& p_objModuleConfigure)
    SENSOR_NO_THREAD_SAFETY_ANALYSIS
{
    sensorReloadRoot();
    // A host that configures a running channel again: what the first init built (thread,
    // tables, style) would otherwise be kept, leaked or run twice beside the new configuration.
    if ((m_nStatus.load() & SENSOR_STATUS_READY) != 0)
        uinit();
    m_nStatus.fetch_and(~static_cast<u32>(SENSOR_STATUS_READY));
    m_nStatus.fetch_or(SENSOR_STATUS_INIT);
    // The machine file as the configuration read it, for the module detail and the display
    // flags below.
    MachineInfo objMachineInfo;
    const int nConfigured =
        initSysConf(m_nCameraID, p_objModuleConfigure, &m_stSysConf, objMachineInfo);
    SENSOR_ASSERT_TEXT(
        SNS_SUCCESS == nConfigured,
        "SNS_SUCCESS == initSysConf(m_nCameraID,p_objModuleConfigure, &m_stSysConf)");
    m_bStyleUnread = false;

    // Tables laid out without an init (as tests do) are kept; only new buffers are made.
    if (m_ppUserKeyVal == nullptr) {
        m_pFctKeyVal = static_cast<KeyVal*>(std::malloc(m_nKeyCmdSum * sizeof(KeyVal)));
        if (m_pstKeyValCopy == nullptr)
            m_pstKeyValCopy = static_cast<KeyVal*>(std::malloc(m_nKeyCmdSum * sizeof(KeyVal)));
        // The factory table holds m_nKeyCmdSum rows: the style is read into that room only.
        // The rows are those of a fresh start, whatever flags the previous init derived.
        const int nRead = ::getFctData(m_nCameraID, m_stSysConf.szUIStyle, m_pFctKeyVal,
                                       &m_nKeyValSum, kFreshShowWDR, kFreshShowLDC, m_nKeyCmdSum);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRead,
                           "SNS_SUCCESS == getFctData(m_nCameraID,m_stSysConf.szUIStyle, "
                           "m_pFctKeyVal, &m_nKeyValSum,m_bShowWDRFalg,m_bShowLDCFlag)",
                           "m_nKeyValSum(%d)\n", m_nKeyValSum);
        if (m_nKeyValSum == 0)
            noteStyleReadFailure("the style holds no parameter");
        m_bStyleUnread = !styleReadFailure().empty();
        const bool bStyleRead = !m_bStyleUnread;
        SENSOR_ASSERT(bStyleRead,
                      "style not read (%s), m_nKeyValSum(%d): the saved parameter files are kept "
                      "and not replaced until a start reads the style\n",
                      styleReadFailure().c_str(), m_nKeyValSum);
        layoutSchemeTables();
    }

    removeStaleTemporaries(sensorPath(SENSOR_VERSION_FILE));
    // A table short of rows says nothing about the files' version, and must not replace them.
    if (!m_bStyleUnread && !schemeFilesMatchVersion())
        removeSchemeFiles();

    readModuleDetail(objMachineInfo);
    bool bStored = m_ppUserKeyVal != nullptr;
    for (u32 i = 0; m_ppUserKeyVal != nullptr && i < m_stSysConf.nSchemeSum; ++i)
        bStored = prepareSchemeFile(i) && bStored;
    m_bSchemeFilesStored = bStored;
    int nVersionStored = -1;
    if (!m_bStyleUnread) {
        nVersionStored = ::setVersion(m_nVersion);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nVersionStored, "SNS_SUCCESS == setVersion(m_nVersion)",
                           "m_nVersion(%d)\n", m_nVersion);
    }
    m_bVersionStored = SNS_SUCCESS == nVersionStored;

    if (m_pKeyCmdMap == nullptr)
        buildKeyCmdMap();
    if (!m_bSchemeByTime && !m_bSchemeByDN)
        switch_to(0, false);
    sensorThread();
    const bool bStarted = m_pSensorThread->start();
    SENSOR_ASSERT_TEXT(bStarted, "m_pSensorThread->start()");

    deriveDisplayFlags(objMachineInfo);
    m_nStatus.fetch_and(~static_cast<u32>(SENSOR_STATUS_INIT));
    m_nStatus.fetch_or(SENSOR_STATUS_READY);
    SENSOR_DBG("ISensorController::initSensor  success\n");
    return true;
}

// Not analysed, for the reason init gives.
void ISensorController::uinit() SENSOR_NO_THREAD_SAFETY_ANALYSIS
{
    if ((m_nStatus.load() & SENSOR_STATUS_READY) == 0)
        return;
    m_bPassShutterOnce = true;
    m_nStatus.fetch_or(SENSOR_STATUS_UINIT);
    const bool bStopped = m_pSensorThread->stop();
    SENSOR_ASSERT_TEXT(bStopped, "m_pSensorThread->stop()");

    releaseTables();
    uinitSysConf(&m_stSysConf);

    m_nParamMode = 1;
    m_nLastScheme = -1;
    m_nCurScheme = -1;
    m_nKeyValSum = 0;
    m_nStatus.fetch_and(~static_cast<u32>(SENSOR_STATUS_UINIT | SENSOR_STATUS_READY));
}
