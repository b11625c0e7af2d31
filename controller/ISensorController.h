// The per-channel sensor parameter controller: the one class a host application calls.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/sensor.h"
#include "controller/SensorKeyIndex.h"
#include "diag/SensorThreadSafety.h"
#include "interfaces/GThread.h"
#include "interfaces/ModuleConfigure.h"
#include "interfaces/OVMutex.h"
#include "interfaces/SensorTypes.h"
#include "interfaces/SensorZoomFocusParam.h"
#include "interfaces/SystemInfoParser.h"
#include "interfaces/VideoStreamModule.h"
#include "interfaces/ia_ioctrl.h"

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

// The per-channel controller of the sensor's image parameters.
//
// Threads and locks. The host may call from any number of threads. Each controller has one
// host lock (m_objMutex, not recursive): the operations marked "host lock" hold it for their
// whole run, so they run one at a time per controller; they must not be called from a thread
// that already holds it (a handler, for instance). The sensor thread of the controller wakes
// once a second and only tries the host lock (a pass lock): while a host operation runs it
// skips its pass, so it never blocks the host. Operations marked "no lock" either touch only
// atomic members or go straight to the image-algorithm library or the video module; those
// marked "caller's lock" read or write the tables without locking and are meant for the
// library's own steps, which run under the host lock or the pass lock. Calling a "caller's
// lock" operation from a host thread while other threads use the controller is a race.
//
// Results: SNS_SUCCESS (0) or a library result for handlers and internal steps; row index,
// -1 (key absent, no tables) or -2 (scheme not allowed) for the cache; 0 or the negative of a
// key for setParameters; bool for the host's named operations.
//
// The controller itself is the host lock to clang's thread-safety analysis: the tables it
// guards are SENSOR_GUARDED_BY(this), the "caller's lock" steps SENSOR_REQUIRES(this), and the
// build checks both.
class SENSOR_API SENSOR_CAPABILITY("host lock") ISensorController {
public:
    // --- object and accessors (ISensorController.cpp) ---
    // Member defaults, the sensor thread created but not started, the machine file parsed
    // (device type, hardware model). No lock; any thread, before the controller is shared.
    ISensorController();
    // Stops and deletes the sensor thread and releases what uinit did not (the tables and
    // the configuration texts of a controller destroyed without uinit). No other thread
    // may use the controller any more.
    ~ISensorController();
    ISensorController(const ISensorController&) = delete;
    ISensorController& operator=(const ISensorController&) = delete;

    // Sets the channel (from 1); a thermal-only device always runs as channel 2, and channel 2
    // of a device with a thermal channel is marked thermal. A channel below 1 is reported and
    // leaves the channel as it was. No lock; before init only.
    void setChannelID(int p_nChannelID);
    // The channel's video module (owned by the host, may be null), notified of the keys that
    // need it. No lock; before init only.
    void setVideoStreamModule(VideoStreamModule* p_pVideoStreamModule);
    // 1 once init has finished and until uinit, else 0. No lock; any thread.
    int getSensorStatus();
    // The module id of the module configuration given to init. No lock; after init.
    u32 getSensorType();
    // Checks the current scheme's time window: 0, 505 (start past 24:00), 506 (end past
    // 24:00) or 507 (start not before end); 0 without a window. Caller's lock (flush).
    int paramCheck() SENSOR_REQUIRES(this);
    // Kept for the host; prints nothing. No lock; any thread.
    void printDebugMsg();
    // Display flag of the wide-dynamic-range controls; the getter always returns true.
    // No lock; any thread.
    void setShowWDRFalg(bool p_bShow);
    bool getShowWDRFalg(bool& p_bShow);
    // The process-wide beaway display flag (g_bShoWBeawayFalg); the getter always returns
    // true. No lock; any thread.
    void setShowBeawayFalg(bool p_bShow);
    bool getShowBeawayFalg(bool& p_bShow);
    // Copies the zoom/focus parameters out or in; setting them also sets the lens lock that
    // makes doIaCmd skip lens commands. Both return 0. Zoom/focus guard (not the host lock);
    // any thread.
    int getSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);
    int setSensorZoomFocusParam(SensorZoomFocusParam& p_objParam);

    // --- start-up and shut-down (SensorLifecycle.cpp) ---
    // Brings the channel up: on a channel that is up already, first shuts it down as uinit
    // does; then system configuration and merged style, factory table from the adapted
    // style, scheme tables, version check (stale files removed), temporaries of interrupted
    // writes removed, scheme files created and loaded, key-command map, scheme 0 applied unless a
    // rule chooses, one pass of the sensor thread on the caller's thread, the thread started,
    // display flags derived. Failed steps are reported and init goes on; returns true. No lock: the
    // host calls it from one thread while no other uses the controller (resetParameters calls it
    // under its host lock).
    bool init(const ModuleConfigure& p_objModuleConfigure);
    // Stops the sensor thread and releases the tables, the map and the configuration texts;
    // nothing happens unless init has finished. Same rules as init.
    void uinit();

    // --- key-command map (SensorKeyCmdMap.cpp) ---
    // Copies the first row of p_pMap (searching m_nKeyCmdSum rows) whose key is p_nKey into
    // p_stKeyCmd and returns its index; -1 (row untouched) when there is none. No lock: the
    // map is read-only between init and uinit.
    int findFromKeyCmdMap(const keycmd* p_pMap, u32 p_nKey, keycmd& p_stKeyCmd);
    // Cross-channel request: the command to carry out and the channel whose sensor thread
    // does it, -1 when none. Written by doIoCrtl on any controller, taken by the target's
    // sensor thread; atomic, no lock.
    static std::atomic<int> m_nPassKeycmd;
    static std::atomic<int> m_nChanneldDosomething;

    // --- parameter cache (SensorCache.cpp) ---
    // Sets the value of p_nKey's first row in table p_nScheme; the factory table only with
    // p_bAnyScheme. Row index, -1 (no such row, no tables) or -2 (scheme not allowed).
    // Caller's lock.
    int setKeyValToCache(u32 p_nScheme, u32 p_nKey, u32 p_nValue, bool p_bAnyScheme)
        SENSOR_REQUIRES(this);
    // Reads the value of p_nKey's first row in table p_nScheme (factory table included).
    // Row index or -1 (no such row, no table). Caller's lock.
    int getKeyValFromCache(u32 p_nScheme, u32 p_nKey, u32& p_nValue) SENSOR_REQUIRES(this);
    // True when the current scheme (the previous one during a switch) holds this value for
    // the key. Caller's lock.
    bool isKeyValSame(const KeyVal& p_stKeyVal) SENSOR_REQUIRES(this);
    // Writes the current user scheme's table to its parameter file. 0 (also when there is no
    // user scheme to write), the paramCheck code that refused the window, or -1 when the
    // file was not replaced whole. Host lock; any host thread.
    int flush();

    // --- applying parameters (SensorApply.cpp) ---
    // Applies p_nNum records in order: skip when saving an unchanged value, the key's rules
    // (catalogue traits), its map row's handler with the set option, and on success, with
    // p_bSave, the value stored in the current scheme. Stops at the first failing record.
    // 0; -1 without tables or map (or a null array), or for a record whose key is 0 or above
    // 2^31 - 1 (never sent); -key of the failing record's map row;
    // -key of the array's first record when the infrared budget refuses a record. Caller's
    // lock: the host uses the text or single-key form.
    int setParameters(KeyVal* p_pKeyval, u32 p_nNum, bool p_bSave) SENSOR_REQUIRES(this);
    // Decodes "(key,value)..." into the scratch table (at most its rows) and applies it as
    // above. Host lock; any host thread.
    int setParameters(const std::string& p_strParameters, bool p_bSave);
    // Applies one record as above. Host lock; any host thread.
    int setParameter(int p_nKey, int p_nVal, bool p_bSave);
    // Named setters: each sets and saves the key its catalogue row names (setMirrorMode the
    // mirror, and flushes at once so that it survives a restart; setDNMode the day/night mode;
    // the others the wide dynamic range, highlight and backlight compensation, defog, noise
    // reduction and beaway keys their names say). True when the set succeeded (and, for the
    // mirror, the file was written or the current scheme's window kept flush from writing it:
    // a file that did not land is a failure). Host lock (through
    // setParameter and flush); any host thread.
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

    // --- reading parameters (SensorRead.cpp) ---
    // The key's value in the current scheme; an infrared key the table lacks reads -1 (not
    // fitted); any other key the table lacks is asked of the library. False when not ready
    // or the library refused. Host lock; any host thread.
    bool getParameter(int p_nKey, int& p_nVal);
    // Reads every key of the list "(k1,k2,...)" and writes "(key,value)" for each key that
    // could be read. False when not ready or the list is malformed. Host lock per key; any
    // host thread.
    bool getParameters(const std::string& p_strIds, std::string& p_strText);
    // The whole current scheme as text, corrected to the library's ranges unless the style
    // names a customised shutter list (then the scheme's file is read instead; rows a short
    // or missing file lacks read as the factory values). False when not ready. Host lock;
    // any host thread.
    bool getAllParameters(std::string& p_strText);
    // Named getters: each reads the key its catalogue row names through getParameter, with
    // its result; getDNMode always returns true. Host lock (through getParameter); any host
    // thread.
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
    // Splits "(a,b,...)" at its commas, appending the pieces to p_vecItems; false for a text
    // that is not one pair of parentheses around something. No lock; any thread.
    bool parseSensorParameter(const std::string& p_strText, std::vector<std::string>& p_vecItems);

    // --- schemes and the sensor thread (SensorSchemes.cpp) ---
    // Makes p_nScheme (0 .. nSchemeSum, the factory table last) current and applies it: with
    // p_bFull every row without saving, else the rows that differ from the previous scheme,
    // saved. 0, or -1 without tables or for an index out of range. Caller's lock (the sensor
    // thread's pass, setParamScheme, resetParameters).
    int switch_to(int p_nScheme, bool p_bFull) SENSOR_REQUIRES(this);
    // The plate camera's switch: applies p_nScheme in full with the day/night mode sent as 0
    // (the table keeps the user's value). 0 or -1. Caller's lock.
    int LPR_switch_to(int p_nScheme) SENSOR_REQUIRES(this);
    // The first user scheme whose time window holds the present minute (p_nInWindow 1), else
    // scheme 0 (p_nInWindow 0). Returns 0. Caller's lock.
    int judgeCurScheme(int& p_nScheme, int& p_nInWindow) SENSOR_REQUIRES(this);
    // Switches to p_nScheme (0 .. nSchemeSum) by difference; no reset, restore or switch runs
    // meanwhile, as each holds the host lock. False when not ready, out of range or the switch
    // failed. Host lock; any host thread.
    bool setParamScheme(int p_nScheme);
    // The current scheme index (-1 before init); returns true. Host lock; any host thread.
    bool getParamScheme(int& p_nScheme);
    // 1: the sensor thread chooses schemes; 0: the host does. Returns true. Host lock; any host
    // thread.
    bool setParamMode(int p_nMode);
    bool getParamMode(int& p_nMode);
    // Moves the zoom to this channel's position in the field-of-view file. Returns 1. No lock;
    // the sensor thread of channel 1.
    int sync_fov();
    // One pass of the sensor thread: a second's wait (none during a reset), the cross-channel
    // request, then under the pass lock the scheme rule and the switch it asks for. Returns 0.
    // The sensor thread, and init's direct pass.
    int sensorThread();

    // --- restore and reset (SensorRestore.cpp) ---
    // Applies the current scheme's stored value of p_nKey again (not saved). The
    // setParameters result, or -1 when the scheme has no row for the key. Host lock; any host
    // thread.
    int restore(int p_nKey);
    // Restores the focus mode (with a lens), then, except on a thermal channel, the exposure
    // mode; false at the first that fails. Host lock per key; any host thread.
    bool restoreAeMode();
    // Reads the current user scheme's file again and applies and saves it; a refused
    // threshold does not stop it. False when not ready or the file cannot be read. Host lock;
    // any host thread.
    bool resetToLastParameters();
    // Factory reset: switches to the factory table, removes this channel's parameter files
    // and runs uinit and init again (the module configuration re-read above debug level 5);
    // scheme 0 is current afterwards, on factory values. False when not ready, or when a file
    // could not be removed or created again (a full or failing flash). Host lock; any host
    // thread.
    bool resetParameters();

    // --- command bridge (SensorCommandBridge.cpp) ---
    // Handlers: p_nKey is the map row's command, p_nDir the option (IA_CMD_OPT_*), p_pVal the
    // value or record. They return the library's or the video module's result, or 0 when they
    // let the command pass silently. Caller's lock when reached through setParameters; the
    // lens and light operations call doIaCmd without a lock.
    // Sends the command to ia_ioctrl_v2 on channel m_nCameraID - 1; lens commands are skipped
    // (0) while the zoom/focus lock is on.
    int doIaCmd(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // The shutter correction: skipped while busy, except the first command after a shut-down.
    int doIaCmdShutter(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // One-shot user commands: skipped while a table is applied; the automatic focus run only
    // with a lens and, on a visible channel, only for a non-zero value.
    int doIaCmd_User(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Posts the field-of-view alignment for channel 1's sensor thread; returns 0.
    int doIoCrtl(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Engineering keys: notifies the video module only; returns 0.
    int test_debugParam(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Tells the video module (channel m_nCameraID, or 1 on a thermal-only device) of a key's
    // value; 0 without a video module. No lock; any thread.
    int notifyToVideo(int p_nKey, int p_nValue);

    // --- feature handlers (SensorFeatureHandlers.cpp) ---
    // Same rules as the handlers above.
    // Wide dynamic range: bracketed by video-module notifications; 0 and the value set to 0
    // when the flag hides it.
    int doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Capture-offset adjustment: the library, then the video module.
    int doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Stabilisation: the video module, then the library.
    int doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Panorama and mixed-stream tuning: the video module only; returns 0.
    int doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal);
    // Day/night thresholds and times: the record completed from the current scheme.
    int doDNThr(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(this);
    int doDNTime(u32 p_nKey, u32 p_nDir, void* p_pVal) SENSOR_REQUIRES(this);
    // Mirror and beaway: the video module, then the library on a copy of the value; beaway
    // is 0 and the value set to 0 while its flag hides it.
    int doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal);
    int doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal);

    // --- lens, exposure and light operations (SensorLensOps.cpp) ---
    // Each sends its command through doIaCmd and returns true when the library accepted it.
    // On a channel without lens, focusFar, focusNear, setZoomValue, getZoomValue,
    // setPTZRunState, setFocusValue and getFocusValue do nothing and return true (reads give
    // 0). No lock; any host thread. The shutter steps, setWhiteMode, setLightType, setIRSwitch
    // and setWhiteSwitch set their key through setParameter (host lock) and save it.
    // Focus one step farther or nearer (focus mode 1 first).
    bool focusFar();
    bool focusNear();
    // Iris one step (exposure mode 3 first).
    bool irisUp();
    bool irisDown();
    bool zoomIn();
    bool zoomOut();
    bool setZoomValue(int p_nPos);
    // The zoom motor position and the zoom ratio in thousandths (kept as it was beyond 16x).
    bool getZoomValue(int& p_nPos, int& p_nRatio);
    bool setPTZRunState(int p_nState);
    bool setFocusValue(int p_nPos);
    bool getFocusValue(int& p_nPos);
    bool setFocusMode(int p_nMode);
    bool getFocusMode(int& p_nMode);
    // The day/night state the library is in (0 day).
    bool setDNState(int p_nState);
    bool getDNState(int& p_nState);
    bool getAFStatistic(u32& p_nValue);
    bool getWDR(int& p_nValue);
    // The library may adjust the strategy in the caller's variable.
    bool setExposureStrategy(int& p_nStrategy);
    bool getCmdExecStatus(int p_nCmd, int& p_nStatus);
    // The library's version text.
    bool getCameraVerInf(std::string& p_strVersion);
    bool getIRSwitch(int& p_nValue);
    bool getWhiteSwitch(int& p_nValue);
    bool getWhiteMode(int& p_nValue);
    bool getLightType(int& p_nValue);
    bool getIrisValue(int& p_nValue);
    // Clamped to the lowest position; above the highest manual one the iris opens fully.
    bool setIrisValue(int p_nValue);
    bool getHeatStatus(bool& p_bHeating);
    bool getTempValue(int& p_nValue);
    bool setIrLedInfo(void* p_pInfo);
    bool setWhiteMode(int p_nMode);
    // False for a type above 3.
    bool setLightType(int p_nType);
    // Only one light is on at a time: switching one on switches the other off first.
    bool setIRSwitch(int p_nOn);
    bool setWhiteSwitch(int p_nOn);
    // The maximum shutter as an index into the library's list of allowed values.
    bool getShutterValue(int& p_nIndex);
    bool setShutterValue(int p_nIndex);
    bool shutterUp();
    bool shutterDown();
    // The command's default and allowed values ("v1 v2 ..."); false when the library does not
    // list the command or it has no range text.
    bool getSensorParamRange(int p_nCmd, int& p_nDefault, std::string& p_strText);
    // Runs the sensor check "(p1,p2,p3)"; with p2 = 2 the result word replaces p_strText.
    // The library's result, 0 for a malformed text.
    int SensorCheck(std::string& p_strText);

    // --- UI style and UI files (SensorUIFiles.cpp) ---
    // The style adapted to the fitted sensor and the display flags, after giving a busy video
    // module up to 1.5 s. Host lock; any host thread.
    std::string getUIStyleFile();
    // The common and language file of the UI file row with this key (else the first row);
    // empty without rows. Host lock; any host thread.
    std::string getUICommonFile(int p_nFileKey);
    std::string getUILanguageFile(int p_nFileKey);

protected:
    // Scope lock of m_objMutex for the host operations. It remembers the owning thread so that
    // code which may run either under it or without it (init's direct pass of the sensor
    // thread inside a reset) can tell, instead of locking a mutex its own thread holds.
    // Locking: a holder counts itself in m_objHostGate, then takes m_objMutex; released in
    // reverse order, the mutex through the host's guard OVMutexManager. Host operations wait for
    // the lock; the sensor pass only takes it when the count is zero (tryLockHost), so it never
    // waits. Every host operation takes it, so its parts are inline, defined in the library's
    // own controller/SensorHostLock.h.
    class SENSOR_INTERNAL SENSOR_SCOPED_CAPABILITY HostLock {
    public:
        inline HostLock(ISensorController* p_pOwner, const char* p_szFile, int p_nLine)
            SENSOR_ACQUIRE(p_pOwner);
        inline ~HostLock() SENSOR_RELEASE();
        HostLock(const HostLock&) = delete;
        HostLock& operator=(const HostLock&) = delete;

    private:
        ISensorController* m_pOwner;
    };
    SENSOR_INTERNAL inline void lockHost(const char* p_szFile, int p_nLine) SENSOR_ACQUIRE();
    // Locks only when the mutex is free; false (and nothing held) otherwise.
    SENSOR_INTERNAL bool tryLockHost(const char* p_szFile, int p_nLine) SENSOR_TRY_ACQUIRE(true);
    SENSOR_INTERNAL inline void unlockHost() SENSOR_RELEASE();
    SENSOR_INTERNAL bool isHostLockedByCaller() const;

    // Lays out S+1 tables of p_nRows rows in one block, copies the factory rows into the last
    // one and allocates the scratch table; init calls it, and tests use it to build tables
    // without a whole start-up. Returns false (and changes nothing) when the tables exist.
    SENSOR_INTERNAL bool layoutTables(u32 p_nSchemeSum, const KeyVal* p_pFactory, u32 p_nRows)
        SENSOR_REQUIRES(this);
    // Releases what layoutTables and the map build allocated.
    SENSOR_INTERNAL void releaseTables() SENSOR_REQUIRES(this);
    // Allocates room for m_nKeyCmdSum rows, zeroed, writes the fixed rows and sets the row count.
    SENSOR_INTERNAL void buildKeyCmdMap();
    // True when the tables and the map exist, so an operation may touch them.
    SENSOR_INTERNAL bool isReady() const SENSOR_REQUIRES(this);

    // Data members, in the order of the controller's data model.
    SysConfig m_stSysConf;
    int m_nCameraID;
    OVMutex m_objMutex;
    GThread* m_pSensorThread;
    std::atomic<int> m_nLastScheme;
    std::atomic<int> m_nCurScheme;
    std::atomic<int> m_nParamMode;
    // The tables: laid out and released by init and uinit, read and written under the host lock.
    // The row count and the map stay as they are between init and uinit, read without it.
    KeyVal** m_ppUserKeyVal SENSOR_GUARDED_BY(this);
    KeyVal* m_pstKeyValTmp SENSOR_GUARDED_BY(this);
    KeyVal* m_pFctKeyVal SENSOR_GUARDED_BY(this);
    u32 m_nKeyValSum;
    KeyVal* m_pstKeyValCopy SENSOR_GUARDED_BY(this);
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    // Not guarded: any thread reads the bits without the lock (getSensorStatus, the waits of
    // the host operations); the busy bits are set only through StatusBit, which requires it.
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
    // Counts the holders of the host lock and the threads waiting for it, so the sensor pass
    // can try the lock without waiting: the host framework's mutex offers Lock and its guard
    // only. A count, where a second mutex would cost every host operation two more calls.
    // Size and alignment are the mutex's that stood here in 1.0.0, so that no member moves.
    struct alignas(std::mutex) HostGate {
        std::atomic<int> nHolders{0};
        char arrReserved[sizeof(std::mutex) - sizeof(std::atomic<int>)];
    };
    static_assert(sizeof(HostGate) == sizeof(std::mutex) &&
                      alignof(HostGate) == alignof(std::mutex),
                  "the gate keeps the controller's layout");
#if defined(__x86_64__)
    static_assert(sizeof(HostGate) == 40 && alignof(HostGate) == 8, "x86-64 layout of 1.0.0");
#elif defined(__arm__)
    static_assert(sizeof(HostGate) == 24 && alignof(HostGate) == 4, "armhf layout of 1.0.0");
#endif
    HostGate m_objHostGate;
    // [core] Host threads copy the zoom/focus parameters in and out under this guard, and
    // every lens command reads the lock flag, also on the sensor thread, from its mirror.
    std::mutex m_objZoomFocusGuard;
    std::atomic<bool> m_bZoomFocusLocked;
    // [lifecycle]
    // Holds a bit of m_nStatus for the life of a scope, so that every exit clears it again.
    class SENSOR_INTERNAL StatusBit {
    public:
        StatusBit(ISensorController* p_pOwner, u32 p_nBit) SENSOR_REQUIRES(p_pOwner);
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
    class SENSOR_INTERNAL PassLock {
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
    SENSOR_INTERNAL SchemeMove chooseSchemeMove(int& p_nScheme, int p_nSchedule);
    SENSOR_INTERNAL int schemeOfDayNight();
    SENSOR_INTERNAL void takeCrossChannelRequest();
    // The difference switch, in the form the sensor thread's and the reset's checks name it.
    SENSOR_INTERNAL int switch_to(int p_nScheme) SENSOR_REQUIRES(this);
    // True for 0 .. nSchemeSum (the factory table included) once the tables exist.
    SENSOR_INTERNAL bool isSchemeIndex(int p_nScheme) const SENSOR_REQUIRES(this);
    // The rooted parameter file of a user scheme of this channel.
    SENSOR_INTERNAL void formatSchemePath(int p_nScheme, char* p_szPath, u32 p_nSize) const;
    // Removes this channel's parameter files (schemes 0 to 3, or every thermal file, and the
    // schemes from 4 up by name); false when a file could not be removed.
    SENSOR_INTERNAL bool removeSchemeFiles();
    SENSOR_INTERNAL void layoutSchemeTables() SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void readModuleDetail(const MachineInfo& p_objMachineInfo);
    // Creates a missing scheme file and loads it; false when a file had to be created and the
    // write did not land.
    SENSOR_INTERNAL bool prepareSchemeFile(u32 p_nScheme) SENSOR_REQUIRES(this);
    // Loads an existing scheme file read whole with one open; false (table untouched) otherwise.
    SENSOR_INTERNAL bool loadExistingScheme(u32 p_nScheme, const char* p_szPath)
        SENSOR_REQUIRES(this);
    // Scheme 0's KEY_SCHEME_MODE chooses how schemes are picked.
    SENSOR_INTERNAL void readSchemeMode(u32 p_nScheme) SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void loadSchemeByKey(u32 p_nScheme, const char* p_szPath) SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void deriveDisplayFlags(const MachineInfo& p_objMachineInfo);
    SENSOR_INTERNAL ModuleConfigure resetModuleConfigure();
    // Whether the last init found or created every scheme file (a reset answers with it).
    bool m_bSchemeFilesStored = false;
    // Whether the last init stored the version file (a reset answers with it too).
    bool m_bVersionStored = false;
    // Set by an init that could not read the style whole: its tables lack rows the saved
    // files hold, so nothing may replace those files (flush and reset refuse).
    bool m_bStyleUnread = false;
    // What the version file tells of the scheme files: of this version, of another one (or of
    // none: a first start), or nothing (there, but not read whole). p_nStored: what was read.
    enum VersionState { VERSION_CURRENT, VERSION_OTHER, VERSION_UNREAD };
    SENSOR_INTERNAL VersionState versionState(u32& p_nStored) const;
    // The version check of init: false when the scheme files are to be removed.
    SENSOR_INTERNAL bool schemeFilesMatchVersion();
    // flush's write of the current scheme p_nScheme (with the version file it needs); -1
    // when the table or the version did not land or must not replace the file.
    SENSOR_INTERNAL int storeCurrentScheme(u32 p_nScheme) SENSOR_REQUIRES(this);
    // [apply]
    // The steps setParameters takes for one record (SensorApply.cpp).
    SENSOR_INTERNAL int applyRecord(KeyVal* p_pKeyval, u32 p_nIndex, bool p_bSave)
        SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void storeRecord(u32 p_nIndex, const KeyVal& p_stKeyVal, bool p_bSave)
        SENSOR_REQUIRES(this);
    SENSOR_INTERNAL bool applyDirectRule(KeyVal& p_stKeyVal, u32 p_nIndex, bool p_bSave)
        SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void applySchemeMode(const KeyVal& p_stKeyVal) SENSOR_REQUIRES(this);
    SENSOR_INTERNAL bool shareDayNight(const KeyVal& p_stKeyVal) SENSOR_REQUIRES(this);
    SENSOR_INTERNAL bool irBudgetExceeded(const KeyVal& p_stKeyVal) SENSOR_REQUIRES(this);
    SENSOR_INTERNAL bool resolveLightPair(const KeyVal& p_stKeyVal, u32& p_nHandleKey)
        SENSOR_REQUIRES(this);
    SENSOR_INTERNAL void lookUpHandlerRow(u32 p_nIndex, u32 p_nKey, keycmd& p_stRow)
        SENSOR_REQUIRES(this);
    SENSOR_INTERNAL int carryOut(KeyVal& p_stKeyVal, u32 p_nIndex, u32 p_nHandleKey, bool p_bSave)
        SENSOR_REQUIRES(this);
    // [index] Keys to rows, so that applying a whole table costs in proportion to its rows:
    // every scheme table has the factory table's rows, so one index serves them all.
    SensorKeyIndex m_objRowIndex;
    SensorKeyIndex m_objKeyCmdIndex;
    // The first row of p_pTable (a scheme table, m_nKeyValSum rows) holding the key, or -1.
    // Inline (controller/SensorTableLookup.h): a cached read is little more than this.
    SENSOR_INTERNAL inline int findTableRow(const KeyVal* p_pTable, u32 p_nKey) const;
    // getParameter of a key the scheme in force does not hold in its table: out of line, so
    // that the cached read stays small. Caller's lock.
    SENSOR_INTERNAL bool getUncachedParameter(int p_nKey, int& p_nVal) SENSOR_REQUIRES(this);
    // The table isKeyValSame compares with, when the row index vouches for its layout (every
    // scheme table has the factory table's rows); nullptr otherwise. Caller's lock.
    SENSOR_INTERNAL const KeyVal* comparedTable() const SENSOR_REQUIRES(this);
};
