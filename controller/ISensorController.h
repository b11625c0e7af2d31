// The per-channel sensor parameter controller: the one class a host application calls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/GThread.h"
#include "interfaces/ModuleConfigure.h"
#include "interfaces/OVMutex.h"
#include "interfaces/SensorTypes.h"
#include "interfaces/SensorZoomFocusParam.h"
#include "interfaces/SystemInfoParser.h"
#include "interfaces/VideoStreamModule.h"
#include "interfaces/ia_ioctrl.h"
#include "config/sensor.h"

class ISensorController;

// Every command handler: command number, option (IA_CMD_OPT_*), pointer to value or record.
typedef int (ISensorController::*SensorHandler)(u32 p_nKey, u32 p_nDir, void* p_pVal);

// Field widths of a key-command map row.
#define KEYCMD_KEY_LEN 32
#define KEYCMD_FUNC_LEN 64

// One row of the key-command map. szKey is cut to 32 characters without a terminator when the
// name is that long, so readers take at most KEYCMD_KEY_LEN characters of it.
struct keycmd {
    u32 nKey;
    u32 nIaCmd;
    SensorHandler pHandler;
    char szKey[KEYCMD_KEY_LEN];
    char szFunc[KEYCMD_FUNC_LEN];
};

// Bits of ISensorController::m_nStatus.
enum SensorStatusBit : u32 {
    SENSOR_STATUS_INIT = 0x01,
    SENSOR_STATUS_UINIT = 0x02,
    SENSOR_STATUS_READY = 0x04,
    SENSOR_STATUS_RESET = 0x08,
    SENSOR_STATUS_RESTORE_LAST = 0x10,
    SENSOR_STATUS_SWITCH = 0x20,
};
// While any of these is set the user-command and shutter handlers let nothing through.
#define SENSOR_STATUS_BUSY_MASK 0x39u
// While any of these is set the sensor thread does not switch schemes.
#define SENSOR_STATUS_NO_SWITCH_MASK 0x38u

// Process-wide display flag of the beaway setting, shared by every controller.
extern SENSOR_API std::atomic<bool> g_bShoWBeawayFalg;
SENSOR_API void setshowBeawayFalg(bool p_bShow);
SENSOR_API bool getshowBeawayFalg();

class SENSOR_API ISensorController {
public:
    ISensorController();
    ~ISensorController();
    ISensorController(const ISensorController&) = delete;
    ISensorController& operator=(const ISensorController&) = delete;

    // --- object and accessors ---
    void setChannelID(int p_nChannelID);
    void setVideoStreamModule(VideoStreamModule* p_pVideoStreamModule);
    int getSensorStatus();
    u32 getSensorType();
    int paramCheck();
    void printDebugMsg();
    void setShowWDRFalg(bool p_bShow);
    bool getShowWDRFalg(bool& p_bShow);
    void setShowBeawayFalg(bool p_bShow);
    bool getShowBeawayFalg(bool& p_bShow);
    int getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);
    int setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);

    // --- start-up and shut-down ---
    bool init(const ModuleConfigure& p_objModuleConfigure);
    void uinit();

    // --- key-command map ---
    int findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stKeyCmd);
    // Cross-channel request: the command to carry out and the channel whose thread does it.
    static std::atomic<int> m_nPassKeycmd;
    static std::atomic<int> m_nChanneldDosomething;

    // --- parameter cache ---
    int setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nValue, bool p_bAnyScheme);
    int getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nValue);
    bool isKeyValSame(const KeyVal& p_stKeyVal);
    int flush();

    // --- applying parameters ---
    int setParameters(KeyVal* p_pKeyval, u32 p_nNum, bool p_bSave);
    int setParameters(const std::string& p_strParameters, bool p_bSave);
    int setParameter(int p_nKey, int p_nVal, bool p_bSave);
    bool setMirrorMode(int p_nVal);
    bool setDNMode(int p_nVal);
    bool setWDRSwitch(int& p_nVal);
    bool setHLCSwitch(int& p_nVal);
    bool setBLCSwitch(int& p_nVal);
    bool setDefogSwitch(int& p_nVal);
    bool setWDRStrength(int& p_nVal);
    bool setHLCStrength(int& p_nVal);
    bool setBLCStrength(int& p_nVal);
    bool setDefogStrength(int& p_nVal);
    bool set2DSwitch(int& p_nVal);
    bool set3DSwitch(int& p_nVal);
    bool set2DMode(int& p_nVal);
    bool set3DMode(int& p_nVal);
    bool set2DAutoMaxStrength(int& p_nVal);
    bool set3DAutoMaxStrength(int& p_nVal);
    bool set2DManualMaxStrength(int& p_nVal);
    bool set3DManualMaxStrength(int& p_nVal);
    bool setBeaway(int& p_nVal);

    // --- reading parameters ---
    bool getParameter(int p_nKey, int& p_nVal);
    bool getParameters(const std::string& p_strIds, std::string& p_strText);
    bool getAllParameters(std::string& p_strText);
    bool getDNMode(int& p_nVal);
    bool getWDRSwitch(int& p_nVal);
    bool getHLCSwitch(int& p_nVal);
    bool getBLCSwitch(int& p_nVal);
    bool getDefogSwitch(int& p_nVal);
    bool getWDRStrength(int& p_nVal);
    bool getHLCStrength(int& p_nVal);
    bool getBLCStrength(int& p_nVal);
    bool getDefogStrength(int& p_nVal);
    bool get2DSwitch(int& p_nVal);
    bool get3DSwitch(int& p_nVal);
    bool get2DMode(int& p_nVal);
    bool get3DMode(int& p_nVal);
    bool get2DAutoMaxStrength(int& p_nVal);
    bool get3DAutoMaxStrength(int& p_nVal);
    bool get2DManualMaxStrength(int& p_nVal);
    bool get3DManualMaxStrength(int& p_nVal);
    bool getBeaway(int& p_nVal);
    bool getMirrorValue(int& p_nVal);
    bool parseSensorParameter(const std::string& p_strText, std::vector<std::string>& p_vecItems);

    // --- schemes and the sensor thread ---
    int switch_to(int p_nScheme, bool p_bFull);
    int LPR_switch_to(int p_nScheme);
    int judgeCurScheme(int& p_nScheme, int& p_nInWindow);
    bool setParamScheme(int p_nScheme);
    bool getParamScheme(int& p_nScheme);
    bool setParamMode(int p_nMode);
    bool getParamMode(int& p_nMode);
    int sync_fov();
    int sensorThread();

    // --- restore and reset ---
    int restore(int p_nKey);
    bool restoreAeMode();
    bool resetToLastParameters();
    bool resetParameters();

    // --- command bridge ---
    int doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int notifyToVideo(int p_nKey, int p_nValue);

    // --- feature handlers ---
    int doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal);

    // --- lens, exposure and light operations ---
    bool focusFar();
    bool focusNear();
    bool irisUp();
    bool irisDown();
    bool zoomIn();
    bool zoomOut();
    bool setZoomValue(int p_nPos);
    bool getZoomValue(int& p_nPos, int& p_nRatio);
    bool setPTZRunState(int p_nState);
    bool setFocusValue(int p_nPos);
    bool getFocusValue(int& p_nPos);
    bool setFocusMode(int p_nMode);
    bool getFocusMode(int& p_nMode);
    bool setDNState(int p_nState);
    bool getDNState(int& p_nState);
    bool getAFStatistic(u32& p_nValue);
    bool getWDR(int& p_nValue);
    bool setExposureStrategy(int& p_nStrategy);
    bool getCmdExecStatus(int p_nCmd, int& p_nStatus);
    bool getCameraVerInf(std::string& p_strVersion);
    bool getIRSwitch(int& p_nValue);
    bool getWhiteSwitch(int& p_nValue);
    bool getWhiteMode(int& p_nValue);
    bool getLightType(int& p_nValue);
    bool getIrisValue(int& p_nValue);
    bool setIrisValue(int p_nValue);
    bool getHeatStatus(bool& p_bHeating);
    bool getTempValue(int& p_nValue);
    bool setIrLedInfo(void* p_pInfo);
    bool setWhiteMode(int p_nMode);
    bool setLightType(int p_nType);
    bool setIRSwitch(int p_nOn);
    bool setWhiteSwitch(int p_nOn);
    bool getShutterValue(int& p_nIndex);
    bool setShutterValue(int p_nIndex);
    bool shutterUp();
    bool shutterDown();
    bool getSensorParamRange(int p_nCmd, int& p_nDefault, std::string& p_strText);
    int SensorCheck(std::string& p_strText);

    // --- UI style and UI files ---
    std::string getUIStyleFile();
    std::string getUICommonFile(int p_nFileKey);
    std::string getUILanguageFile(int p_nFileKey);

protected:
    // Scope lock of m_objMutex for the host operations. It remembers the owning thread so that
    // code which may run either under it or without it (init's direct pass of the sensor
    // thread inside a reset) can tell, instead of locking a mutex its own thread holds.
    class HostLock {
    public:
        HostLock(ISensorController* p_pOwner, const char* p_szFile, int p_nLine);
        ~HostLock();
        HostLock(const HostLock&) = delete;
        HostLock& operator=(const HostLock&) = delete;

    private:
        ISensorController* m_pOwner;
    };
    void lockHost(const char* p_szFile, int p_nLine);
    // Locks only when the mutex is free; false (and nothing held) otherwise.
    bool tryLockHost(const char* p_szFile, int p_nLine);
    void unlockHost();
    bool isHostLockedByCaller() const;

    // Lays out S+1 tables of p_nRows rows in one block, copies the factory rows into the last
    // one and allocates the scratch table; init calls it, and tests use it to build tables
    // without a whole start-up. Returns false (and changes nothing) when the tables exist.
    bool layoutTables(u32 p_nSchemeSum, const KeyVal* p_pFactory, u32 p_nRows);
    // Releases what layoutTables and the map build allocated.
    void releaseTables();
    // Allocates room for m_nKeyCmdSum rows, zeroed, writes the fixed rows and sets the row count.
    void buildKeyCmdMap();
    // True when the tables and the map exist, so an operation may touch them.
    bool isReady() const;

    // Data members, in the order of the controller's data model.
    SysConfig m_stSysConf;
    int m_nCameraID;
    OVMutex m_objMutex;
    GThread* m_pSensorThread;
    std::atomic<int> m_nLastScheme;
    std::atomic<int> m_nCurScheme;
    std::atomic<int> m_nParamMode;
    KeyVal** m_ppUserKeyVal;
    KeyVal* m_pstKeyValTmp;
    KeyVal* m_pFctKeyVal;
    u32 m_nKeyValSum;
    KeyVal* m_pstKeyValCopy;
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    std::atomic<u32> m_nStatus;
    u32 m_nKeyCmdSum;
    std::atomic<u32> m_nLastInWindow;
    std::atomic<bool> m_bLprMode;
    std::atomic<bool> m_bShowWDRFalg;
    std::atomic<bool> m_bSchemeByTime;
    std::atomic<bool> m_bSchemeByDN;
    std::atomic<bool> m_bisLimitedIrPower;
    std::atomic<bool> m_bHasLens;
    std::atomic<bool> m_bPassShutterOnce;
    std::atomic<bool> m_bThermal;
    std::atomic<bool> m_bShowLDCFlag;
    SensorZoomFocusParam m_objZoomFocusParam;

    // Members of the implementation beyond the data model go below, one block per area.
    std::atomic<std::thread::id> m_objHostLockOwner;
    // [core] Host threads copy the zoom/focus parameters in and out under this guard, and
    // every lens command reads the lock flag, also on the sensor thread, from its mirror.
    std::mutex m_objZoomFocusGuard;
    std::atomic<bool> m_bZoomFocusLocked;
    // [lifecycle]
    // Holds a bit of m_nStatus for the life of a scope, so that every exit clears it again.
    class StatusBit {
    public:
        StatusBit(ISensorController* p_pOwner, u32 p_nBit);
        ~StatusBit();
        StatusBit(const StatusBit&) = delete;
        StatusBit& operator=(const StatusBit&) = delete;

    private:
        ISensorController* m_pOwner;
        u32 m_nBit;
    };
    // The sensor pass's hold on the host lock: taken only when free and never waited for, and
    // not taken again when the pass runs inside a host operation of its own thread (the pass
    // of init within resetParameters).
    class PassLock {
    public:
        explicit PassLock(ISensorController* p_pOwner);
        ~PassLock();
        PassLock(const PassLock&) = delete;
        PassLock& operator=(const PassLock&) = delete;
        bool held() const { return m_bHeld; }

    private:
        ISensorController* m_pOwner;
        bool m_bHeld;
        bool m_bTaken;
    };
    // How a pass of the sensor thread moves to the scheme it chose.
    enum SchemeMove { SCHEME_STAY, SCHEME_DIFF, SCHEME_FULL, SCHEME_LPR };
    SchemeMove chooseSchemeMove(int& p_nScheme, int p_nSchedule);
    int schemeOfDayNight();
    void takeCrossChannelRequest();
    // The difference switch, in the form the sensor thread's and the reset's checks name it.
    int switch_to(int p_nScheme);
    // True for 0 .. nSchemeSum (the factory table included) once the tables exist.
    bool isSchemeIndex(int p_nScheme) const;
    // The rooted parameter file of a user scheme of this channel.
    void formatSchemePath(int p_nScheme, char* p_szPath, u32 p_nSize) const;
    // Removes this channel's parameter files (schemes 0 to 3, or every thermal file, and the
    // schemes from 4 up by name); false when a file could not be removed.
    bool removeSchemeFiles();
    void layoutSchemeTables();
    void readModuleDetail(const MachineInfo& p_objMachineInfo);
    // Creates a missing scheme file and loads it; false when a file had to be created and the
    // write did not land.
    bool prepareSchemeFile(u32 p_nScheme);
    void loadSchemeByKey(u32 p_nScheme, const char* p_szPath);
    void deriveDisplayFlags(const MachineInfo& p_objMachineInfo);
    ModuleConfigure resetModuleConfigure();
    // Whether the last init found or created every scheme file (a reset answers with it).
    bool m_bSchemeFilesStored = false;
    // [apply]
    // The steps setParameters takes for one record (SensorApply.cpp).
    int applyRecord(KeyVal* p_pKeyval, u32 p_nIndex, bool p_bSave);
    void storeRecord(u32 p_nIndex, const KeyVal& p_stKeyVal, bool p_bSave);
    bool applyDirectRule(KeyVal& p_stKeyVal, u32 p_nIndex, bool p_bSave);
    void applySchemeMode(const KeyVal& p_stKeyVal);
    bool shareDayNight(const KeyVal& p_stKeyVal);
    bool irBudgetExceeded(const KeyVal& p_stKeyVal);
    bool resolveLightPair(const KeyVal& p_stKeyVal, u32& p_nHandleKey);
    void lookUpHandlerRow(u32 p_nIndex, u32 p_nKey, keycmd& p_stRow);
    int carryOut(KeyVal& p_stKeyVal, u32 p_nIndex, u32 p_nHandleKey, bool p_bSave);
};
