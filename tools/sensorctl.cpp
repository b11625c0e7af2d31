// sensorctl: runs a camera channel of the sensor parameter library on a PC, and the file tools.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlServe.h"
#include "tools/SensorCtlSession.h"
#include "sim/SimIa.h"

namespace {

// Exit status: every command succeeded, a command failed, the command line or root was bad.
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

bool setUpRoot(const sensorctl::Options& p_stOptions)
{
    std::string strRoot = p_stOptions.strRoot;
    if (strRoot.empty()) {
        strRoot = sensorctl::makeScratchRoot(p_stOptions.strCamera);
        if (strRoot.empty())
            return false;
        sensorctl::progress("camera %s copied to %s", p_stOptions.strCamera.c_str(), strRoot.c_str());
    } else if (!sensorctl::checkRootReadable(strRoot)) {
        return false;
    }
    sensorctl::useRoot(strRoot);
    return true;
}

// A camera tree may carry the profile of its own sensor; --profile still decides.
const char* const kCameraProfile = "/sim/sensor.profile";

bool loadProfile(const std::string& p_strProfile)
{
    if (sim::loadProfile(p_strProfile))
        return true;
    sensorctl::error("--profile", "%s", sim::profileError().c_str());
    return false;
}

// After the root is set up: the camera's own profile, unless --profile named one.
bool loadCameraProfile(const sensorctl::Options& p_stOptions)
{
    if (!p_stOptions.strProfile.empty())
        return true;
    const char* szRoot = std::getenv("SENSOR_ROOT");
    std::string strCameraProfile = std::string(szRoot != nullptr ? szRoot : "") + kCameraProfile;
    return access(strCameraProfile.c_str(), R_OK) != 0 || loadProfile(strCameraProfile);
}

bool setUpSimulation(const sensorctl::Options& p_stOptions)
{
    if (!p_stOptions.strProfile.empty() && !loadProfile(p_stOptions.strProfile))
        return false;
    if (p_stOptions.nClockMinutes >= 0) {
        char szClock[16];
        std::snprintf(szClock, sizeof(szClock), "%02d:%02d", p_stOptions.nClockMinutes / 60,
                      p_stOptions.nClockMinutes % 60);
        setenv("SENSOR_CLOCK", szClock, 1);
    }
    if (p_stOptions.bTrace)
        sim::setTrace(sensorctl::resultStream());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    sensorctl::useResultStream();
    sensorctl::Options stOptions;
    if (!sensorctl::parseOptions(argc, argv, stOptions))
        return kExitUsage;
    sensorctl::captureLibraryOutput(!stOptions.bQuiet);
    if (stOptions.bHelp) {
        sensorctl::printHelp(sensorctl::resultStream());
        return kExitOk;
    }
    std::vector<sensorctl::Invocation> vecCalls;
    if (stOptions.vecCommandWords.empty()) {
        sensorctl::error("usage", "no command given (see --help)");
        return kExitUsage;
    }
    // serve takes the rest of the line as its options and runs alone.
    sensorctl::ServeOptions stServe;
    bool bServe = sensorctl::isServeCommand(stOptions.vecCommandWords);
    if (bServe ? !sensorctl::readServeOptions(stOptions.vecCommandWords, stServe)
               : !sensorctl::readCommands(stOptions.vecCommandWords, vecCalls))
        return kExitUsage;
    if (!setUpSimulation(stOptions) || !setUpRoot(stOptions) || !loadCameraProfile(stOptions))
        return kExitUsage;

    int nExit = kExitOk;
    {
        sensorctl::Session objSession(stOptions);
        if (bServe) {
            nExit = sensorctl::runServe(objSession, stServe);
        } else {
            sensorctl::runCommands(objSession, vecCalls);
            objSession.closeChannel();
            nExit = objSession.failed() ? kExitFailed : kExitOk;
        }
    }
    sim::setTrace(nullptr);
    std::fflush(sensorctl::resultStream());
    return nExit;
}
