// Ways back to known values: restore of one key or the AE modes, the last saved set, the factory
// reset.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "config/SensorKeys.h"
#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "controller/SensorKeyCatalogue.h"
#include "diag/SensorDebug.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "storage/SensorFile.h"

namespace {

const char* const kMachineInfoFile = SENSOR_MACHINE_INFO_FILE;
const char* const kModuleConfigFile = SENSOR_MODULE_CONFIG_FILE;
// Room of a rooted file path: whatever the system can open, so that a long root is never cut.
const size_t kPathLen = PATH_MAX;

int findRow(const KeyVal* p_pTable, u32 p_nRows, int p_nKey)
{
    for (u32 i = 0; p_pTable != nullptr && i < p_nRows; ++i) {
        if (p_pTable[i].key == static_cast<u32>(p_nKey))
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int ISensorController::restore(int p_nKey)
{
    HostLock objLock(this, __FILE__, __LINE__);
    int nPos = -1;
    if (isReady() && isSchemeIndex(m_nCurScheme))
        nPos = findRow(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, p_nKey);
    SENSOR_ASSERT(-1 != nPos, "restore key(%d) failed! make sure it is sensor ui key \n", p_nKey);
    if (-1 == nPos)
        return -1;
    // The row itself: a handler that adjusts the value (wide dynamic range or beaway hidden
    // make it 0) leaves the table holding what the pipeline now has.
    return setParameters(&m_ppUserKeyVal[m_nCurScheme][nPos], 1, false);
}

bool ISensorController::restoreAeMode()
{
    u32 nCatalogueRows = 0;
    const SensorKeyInfo* pCatalogue = sensorKeyCatalogue(nCatalogueRows);
    // The lens's modes first: the exposure is restored onto a lens already set.
    for (u32 i = 0; m_bHasLens && i < nCatalogueRows; ++i) {
        if (sensorKeyHas(&pCatalogue[i], SENSOR_KEY_LENS_AE_MODE) &&
            SNS_SUCCESS != restore(static_cast<int>(pCatalogue[i].nKey)))
            return false;
    }
    if (m_bThermal)
        return true;
    for (u32 i = 0; i < nCatalogueRows; ++i) {
        if (sensorKeyHas(&pCatalogue[i], SENSOR_KEY_AE_MODE) &&
            SNS_SUCCESS != restore(static_cast<int>(pCatalogue[i].nKey)))
            return false;
    }
    return true;
}

bool ISensorController::resetToLastParameters()
{
    HostLock objLock(this, __FILE__, __LINE__);
    if (!isReady())
        return false;
    if (static_cast<u32>(m_nCurScheme.load()) >= m_stSysConf.nSchemeSum)
        return true;
    char szTmp[kPathLen];
    formatSchemePath(m_nCurScheme, szTmp, sizeof(szTmp));
    StatusBit objRestoring(this, SENSOR_STATUS_RESTORE_LAST);

    const int nRead = keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRead,
                       "SNS_SUCCESS == keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum)",
                       "szTmp(%s), m_nKeyValSum(%d)\n", szTmp, m_nKeyValSum);
    if (SNS_SUCCESS != nRead)
        return false;
    return SNS_SUCCESS == setParameters(m_pstKeyValTmp, m_nKeyValSum, true);
}

ModuleConfigure ISensorController::resetModuleConfigure()
{
    ModuleConfigure objModuleConfigure;
    objModuleConfigure.setDetail(m_stSysConf.moduleConfig.szDetail);
    objModuleConfigure.setModuleId(m_stSysConf.moduleConfig.nModuleId);
    objModuleConfigure.setParameters(m_stSysConf.moduleConfig.szParameters);
    updateDebugLevel();
    // With debug traces on, a reset re-reads the module configuration file instead of the copy
    // kept since init, so that an engineer's edit of the file takes effect at once.
    if (g_nDebugLevel.load() <= SENSOR_DEBUG_QUIET_MAX)
        return objModuleConfigure;

    MachineInfo objMachineInfo;
    SystemInfoParser::parseMachineInfo(sensorPath(kMachineInfoFile), objMachineInfo);
    std::vector<ModuleConfigure> vecModules;
    ModuleConfigureParser::parse(sensorPath(kModuleConfigFile), objMachineInfo.getHardwareModel(),
                                 objMachineInfo.getHardwareCode(), vecModules);
    // A file without an entry for this machine leaves the configuration kept since init.
    if (vecModules.empty())
        return objModuleConfigure;
    objModuleConfigure.setModuleId(vecModules.front().getModuleId());
    objModuleConfigure.setDetail(vecModules.front().getDetail());
    objModuleConfigure.setParameters(vecModules.front().getParameters());
    return objModuleConfigure;
}

bool ISensorController::resetParameters()
{
    HostLock objLock(this, __FILE__, __LINE__);
    if (!isReady())
        return false;
    // Without the whole style the factory table lacks rows: files created from it would be
    // shorter than the saved ones they replace. The channel stays as it is.
    const bool bStyleRead = !m_bStyleUnread;
    SENSOR_ASSERT(bStyleRead, "style not read at init: the saved parameter files are kept\n");
    if (!bStyleRead)
        return false;
    // Until the reset is done (the bit is cleared before the lock is released) the sensor
    // thread neither waits nor switches.
    StatusBit objResetting(this, SENSOR_STATUS_RESET);
    const int nSwitched = switch_to(m_stSysConf.nSchemeSum);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nSwitched, "SNS_SUCCESS == switch_to(m_stSysConf.nSchemeSum)",
                       "m_stSysConf.nSchemeSum(%d)\n", m_stSysConf.nSchemeSum);
    // A file that stays, or one that init cannot create again (a full or failing flash),
    // keeps the channel from its factory values on flash: the reset did not take. The tables
    // in memory start from the factory values either way, as does the next init.
    bool bRemoved = removeSchemeFiles();
    uinit();
    ModuleConfigure objModuleConfigure = resetModuleConfigure();
    const bool bStarted = init(objModuleConfigure);
    SENSOR_ASSERT_TEXT(bStarted, "init(objModuleConfigure)");
    m_nCurScheme = 0;
    // Without the version file the next start removes the files just created, and whatever
    // is flushed until then.
    return bRemoved && m_bSchemeFilesStored && m_bVersionStored;
}
