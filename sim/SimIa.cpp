// Simulated image-algorithm library: ia_ioctrl_v2 over a sensor profile, with test controls.
#include "sim/SimIa.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "interfaces/OrvaneTime.h"
#include "sim/SimProfile.h"
#include "sim/SimScene.h"

// The default profile's path relative to the folder of this library (the build gives it).
#ifndef SENSOR_SIM_PROFILE_RELATIVE
#define SENSOR_SIM_PROFILE_RELATIVE "../share/sensorparam/profiles/default_1080p.profile"
#endif

namespace {

// The bundled profile beside this library, wherever the library was installed or moved to.
std::string defaultProfilePath()
{
    Dl_info stInfo;
    if (dladdr(reinterpret_cast<void*>(&defaultProfilePath), &stInfo) == 0 ||
        stInfo.dli_fname == nullptr)
        return SENSOR_SIM_PROFILE_RELATIVE;
    std::string strLibrary = stInfo.dli_fname;
    size_t nSlash = strLibrary.rfind('/');
    std::string strFolder = nSlash == std::string::npos ? "." : strLibrary.substr(0, nSlash);
    return strFolder + "/" + SENSOR_SIM_PROFILE_RELATIVE;
}

// Environment variable naming a profile to load at first use instead of the bundled one.
const char* const kProfileEnv = "SENSOR_SIM_PROFILE";
// Live readings the controller asks for. The heat status is written as a bool, not an int.
const int kDayNightCmd = 153;
const int kHeatStatusCmd = 1606;
const int kTemperatureCmd = 1607;
// Wildcard of injections: any command or any option.
const int kAny = -1;

// The call log keeps the latest calls only: a sensor thread whose waits are scaled to nothing
// calls thousands of times a second, and a long test must not grow without bound. Tests look at
// the calls of one step, far fewer than this.
const size_t kMaxLoggedCalls = 100000;

const char* const kOptionNames[] = {"set", "get", "range", "correct", "status"};

// Commands whose set carries a record instead of one value. nOwnField is the record word that
// belongs to the command itself and is stored as its value; -1: nothing is stored.
struct RecordCommand {
    int nCmd;
    int nWords;
    int nOwnField;
};

const RecordCommand kRecordCommands[] = {
    {145, 3, 0},
    {146, 3, 1},
    {154, 3, 2},  // dn_thr_st
    {149, 4, 0},
    {150, 4, 1},
    {151, 4, 2},
    {152, 4, 3},                     // dn_time_st
    {IA_CMD_SENSOR_CHECK, 4, -1},    // ia_sensor_check_st
    {178, SIM_IA_IR_LED_WORDS, -1},  // IR LED record, opaque
};

const RecordCommand* recordCommand(int cmd)
{
    for (const RecordCommand& record : kRecordCommands) {
        if (record.nCmd == cmd) {
            return &record;
        }
    }
    return nullptr;
}

std::vector<int> wordsAt(const void* p, int count)
{
    const int* words = static_cast<const int*>(p);
    return std::vector<int>(words, words + count);
}

std::string formatCall(const SimIaCall& call)
{
    std::string line = "ia ch=" + std::to_string(call.channel) + " cmd=" + std::to_string(call.cmd);
    bool named =
        call.opt >= 0 && call.opt < static_cast<int>(sizeof(kOptionNames) / sizeof(*kOptionNames));
    line += " opt=" + (named ? std::string(kOptionNames[call.opt]) : std::to_string(call.opt));
    line += " value=" + std::to_string(call.value);
    if (call.opt == IA_CMD_OPT_CORRECT_PARAM && !call.words.empty()) {
        line += " before=" + std::to_string(call.words[0]);
    } else if (!call.words.empty()) {
        line += " record=";
        for (size_t i = 0; i < call.words.size(); ++i) {
            line += (i == 0 ? "" : ",") + std::to_string(call.words[i]);
        }
    }
    return line + " -> " + std::to_string(call.result) + "\n";
}

struct OnceInjection {
    int nCmd;
    int nOpt;
    int nResult;
    int nCallsLeft;
};

bool matches(int wanted, int actual)
{
    return wanted == kAny || wanted == actual;
}

typedef std::pair<int, int> ChannelCmd;

// Environment variable fixing the lux every sensor sees (sensorctl's --lux sets it).
const char* const kLuxEnv = "SENSOR_SIM_LUX";
const int kNoLux = -1;
// Commands the day/night control reads: mode, thresholds, delay, sensitivity, switch times,
// and the light type that picks the lamp of the automatic light.
const int kDnModeCmd = 144;
const int kDayToNightCmd = 145;
const int kNightToDayCmd = 146;
const int kDnDelayCmd = 147;
const int kNightFromHourCmd = 149;
const int kNightFromMinuteCmd = 150;
const int kDayFromHourCmd = 151;
const int kDayFromMinuteCmd = 152;
const int kDnSensitivityCmd = 154;
const int kLightTypeCmd = 224;
// The value of a lamp's command that switches it on (0 is off), as the library sends it.
const int kLampOn = 1;
// The flips kept for sensorctl's day and the tests; a day has far fewer.
const size_t kMaxFlips = 10000;
// Exec status answers of a lens axis or autofocus: still or moving.
const int kExecDone = 0;
const int kExecMoving = 1;

// A lens axis on its way: from nFrom at simulated second nStart towards nTarget.
struct Motion {
    int nFrom;
    int nTarget;
    long long nStart;
    int nSpeed;            // positions per second; 0 arrives at once
    long long nBusyUntil;  // an autofocus run reports moving until then, even once arrived
};

int positionAt(const Motion& motion, long long now)
{
    if (motion.nSpeed <= 0) {
        return motion.nTarget;
    }
    long long moved = static_cast<long long>(motion.nSpeed) * std::max(0LL, now - motion.nStart);
    long long distance = std::llabs(static_cast<long long>(motion.nTarget) - motion.nFrom);
    if (moved >= distance) {
        return motion.nTarget;
    }
    return static_cast<int>(motion.nTarget > motion.nFrom ? motion.nFrom + moved
                                                          : motion.nFrom - moved);
}

int secondOfDayNow()
{
    OVSystemTime now = OVDeviceTime::getCurrentTime();
    return (now.wHour * 60 + now.wMinute) * 60 + now.wSecond;
}

std::string clockText(int secondOfDay)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return text;
}

// A fixed lux from the environment, or kNoLux.
int luxFromEnv()
{
    const char* text = std::getenv(kLuxEnv);
    if (text == nullptr || *text == '\0') {
        return kNoLux;
    }
    char* end = nullptr;
    long lux = std::strtol(text, &end, 10);
    return *end == '\0' && lux >= 0 && lux <= INT_MAX ? static_cast<int>(lux) : kNoLux;
}

class SimIa {
public:
    static SimIa& instance()
    {
        // Never destroyed: sensor threads may still call in while the process exits.
        static SimIa* s_pInstance = new SimIa();
        return *s_pInstance;
    }

    int call(int channel, int cmd, int opt, void* p)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        advanceClock();
        SimIaCall entry{channel, cmd, opt, 0, 0, {}};
        entry.result = checkArguments(channel, p);
        if (entry.result == 0) {
            noteInput(entry, p);
            if (!injected(cmd, opt, entry.result)) {
                entry.result = dispatch(entry, p);
            }
        }
        record(entry);
        return entry.result;
    }

    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        m_profile = m_baseProfile;
        m_nCommandCount = kAny;
        m_mapValues.clear();
        m_mapExecStatus.clear();
        m_mapInjected.clear();
        m_vecOnce.clear();
        m_vecCalls.clear();
        m_mapMotions.clear();
        m_mapForcedDayNight.clear();
        m_vecFlips.clear();
        m_nFixedLux = kNoLux;
        restartClock();
    }

    bool loadProfile(const std::string& path)
    {
        SimProfile loaded;
        std::string error;
        bool ok = loadSimProfile(path, loaded, error);
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();  // a refused first load keeps the profile first use would have taken
        m_strProfileError = error;
        if (ok) {
            m_strProfilePath = path;
            m_baseProfile = loaded;
            m_profile = loaded;
            restartClock();
        }
        return ok;
    }

    // The reference stays valid; its text changes only when another profile is loaded.
    const std::string& profilePath()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        return m_strProfilePath;
    }

    std::string profileError()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strProfileError;
    }

    void injectResult(int cmd, int opt, int result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (result == 0) {
            m_mapInjected.erase(ChannelCmd(cmd, opt));
        } else {
            m_mapInjected[ChannelCmd(cmd, opt)] = result;
        }
    }

    void injectResultOnce(int cmd, int opt, int result, int nthCall)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecOnce.push_back(OnceInjection{cmd, opt, result, nthCall < 1 ? 1 : nthCall});
    }

    void clearInjections()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapInjected.clear();
        m_vecOnce.clear();
    }

    std::vector<SimIaCall> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecCalls;
    }

    void clearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecCalls.clear();
    }

    void setTrace(FILE* out)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pTrace = out;
    }

    void setValue(int channel, int cmd, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapValues[ChannelCmd(channel, cmd)] = value;
        m_mapMotions.erase(ChannelCmd(channel, cmd));
        if (cmd == kDayNightCmd) {
            m_mapForcedDayNight[channel] = value;
        }
    }

    bool getStoredValue(int channel, int cmd, int& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::map<ChannelCmd, int>::const_iterator found =
            m_mapValues.find(ChannelCmd(channel, cmd));
        if (found == m_mapValues.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

    void setDayNight(int channel, int state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapForcedDayNight[channel] = state;
    }

    void clearDayNight(int channel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapForcedDayNight.erase(channel);
    }

    void setExecStatus(int channel, int cmd, int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapExecStatus[ChannelCmd(channel, cmd)] = status;
    }

    void setCommandList(const std::vector<int>& cmds)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        for (SimChannelProfile& channel : m_profile.vecChannels) {
            channel.vecDynamicCmds = cmds;
            if (channel.vecDynamicCmds.size() > IA_DYNAMIC_CMD_MAX) {
                channel.vecDynamicCmds.resize(IA_DYNAMIC_CMD_MAX);
            }
        }
    }

    void setCommandCount(int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nCommandCount = count;
    }

    void setRange(int cmd, const ia_dynamic_params_attr_st& range)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        for (SimChannelProfile& channel : m_profile.vecChannels) {
            channel.mapRanges[cmd] = range;
        }
    }

    void setVersionText(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        for (SimChannelProfile& channel : m_profile.vecChannels) {
            channel.strVersion = text;
        }
    }

    void setSensorCheckResult(int result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        for (SimChannelProfile& channel : m_profile.vecChannels) {
            channel.nSensorCheckResult = result;
        }
    }

    void setLux(int lux)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        advanceClock();  // the light so far was the old one
        m_nFixedLux = lux < 0 ? kNoLux : lux;
    }

    void clearLux() { setLux(kNoLux); }

    bool sceneReading(int channel, SimSceneReading& reading)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        advanceClock();
        if (channel < 0 || channel >= m_profile.channelCount()) {
            return false;
        }
        reading.secondOfDay = m_nLastSecond;
        reading.lux = luxOf(channel, m_nLastSecond);
        reading.state = dayNightState(channel);
        reading.level = levelOf(channel, m_nLastSecond, reading.state);
        return true;
    }

    std::vector<SimDayNightFlip> dayNightFlips()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        advanceClock();
        return m_vecFlips;
    }

    void clearDayNightFlips()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecFlips.clear();
    }

    int channelCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        return m_profile.channelCount();
    }

private:
    SimIa()
        : m_bProfileLoaded(false),
          m_nCommandCount(kAny),
          m_pTrace(nullptr),
          m_nFixedLux(kNoLux),
          m_bClockStarted(false),
          m_nLastSecond(0),
          m_nElapsed(0)
    {
    }

    // First use loads the profile named by the environment, else the bundled one beside the
    // library.
    void ensureProfile()
    {
        if (m_bProfileLoaded) {
            return;
        }
        m_bProfileLoaded = true;
        const char* env = std::getenv(kProfileEnv);
        m_strProfilePath = env != nullptr && *env != '\0' ? env : defaultProfilePath();
        if (!loadSimProfile(m_strProfilePath, m_baseProfile, m_strProfileError)) {
            std::fprintf(stderr, "sensorsim: %s; running with an empty sensor profile\n",
                         m_strProfileError.c_str());
            m_baseProfile = SimProfile();
            m_baseProfile.vecChannels.resize(1);
        }
        m_profile = m_baseProfile;
    }

    const SimChannelProfile& profileOf(int channel) const
    {
        return m_profile.vecChannels[static_cast<size_t>(channel)];
    }

    int checkArguments(int channel, const void* p) const
    {
        if (channel < 0 || channel >= m_profile.channelCount()) {
            return SIM_IA_ERR_CHANNEL;
        }
        return p == nullptr ? SIM_IA_ERR_ARGUMENT : 0;
    }

    // What the caller sent, logged even when an injected failure refuses the call.
    static void noteInput(SimIaCall& entry, const void* p)
    {
        if (entry.opt == IA_CMD_OPT_SET) {
            const RecordCommand* record = recordCommand(entry.cmd);
            entry.value = *static_cast<const int*>(p);
            if (record != nullptr) {
                entry.words = wordsAt(p, record->nWords);
            }
        } else if (entry.opt == IA_CMD_OPT_CORRECT_PARAM) {
            entry.value = *static_cast<const int*>(p);
            entry.words.assign(1, entry.value);
        }
    }

    // Consumes a due once-injection first, then looks for a lasting one, most specific first.
    bool injected(int cmd, int opt, int& result)
    {
        if (takeOnceInjection(cmd, opt, result)) {
            return true;
        }
        const ChannelCmd keys[] = {{cmd, opt}, {cmd, kAny}, {kAny, opt}, {kAny, kAny}};
        for (const ChannelCmd& key : keys) {
            std::map<ChannelCmd, int>::const_iterator found = m_mapInjected.find(key);
            if (found != m_mapInjected.end()) {
                result = found->second;
                return true;
            }
        }
        return false;
    }

    bool takeOnceInjection(int cmd, int opt, int& result)
    {
        bool fired = false;
        for (size_t i = 0; i < m_vecOnce.size();) {
            OnceInjection& once = m_vecOnce[i];
            if (!matches(once.nCmd, cmd) || !matches(once.nOpt, opt) || --once.nCallsLeft > 0) {
                ++i;
                continue;
            }
            if (!fired) {
                result = once.nResult;
                fired = true;
            }
            m_vecOnce.erase(m_vecOnce.begin() + static_cast<long>(i));
        }
        return fired;
    }

    // A test's setValue makes a command answer on its channel even if the profile lacks it.
    bool knows(int channel, int cmd) const
    {
        return profileOf(channel).knows(cmd) || m_mapValues.count(ChannelCmd(channel, cmd)) != 0;
    }

    int dispatch(SimIaCall& entry, void* p)
    {
        if (!knows(entry.channel, entry.cmd)) {
            return SIM_IA_ERR_COMMAND;
        }
        switch (entry.opt) {
        case IA_CMD_OPT_SET:
            return doSet(entry);
        case IA_CMD_OPT_GET:
            return doGet(entry, p);
        case IA_CMD_OPT_GET_PARAM_RNAGE:
            return doRange(entry, static_cast<ia_dynamic_params_attr_st*>(p));
        case IA_CMD_OPT_CORRECT_PARAM:
            return doCorrect(entry, static_cast<int*>(p));
        case IA_CMD_OPT_GET_EXEC_STATUS:
            return doExecStatus(entry, static_cast<int*>(p));
        default:
            return SIM_IA_ERR_OPTION;
        }
    }

    int doSet(SimIaCall& entry)
    {
        if (entry.cmd == IA_CMD_DYNAMIC_PARAMS_CMDS_GET || entry.cmd == IA_CMD_VERSION_GET) {
            return SIM_IA_ERR_OPTION;
        }
        const SimChannelProfile& profile = profileOf(entry.channel);
        const RecordCommand* record = recordCommand(entry.cmd);
        if (record != nullptr && record->nOwnField < 0) {
            return 0;  // opaque records are taken as they come
        }
        int own = record == nullptr ? entry.value : entry.words[record->nOwnField];
        if (!profile.allows(entry.cmd, own)) {
            return SIM_IA_ERR_VALUE;
        }
        ChannelCmd key(entry.channel, entry.cmd);
        if (entry.cmd == kDayNightCmd) {
            m_mapForcedDayNight[entry.channel] = own;
        }
        if (profile.axisAt(entry.cmd) != nullptr) {
            moveAxisTo(entry.channel, *profile.axisAt(entry.cmd), own);
        }
        m_mapValues[key] = own;
        moveAxis(entry.channel, entry.cmd, entry.value);
        runAutofocus(entry.channel, entry.cmd, entry.value);
        applyDayNightSettings(entry.channel);
        return 0;
    }

    // The axis's position now: where its motion has got to, else what was set or the default.
    int axisPosition(int channel, const SimAxis& axis) const
    {
        std::map<ChannelCmd, Motion>::const_iterator motion =
            m_mapMotions.find(ChannelCmd(channel, axis.nPositionCmd));
        if (motion != m_mapMotions.end()) {
            return positionAt(motion->second, m_nElapsed);
        }
        return valueOf(channel, axis.nPositionCmd);
    }

    void moveAxisTo(int channel, const SimAxis& axis, int target, int speed = -1,
                    long long busyFor = 0)
    {
        Motion motion{axisPosition(channel, axis), target, m_nElapsed,
                      speed < 0 ? axis.nSpeed : speed, m_nElapsed + busyFor};
        m_mapMotions[ChannelCmd(channel, axis.nPositionCmd)] = motion;
        m_mapValues[ChannelCmd(channel, axis.nPositionCmd)] = target;
    }

    void moveAxis(int channel, int cmd, int value)
    {
        const SimAxis* axis = profileOf(channel).axisMovedBy(cmd);
        if (axis == nullptr || value == 0) {
            return;
        }
        // A step goes on from where the lens is, also in the middle of a move.
        long long position = axisPosition(channel, *axis);
        position += cmd == axis->nUpCmd ? axis->nStep : -axis->nStep;
        position = position < axis->nMinPos ? axis->nMinPos : position;
        position = position > axis->nMaxPos ? axis->nMaxPos : position;
        moveAxisTo(channel, *axis, static_cast<int>(position));
    }

    void runAutofocus(int channel, int cmd, int value)
    {
        const SimChannelProfile& profile = profileOf(channel);
        const SimAutofocus* focus = profile.autofocusOf(cmd);
        const SimAxis* axis = focus != nullptr ? profile.axisAt(focus->nAxisCmd) : nullptr;
        if (axis == nullptr || value == 0) {
            return;
        }
        long long distance =
            std::llabs(static_cast<long long>(focus->nSharpPos) - axisPosition(channel, *axis));
        // The search arrives at the sharp position when the delay is over.
        int speed =
            focus->nDelaySeconds <= 0
                ? 0
                : static_cast<int>((distance + focus->nDelaySeconds - 1) / focus->nDelaySeconds);
        moveAxisTo(channel, *axis, focus->nSharpPos, speed, focus->nDelaySeconds);
        m_mapMotions[ChannelCmd(channel, cmd)] =
            Motion{0, 0, m_nElapsed, 0, m_nElapsed + focus->nDelaySeconds};
    }

    int valueOf(int channel, int cmd) const
    {
        std::map<ChannelCmd, int>::const_iterator found =
            m_mapValues.find(ChannelCmd(channel, cmd));
        return found != m_mapValues.end() ? found->second : profileOf(channel).defaultOf(cmd);
    }

    int doGet(SimIaCall& entry, void* p)
    {
        const SimAxis* axis = profileOf(entry.channel).axisAt(entry.cmd);
        switch (entry.cmd) {
        case IA_CMD_DYNAMIC_PARAMS_CMDS_GET:
            return answerCommandList(entry, static_cast<ia_dynamic_params_cmds_st*>(p));
        case IA_CMD_VERSION_GET:
            return answerVersion(entry.channel, static_cast<char*>(p));
        case IA_CMD_SENSOR_CHECK:
            return answerSensorCheck(entry, static_cast<ia_sensor_check_st*>(p));
        case kHeatStatusCmd:
            entry.value = valueOf(entry.channel, entry.cmd) != 0;
            *static_cast<bool*>(p) = entry.value != 0;
            return 0;
        case kDayNightCmd:
            entry.value = dayNightState(entry.channel);
            *static_cast<int*>(p) = entry.value;
            return 0;
        default:
            entry.value = axis != nullptr ? axisPosition(entry.channel, *axis)
                                          : valueOf(entry.channel, entry.cmd);
            *static_cast<int*>(p) = entry.value;
            return 0;
        }
    }

    int answerCommandList(SimIaCall& entry, ia_dynamic_params_cmds_st* list) const
    {
        std::memset(list, 0, sizeof(*list));
        for (int cmd : profileOf(entry.channel).vecDynamicCmds) {
            list->cmd_list[list->cmd_cnt++] = cmd;
        }
        entry.words.assign(list->cmd_list, list->cmd_list + list->cmd_cnt);
        if (m_nCommandCount != kAny) {
            list->cmd_cnt = m_nCommandCount;
        }
        entry.value = list->cmd_cnt;
        return 0;
    }

    int answerVersion(int channel, char* buffer) const
    {
        std::memset(buffer, 0, IA_VERSION_TEXT_LEN);
        std::strncpy(buffer, profileOf(channel).strVersion.c_str(), IA_VERSION_TEXT_LEN - 1);
        return 0;
    }

    int answerSensorCheck(SimIaCall& entry, ia_sensor_check_st* check) const
    {
        check->result = profileOf(entry.channel).nSensorCheckResult;
        entry.value = check->result;
        entry.words = wordsAt(check, sizeof(*check) / sizeof(int));
        return 0;
    }

    int doRange(SimIaCall& entry, ia_dynamic_params_attr_st* answer) const
    {
        const ia_dynamic_params_attr_st* range = profileOf(entry.channel).rangeOf(entry.cmd);
        if (range == nullptr) {
            return SIM_IA_ERR_NO_RANGE;
        }
        *answer = *range;
        int items = range->items_cnt < 0 ? 0 : std::min(range->items_cnt, IA_DYNAMIC_ITEM_MAX);
        entry.value = range->default_val;
        entry.words = {range->param_type, range->default_val, range->min_val, range->max_val,
                       range->items_cnt};
        entry.words.insert(entry.words.end(), range->item, range->item + items);
        return 0;
    }

    int doCorrect(SimIaCall& entry, int* value) const
    {
        const ia_dynamic_params_attr_st* range = profileOf(entry.channel).rangeOf(entry.cmd);
        if (range != nullptr) {
            *value = correctToRange(*range, *value);
        }
        entry.value = *value;
        return 0;
    }

    // A lens axis answers moving through its position, up and down commands until it arrives;
    // an autofocus run until its delay is over. A status a test set wins.
    int execStatus(int channel, int cmd) const
    {
        std::map<ChannelCmd, int>::const_iterator found =
            m_mapExecStatus.find(ChannelCmd(channel, cmd));
        if (found != m_mapExecStatus.end()) {
            return found->second;
        }
        const SimChannelProfile& profile = profileOf(channel);
        const SimAxis* axis =
            profile.axisAt(cmd) != nullptr ? profile.axisAt(cmd) : profile.axisMovedBy(cmd);
        int motionCmd = axis != nullptr ? axis->nPositionCmd : cmd;
        std::map<ChannelCmd, Motion>::const_iterator motion =
            m_mapMotions.find(ChannelCmd(channel, motionCmd));
        if (motion == m_mapMotions.end()) {
            return kExecDone;
        }
        bool moving =
            m_nElapsed < motion->second.nBusyUntil ||
            (axis != nullptr && positionAt(motion->second, m_nElapsed) != motion->second.nTarget);
        return moving ? kExecMoving : kExecDone;
    }

    int doExecStatus(SimIaCall& entry, int* status) const
    {
        *status = execStatus(entry.channel, entry.cmd);
        entry.value = *status;
        return 0;
    }

    // ---- The scene, the simulated clock and the day/night control ----

    // A switch time as a second of the day. A set the profile's range lets through may hold
    // any int: computed wide and taken round the day, never overflowing.
    static int secondOfDay(int hour, int minute)
    {
        long long second = (static_cast<long long>(hour) * 60 + minute) * 60 % SIM_SECONDS_PER_DAY;
        return static_cast<int>(second < 0 ? second + SIM_SECONDS_PER_DAY : second);
    }

    SimDayNightSettings dayNightSettings(int channel) const
    {
        SimDayNightSettings settings;
        settings.nMode = valueOf(channel, kDnModeCmd);
        settings.nDayToNight = valueOf(channel, kDayToNightCmd);
        settings.nNightToDay = valueOf(channel, kNightToDayCmd);
        // A sensor without a sensitivity of its own measures the light as it is.
        settings.nSensitivity = profileOf(channel).knows(kDnSensitivityCmd)
                                    ? valueOf(channel, kDnSensitivityCmd)
                                    : SIM_DN_NEUTRAL_SENSITIVITY;
        settings.nDelaySeconds = valueOf(channel, kDnDelayCmd);
        settings.nNightFrom =
            secondOfDay(valueOf(channel, kNightFromHourCmd), valueOf(channel, kNightFromMinuteCmd));
        settings.nDayFrom =
            secondOfDay(valueOf(channel, kDayFromHourCmd), valueOf(channel, kDayFromMinuteCmd));
        return settings;
    }

    double luxOf(int channel, int secondOfDay) const
    {
        int fixed = m_nFixedLux != kNoLux ? m_nFixedLux : luxFromEnv();
        return fixed != kNoLux ? fixed : sceneLux(profileOf(channel).stLight, secondOfDay);
    }

    // Level points the channel's lit lamps add in this day/night state.
    int lampLevel(int channel, int state) const
    {
        int level = 0;
        int lightType = valueOf(channel, kLightTypeCmd);
        for (const SimIlluminator& lamp : profileOf(channel).vecIlluminators) {
            // Switched on, a lamp lights with the night, for the light types it serves.
            bool lit = valueOf(channel, lamp.nCmd) == kLampOn && state == SIM_DN_NIGHT &&
                       std::find(lamp.vecAutoLightTypes.begin(), lamp.vecAutoLightTypes.end(),
                                 lightType) != lamp.vecAutoLightTypes.end();
            if (lit) {
                level += lamp.nLevel;
            }
        }
        return level;
    }

    double levelOf(int channel, int secondOfDay, int state) const
    {
        const SimChannelProfile& profile = profileOf(channel);
        return measuredLevel(lightLevel(profile.stLight, luxOf(channel, secondOfDay)),
                             dayNightSettings(channel), lampLevel(channel, state));
    }

    int dayNightState(int channel) const
    {
        std::map<int, int>::const_iterator forced = m_mapForcedDayNight.find(channel);
        if (forced != m_mapForcedDayNight.end()) {
            return forced->second;
        }
        return m_vecDayNight[static_cast<size_t>(channel)].state();
    }

    void restartClock()
    {
        m_bClockStarted = false;
        m_nElapsed = 0;
        m_vecDayNight.clear();
    }

    // Moves the simulator's clock up to the host clock, one second at a time, so that every
    // crossing of a threshold and every delay falls on the second it belongs to. The clock
    // only moves forward: a host clock set back is a clock that went on through midnight.
    void advanceClock()
    {
        int now = secondOfDayNow();
        if (!m_bClockStarted) {
            m_bClockStarted = true;
            m_nLastSecond = now;
            m_vecDayNight.assign(static_cast<size_t>(m_profile.channelCount()), SimDayNight());
            for (int channel = 0; channel < m_profile.channelCount(); ++channel) {
                m_vecDayNight[static_cast<size_t>(channel)].start(
                    now, levelOf(channel, now, SIM_DN_DAY), dayNightSettings(channel));
            }
            return;
        }
        int delta = (now - m_nLastSecond + SIM_SECONDS_PER_DAY) % SIM_SECONDS_PER_DAY;
        // Calls come many to the second; within one the scene has nowhere to go.
        if (delta == 0)
            return;
        size_t firstNewFlip = m_vecFlips.size();
        for (int channel = 0; channel < m_profile.channelCount(); ++channel) {
            advanceChannel(channel, delta);
        }
        // Channels advance one after the other; their flips are told in the order they happened.
        std::stable_sort(
            m_vecFlips.begin() + static_cast<long>(std::min(firstNewFlip, m_vecFlips.size())),
            m_vecFlips.end(), [](const SimDayNightFlip& a, const SimDayNightFlip& b) {
                return a.elapsed < b.elapsed;
            });
        m_nElapsed += delta;
        m_nLastSecond = now;
    }

    // Nothing the library sends can arrive while the clock advances, so the settings hold for
    // the whole stretch; under a light that does not change, a state that no threshold pulls
    // away from stays as it is, and the rest of the stretch need not be counted out.
    void advanceChannel(int channel, int delta)
    {
        SimDayNight& control = m_vecDayNight[static_cast<size_t>(channel)];
        SimDayNightSettings settings = dayNightSettings(channel);
        const SimLight& light = profileOf(channel).stLight;
        bool steadyLight = lightIsFixed() || (light.vecCurve.empty() && light.nCloudDepth == 0);
        bool automatic = settings.nMode != SIM_DN_MODE_DAY && settings.nMode != SIM_DN_MODE_NIGHT &&
                         settings.nMode != SIM_DN_MODE_TIMED;
        const int lamps[2] = {lampLevel(channel, SIM_DN_DAY), lampLevel(channel, SIM_DN_NIGHT)};
        for (int i = 1; i <= delta; ++i) {
            int second = (m_nLastSecond + i) % SIM_SECONDS_PER_DAY;
            double scene = lightLevel(light, luxOf(channel, second));
            double level =
                measuredLevel(scene, settings, lamps[control.state() == SIM_DN_NIGHT ? 1 : 0]);
            bool nothingMoves =
                steadyLight && (automatic ? control.settled(level, settings)
                                          : settings.nMode != SIM_DN_MODE_TIMED && i > 1);
            if (nothingMoves) {
                break;
            }
            if (control.step(second, level, settings)) {
                noteFlip(channel, second, m_nElapsed + i, static_cast<int>(level), control.state());
            }
        }
    }

    bool lightIsFixed() const { return m_nFixedLux != kNoLux || luxFromEnv() != kNoLux; }

    // A forced or timed mode takes effect when it is sent, not a second later.
    void applyDayNightSettings(int channel)
    {
        SimDayNight& control = m_vecDayNight[static_cast<size_t>(channel)];
        if (control.apply(m_nLastSecond, dayNightSettings(channel))) {
            noteFlip(channel, m_nLastSecond, m_nElapsed, 0, control.state());
        }
    }

    void noteFlip(int channel, int secondOfDay, long long elapsed, int level, int state)
    {
        if (m_vecFlips.size() >= kMaxFlips) {
            m_vecFlips.erase(m_vecFlips.begin(), m_vecFlips.begin() + kMaxFlips / 2);
        }
        m_vecFlips.push_back(SimDayNightFlip{channel, secondOfDay, elapsed, state, level});
        if (m_pTrace != nullptr) {
            std::fprintf(m_pTrace, "dn ch=%d %s at=%s level=%d\n", channel,
                         state == SIM_DN_NIGHT ? "night" : "day", clockText(secondOfDay).c_str(),
                         level);
            std::fflush(m_pTrace);
        }
    }

    void record(const SimIaCall& entry)
    {
        if (m_vecCalls.size() >= kMaxLoggedCalls)
            m_vecCalls.erase(m_vecCalls.begin(), m_vecCalls.begin() + kMaxLoggedCalls / 2);
        m_vecCalls.push_back(entry);
        if (m_pTrace != nullptr) {
            std::fputs(formatCall(entry).c_str(), m_pTrace);
            std::fflush(m_pTrace);
        }
    }

    std::mutex m_mutex;
    bool m_bProfileLoaded;
    std::string m_strProfilePath;
    std::string m_strProfileError;
    SimProfile m_baseProfile;  // as loaded
    SimProfile m_profile;      // as loaded, with the tests' overrides
    int m_nCommandCount;
    std::map<ChannelCmd, int> m_mapValues;
    std::map<ChannelCmd, int> m_mapExecStatus;
    std::map<ChannelCmd, int> m_mapInjected;  // keyed by command and option
    std::vector<OnceInjection> m_vecOnce;
    std::vector<SimIaCall> m_vecCalls;
    FILE* m_pTrace;
    std::map<ChannelCmd, Motion> m_mapMotions;  // by channel and position (or autofocus) command
    std::map<int, int> m_mapForcedDayNight;     // by channel
    std::vector<SimDayNight> m_vecDayNight;     // by channel
    std::vector<SimDayNightFlip> m_vecFlips;
    int m_nFixedLux;
    bool m_bClockStarted;
    int m_nLastSecond;     // second of the day the clock stands at
    long long m_nElapsed;  // simulated seconds since the clock started
};

}  // namespace

extern "C" int ia_ioctrl_v2(int channel, int cmd, int opt, void* p)
{
    return SimIa::instance().call(channel, cmd, opt, p);
}

namespace sim {

void reset()
{
    SimIa::instance().reset();
}
bool loadProfile(const std::string& path)
{
    return SimIa::instance().loadProfile(path);
}
const std::string& profilePath()
{
    return SimIa::instance().profilePath();
}
std::string profileError()
{
    return SimIa::instance().profileError();
}

void injectResult(int cmd, int opt, int result)
{
    SimIa::instance().injectResult(cmd, opt, result);
}
void injectResultOnce(int cmd, int opt, int result, int nthCall)
{
    SimIa::instance().injectResultOnce(cmd, opt, result, nthCall);
}
void clearInjections()
{
    SimIa::instance().clearInjections();
}

std::vector<SimIaCall> calls()
{
    return SimIa::instance().calls();
}
void clearCalls()
{
    SimIa::instance().clearCalls();
}
void setTrace(FILE* out)
{
    SimIa::instance().setTrace(out);
}

void setValue(int channel, int cmd, int value)
{
    SimIa::instance().setValue(channel, cmd, value);
}
bool getStoredValue(int channel, int cmd, int& value)
{
    return SimIa::instance().getStoredValue(channel, cmd, value);
}

void setDayNight(int channel, int state)
{
    SimIa::instance().setDayNight(channel, state);
}
void clearDayNight(int channel)
{
    SimIa::instance().clearDayNight(channel);
}
void setTemperature(int channel, int celsius)
{
    setValue(channel, kTemperatureCmd, celsius);
}
void setHeating(int channel, bool heating)
{
    setValue(channel, kHeatStatusCmd, heating ? 1 : 0);
}
void setExecStatus(int channel, int cmd, int status)
{
    SimIa::instance().setExecStatus(channel, cmd, status);
}
void setCommandList(const std::vector<int>& cmds)
{
    SimIa::instance().setCommandList(cmds);
}
void setCommandCount(int count)
{
    SimIa::instance().setCommandCount(count);
}
void setRange(int cmd, const ia_dynamic_params_attr_st& range)
{
    SimIa::instance().setRange(cmd, range);
}
void setVersionText(const std::string& text)
{
    SimIa::instance().setVersionText(text);
}
void setSensorCheckResult(int result)
{
    SimIa::instance().setSensorCheckResult(result);
}
void setLux(int lux)
{
    SimIa::instance().setLux(lux);
}
void clearLux()
{
    SimIa::instance().clearLux();
}
bool sceneReading(int channel, SimSceneReading& reading)
{
    return SimIa::instance().sceneReading(channel, reading);
}
std::vector<SimDayNightFlip> dayNightFlips()
{
    return SimIa::instance().dayNightFlips();
}
void clearDayNightFlips()
{
    SimIa::instance().clearDayNightFlips();
}
int channelCount()
{
    return SimIa::instance().channelCount();
}

}  // namespace sim
