// Reading parameters back: one key, the named getters, a key list (and its splitter) and the whole
// current set.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "config/SensorKeys.h"
#include "config/SensorStyleDocument.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "controller/SensorHostLock.h"
#include "controller/SensorKeyCatalogue.h"
#include "controller/SensorRecordCommands.h"
#include "controller/SensorTableLookup.h"
#include "diag/SensorDebug.h"
#include "diag/SensorFileWatch.h"
#include "diag/SensorPath.h"
#include "diag/SensorPaths.h"
#include "interfaces/StringHandler.h"
#include "storage/SensorFile.h"
#include "storage/SensorKeyVal.h"

namespace {

// What an infrared key a style without infrared does not list reads as: "not fitted".
const int kUnlistedIrValue = -1;

// Style values of the maximum shutter from this one up name a customised list: the stored
// values are then the file's, not corrected by the library.
const int kShutterCustomBase = 200;
// Room of a rooted file path: whatever the system can open, so that a long root is never cut.
const size_t kPathLen = PATH_MAX;
// A key list is at least "(" one character ")".
const std::string::size_type kMinKeyListLen = 3;

// What getAllParameters takes from the merged style: the maximum shutter's style value. The
// style is parsed again only when the file changed. A file is taken as unchanged when device,
// inode, size, and modification and change times (with their nanoseconds) are the same, and,
// while those times are recent enough that a later write could have left them as they were,
// its content too; content that was seen unchanged well after those times is not read again.
//
// Checking the file is a stat at every call, and a stat walks the whole path. So the file and
// its directory are watched as well (inotify, one queue for every cached file): once a check
// made with both watches in place found the file unchanged, an empty queue (FIONREAD, which
// takes nothing out) tells that it still is. The kernel queues the event inside the call that
// writes, truncates or renames the file, changes its attributes or links, or makes an entry
// of its directory come or go; the queue is only read under the cache's lock. A symbolic
// link (whose target may change anywhere) and a file that cannot be watched are checked at
// every call, as is every file while no queue can be had. The directories above the file's
// own are taken to stay (on the camera, "/").
struct CachedStyle {
    SensorFileStamp stStamp;
    int nMaxShutter = 0;
    bool bSettled = false;
    std::string strContent;  // kept until settled
    // The watches set for the file's directory and for the file itself, or -1.
    int nDirWatch = -1;
    int nFileWatch = -1;
    // True from a check that found the file unchanged with both watches in place, until an
    // event of either comes.
    bool bVouched = false;
};

class MergedStyleCache {
public:
    MergedStyleCache()
    {
        // A child of fork shares the queue with its parent: what one took out the other would
        // miss. The child drops it and checks by stat; the lock is held across the fork.
        pthread_atfork(&lockBeforeFork, &unlockAfterFork, &dropQueueInChild);
    }

    // The cached value of the file at p_strPath when it is unchanged since it was parsed.
    bool find(const std::string& p_strPath, int& p_nMaxShutter)
    {
        std::lock_guard<std::mutex> objLock(m_objMutex);
        auto it = m_mapStyles.find(p_strPath);
        if (it == m_mapStyles.end())
            return false;
        CachedStyle& stCached = it->second;
        if (stCached.bVouched && queueEmpty()) {
            p_nMaxShutter = stCached.nMaxShutter;
            return true;
        }
        takeEvents();
        // What the queue held concerned other files (of a busy directory, or other channels').
        if (stCached.bVouched && m_nFd >= 0) {
            p_nMaxShutter = stCached.nMaxShutter;
            return true;
        }
        const bool bWatched = watch(it->first, stCached);
        if (!unchanged(p_strPath.c_str(), stCached))
            return false;
        stCached.bVouched = bWatched;
        p_nMaxShutter = stCached.nMaxShutter;
        return true;
    }

    // Keeps what was parsed from the file, when the file read before and after the parse is
    // the same.
    void keep(const char* p_szPath, const SensorFileStamp& p_stBefore, std::string& p_strContent,
              int p_nMaxShutter)
    {
        SensorFileStamp stNow;
        if (!SensorFileStamp::of(p_szPath, stNow) || stNow != p_stBefore)
            return;
        std::lock_guard<std::mutex> objLock(m_objMutex);
        CachedStyle& stCached = m_mapStyles[p_szPath];
        stCached.stStamp = p_stBefore;
        stCached.nMaxShutter = p_nMaxShutter;
        stCached.bSettled = false;
        stCached.strContent.swap(p_strContent);
        stCached.bVouched = false;
    }

    // Never destroyed: getAllParameters may run on threads that outlive static destruction.
    static MergedStyleCache& instance()
    {
        static MergedStyleCache* s_pCache = new MergedStyleCache();
        return *s_pCache;
    }

private:
    // The check by stamp (and, until settled, by content) of the file at p_szPath.
    static bool unchanged(const char* p_szPath, CachedStyle& p_stCached)
    {
        SensorFileStamp stNow;
        if (!SensorFileStamp::of(p_szPath, stNow) || p_stCached.stStamp != stNow)
            return false;
        if (!p_stCached.bSettled) {
            SensorFileStamp stStamp;
            std::string strContent;
            if (!readStamped(p_szPath, stStamp, strContent) || !(stStamp == p_stCached.stStamp) ||
                strContent != p_stCached.strContent)
                return false;
            if (stStamp.settledAt(std::time(nullptr))) {
                p_stCached.bSettled = true;
                std::string().swap(p_stCached.strContent);
            }
        }
        return true;
    }

    bool queueEmpty() const
    {
        int nQueued = 0;
        return m_nFd >= 0 && ioctl(m_nFd, FIONREAD, &nQueued) == 0 && nQueued == 0;
    }

    // Sets the watches the entry lacks, the directory's first, so that the file's being
    // replaced after its own watch was set still shows; true when both stand for the file.
    bool watch(const std::string& p_strPath, CachedStyle& p_stCached)
    {
        if (m_bUnwatchable)
            return false;
        if (m_nFd < 0) {
            m_nFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_nFd < 0) {
                m_bUnwatchable = true;
                return false;
            }
        }
        const std::string::size_type nSlash = p_strPath.rfind('/');
        if (nSlash == std::string::npos)
            return false;
        // A directory that is a symbolic link may be pointed elsewhere: it is not watched, and
        // neither is it followed (hence no slash after its name).
        const std::string strDirectory = nSlash == 0 ? "/" : p_strPath.substr(0, nSlash);
        p_stCached.nDirWatch = inotify_add_watch(m_nFd, strDirectory.c_str(),
                                                 sensorwatch::kDirectoryMask | IN_DONT_FOLLOW);
        struct stat stEntry;
        if (p_stCached.nDirWatch < 0 || lstat(p_strPath.c_str(), &stEntry) != 0 ||
            !S_ISREG(stEntry.st_mode)) {
            p_stCached.nFileWatch = -1;
            return false;
        }
        p_stCached.nFileWatch =
            inotify_add_watch(m_nFd, p_strPath.c_str(), sensorwatch::kFileMask | IN_DONT_FOLLOW);
        return p_stCached.nFileWatch >= 0;
    }

    // Takes every event out of the queue; an entry an event may concern is no longer vouched
    // for, and a watch the kernel gave up stands for nothing.
    void takeEvents()
    {
        if (m_nFd < 0)
            return;
        if (!sensorwatch::drainQueue(
                m_nFd, [this](const inotify_event& p_stEvent) { takeEvent(p_stEvent); })) {
            // The queue itself failed: from now on every call checks by stat.
            m_nFd = -1;
            m_bUnwatchable = true;
            forgetWatches();
        }
    }

    void takeEvent(const inotify_event& p_stEvent)
    {
        if (p_stEvent.mask & IN_Q_OVERFLOW) {
            for (auto& objEntry : m_mapStyles)
                objEntry.second.bVouched = false;
            return;
        }
        for (auto& objEntry : m_mapStyles) {
            CachedStyle& stCached = objEntry.second;
            const bool bDirectory = p_stEvent.wd == stCached.nDirWatch;
            const bool bFile = p_stEvent.wd == stCached.nFileWatch;
            if (!bDirectory && !bFile)
                continue;
            // Another file of the directory coming or going leaves this one as it was.
            if (bDirectory && p_stEvent.len > 0 &&
                std::strcmp(p_stEvent.name, nameOf(objEntry.first)) != 0)
                continue;
            stCached.bVouched = false;
            if (p_stEvent.mask & IN_IGNORED) {
                if (bDirectory)
                    stCached.nDirWatch = -1;
                if (bFile)
                    stCached.nFileWatch = -1;
            }
        }
    }

    static const char* nameOf(const std::string& p_strPath)
    {
        const std::string::size_type nSlash = p_strPath.rfind('/');
        return p_strPath.c_str() + (nSlash == std::string::npos ? 0 : nSlash + 1);
    }

    void forgetWatches()
    {
        for (auto& objEntry : m_mapStyles) {
            objEntry.second.bVouched = false;
            objEntry.second.nDirWatch = -1;
            objEntry.second.nFileWatch = -1;
        }
    }

    static void lockBeforeFork() { instance().m_objMutex.lock(); }
    static void unlockAfterFork() { instance().m_objMutex.unlock(); }
    static void dropQueueInChild()
    {
        MergedStyleCache& objCache = instance();
        if (objCache.m_nFd >= 0)
            close(objCache.m_nFd);
        objCache.m_nFd = -1;
        objCache.m_bUnwatchable = true;
        objCache.forgetWatches();
        objCache.m_objMutex.unlock();
    }

    std::mutex m_objMutex;
    std::unordered_map<std::string, CachedStyle> m_mapStyles;
    int m_nFd = -1;
    // Set once no queue can be had (or in a child of fork): every call checks by stat.
    bool m_bUnwatchable = false;
};

MergedStyleCache& mergedStyleCache()
{
    return MergedStyleCache::instance();
}

}  // namespace

// The named getters read the key their catalogue row names through getParameter.
bool ISensorController::getWDRSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getHLCSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getBLCSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getDefogSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getWDRStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getHLCStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getBLCStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getDefogStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get2DSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get3DSwitch(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get2DMode(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get3DMode(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get2DAutoMaxStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get3DAutoMaxStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get2DManualMaxStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::get3DManualMaxStrength(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getBeaway(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}
bool ISensorController::getMirrorValue(int& p_nVal)
{
    return getNamedKey(*this, __func__, p_nVal);
}

bool ISensorController::getDNMode(int& p_nVal)
{
    // The host reads the day/night mode as always available.
    getNamedKey(*this, __func__, p_nVal);
    return true;
}

bool ISensorController::getParameter(int p_nKey, int& p_nVal)
{
    HostLock objLock(this, __FILE__, __LINE__);
    SENSOR_DBG("p_nKey(%d)\n", p_nKey);
    // isReady(), spelt out so that the cached read makes no call of its own.
    if (m_ppUserKeyVal == nullptr || m_pKeyCmdMap == nullptr)
        return false;
    // The cached read, as getKeyValFromCache makes it; anything else (a scheme out of range, a
    // key the table lacks, a row the index does not settle) is left to getKeyValFromCache.
    // The sensor thread publishes a switch's scheme after its table: acquire suffices.
    const u32 nScheme = static_cast<u32>(m_nCurScheme.load(std::memory_order_acquire));
    if (nScheme <= m_stSysConf.nSchemeSum) {
        const KeyVal* pRow =
            sensorLaidOutRow(m_objRowIndex, m_ppUserKeyVal[nScheme], static_cast<u32>(p_nKey));
        if (pRow != nullptr) {
            p_nVal = pRow->value;
            return true;
        }
    }
    return getUncachedParameter(p_nKey, p_nVal);
}

// A step of getParameter: its reports name it, as field logs expect.
#undef SENSOR_REPORT_FUNCTION
#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_FUNCTION "getParameter"
#define SENSOR_REPORT_SIGNATURE "bool ISensorController::getParameter(int, int&)"

bool ISensorController::getUncachedParameter(int p_nKey, int& p_nVal)
{
    u32 nVal = static_cast<u32>(-1);
    if (getKeyValFromCache(static_cast<u32>(m_nCurScheme.load()), static_cast<u32>(p_nKey), nVal) >=
        0) {
        p_nVal = static_cast<int>(nVal);
        return true;
    }
    if (sensorKeyHasTraits(static_cast<u32>(p_nKey), SENSOR_KEY_HIDDEN_WITHOUT_IR)) {
        p_nVal = kUnlistedIrValue;
        return true;
    }
    // A command that answers with a whole record would write it over the caller's int: such
    // a key is refused (false, value untouched) without asking the library.
    if (sensorRecordBytes(static_cast<u32>(p_nKey), IA_CMD_OPT_GET) != 0) {
        SENSOR_DBG("key(%d) answers with a record, not read as a value\n", p_nKey);
        return false;
    }
    const int nRet = doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nRet,
                       "SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal)",
                       "get key(%d) val from 2a err", p_nKey);
    return SNS_SUCCESS == nRet;
}

#undef SENSOR_REPORT_FUNCTION
#undef SENSOR_REPORT_SIGNATURE
#define SENSOR_REPORT_FUNCTION __FUNCTION__
#define SENSOR_REPORT_SIGNATURE __PRETTY_FUNCTION__

bool ISensorController::getParameters(const std::string& p_strIds, std::string& p_strText)
{
    bool bReady = false;
    {
        HostLock objLock(this, __FILE__, __LINE__);
        bReady = isReady();
    }
    std::vector<std::string> vecIds;
    if (!bReady || !parseSensorParameter(p_strIds, vecIds)) {
        std::printf("%s%d getParameters fail p_strIds = %s \n", SENSOR_SOURCE_FILE, __LINE__,
                    p_strIds.c_str());
        return false;
    }
    p_strText = "";
    int nVal = 0;
    char szPair[64];
    for (const std::string& strId : vecIds) {
        int nKey = std::atoi(strId.c_str());
        if (!getParameter(nKey, nVal))
            continue;
        std::snprintf(szPair, sizeof(szPair), "(%d,%d)", nKey, nVal);
        p_strText += szPair;
    }
    std::printf("@@ out_Parameters = %s @@\n", p_strText.c_str());
    return true;
}

bool ISensorController::getAllParameters(std::string& p_strText)
{
    HostLock objLock(this, __FILE__, __LINE__);
    if (!isReady())
        return false;
    char szTmp[kPathLen];
    // The merged style is where the maximum shutter's style value is read.
    std::snprintf(szTmp, sizeof(szTmp), SENSOR_MERGED_STYLE_FILE, m_nCameraID);
    std::string strStyle = sensorPath(szTmp);
    const char* filename = strStyle.c_str();
    int nMaxShutter = kShutterCustomBase;
    bool bLookedUp = true;
    if (!mergedStyleCache().find(strStyle, nMaxShutter)) {
        SensorFileStamp stBefore;
        std::string strContent;
        const bool bStamped = readStamped(filename, stBefore, strContent);
        StyleDocument objStyleXmlDoc(StyleDocument::KeepParsed);
        const bool bParsed = objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8);
        SENSOR_ASSERT_TEXT(bParsed, "objStyleXmlDoc.LoadFile(filename, TIXML_ENCODING_UTF8)");
        bLookedUp = SNS_SUCCESS ==
                    getDnaValbyCmdId(objStyleXmlDoc.RootElement(), KEY_MAX_SHUTTER, nMaxShutter);
        if (bStamped && !objStyleXmlDoc.Error() && bLookedUp)
            mergedStyleCache().keep(filename, stBefore, strContent, nMaxShutter);
    }
    // Without a current table there is nothing to correct or read back: the set is empty.
    if (!isSchemeIndex(m_nCurScheme))
        return true;
    if (!bLookedUp || nMaxShutter < kShutterCustomBase) {
        const int nCorrected =
            keyval_correct(m_nCameraID - 1, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum);
        SENSOR_ASSERT_TEXT(SNS_SUCCESS == nCorrected,
                           "SNS_SUCCESS == keyval_correct(m_nCameraID - 1, "
                           "m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum)",
                           "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme.load(),
                           m_nKeyValSum);
        keyval_st2str(p_strText, m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum);
        return true;
    }
    if (static_cast<u32>(m_nCurScheme.load()) >= m_stSysConf.nSchemeSum)
        return true;
    formatSchemePath(m_nCurScheme, szTmp, sizeof(szTmp));
    // Rows a missing or short file does not cover read as the factory values, as init loads
    // such a file, and never as whatever an earlier request left in the scratch table.
    std::memcpy(m_pstKeyValTmp, m_pFctKeyVal, m_nKeyValSum * sizeof(KeyVal));
    const int nLoaded = keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum);
    SENSOR_ASSERT_TEXT(SNS_SUCCESS == nLoaded,
                       "SNS_SUCCESS == keyValFromFile(szTmp, m_pstKeyValTmp, m_nKeyValSum)",
                       "szTmp(%s), m_nKeyValSum(%d)\n", szTmp, m_nKeyValSum);
    keyval_st2str(p_strText, m_pstKeyValTmp, m_nKeyValSum);
    return true;
}

bool ISensorController::parseSensorParameter(const std::string& p_strText,
                                             std::vector<std::string>& p_vecItems)
{
    if (p_strText.empty()) {
        return false;
    }
    std::string::size_type close = p_strText.find(')');
    if (p_strText.find('(') != 0 || close == std::string::npos || close != p_strText.size() - 1 ||
        p_strText.size() < kMinKeyListLen) {
        return false;
    }
    StringHandler::split(p_strText.substr(1, close - 1), p_vecItems, ",");
    return !p_vecItems.empty();
}
