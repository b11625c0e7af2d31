// sensorctl's day: a whole simulated day (or a stretch of it) on the --time clock, told as it
// happens: every day/night flip of the sensor, every scheme switch and the commands they sent.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostTestControls.h"
#include "interfaces/GThread.h"
#include "sim/SimIa.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlCommands.h"
#include "tools/SensorCtlDayPlot.h"
#include "tools/SensorCtlOutput.h"
#include "tools/SensorCtlRoot.h"
#include "tools/SensorCtlSession.h"

namespace sensorctl {

namespace {

const int kSecondsPerDay = 24 * 60 * 60;
// The plot's light curve keeps about this many samples, whatever the stretch.
const int kPlotSamples = 1440;
// The keys of the day/night thresholds and delay the plot draws.
const u32 kDayToNightKey = 145;
const u32 kNightToDayKey = 146;
const u32 kDelayKey = 147;

int storedValue(ToolController& p_objController, u32 p_nKey)
{
    u32 nValue = 0;
    int nScheme = p_objController.currentScheme();
    if (nScheme < 0 ||
        p_objController.getKeyValFromCache(static_cast<u32>(nScheme), p_nKey, nValue) < 0)
        return 0;
    return static_cast<int>(nValue);
}

// The remainder comes first, so a clock that has run past midnight starts again at zero: 90061
// leaves 3661, which prints as 01:01:01. Minutes need the second remainder because 3661 / 60 is
// 61.
std::string clockText(long p_nSecondOfDay)
{
    char szClock[16];
    long nSecond = p_nSecondOfDay % kSecondsPerDay;
    std::snprintf(szClock, sizeof(szClock), "%02ld:%02ld:%02ld", nSecond / 3600, nSecond / 60 % 60,
                  nSecond % 60);
    return szClock;
}

// Zero is day and every other value is night, for the text lines and the JSON fields alike.
const char* stateName(int p_nState)
{
    return p_nState != 0 ? "night" : "day";
}

// "34 = 70", or the record of a record command: "145 = {30,60,5}".
std::string setText(const SimIaCall& p_stCall)
{
    std::string strText = std::to_string(p_stCall.cmd) + " = ";
    // An empty word list marks a command that carries one plain value. Only a command with words
    // gets the braces.
    if (p_stCall.words.empty())
        return strText + std::to_string(p_stCall.value);
    strText += "{";
    for (size_t i = 0; i < p_stCall.words.size(); ++i)
        strText += (i == 0 ? "" : ",") + std::to_string(p_stCall.words[i]);
    return strText + "}";
}

// Tells the day's events in text or in the command's JSON document.
class DayLog {
public:
    // The channel counts from 0 here, as the simulation does; cmdDay subtracts one from the
    // controller's number before it passes it in.
    explicit DayLog(int p_nIaChannel) : m_nIaChannel(p_nIaChannel) {}

    // Gives the state before the first tick, so later flips and switches can be read against it.
    // It counts as neither a flip nor a switch.
    void start(long p_nClock, int p_nScheme)
    {
        // The braces zero the reading, so a field that the call leaves untouched prints as 0.
        SimSceneReading stScene{};
        sim::sceneReading(m_nIaChannel, stScene);
        nlohmann::json objEvent = {
            {"time", clockText(p_nClock)},          {"event", "start"},   {"scheme", p_nScheme},
            {"daynight", stateName(stScene.state)}, {"lux", stScene.lux}, {"level", stScene.level}};
        add(objEvent, "%s start: scheme %d, %s, lux %.1f, level %.0f\n",
            clockText(p_nClock).c_str(), p_nScheme, stateName(stScene.state), stScene.lux,
            stScene.level);
    }

    // The time comes from the flip itself and not from the loop's clock, unlike the other events.
    void flip(const SimDayNightFlip& p_stFlip)
    {
        ++m_nFlips;
        nlohmann::json objEvent = {{"time", clockText(p_stFlip.secondOfDay)},
                                   {"event", "daynight"},
                                   {"daynight", stateName(p_stFlip.state)},
                                   {"level", p_stFlip.level}};
        add(objEvent, "%s day/night: %s (level %d)\n", clockText(p_stFlip.secondOfDay).c_str(),
            stateName(p_stFlip.state), p_stFlip.level);
    }

    // p_nCommands is the number of set commands recorded in the same second. cmdDay logs this line
    // first and then each of those commands through sent(), so the count announces the indented
    // lines below it.
    void schemeSwitch(long p_nClock, int p_nFrom, int p_nTo, size_t p_nCommands)
    {
        ++m_nSwitches;
        nlohmann::json objEvent = {{"time", clockText(p_nClock)},
                                   {"event", "scheme"},
                                   {"from", p_nFrom},
                                   {"to", p_nTo},
                                   {"commands", p_nCommands}};
        add(objEvent, "%s scheme: %d -> %d, %zu command%s\n", clockText(p_nClock).c_str(), p_nFrom,
            p_nTo, p_nCommands, p_nCommands == 1 ? "" : "s");
    }

    // One set command below its second's events. The result decides the ending: 34 with value 70
    // and result -1 gives "set 34 = 70 (refused: -1)", while result 0 adds nothing.
    void sent(long p_nClock, const SimIaCall& p_stCall)
    {
        nlohmann::json objEvent = {{"time", clockText(p_nClock)},
                                   {"event", "set"},
                                   {"cmd", p_stCall.cmd},
                                   {"value", p_stCall.value},
                                   {"result", p_stCall.result}};
        // The record is an extra field beside the value, present only for commands with words, so
        // a reader of the JSON can test for it.
        if (!p_stCall.words.empty())
            objEvent["record"] = p_stCall.words;
        std::string strRefused =
            p_stCall.result != 0 ? " (refused: " + std::to_string(p_stCall.result) + ")" : "";
        add(objEvent, "%s   set %s%s\n", clockText(p_nClock).c_str(), setText(p_stCall).c_str(),
            strRefused.c_str());
    }

    // Closes the log: the totals and the collected events go into the command's document here, so
    // it must be called once, after the last event.
    void end(int p_nSeconds, long p_nClock, int p_nScheme)
    {
        document()["seconds"] = p_nSeconds;
        document()["clock"] = clockText(p_nClock);
        document()["scheme"] = p_nScheme;
        document()["switches"] = m_nSwitches;
        document()["flips"] = m_nFlips;
        document()["events"] = m_objEvents;
        // Under --json the fields above already hold the summary, so the sentence is left out.
        if (!jsonOutput())
            result("day: %d s, clock %s, scheme %d, %d scheme switch%s, %d day/night flip%s\n",
                   p_nSeconds, clockText(p_nClock).c_str(), p_nScheme, m_nSwitches,
                   m_nSwitches == 1 ? "" : "es", m_nFlips, m_nFlips == 1 ? "" : "s");
    }

private:
    // Both forms of an event pass through here, so text and JSON keep the same order. The format
    // attribute counts the hidden object as argument 1, which makes the format 3 and its values 4
    // onwards.
    void add(const nlohmann::json& p_objEvent, const char* p_szFormat, ...)
        __attribute__((format(printf, 3, 4)))
    {
        // Stored before the output check, so the events are collected in text mode too.
        m_objEvents.push_back(p_objEvent);
        if (jsonOutput())
            return;
        // vsnprintf keeps a text line to 255 characters, whatever the length of a record; the
        // stored JSON event is not shortened.
        char szLine[256];
        va_list args;
        va_start(args, p_szFormat);
        std::vsnprintf(szLine, sizeof(szLine), p_szFormat, args);
        va_end(args);
        // The finished line goes in as an argument, so a percent sign in it isn't read as a format
        // again.
        result("%s", szLine);
    }

    int m_nIaChannel;
    int m_nSwitches = 0;
    int m_nFlips = 0;
    nlohmann::json m_objEvents = nlohmann::json::array();
};

// While the day runs, its passes are the sensor thread's: the thread is stopped, so that each
// second's switch and the commands it sends belong to that second, and the waits of the
// passes take no time. Both come back as they were when the day ends.
class DrivenPasses {
public:
    // m_bWasRunning is worked out from m_pThread, so the thread member has to stay declared first:
    // members are initialised in the order of their declaration. A controller without a thread
    // object counts as not running.
    explicit DrivenPasses(ToolController& p_objController)
        : m_pThread(p_objController.sensorThreadObject()),
          m_bWasRunning(m_pThread != nullptr && m_pThread->isRunning())
    {
        // The thread stops before the waits are scaled to nothing; otherwise it could spin through
        // its own passes without pausing and mix them with the driven ones.
        if (m_bWasRunning)
            m_pThread->stop();
        hosttest::setWaitScale(0);
    }
    ~DrivenPasses()
    {
        // The reverse order of the constructor: real waits are back before the thread starts
        // again. A thread that was not running on entry stays stopped.
        hosttest::clearWaitScale();
        if (m_bWasRunning)
            m_pThread->start();
    }
    // A copy would restart the thread and clear the wait scale a second time, so copying is ruled
    // out.
    DrivenPasses(const DrivenPasses&) = delete;
    DrivenPasses& operator=(const DrivenPasses&) = delete;

private:
    GThread* m_pThread;
    bool m_bWasRunning;
};

}  // namespace

Outcome cmdDay(Session& p_objSession, Channel& p_objChannel, const Invocation& p_stCall)
{
    if (p_objSession.clockSeconds() < 0) {
        error("day", "needs the simulated clock: give --time HH:MM");
        return Outcome::Refused;
    }
    int nSeconds = p_stCall.hasArg(0) ? p_stCall.vecNumbers[0] : kSecondsPerDay;
    ToolController& objController = p_objChannel.controller();
    int nIaChannel = objController.channel() - 1;
    DayLog objLog(nIaChannel);
    const std::string& strPlotFile = p_objSession.options().strPlot;
    DayPlot stPlot;
    stPlot.nStartClock = p_objSession.clockSeconds();
    stPlot.nSeconds = nSeconds;
    int nSampleStep = std::max(1, nSeconds / kPlotSamples);
    {
        DrivenPasses objPasses(objController);
        // The commands before the day (a set of the scheme mode) may or may not have met a
        // pass of the thread before it stopped: one pass at the start time settles them, so
        // the day starts from the same state on every run.
        objController.runPass();
        sim::clearDayNightFlips();
        sim::clearCalls();
        objLog.start(p_objSession.clockSeconds(), objController.currentScheme());
        stPlot.nDayToNight = storedValue(objController, kDayToNightKey);
        stPlot.nNightToDay = storedValue(objController, kNightToDayKey);
        stPlot.nDelay = storedValue(objController, kDelayKey);
        for (int i = 0; i < nSeconds; ++i) {
            p_objSession.tickClock();
            int nBefore = objController.currentScheme();
            objController.runPass();
            long nClock = p_objSession.clockSeconds();
            for (const SimDayNightFlip& stFlip : sim::dayNightFlips()) {
                if (stFlip.channel != nIaChannel)
                    continue;
                objLog.flip(stFlip);
                stPlot.vecFlips.push_back({i + 1, stFlip.state});
            }
            SimSceneReading stScene{};
            if (!strPlotFile.empty() && (i + 1) % nSampleStep == 0 &&
                sim::sceneReading(nIaChannel, stScene))
                stPlot.vecSamples.push_back({i + 1, stScene.lux, stScene.level});
            sim::clearDayNightFlips();
            std::vector<SimIaCall> vecSets;
            for (const SimIaCall& stCall : sim::calls())
                if (stCall.opt == IA_CMD_OPT_SET)
                    vecSets.push_back(stCall);
            sim::clearCalls();
            int nAfter = objController.currentScheme();
            if (nAfter != nBefore) {
                objLog.schemeSwitch(nClock, nBefore, nAfter, vecSets.size());
                stPlot.vecSwitches.push_back({i + 1, nBefore, nAfter});
            }
            for (const SimIaCall& stCall : vecSets)
                objLog.sent(nClock, stCall);
        }
    }
    objLog.end(nSeconds, p_objSession.clockSeconds(), objController.currentScheme());
    if (strPlotFile.empty())
        return Outcome::Ok;
    if (!writeTextFile("day", strPlotFile, dayPlotSvg(stPlot)))
        return Outcome::Failed;
    document()["plot"] = strPlotFile;
    // What the picture shows, for a reader of the document that draws it beside its controls.
    document()["thresholds"] = {{"day_to_night", stPlot.nDayToNight},
                                {"night_to_day", stPlot.nNightToDay},
                                {"delay", stPlot.nDelay}};
    document()["quick_flips"] = quickFlips(stPlot);
    std::string strWarning = oscillationWarning(stPlot);
    document()["oscillation"] =
        strWarning.empty() ? nlohmann::json(nullptr) : nlohmann::json(strWarning);
    if (!strWarning.empty())
        warning("day", "%s", strWarning.c_str());
    if (!jsonOutput())
        result("day: plot written to %s\n", strPlotFile.c_str());
    return Outcome::Ok;
}

}  // namespace sensorctl
