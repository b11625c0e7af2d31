// The channel behind serve's API, and what the page shows beside the values.
#include "tools/SensorCtlServeState.h"

#include <cstdio>
#include <cstdlib>

#include "controller/SensorSchedule.h"
#include "diag/SensorPath.h"
#include "host/HostTestControls.h"
#include "sim/SimIa.h"
#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlAssign.h"
#include "tools/SensorCtlKeys.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlServeJson.h"
#include "tools/SensorCtlServePages.h"
#include "tools/SensorCtlSession.h"

using nlohmann::json;

namespace sensorctl {

namespace {

// Indexed by the option number of a recorded call, so the order is part of the meaning: 0 prints
// as "set" and 4 as "status". A new name belongs at the place of its number.
const char* const kOptionNames[] = {"set", "get", "range", "correct", "status"};
// What holds the simulated sensor's day/night state.
const char* const kFollowScene = "scene";
// These words also go out as "daynight" in the status answer, so the page depends on their
// spelling.
const char* const kForcedDay = "day";
const char* const kForcedNight = "night";

// A parameter file row: key and value, each a little-endian 32-bit word.
const size_t kRowBytes = 8;

// Shifts the bytes out lowest first, so the result does not depend on the byte order of the
// machine: 0x01020304 becomes 04 03 02 01.
void appendWord(std::string& p_strBytes, u32 p_nWord)
{
    for (int nByte = 0; nByte < 4; ++nByte)
        p_strBytes.push_back(static_cast<char>((p_nWord >> (8 * nByte)) & 0xffu));
}

// Turns minutes since midnight into "HH:MM": 605 gives "10:05". The hour wraps at 24, so 1440
// gives "00:00". Callers pass no negative number.
std::string clockText(int p_nMinutes)
{
    char szClock[8];
    std::snprintf(szClock, sizeof(szClock), "%02d:%02d", p_nMinutes / 60 % 24, p_nMinutes % 60);
    return szClock;
}

// A table as its parameter file holds it.
std::string tableBytes(const KeyVal* p_pTable, u32 p_nRows)
{
    // The rows follow each other with no header or padding, so 100 rows make exactly 800 bytes. A
    // file that is shorter or longer can then never compare equal.
    std::string strBytes;
    strBytes.reserve(p_nRows * kRowBytes);
    for (u32 i = 0; i < p_nRows; ++i) {
        appendWord(strBytes, p_pTable[i].key);
        // The cast keeps the bit pattern of a negative value: -1 is written as four ff bytes.
        appendWord(strBytes, static_cast<u32>(p_pTable[i].value));
    }
    return strBytes;
}

// True when the parameter file holds exactly the table: the library's writer reports a failure
// only in its error log, so the file is read back.
bool fileHoldsTable(const std::string& p_strPath, const KeyVal* p_pTable, u32 p_nRows)
{
    // A missing table or a file that cannot be opened counts as not holding it. The null test has
    // to come first, because tableBytes reads the rows without checking.
    std::string strBytes;
    return p_pTable != nullptr && readWholeFile(p_strPath, strBytes) &&
           strBytes == tableBytes(p_pTable, p_nRows);
}

// One line per recorded call, for example "ia ch=0 cmd=5 opt=set value=50 -> 0", where the last
// number is the call's result.
std::string formatIaCall(const SimIaCall& p_stCall)
{
    // An option outside the name table is printed as its number instead of being used as an index.
    bool bNamed = p_stCall.opt >= 0 &&
                  p_stCall.opt < static_cast<int>(sizeof(kOptionNames) / sizeof(*kOptionNames));
    std::string strLine =
        "ia ch=" + std::to_string(p_stCall.channel) + " cmd=" + std::to_string(p_stCall.cmd) +
        " opt=" +
        (bNamed ? std::string(kOptionNames[p_stCall.opt]) : std::to_string(p_stCall.opt)) +
        " value=" + std::to_string(p_stCall.value);
    // The record's words are listed for each option but this one, separated by commas; a call
    // without words has no record part.
    if (!p_stCall.words.empty() && p_stCall.opt != IA_CMD_OPT_CORRECT_PARAM) {
        strLine += " record=";
        for (size_t i = 0; i < p_stCall.words.size(); ++i)
            strLine += (i == 0 ? "" : ",") + std::to_string(p_stCall.words[i]);
    }
    return strLine + " -> " + std::to_string(p_stCall.result);
}

std::string formatNotification(const SimVideoStreamModule::Notification& p_stNote)
{
    return "video ch=" + std::to_string(p_stNote.channel) + " key=" + std::to_string(p_stNote.key) +
           " value=" + std::to_string(p_stNote.value) + " -> " + std::to_string(p_stNote.result);
}

}  // namespace

// Tells whether the current scheme differs from its file by comparing bytes, with no flag to keep
// up to date. A value changed and then set back therefore counts as saved, and a missing file as
// unsaved. Within ServeState it is called with the mutex held.
bool schemeUnsaved(Channel& p_objChannel)
{
    ToolController& objController = p_objChannel.controller();
    int nScheme = objController.currentScheme();
    // Only schemes below schemeSum have a file. With a sum of 4 these are 0 to 3; number 4 is the
    // factory table, which has nothing to save.
    if (nScheme < 0 || static_cast<u32>(nScheme) >= objController.schemeSum())
        return false;
    const KeyVal* pTable = objController.table(nScheme);
    if (pTable == nullptr)
        return false;
    return !fileHoldsTable(sensorPath(p_objChannel.schemeFile(nScheme)), pTable,
                           objController.rows());
}

// Only records what the options ask for, so that the first status answer can show it; the
// simulator is not called from here.
ServeState::ServeState(Session& p_objSession, Channel& p_objChannel)
    : m_objSession(p_objSession), m_objChannel(p_objChannel)
{
    // --night holds the sensor at night from the start; otherwise it follows the scene.
    m_strDayNight = p_objSession.options().bNight ? kForcedNight : kFollowScene;
    m_nLux = p_objSession.options().nLux;
    int nMinutes = p_objSession.options().nClockMinutes;
    // A negative number means no clock was given. m_strClock then stays empty, which the status
    // answers as null.
    if (nMinutes >= 0)
        m_strClock = clockText(nMinutes);
}

void ServeState::style(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // This is the style after the adaptation, the same text the merge view shows as "after".
    json objStyle = describeStyle(controller().getUIStyleFile());
    objStyle["channel"] = controller().channel();
    reply(p_objResponse, 200, objStyle);
}

void ServeState::values(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // The helpers ending in Locked expect the caller to hold m_objMutex. It is not recursive, so
    // they must not lock it again.
    reply(p_objResponse, 200, valuesLocked());
}

void ServeState::status(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    reply(p_objResponse, 200, statusLocked());
}

// Accepts either a text of (key,value) groups or a single key and value, and brings both into the
// text form so that one path checks and sends them. The answer tells what was sent, which calls it
// caused and what the scheme holds afterwards.
void ServeState::set(const json& p_objBody, HttpResponse& p_objResponse)
{
    std::string strText;
    std::string strWhy;
    auto found = p_objBody.find("text");
    // "text" wins when it is present: "key" and "value" are then not looked at.
    if (found != p_objBody.end()) {
        if (!found->is_string())
            return refuse(p_objResponse, 400, "field \"text\" is not a string");
        strText = found->get<std::string>();
    } else {
        int nKey = 0;
        int nValue = 0;
        if (!intField(p_objBody, "key", nKey, strWhy) ||
            !intField(p_objBody, "value", nValue, strWhy))
            return refuse(
                p_objResponse, 400,
                "give \"text\" as (key,value) groups, or \"key\" and \"value\": " + strWhy);
        // Key 10 with value 50 becomes "(10,50)".
        strText = "(" + std::to_string(nKey) + "," + std::to_string(nValue) + ")";
    }
    std::lock_guard<std::mutex> objLock(m_objMutex);
    AssignRequest stRequest;
    stRequest.strText = strText;
    // The logs are cleared just before the sending, so the answer lists only calls made from that
    // point on.
    stRequest.fnBeforeSend = [this](const AssignResult&) {
        startCallLog();
    };
    AssignResult stResult = applyAssignments(m_objSession, m_objChannel, stRequest);
    // The first three outcomes answer at once without a call log. Applied and LibraryRefused go on
    // together, because after a refusal by the library the page still needs the calls and the
    // values now stored.
    switch (stResult.eStatus) {
    case AssignStatus::BadText:
        return refuse(p_objResponse, 400, stResult.strError);
    case AssignStatus::FactoryTable:
        return refuse(p_objResponse, 409, stResult.strError);
    case AssignStatus::ValueRefused:
        return reply(p_objResponse, 400,
                     json{{"error", stResult.strError},
                          {"key", stResult.stPair.key},
                          {"value", stResult.stPair.value}});
    case AssignStatus::Applied:
    case AssignStatus::LibraryRefused:
        break;
    }
    json objAnswer = callLog();
    objAnswer["sent"] = strText;
    objAnswer["result"] = stResult.nResult;
    // Read back from the scheme, not copied from the request, so the page sees what is really
    // held.
    objAnswer["stored"] = storedValues(stResult.vecPairs);
    // A value set back to the file's leaves nothing unsaved; the page shows this answer's word.
    objAnswer["unsaved"] = schemeUnsaved(m_objChannel);
    if (stResult.eStatus == AssignStatus::LibraryRefused) {
        objAnswer["error"] = stResult.strError;
        reply(p_objResponse, 409, objAnswer);
        return;
    }
    reply(p_objResponse, 200, objAnswer);
}

void ServeState::scheme(const json& p_objBody, HttpResponse& p_objResponse)
{
    int nScheme = 0;
    std::string strWhy;
    if (!intField(p_objBody, "scheme", nScheme, strWhy))
        return refuse(p_objResponse, 400, strWhy);
    std::lock_guard<std::mutex> objLock(m_objMutex);
    u32 nSum = controller().schemeSum();
    // The sum itself is allowed, as it selects the factory table: with a sum of 4, 0 to 4 pass and
    // 5 is refused. The range is tested first, so setParamScheme is not called with a number
    // outside it.
    if (nScheme < 0 || static_cast<u32>(nScheme) > nSum || !controller().setParamScheme(nScheme))
        return refuse(p_objResponse, 400,
                      "no scheme " + std::to_string(nScheme) + " (schemes 0 to " +
                          std::to_string(nSum - 1) + ", " + std::to_string(nSum) +
                          " is the factory table)");
    reply(p_objResponse, 200, statusLocked());
}

void ServeState::mode(const json& p_objBody, HttpResponse& p_objResponse)
{
    int nMode = 0;
    std::string strWhy;
    if (!intField(p_objBody, "mode", nMode, strWhy))
        return refuse(p_objResponse, 400, strWhy);
    // Checked before the lock is taken, so a bad request does not wait for a running operation.
    if (nMode != 0 && nMode != 1)
        return refuse(p_objResponse, 400,
                      "mode must be 0 (the host chooses the scheme) or 1 (the sensor thread does)");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    controller().setParamMode(nMode);
    reply(p_objResponse, 200, statusLocked());
}

void ServeState::flush(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // Read before the flush, so that the file, the table and the messages below all speak of the
    // same scheme.
    int nScheme = controller().currentScheme();
    int nResult = controller().flush();
    json objAnswer = {{"scheme", nScheme}, {"result", nResult}};
    // A time window that is not valid is the caller's to correct, hence 409 and not the 500 of a
    // failed write.
    if (isScheduleRefusal(nResult)) {
        objAnswer["error"] = "refused (" + std::to_string(nResult) + "): scheme " +
                             std::to_string(nScheme) + "'s time window is not valid";
        reply(p_objResponse, 409, objAnswer);
        return;
    }
    // The factory table has no file. That is no error, so the answer is 200 with "written" false
    // and a note.
    if (nScheme < 0 || static_cast<u32>(nScheme) >= controller().schemeSum()) {
        objAnswer["written"] = false;
        objAnswer["note"] = "nothing written: scheme " + std::to_string(nScheme) + " has no file";
        reply(p_objResponse, 200, objAnswer);
        return;
    }
    std::string strFile = m_objChannel.schemeFile(nScheme);
    objAnswer["file"] = strFile;
    objAnswer["records"] = controller().rows();
    // The flush's own result does not prove the write, so success is answered only when the file
    // reads back equal to the table.
    if (!fileHoldsTable(sensorPath(strFile), controller().table(nScheme), controller().rows())) {
        objAnswer["written"] = false;
        objAnswer["error"] = "scheme " + std::to_string(nScheme) + " was not written to " +
                             strFile + " (see the error log)";
        reply(p_objResponse, 500, objAnswer);
        return;
    }
    objAnswer["written"] = true;
    reply(p_objResponse, 200, objAnswer);
}

void ServeState::restore(const json& p_objBody, HttpResponse& p_objResponse)
{
    int nKey = 0;
    std::string strWhy;
    if (!intField(p_objBody, "key", nKey, strWhy))
        return refuse(p_objResponse, 400, strWhy);
    // Must come before the casts below: as an unsigned key, -1 would turn into 4294967295.
    if (nKey < 0)
        return refuse(p_objResponse, 400, "key " + std::to_string(nKey) + " is not a key");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    u32 nStored = 0;
    int nScheme = controller().currentScheme();
    // The lookup is made only to learn whether the key exists; nStored is not used. An unknown key
    // is refused here, before the log is cleared and restore is called.
    if (nScheme < 0 || controller().getKeyValFromCache(static_cast<u32>(nScheme),
                                                       static_cast<u32>(nKey), nStored) < 0)
        return refuse(p_objResponse, 400,
                      "key " + std::to_string(nKey) + " is not in the current scheme");
    startCallLog();
    int nResult = controller().restore(nKey);
    json objAnswer = callLog();
    objAnswer["result"] = nResult;
    // Only the key of the pair matters to storedValues, so the 0 is a filler. The value answered
    // is the one now in the scheme.
    objAnswer["stored"] = storedValues({KeyVal{static_cast<u32>(nKey), 0}});
    if (nResult != SNS_SUCCESS) {
        objAnswer["error"] =
            "key " + std::to_string(nKey) + " is not in the current scheme or was refused";
        reply(p_objResponse, 400, objAnswer);
        return;
    }
    reply(p_objResponse, 200, objAnswer);
}

void ServeState::last(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // Answers the full set of values on success, since reading the scheme's file again may change
    // any of them.
    if (!controller().resetToLastParameters())
        return refuse(p_objResponse, 409,
                      "scheme " + std::to_string(controller().currentScheme()) +
                          "'s file could not be read or applied");
    reply(p_objResponse, 200, valuesLocked());
}

void ServeState::reset(const json& p_objBody, HttpResponse& p_objResponse)
{
    bool bConfirm = false;
    std::string strWhy;
    // A missing field, one that is not true or false, and a plain false all get the same refusal.
    // An empty body therefore never resets the channel.
    if (!boolField(p_objBody, "confirm", bConfirm, strWhy) || !bConfirm)
        return refuse(
            p_objResponse, 400,
            "a factory reset removes the channel's parameter files: send {\"confirm\": true}");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    progress("resetting channel %d to the factory table ...", controller().channel());
    bool bReset = controller().resetParameters();
    // The channel came up again with fresh files: the checker must read its style anew.
    m_objSession.forgetStyle();
    // Tested only after forgetStyle, so a failed reset also drops the style the checker remembers.
    if (!bReset)
        return refuse(p_objResponse, 500,
                      "channel " + std::to_string(controller().channel()) + " could not be reset");
    reply(p_objResponse, 200, valuesLocked());
}

void ServeState::clock(const json& p_objBody, HttpResponse& p_objResponse)
{
    auto found = p_objBody.find("time");
    // A missing field is refused and not taken as null, because null has its own meaning: go back
    // to the real clock.
    if (found == p_objBody.end())
        return refuse(p_objResponse, 400,
                      "missing field \"time\" (\"HH:MM\", or null for the real clock)");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    if (found->is_null()) {
        hosttest::clearClock();
        m_strClock.clear();
        reply(p_objResponse, 200, statusLocked());
        return;
    }
    int nMinutes = 0;
    if (!found->is_string() || !readClock(found->get<std::string>(), nMinutes))
        return refuse(p_objResponse, 400,
                      "field \"time\" must be \"HH:MM\" (00:00 to 23:59) or null");
    // 605 minutes set the clock to hour 10, minute 5.
    hosttest::setClock(nMinutes / 60, nMinutes % 60);
    // Kept from the minutes read, not from the request's text, so the status shows two digits for
    // hour and minute.
    m_strClock = clockText(nMinutes);
    reply(p_objResponse, 200, statusLocked());
}

void ServeState::dayNight(const json& p_objBody, HttpResponse& p_objResponse)
{
    auto found = p_objBody.find("night");
    // After this test the field is either null or a bool, so the get calls below cannot throw.
    if (found == p_objBody.end() || !(found->is_boolean() || found->is_null()))
        return refuse(p_objResponse, 400,
                      "field \"night\" must be true, false or null (follow the scene)");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // The image-algorithm library counts channels from 0.
    int nSimChannel = controller().channel() - 1;
    if (found->is_null()) {
        sim::clearDayNight(nSimChannel);
        m_strDayNight = kFollowScene;
    } else {
        // The simulator takes 1 for night and 0 for day. m_strDayNight has to change with it,
        // since the status answers the word from there.
        sim::setDayNight(nSimChannel, found->get<bool>() ? 1 : 0);
        m_strDayNight = found->get<bool>() ? kForcedNight : kForcedDay;
    }
    reply(p_objResponse, 200, statusLocked());
}

void ServeState::lux(const json& p_objBody, HttpResponse& p_objResponse)
{
    auto found = p_objBody.find("lux");
    std::string strWhy;
    int nLux = 0;
    // Null is tested before intField, which would refuse it. Zero is a valid light level; only
    // numbers below it are refused.
    if (found == p_objBody.end() ||
        (!found->is_null() && (!intField(p_objBody, "lux", nLux, strWhy) || nLux < 0)))
        return refuse(p_objResponse, 400,
                      "field \"lux\" must be a whole number from 0, or null (the light curve)");
    std::lock_guard<std::mutex> objLock(m_objMutex);
    if (found->is_null()) {
        sim::clearLux();
        // -1 marks the light curve, as 0 is a real level; the status answers any negative number
        // as null.
        m_nLux = -1;
    } else {
        sim::setLux(nLux);
        m_nLux = nLux;
    }
    reply(p_objResponse, 200, statusLocked());
}

void ServeState::merge(HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    // The lock is held while the files are read and compared, so no other operation of this state
    // can change the channel halfway through.
    reply(p_objResponse, 200, mergeView(controller()));
}

// Takes the checks the library reported and adds them to the finished answer as "library_reports".
// It locks the mutex itself, so it must be called after the operation has returned.
void ServeState::attachReports(const HttpRequest& p_objRequest, HttpResponse& p_objResponse)
{
    std::lock_guard<std::mutex> objLock(m_objMutex);
    std::vector<LibraryReport> vecReports = takeLibraryReports();
    // Without reports the body stays exactly as the operation wrote it and is not parsed again.
    if (vecReports.empty())
        return;
    // With the last argument false, a body that is not JSON gives a discarded value instead of an
    // exception, and the is_object test below catches it.
    json objBody = json::parse(p_objResponse.strBody, nullptr, false);
    json vecJson = json::array();
    for (const LibraryReport& stReport : vecReports) {
        error("serve", "the library reported a failed check: %s (%s) during %s %s",
              stReport.strCheck.c_str(), stReport.strWhere.c_str(), p_objRequest.strMethod.c_str(),
              p_objRequest.strPath.c_str());
        vecJson.push_back({{"check", stReport.strCheck}, {"where", stReport.strWhere}});
    }
    // The reports are in the error output by now, so they are not lost when the body is no object
    // that could carry them.
    if (!objBody.is_object())
        return;
    objBody["library_reports"] = vecJson;
    // Text that is not UTF-8 is replaced here too, since a plain dump would throw on it.
    p_objResponse.strBody = objBody.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Clears both logs together. It has to run right before an operation sends something; otherwise
// callLog would also answer the calls of earlier requests.
void ServeState::startCallLog()
{
    sim::clearCalls();
    m_objChannel.videoModule().clearNotifications();
}

// Reads the logs without clearing them. Each list keeps its own order, but the answer does not
// tell how the two kinds of call were interleaved.
json ServeState::callLog()
{
    json vecCalls = json::array();
    for (const SimIaCall& stCall : sim::calls())
        vecCalls.push_back(formatIaCall(stCall));
    json vecVideo = json::array();
    for (const SimVideoStreamModule::Notification& stNote :
         m_objChannel.videoModule().notifications())
        vecVideo.push_back(formatNotification(stNote));
    return json{{"calls", vecCalls}, {"video", vecVideo}};
}

// Looks each pair's key up in the current scheme and answers, for example, {"10": 50}. A key the
// scheme lacks is left out, and with no current scheme the object is empty. The values in
// p_vecPairs are not used.
json ServeState::storedValues(const std::vector<KeyVal>& p_vecPairs)
{
    json objStored = json::object();
    int nScheme = controller().currentScheme();
    for (const KeyVal& stPair : p_vecPairs) {
        u32 nValue = 0;
        if (nScheme >= 0 &&
            controller().getKeyValFromCache(static_cast<u32>(nScheme), stPair.key, nValue) >= 0)
            objStored[std::to_string(stPair.key)] = static_cast<int>(nValue);
    }
    return objStored;
}

json ServeState::valuesLocked()
{
    std::string strText;
    controller().getAllParameters(strText);
    std::vector<KeyVal> vecPairs;
    json objValues = json::object();
    // Empty text, or text that readPairs does not accept, leaves "values" an empty object; "text"
    // is answered as it came in either case.
    if (!strText.empty() && readPairs(strText, vecPairs)) {
        for (const KeyVal& stPair : vecPairs)
            objValues[std::to_string(stPair.key)] = stPair.value;
    }
    return json{{"scheme", controller().currentScheme()},
                {"text", strText},
                {"values", objValues},
                {"unsaved", schemeUnsaved(m_objChannel)}};
}

json ServeState::statusLocked()
{
    int nMode = 0;
    controller().getParamMode(nMode);
    const char* szRule =
        schemeRuleLabel(controller().schemeByDayNight(), controller().schemeByTime());
    // The result is null when the variable is not set, which must not reach the JSON as text; it
    // is answered as an empty string.
    const char* szRoot = std::getenv("SENSOR_ROOT");
    SimSceneReading stScene;
    json objScene = nullptr;
    // The starting guess comes from the held setting alone. When the simulator has a reading for
    // the channel, its state replaces the guess, which is how "night" follows the scene.
    int nSceneState = m_strDayNight == kForcedNight ? 1 : 0;
    if (sim::sceneReading(controller().channel() - 1, stScene)) {
        objScene = json{{"lux", stScene.lux},
                        {"level", stScene.level},
                        {"state", stScene.state},
                        {"second", stScene.secondOfDay}};
        nSceneState = stScene.state;
    }
    // "daynight" tells what holds the state (scene, day or night), while "night" tells the state
    // itself. "scene" stays null when there is no reading.
    return json{{"channel", controller().channel()},
                {"up", controller().getSensorStatus() == 1},
                {"root", szRoot != nullptr ? szRoot : ""},
                {"device_type", controller().deviceType()},
                {"module", controller().getSensorType()},
                {"detail", controller().detail()},
                {"thermal", controller().thermal()},
                {"lens", controller().hasLens()},
                {"schemes", controller().schemeSum()},
                {"rows", controller().rows()},
                {"scheme", controller().currentScheme()},
                {"mode", nMode},
                {"rule", szRule},
                {"clock", m_strClock.empty() ? json(nullptr) : json(m_strClock)},
                {"daynight", m_strDayNight},
                {"night", nSceneState == 1},
                {"lux", m_nLux < 0 ? json(nullptr) : json(m_nLux)},
                {"scene", objScene},
                {"unsaved", schemeUnsaved(m_objChannel)}};
}

}  // namespace sensorctl
