// Per-channel system configuration, style merge, style adaptation and factory defaults.
#pragma once

#include <string>

#include "interfaces/ModuleConfigure.h"
#include "interfaces/SensorTypes.h"
#include "interfaces/ia_ioctrl.h"

class MachineInfo;
class TiXmlDocument;
class TiXmlElement;

// The library's copy of the host's module configuration.
struct ModuleConfig {
    int nModuleId;
    char szTextA[32];
    char szTextB[10];
    char szParameters[256];
    char szDetail[512];
};

// One row of the UI file table.
struct UIFileEntry {
    int nFileKey;
    char* szLanguageFile;
    char* szCommonFile;
};

struct SysConfig {
    ModuleConfig moduleConfig;
    u32 nSchemeSum;
    u32 nUIFileSum;
    UIFileEntry* pstUIFile;
    char* szUIStyle;
    int nDeviceType;
};

// Room of a detail value as getDetailFieldToStr writes it: at most 9 characters and the
// terminator, the buffer every caller of the merge and the number form holds.
#define SENSOR_DETAIL_VALUE_ROOM 10
// Schemes of a channel whose detail text has no "max_scheme" item.
#define SENSOR_SCHEME_SUM_DEFAULT 4
// Largest accepted "max_scheme": every scheme costs a table and a parameter file on flash, and a
// value above this (or a negative one) is a configuration error reported at start-up, which then
// uses the default. Keep in mind that the removal commands only reach schemes 0 to 3.
#define SENSOR_SCHEME_SUM_MAX 16

SENSOR_API int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure,
                           SysConfig* p_stSysConf);
// As above, and hands over the machine file as it was read for the device type, so a start
// reads that file once.
int initSysConf(int p_nChannelID, const ModuleConfigure& p_objModuleConfigure,
                SysConfig* p_stSysConf, MachineInfo& p_objMachineInfo);
SENSOR_API void uinitSysConf(SysConfig* p_stSysConf);

SENSOR_API int mergeStyle(int p_nChannelID, ModuleConfig* p_pModuleConfig, char** ui_style,
                          char* ui_styleDiversity);
SENSOR_API int updateStyleTab(TiXmlDocument* doc_style, const char* szOperation,
                              const char* szTabKey, const TiXmlElement* pNewTab);
// True when a diversity block's condition value (accepted values separated by ",", or the text
// as a whole) accepts a detail item's value, comparing at most the first five characters.
bool styleConditionAccepts(const char* p_szAccepted, const char* p_szDetailValue);
SENSOR_API int getDetailFieldTou32(const char* szDetail, const char* szName, u32* pValue);
SENSOR_API int getDetailFieldToStr(const char* szDetail, const char* szName, char* szValue);

SENSOR_API int getDnaStyle(int p_channelID, const char* szStyle, std::string& strStyle,
                           bool showWDR, bool showLDC);
SENSOR_API int getDnaValbyCmdId(TiXmlElement* pRoot, int nCmdId, int& nValue);
SENSOR_API int getNodebyCmdId(TiXmlElement* pRoot, int nCmdId, TiXmlElement*& pNode);
SENSOR_API int DeleteNode(TiXmlElement* pParent, TiXmlElement* pNode);
SENSOR_API int doDnaStyle(TiXmlElement* pRoot, int nCmdId, const ia_dynamic_params_attr_st* pAttr);
SENSOR_API int doCustomizeStyle(TiXmlElement* pRoot, int nCmdId, ia_dynamic_params_attr_st* pAttr);
SENSOR_API int ModifyNodebyCmdId(TiXmlElement* pRoot, int nCmdId);

SENSOR_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
                          bool p_bShowWDRFalg, bool p_bShowLDCFlag);
SENSOR_API int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum);

// Forms with the room of the caller's table; the forms above assume SENSOR_FCT_DEFAULT_ROOM.
#define SENSOR_FCT_DEFAULT_ROOM 170
// Internal to the library: the exported interface is the pair above.
int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
               bool p_bShowWDRFalg, bool p_bShowLDCFlag, u32 p_nRoom);
int style2KeyVal(TiXmlElement* pRootNode, KeyVal* p_pKeyVal, u32* p_pnKeyValNum, u32 p_nRoom);
