// Simulated image-algorithm library: ia_ioctrl_v2 over a sensor profile, with test controls.
#include "sim/SimIa.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "sim/SimProfile.h"

#ifndef SENSOR_SIM_DEFAULT_PROFILE
#define SENSOR_SIM_DEFAULT_PROFILE "sim/profiles/default_1080p.profile"
#endif

namespace {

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
    {145, 3, 0}, {146, 3, 1}, {154, 3, 2},                  // dn_thr_st
    {149, 4, 0}, {150, 4, 1}, {151, 4, 2}, {152, 4, 3},     // dn_time_st
    {IA_CMD_SENSOR_CHECK, 4, -1},                           // ia_sensor_check_st
    {178, SIM_IA_IR_LED_WORDS, -1},                         // IR LED record, opaque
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
    bool named = call.opt >= 0 && call.opt < static_cast<int>(sizeof(kOptionNames) / sizeof(*kOptionNames));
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
    }

    bool getStoredValue(int channel, int cmd, int& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::map<ChannelCmd, int>::const_iterator found = m_mapValues.find(ChannelCmd(channel, cmd));
        if (found == m_mapValues.end()) {
            return false;
        }
        value = found->second;
        return true;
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
        m_profile.vecDynamicCmds = cmds;
        if (m_profile.vecDynamicCmds.size() > IA_DYNAMIC_CMD_MAX) {
            m_profile.vecDynamicCmds.resize(IA_DYNAMIC_CMD_MAX);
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
        m_profile.mapRanges[cmd] = range;
    }

    void setVersionText(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        m_profile.strVersion = text;
    }

    void setSensorCheckResult(int result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ensureProfile();
        m_profile.nSensorCheckResult = result;
    }

private:
    SimIa() : m_bProfileLoaded(false), m_nCommandCount(kAny), m_pTrace(nullptr) {}

    // First use loads the profile named by the environment, else the bundled one.
    void ensureProfile()
    {
        if (m_bProfileLoaded) {
            return;
        }
        m_bProfileLoaded = true;
        const char* env = std::getenv(kProfileEnv);
        m_strProfilePath = env != nullptr && *env != '\0' ? env : SENSOR_SIM_DEFAULT_PROFILE;
        if (!loadSimProfile(m_strProfilePath, m_baseProfile, m_strProfileError)) {
            std::fprintf(stderr, "sensorsim: %s; running with an empty sensor profile\n",
                         m_strProfileError.c_str());
        }
        m_profile = m_baseProfile;
    }

    static int checkArguments(int channel, const void* p)
    {
        if (channel < 0) {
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

    int dispatch(SimIaCall& entry, void* p)
    {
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
        const RecordCommand* record = recordCommand(entry.cmd);
        if (record == nullptr) {
            m_mapValues[ChannelCmd(entry.channel, entry.cmd)] = entry.value;
            moveAxis(entry.channel, entry.cmd, entry.value);
        } else if (record->nOwnField >= 0) {
            m_mapValues[ChannelCmd(entry.channel, entry.cmd)] = entry.words[record->nOwnField];
        }
        return 0;
    }

    void moveAxis(int channel, int cmd, int value)
    {
        const SimAxis* axis = m_profile.axisMovedBy(cmd);
        if (axis == nullptr || value == 0) {
            return;
        }
        long long position = valueOf(channel, axis->nPositionCmd);
        position += cmd == axis->nUpCmd ? axis->nStep : -axis->nStep;
        position = position < axis->nMinPos ? axis->nMinPos : position;
        position = position > axis->nMaxPos ? axis->nMaxPos : position;
        m_mapValues[ChannelCmd(channel, axis->nPositionCmd)] = static_cast<int>(position);
    }

    int valueOf(int channel, int cmd) const
    {
        std::map<ChannelCmd, int>::const_iterator found = m_mapValues.find(ChannelCmd(channel, cmd));
        return found != m_mapValues.end() ? found->second : m_profile.defaultOf(cmd);
    }

    int doGet(SimIaCall& entry, void* p)
    {
        switch (entry.cmd) {
        case IA_CMD_DYNAMIC_PARAMS_CMDS_GET:
            return answerCommandList(entry, static_cast<ia_dynamic_params_cmds_st*>(p));
        case IA_CMD_VERSION_GET:
            return answerVersion(static_cast<char*>(p));
        case IA_CMD_SENSOR_CHECK:
            return answerSensorCheck(entry, static_cast<ia_sensor_check_st*>(p));
        case kHeatStatusCmd:
            entry.value = valueOf(entry.channel, entry.cmd) != 0;
            *static_cast<bool*>(p) = entry.value != 0;
            return 0;
        default:
            entry.value = valueOf(entry.channel, entry.cmd);
            *static_cast<int*>(p) = entry.value;
            return 0;
        }
    }

    int answerCommandList(SimIaCall& entry, ia_dynamic_params_cmds_st* list) const
    {
        std::memset(list, 0, sizeof(*list));
        for (int cmd : m_profile.vecDynamicCmds) {
            list->cmd_list[list->cmd_cnt++] = cmd;
        }
        entry.words.assign(list->cmd_list, list->cmd_list + list->cmd_cnt);
        if (m_nCommandCount != kAny) {
            list->cmd_cnt = m_nCommandCount;
        }
        entry.value = list->cmd_cnt;
        return 0;
    }

    int answerVersion(char* buffer) const
    {
        std::memset(buffer, 0, IA_VERSION_TEXT_LEN);
        std::strncpy(buffer, m_profile.strVersion.c_str(), IA_VERSION_TEXT_LEN - 1);
        return 0;
    }

    int answerSensorCheck(SimIaCall& entry, ia_sensor_check_st* check) const
    {
        check->result = m_profile.nSensorCheckResult;
        entry.value = check->result;
        entry.words = wordsAt(check, sizeof(*check) / sizeof(int));
        return 0;
    }

    int doRange(SimIaCall& entry, ia_dynamic_params_attr_st* answer) const
    {
        const ia_dynamic_params_attr_st* range = m_profile.rangeOf(entry.cmd);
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
        const ia_dynamic_params_attr_st* range = m_profile.rangeOf(entry.cmd);
        if (range != nullptr) {
            *value = correctToRange(*range, *value);
        }
        entry.value = *value;
        return 0;
    }

    int doExecStatus(SimIaCall& entry, int* status) const
    {
        std::map<ChannelCmd, int>::const_iterator found =
            m_mapExecStatus.find(ChannelCmd(entry.channel, entry.cmd));
        *status = found != m_mapExecStatus.end() ? found->second : 0;
        entry.value = *status;
        return 0;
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
};

}  // namespace

extern "C" int ia_ioctrl_v2(int channel, int cmd, int opt, void* p)
{
    return SimIa::instance().call(channel, cmd, opt, p);
}

namespace sim {

void reset() { SimIa::instance().reset(); }
bool loadProfile(const std::string& path) { return SimIa::instance().loadProfile(path); }
const std::string& profilePath() { return SimIa::instance().profilePath(); }
std::string profileError() { return SimIa::instance().profileError(); }

void injectResult(int cmd, int opt, int result) { SimIa::instance().injectResult(cmd, opt, result); }
void injectResultOnce(int cmd, int opt, int result, int nthCall)
{
    SimIa::instance().injectResultOnce(cmd, opt, result, nthCall);
}
void clearInjections() { SimIa::instance().clearInjections(); }

std::vector<SimIaCall> calls() { return SimIa::instance().calls(); }
void clearCalls() { SimIa::instance().clearCalls(); }
void setTrace(FILE* out) { SimIa::instance().setTrace(out); }

void setValue(int channel, int cmd, int value) { SimIa::instance().setValue(channel, cmd, value); }
bool getStoredValue(int channel, int cmd, int& value)
{
    return SimIa::instance().getStoredValue(channel, cmd, value);
}

void setDayNight(int channel, int state) { setValue(channel, kDayNightCmd, state); }
void setTemperature(int channel, int celsius) { setValue(channel, kTemperatureCmd, celsius); }
void setHeating(int channel, bool heating) { setValue(channel, kHeatStatusCmd, heating ? 1 : 0); }
void setExecStatus(int channel, int cmd, int status)
{
    SimIa::instance().setExecStatus(channel, cmd, status);
}
void setCommandList(const std::vector<int>& cmds) { SimIa::instance().setCommandList(cmds); }
void setCommandCount(int count) { SimIa::instance().setCommandCount(count); }
void setRange(int cmd, const ia_dynamic_params_attr_st& range) { SimIa::instance().setRange(cmd, range); }
void setVersionText(const std::string& text) { SimIa::instance().setVersionText(text); }
void setSensorCheckResult(int result) { SimIa::instance().setSensorCheckResult(result); }

}  // namespace sim
