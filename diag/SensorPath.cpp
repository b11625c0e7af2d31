// Rooting of the camera's absolute paths under $SENSOR_ROOT, for files and for shell commands.
#include "diag/SensorPath.h"

#include <atomic>
#include <cstdlib>
#include <forward_list>
#include <mutex>

#include "diag/SensorDebug.h"

std::atomic<const std::string*> g_pSensorRootInForce{nullptr};

namespace {

// Environment variable naming the directory that stands for the camera's "/".
const char* const kRootVariable = "SENSOR_ROOT";

// Every root that was ever in force, the newest first. None is freed: a path being built on
// another thread may still read the one it loaded. A process moves its root a handful of
// times (a test suite once per test), so they stay small. The one in force is
// g_pSensorRootInForce.
struct RootRegistry {
    std::mutex objMutex;
    std::forward_list<std::string> lstRoots;
};

// Never destroyed: paths are built by threads that outlive static destruction.
RootRegistry& rootRegistry()
{
    static RootRegistry* s_pRegistry = new RootRegistry();
    return *s_pRegistry;
}

// The environment's root, put in force when it differs from the one in force.
const std::string& loadRoot(RootRegistry& p_objRegistry)
{
    std::lock_guard<std::mutex> objLock(p_objRegistry.objMutex);
    const char* szRoot = getenv(kRootVariable);
    const std::string strRoot = szRoot != nullptr ? szRoot : "";
    const std::string* pCurrent = g_pSensorRootInForce.load(std::memory_order_relaxed);
    if (pCurrent != nullptr && *pCurrent == strRoot)
        return *pCurrent;
    p_objRegistry.lstRoots.push_front(strRoot);
    pCurrent = &p_objRegistry.lstRoots.front();
    g_pSensorRootInForce.store(pCurrent);
    // The debug switch's watch was set under the old root: the lock-free look stops vouching
    // for it (its look under the lock sets the watch anew). The generation moves by two, so a
    // lock-free look under way sees the change and a look under the lock stays marked odd.
    g_stSwitchQuickView.nQueueFd.store(-1);
    g_stSwitchQuickView.nGeneration.fetch_add(2);
    return *pCurrent;
}

}  // namespace

const std::string& sensorLoadRootAtFirstUse()
{
    return loadRoot(rootRegistry());
}

void sensorReloadRoot()
{
    loadRoot(rootRegistry());
}

std::string sensorPath(const std::string& cameraPath)
{
    return sensorRoot() + cameraPath;
}

std::string sensorShellRoot()
{
    const std::string& root = sensorRoot();
    if (root.empty()) {
        return root;
    }
    // Inside single quotes the shell interprets nothing; a quote itself is closed, escaped
    // and reopened.
    std::string quoted = "'";
    for (char c : root) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += '\'';
    return quoted;
}
