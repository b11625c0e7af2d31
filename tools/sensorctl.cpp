// sensorctl: runs a camera channel of the sensor parameter library on a PC, and the file tools.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"

namespace {

// Exit status: every command succeeded; a command failed or the library reported a failed
// check; the command line or root was bad, or a command refused what it was given.
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;
// The shell's status of a process ended by a signal: 128 + its number.
const int kSignalExitBase = 128;

// A camera tree may carry the profile of its own sensor; --profile still decides.
const char* const kCameraProfile = "/sim/sensor.profile";

// The scratch copy to remove at exit; a signal handler reads it, so it is a fixed buffer.
char g_szScratchRoot[4096] = {0};

void removeScratch()
{
    if (g_szScratchRoot[0] != '\0')
        sensorctl::removeScratchRoot(g_szScratchRoot);
    g_szScratchRoot[0] = '\0';
}

// Ctrl-C in the middle of a run must not leave the scratch copy behind either.
void onSignal(int p_nSignal)
{
    removeScratch();
    _exit(kSignalExitBase + p_nSignal);
}

// A reader that stopped early (`sensorctl list | head -1`): the run ends as quietly as the
// signal would end it, with the signal's status, but without leaving the copy behind. Called
// from the write that failed, not from a signal handler.
void onResultsClosed()
{
    removeScratch();
    _exit(kSignalExitBase + SIGPIPE);
}

bool anyChannelCommand(const std::vector<sensorctl::Invocation>& p_vecCalls)
{
    for (const sensorctl::Invocation& stCall : p_vecCalls) {
        // Standard input may bring any command.
        if (stCall.pSpec == nullptr || stCall.pSpec->needsChannel())
            return true;
    }
    return false;
}

// keys and help read nothing of a camera.
bool anyRootCommand(const std::vector<sensorctl::Invocation>& p_vecCalls)
{
    for (const sensorctl::Invocation& stCall : p_vecCalls) {
        if (stCall.pSpec == nullptr || (std::string(stCall.pSpec->szName) != "keys" &&
                                        std::string(stCall.pSpec->szName) != "help"))
            return true;
    }
    return false;
}

bool setUpRoot(const sensorctl::Options& p_stOptions, bool p_bChannel)
{
    std::string strRoot = p_stOptions.strRoot;
    if (strRoot.empty()) {
        // The offline commands read only the files they are given: no camera is copied, unless
        // the copy is to be kept.
        bool bCopy = p_bChannel || p_stOptions.bKeep;
        strRoot = bCopy ? sensorctl::makeScratchRoot(p_stOptions.strCamera)
                        : sensorctl::makeEmptyScratchRoot();
        if (strRoot.empty())
            return false;
        if (!p_stOptions.bKeep && strRoot.size() < sizeof(g_szScratchRoot)) {
            std::snprintf(g_szScratchRoot, sizeof(g_szScratchRoot), "%s", strRoot.c_str());
            std::signal(SIGINT, onSignal);
            std::signal(SIGTERM, onSignal);
            std::signal(SIGHUP, onSignal);
        }
        if (bCopy)
            sensorctl::progress("camera %s copied to %s", p_stOptions.strCamera.c_str(),
                                strRoot.c_str());
    } else if (!sensorctl::checkRootReadable(strRoot) ||
               (p_bChannel && !sensorctl::checkRootUsable(strRoot))) {
        return false;
    }
    sensorctl::useRoot(strRoot);
    return true;
}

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
    // An offline run copied no camera: the sample's own profile is read where it lies.
    if (p_stOptions.strRoot.empty() && access(strCameraProfile.c_str(), R_OK) != 0) {
        std::string strSample = sensorctl::sampleCameraPath(p_stOptions.strCamera);
        if (!strSample.empty())
            strCameraProfile = strSample + kCameraProfile;
    }
    return access(strCameraProfile.c_str(), R_OK) != 0 || loadProfile(strCameraProfile);
}

bool setUpSimulation(const sensorctl::Options& p_stOptions)
{
    if (!p_stOptions.strProfile.empty() && !loadProfile(p_stOptions.strProfile))
        return false;
    if (p_stOptions.bTrace)
        sim::setTrace(sensorctl::traceStream());
    return true;
}

// Once the profile is in place, the scene's light and the clock. They are set through the
// stand-ins' controls, not their environment variables: the server changes them again from its
// request threads, and changing the environment there would race the getenv calls of the
// library and the stand-ins.
void setSceneAndClock(const sensorctl::Options& p_stOptions)
{
    if (p_stOptions.nLux >= 0)
        sim::setLux(p_stOptions.nLux);
    if (p_stOptions.nClockMinutes >= 0)
        hosttest::setClock(p_stOptions.nClockMinutes / 60, p_stOptions.nClockMinutes % 60);
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed pipe is seen as a failed write (onResultsClosed), where the copy can be removed.
    std::signal(SIGPIPE, SIG_IGN);
    sensorctl::useResultStream();
    sensorctl::onResultsClosed(onResultsClosed);
    sensorctl::Options stOptions;
    if (!sensorctl::parseOptions(argc, argv, stOptions))
        return kExitUsage;
    sensorctl::captureLibraryOutput(!stOptions.bQuiet);
    sensorctl::setJsonOutput(stOptions.bJson);
    if (stOptions.bHelp) {
        sensorctl::printHelpOutput(sensorctl::resultStream());
        return kExitOk;
    }
    if (stOptions.bVersion) {
        sensorctl::printVersion(sensorctl::resultStream());
        return kExitOk;
    }
    if (stOptions.bListCameras) {
        sensorctl::printCameras(sensorctl::resultStream());
        return kExitOk;
    }
    std::vector<sensorctl::Invocation> vecCalls;
    if (stOptions.vecCommandWords.empty()) {
        sensorctl::error("usage", "no command given (see --help)");
        return kExitUsage;
    }
    if (!sensorctl::readCommands(stOptions.vecCommandWords, vecCalls))
        return kExitUsage;
    bool bRoot = anyRootCommand(vecCalls);
    if (!setUpSimulation(stOptions) ||
        (bRoot && !setUpRoot(stOptions, anyChannelCommand(vecCalls))) ||
        (bRoot && !loadCameraProfile(stOptions))) {
        removeScratch();
        return kExitUsage;
    }
    setSceneAndClock(stOptions);

    int nExit = kExitOk;
    {
        sensorctl::Session objSession(stOptions);
        sensorctl::runCommands(objSession, vecCalls);
        objSession.closeChannel();
        // What uinit reported still counts.
        for (const sensorctl::LibraryReport& stReport : sensorctl::takeLibraryReports()) {
            sensorctl::error("uinit", "the library reported a failed check: %s (%s)",
                             stReport.strCheck.c_str(), stReport.strWhere.c_str());
            objSession.noteFailure();
        }
        nExit = objSession.refused() ? kExitUsage : objSession.failed() ? kExitFailed : kExitOk;
    }
    sim::setTrace(nullptr);
    std::fflush(sensorctl::resultStream());
    removeScratch();
    return nExit;
}
