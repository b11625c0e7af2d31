// Channel commands of sensorctl for the lens, iris, shutter, lights and live sensor readings.
#include <climits>
#include <cstring>
#include <string>

#include "config/SensorKeyFacts.h"
#include "config/SensorKeys.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlSession.h"
#include "tools/SensorCtlStyle.h"
#include "tools/SensorCtlValueCheck.h"

namespace sensorctl {

namespace {

// Pointers to members of the interface, so one handler can serve a whole table of operations. They
// are called on a ToolController, which has to derive from ISensorController for that.
typedef bool (ISensorController::*ActionOperation)();
typedef bool (ISensorController::*GetOperation)(int&);
typedef bool (ISensorController::*SetOperation)(int);

// Commands that carry out one step and answer only whether it went through.
struct LensAction {
    // Compared exactly with the name of the invoked command, so it must be spelled as in the
    // command table.
    const char* szCommand;
    ActionOperation pAction;
};

// A further one-step command needs a row here besides its row in the command table: without one
// cmdLensAction finds no operation and returns Failed.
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

// How the argument of a value command is checked before it is sent.
enum class ArgumentRule {
    StyleKey,     // the style's control of nKey (travel, choices); nMin..nMax without one
    SensorRange,  // the sensor's range of command nKey; nMin..nMax without one
    ListIndex,    // an index into the sensor's list of command nKey
    Fixed,        // nMin..nMax, whatever the style says
};

// Commands that show a value, or set it and show what the library then reads back.
struct LensValue {
    const char* szCommand;
    GetOperation pGet;
    SetOperation pSet;
    ArgumentRule eRule;
    // Read according to eRule: a style key for StyleKey, a sensor command for SensorRange and
    // ListIndex. The Fixed check doesn't look at it.
    u32 nKey;
    // These limits are the whole check for Fixed and the fallback for the other rules when the
    // style or the sensor gives no usable answer.
    int nMin;
    int nMax;
    const char* szWhat;  // what the allowed values are, for the refusal line
};

// Arguments without an upper bound of their own.
const int kNoLimit = INT_MAX;

// The switches' refusal names the values the key facts give them.
const std::string kSwitchValuesText = "the switch's " + sensorKeyValueNamesText(KEY_IR_SWITCH);

// The range the key facts give a key's values.
int leastValue(u32 p_nKey)
{
    const SensorKeyFacts* pFacts = findSensorKeyFacts(p_nKey);
    return pFacts != nullptr && pFacts->stValues.bHasRange ? pFacts->stValues.nMin : 0;
}
int mostValue(u32 p_nKey)
{
    const SensorKeyFacts* pFacts = findSensorKeyFacts(p_nKey);
    return pFacts != nullptr && pFacts->stValues.bHasRange ? pFacts->stValues.nMax : kNoLimit;
}

// The keys and commands are the ones the controller drives for each operation.
const LensValue kLensValues[] = {
    {"focus", &ISensorController::getFocusValue, &ISensorController::setFocusValue,
     ArgumentRule::StyleKey, KEY_MF_POSITION, 0, kNoLimit, "the focus travel"},
    {"focus-mode", &ISensorController::getFocusMode, &ISensorController::setFocusMode,
     ArgumentRule::StyleKey, KEY_AUTO_FOCUS_MODE, 0, kNoLimit, "the focus modes"},
    {"iris", &ISensorController::getIrisValue, &ISensorController::setIrisValue,
     ArgumentRule::SensorRange, IA_CMD_IRIS_POSITION, 0, kNoLimit, "the iris range"},
    {"shutter", &ISensorController::getShutterValue, &ISensorController::setShutterValue,
     ArgumentRule::ListIndex, IA_CMD_MAX_SHUTTER, 0, kNoLimit,
     "the indexes of the sensor's shutter list"},
    // The switches take on and off whatever the style's menu of the key offers: they switch
    // the other light off on "on" only.
    {"ir", &ISensorController::getIRSwitch, &ISensorController::setIRSwitch, ArgumentRule::Fixed,
     KEY_IR_SWITCH, leastValue(KEY_IR_SWITCH), mostValue(KEY_IR_SWITCH), kSwitchValuesText.c_str()},
    {"white", &ISensorController::getWhiteSwitch, &ISensorController::setWhiteSwitch,
     ArgumentRule::Fixed, KEY_WHITE_SWITCH, leastValue(KEY_WHITE_SWITCH),
     mostValue(KEY_WHITE_SWITCH), kSwitchValuesText.c_str()},
    {"white-mode", &ISensorController::getWhiteMode, &ISensorController::setWhiteMode,
     ArgumentRule::StyleKey, KEY_WHITE_MODE, 0, kNoLimit, "the white-light modes"},
    {"light-type", &ISensorController::getLightType, &ISensorController::setLightType,
     ArgumentRule::StyleKey, KEY_LIGHT_TYPE, leastValue(KEY_LIGHT_TYPE), mostValue(KEY_LIGHT_TYPE),
     "the light types"},
    {"day-night", &ISensorController::getDNState, &ISensorController::setDNState,
     ArgumentRule::Fixed, 0, 0, 1, "0 (day) and 1 (night)"},
};

// The limits 0 and 3 give "0..3"; 0 and kNoLimit give "from 0".
std::string rangeText(int p_nMin, int p_nMax)
{
    return p_nMax == kNoLimit ? "from " + std::to_string(p_nMin)
                              : std::to_string(p_nMin) + ".." + std::to_string(p_nMax);
}

// Empty when the value may be sent; otherwise the one line that says what is allowed.
std::string argumentRefusal(Session& p_objSession, const LensValue& p_stRow, int p_nValue)
{
    std::string strValue = std::to_string(p_nValue);
    SensorRange stRange;
    // A case that finds its source of limits returns the verdict itself. One that doesn't breaks
    // out to the row's own limits below, so a missing style or an unreadable range loosens or
    // changes the check but never skips it.
    switch (p_stRow.eRule) {
    case ArgumentRule::StyleKey: {
        const StyleModel* pStyle = p_objSession.style();
        const StyleControl* pControl = pStyle != nullptr ? pStyle->find(p_stRow.nKey) : nullptr;
        // A control with neither a range nor choices has nothing to judge by, so it is treated
        // like a missing one.
        if (pControl != nullptr && (pControl->bHasRange || !pControl->vecChoices.empty()))
            return pControl->allows(p_nValue) ? std::string()
                                              : strValue + " is outside " + p_stRow.szWhat + ": " +
                                                    pControl->allowedText();
        break;
    }
    case ArgumentRule::SensorRange:
        // Only a continuous range can be checked by its two ends; otherwise the row's limits
        // decide.
        if (sensorRange(p_objSession, static_cast<int>(p_stRow.nKey), stRange) &&
            stRange.bContinuous)
            return p_nValue >= stRange.nMin && p_nValue <= stRange.nMax
                       ? std::string()
                       : strValue + " is outside " + p_stRow.szWhat + ": " +
                             rangeText(stRange.nMin, stRange.nMax);
        break;
    case ArgumentRule::ListIndex:
        // The value is an index, not a list entry: with five entries, 4 passes and 5 is answered
        // with "0..4". The test for a negative value comes before the cast, which would turn it
        // into a huge size_t.
        if (sensorRange(p_objSession, static_cast<int>(p_stRow.nKey), stRange) && stRange.bListed)
            return p_nValue >= 0 && static_cast<size_t>(p_nValue) < stRange.vecValues.size()
                       ? std::string()
                       : strValue + " is outside " + p_stRow.szWhat + ": " +
                             rangeText(0, static_cast<int>(stRange.vecValues.size()) - 1);
        break;
    case ArgumentRule::Fixed:
        break;
    }
    // Both ends are allowed. With the limits 0..3, a light type of 4 gives "4 is outside the light
    // types: 0..3".
    if (p_nValue >= p_stRow.nMin && p_nValue <= p_stRow.nMax)
        return std::string();
    return strValue + " is outside " + p_stRow.szWhat + ": " +
           rangeText(p_stRow.nMin, p_stRow.nMax);
}

// Refused (after its line) unless --force, which sends it with a warning.
bool argumentAllowed(Session& p_objSession, const char* p_szCommand,
                     const std::string& p_strRefusal)
{
    // Tested before --force, so an allowed value brings no warning even when the option is given.
    if (p_strRefusal.empty())
        return true;
    if (!p_objSession.options().bForce) {
        error(p_szCommand, "%s", p_strRefusal.c_str());
        return false;
    }
    // --force skips only the tool's own check. The setter still runs afterwards and can turn the
    // value down, which the callers report as Failed.
    warning(p_szCommand, "%s (sent anyway: --force)", p_strRefusal.c_str());
    return true;
}

// Taking the array by reference lets the compiler work out its length, so rows can be added
// without a count to maintain. It serves any row type with a szCommand member, and the pointer
// returned leads into the table itself.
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

// One handler for all one-step commands: the name it was called by selects the operation, so no
// argument is needed.
Outcome cmdLensAction(Session&, Channel& p_objChannel, const Invocation& p_stCall)
{
    const char* szCommand = p_stCall.name();
    const LensAction* pRow = findRow(kLensActions, szCommand);
    if (pRow == nullptr)
        return Outcome::Failed;
    // The inner parentheses are required: a call binds tighter than .*, so without them the code
    // wouldn't compile.
    if (!(p_objChannel.controller().*pRow->pAction)()) {
        error(szCommand, "refused by the image-algorithm library");
        return Outcome::Failed;
    }
    result("%s: ok\n", szCommand);
    return Outcome::Ok;
}

// Shows a value, or sets it first and then shows it. The outcome tells where it stopped: Refused
// when the check turned the argument down and nothing was sent, Failed when the setter or the
// getter answered false.
Outcome cmdLensValue(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    const char* szCommand = p_stCall.name();
    const LensValue* pRow = findRow(kLensValues, szCommand);
    if (pRow == nullptr)
        return Outcome::Failed;
    ToolController& objController = p_objChannel.controller();
    if (p_stCall.hasArg(0)) {
        int nValue = p_stCall.vecNumbers[0];
        if (!argumentAllowed(p_objSession, szCommand, argumentRefusal(p_objSession, *pRow, nValue)))
            return Outcome::Refused;
        // After a failed setter the value isn't read back, so no old value is printed as if it
        // were the new one.
        if (!(objController.*pRow->pSet)(nValue)) {
            error(szCommand, "setting %d was refused", nValue);
            return Outcome::Failed;
        }
    }
    // Always read from the controller, also right after setting, so the output is the value in
    // force and not an echo of the argument.
    int nValue = 0;
    if (!(objController.*pRow->pGet)(nValue)) {
        error(szCommand, "could not be read");
        return Outcome::Failed;
    }
    document()["value"] = nValue;
    result("%s: %d\n", szCommand, nValue);
    return Outcome::Ok;
}

Outcome cmdZoom(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    ToolController& objController = p_objChannel.controller();
    if (p_stCall.hasArg(0)) {
        int nPosition = p_stCall.vecNumbers[0];
        LensValue stTravel{"zoom",          nullptr, nullptr,  ArgumentRule::StyleKey,
                           KEY_MZ_POSITION, 0,       kNoLimit, "the zoom travel"};
        if (!argumentAllowed(p_objSession, "zoom",
                             argumentRefusal(p_objSession, stTravel, nPosition)))
            return Outcome::Refused;
        if (!objController.setZoomValue(nPosition)) {
            error("zoom", "moving to %d was refused", nPosition);
            return Outcome::Failed;
        }
    }
    int nPosition = 0;
    int nRatio = 0;
    if (!objController.getZoomValue(nPosition, nRatio)) {
        error("zoom", "the position could not be read");
        return Outcome::Failed;
    }
    // The lens takes its time to get there; the zoom position command tells whether it moves.
    int nStatus = 0;
    bool bMoving = objController.hasLens() &&
                   objController.getCmdExecStatus(IA_CMD_MZ_POSITION, nStatus) && nStatus != 0;
    document()["position"] = nPosition;
    document()["ratio_milli"] = nRatio;
    document()["moving"] = bMoving;
    result("zoom: position %d ratio %d.%03dx%s\n", nPosition, nRatio / 1000, nRatio % 1000,
           bMoving ? ", moving" : "");
    return Outcome::Ok;
}

Outcome cmdTemperature(Session&, Channel& p_objChannel, const Invocation&)
{
    int nCelsius = 0;
    bool bHeating = false;
    ToolController& objController = p_objChannel.controller();
    // Both readings must succeed. If the temperature fails the heater isn't asked, and the
    // document gets neither field, so it never holds half an answer.
    if (!objController.getTempValue(nCelsius) || !objController.getHeatStatus(bHeating)) {
        error("temperature", "could not be read");
        return Outcome::Failed;
    }
    document()["celsius"] = nCelsius;
    document()["heating"] = bHeating;
    result("temperature: %d C, heating %s\n", nCelsius, bHeating ? "on" : "off");
    return Outcome::Ok;
}

Outcome cmdVersion(Session&, Channel& p_objChannel, const Invocation&)
{
    std::string strVersion;
    if (!p_objChannel.controller().getCameraVerInf(strVersion)) {
        error("version", "could not be read");
        return Outcome::Failed;
    }
    // Written only after a successful read, so a failed command leaves no empty version in the
    // document.
    document()["version"] = strVersion;
    result("version: %s\n", strVersion.c_str());
    return Outcome::Ok;
}

}  // namespace sensorctl
