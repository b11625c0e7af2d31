// Channel commands of sensorctl for the lens, iris, shutter, lights and live sensor readings.
#include <cstring>
#include <string>

#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlSession.h"

namespace sensorctl {

namespace {

typedef bool (ISensorController::*ActionOperation)();
typedef bool (ISensorController::*GetOperation)(int&);
typedef bool (ISensorController::*SetOperation)(int);

// Commands that carry out one step and answer only whether it went through.
struct LensAction {
    const char* szCommand;
    ActionOperation pAction;
};

const LensAction kLensActions[] = {
    {"zoom-in", &ISensorController::zoomIn},
    {"zoom-out", &ISensorController::zoomOut},
    {"focus-far", &ISensorController::focusFar},
    {"focus-near", &ISensorController::focusNear},
    {"iris-up", &ISensorController::irisUp},
    {"iris-down", &ISensorController::irisDown},
    {"shutter-up", &ISensorController::shutterUp},
    {"shutter-down", &ISensorController::shutterDown},
};

// Commands that show a value, or set it and show what the library then reads back.
struct LensValue {
    const char* szCommand;
    GetOperation pGet;
    SetOperation pSet;
};

const LensValue kLensValues[] = {
    {"focus", &ISensorController::getFocusValue, &ISensorController::setFocusValue},
    {"focus-mode", &ISensorController::getFocusMode, &ISensorController::setFocusMode},
    {"iris", &ISensorController::getIrisValue, &ISensorController::setIrisValue},
    {"shutter", &ISensorController::getShutterValue, &ISensorController::setShutterValue},
    {"ir", &ISensorController::getIRSwitch, &ISensorController::setIRSwitch},
    {"white", &ISensorController::getWhiteSwitch, &ISensorController::setWhiteSwitch},
    {"white-mode", &ISensorController::getWhiteMode, &ISensorController::setWhiteMode},
    {"light-type", &ISensorController::getLightType, &ISensorController::setLightType},
    {"day-night", &ISensorController::getDNState, &ISensorController::setDNState},
};

template <typename Row, size_t N>
const Row* findRow(const Row (&p_astRows)[N], const char* p_szCommand)
{
    for (const Row& stRow : p_astRows) {
        if (std::strcmp(stRow.szCommand, p_szCommand) == 0)
            return &stRow;
    }
    return nullptr;
}

}  // namespace

bool cmdLensAction(Session& p_objSession, const Invocation& p_stCall)
{
    const char* szCommand = p_stCall.pSpec->szName;
    const LensAction* pRow = findRow(kLensActions, szCommand);
    Channel* pChannel = channelFor(p_objSession, szCommand);
    if (pChannel == nullptr || pRow == nullptr)
        return false;
    if (!(pChannel->controller().*pRow->pAction)()) {
        error(szCommand, "refused by the image-algorithm library");
        return false;
    }
    result("%s: ok\n", szCommand);
    return true;
}

bool cmdLensValue(Session& p_objSession, const Invocation& p_stCall)
{
    const char* szCommand = p_stCall.pSpec->szName;
    const LensValue* pRow = findRow(kLensValues, szCommand);
    Channel* pChannel = channelFor(p_objSession, szCommand);
    if (pChannel == nullptr || pRow == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    if (p_stCall.hasArg(0) && !(objController.*pRow->pSet)(p_stCall.vecNumbers[0])) {
        error(szCommand, "setting %d was refused", p_stCall.vecNumbers[0]);
        return false;
    }
    int nValue = 0;
    if (!(objController.*pRow->pGet)(nValue)) {
        error(szCommand, "could not be read");
        return false;
    }
    result("%s: %d\n", szCommand, nValue);
    return true;
}

bool cmdZoom(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    ToolController& objController = pChannel->controller();
    if (p_stCall.hasArg(0) && !objController.setZoomValue(p_stCall.vecNumbers[0])) {
        error("zoom", "moving to %d was refused", p_stCall.vecNumbers[0]);
        return false;
    }
    int nPosition = 0;
    int nRatio = 0;
    if (!objController.getZoomValue(nPosition, nRatio)) {
        error("zoom", "the position could not be read");
        return false;
    }
    result("zoom: position %d ratio %d.%03dx\n", nPosition, nRatio / 1000, nRatio % 1000);
    return true;
}

bool cmdTemperature(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    int nCelsius = 0;
    bool bHeating = false;
    ToolController& objController = pChannel->controller();
    if (!objController.getTempValue(nCelsius) || !objController.getHeatStatus(bHeating)) {
        error("temperature", "could not be read");
        return false;
    }
    result("temperature: %d C, heating %s\n", nCelsius, bHeating ? "on" : "off");
    return true;
}

bool cmdVersion(Session& p_objSession, const Invocation& p_stCall)
{
    Channel* pChannel = channelFor(p_objSession, p_stCall.pSpec->szName);
    if (pChannel == nullptr)
        return false;
    std::string strVersion;
    if (!pChannel->controller().getCameraVerInf(strVersion)) {
        error("version", "could not be read");
        return false;
    }
    result("version: %s\n", strVersion.c_str());
    return true;
}

}  // namespace sensorctl
