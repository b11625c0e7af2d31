// The channel as serve shares it between its threads: one handler per API operation, each
// taking the channel's lock for its whole work, and what the page shows beside the values.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlServeHttp.h"

namespace sensorctl {

class Session;

// True while the current user scheme's table differs from what its parameter file holds (or the
// file cannot be read, or is missing): the page's "unsaved changes" mark. False for the factory
// table, which has no file. Reads the file; the caller holds the channel's lock.
bool schemeUnsaved(Channel& p_objChannel);

// The session's channel behind serve's API. Every operation answers into p_objResponse (a JSON
// body, a refusal naming why) and takes the lock for its whole work: one request at a time
// reaches the channel, so a call log and the checks before a set see only that request's work.
// A body operation's p_objBody is the request's JSON object, already read.
class ServeState {
public:
    ServeState(Session& p_objSession, Channel& p_objChannel);

    // Reading: the adapted style as the page draws it, the current values, the channel's state,
    // the merge view.
    void style(HttpResponse& p_objResponse);
    void values(HttpResponse& p_objResponse);
    void status(HttpResponse& p_objResponse);
    void merge(HttpResponse& p_objResponse);

    // The (key,value) text exactly as the camera's web application sends it ("text"), or one
    // "key" and "value"; checked and sent as sensorctl set does (applyAssignments).
    void set(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    void scheme(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    void mode(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    // Writes the current scheme's file and reads it back.
    void flush(HttpResponse& p_objResponse);
    void restore(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    // The current scheme's file applied again.
    void last(HttpResponse& p_objResponse);
    // The factory reset, only with {"confirm": true}.
    void reset(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    // The simulated clock the schedule reads ("HH:MM"), or the real clock again (null).
    void clock(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    // The day/night state the simulated sensor reports: held at day or night, or following its
    // scene (light curve or fixed lux, thresholds and delay the library sent).
    void dayNight(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);
    // The light of the simulated scene: a fixed lux, or the profile's curve over the day (null).
    void lux(const nlohmann::json& p_objBody, HttpResponse& p_objResponse);

    // The failed checks the library reported since the last request go with this answer (and
    // to standard error): they belong to what was asked, not to the whole run.
    void attachReports(const HttpRequest& p_objRequest, HttpResponse& p_objResponse);

private:
    ToolController& controller() { return m_objChannel.controller(); }

    // The call logs hold only what one request caused: they are cleared before it.
    void startCallLog();
    nlohmann::json callLog();
    // The current scheme's stored value of each key (keys the table lacks are left out).
    nlohmann::json storedValues(const std::vector<KeyVal>& p_vecPairs);
    // The answers of values and status; the caller holds the lock.
    nlohmann::json valuesLocked();
    nlohmann::json statusLocked();

    Session& m_objSession;
    Channel& m_objChannel;
    std::mutex m_objMutex;
    std::string m_strClock;     // "HH:MM" while the simulated clock is set
    std::string m_strDayNight;  // kFollowScene, kForcedDay or kForcedNight
    int m_nLux = -1;            // the fixed lux of the scene; -1: its light curve
};

}  // namespace sensorctl
