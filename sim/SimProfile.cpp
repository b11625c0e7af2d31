// Reading sensor profiles and answering range questions from them.
#include "sim/SimProfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// The version buffer of the library holds this many characters before its terminator.
const size_t kMaxVersionChars = IA_VERSION_TEXT_LEN - 1;

typedef std::vector<std::string> Words;

// Thrown inside the parser only; parseSimProfile turns it into the error text.
struct ProfileError {
    std::string strWhat;
};

[[noreturn]] void fail(const std::string& what)
{
    throw ProfileError{what};
}

int toInt(const std::string& word)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        fail("'" + word + "' is not a 32-bit number");
    }
    return static_cast<int>(value);
}

// Reads "NAME number" at words[at] and returns the number.
int namedInt(const Words& words, size_t at, const char* name)
{
    if (at + 1 >= words.size() || words[at] != name) {
        fail(std::string("expected '") + name + " NUMBER'");
    }
    return toInt(words[at + 1]);
}

void expectCount(const Words& words, size_t count)
{
    if (words.size() != count) {
        fail("'" + words[0] + "' takes " + std::to_string(count - 1) + " words");
    }
}

void addRange(SimProfile& profile, int cmd, const ia_dynamic_params_attr_st& range)
{
    if (!profile.mapRanges.emplace(cmd, range).second) {
        fail("command " + std::to_string(cmd) + " has a range already");
    }
}

void parseVersion(SimProfile& profile, const Words&, const std::string& rest)
{
    if (rest.empty() || rest.size() > kMaxVersionChars) {
        fail("version text must have 1 to " + std::to_string(kMaxVersionChars) + " characters");
    }
    profile.strVersion = rest;
}

void parseCommands(SimProfile& profile, const Words& words, const std::string&)
{
    for (size_t i = 1; i < words.size(); ++i) {
        profile.vecDynamicCmds.push_back(toInt(words[i]));
    }
    if (profile.vecDynamicCmds.size() > IA_DYNAMIC_CMD_MAX) {
        fail("more than " + std::to_string(IA_DYNAMIC_CMD_MAX) + " commands");
    }
}

void parseList(SimProfile& profile, const Words& words, const std::string&)
{
    ia_dynamic_params_attr_st range;
    std::memset(&range, 0, sizeof(range));
    if (words.size() < 2) {
        fail("'list' needs a command");
    }
    int cmd = toInt(words[1]);
    range.default_val = namedInt(words, 2, "default");
    if (words.size() < 6 || words[4] != "items") {
        fail("expected 'items' and at least one value");
    }
    if (words.size() - 5 > IA_DYNAMIC_ITEM_MAX) {
        fail("more than " + std::to_string(IA_DYNAMIC_ITEM_MAX) + " items");
    }
    bool defaultListed = false;
    for (size_t i = 5; i < words.size(); ++i) {
        int item = toInt(words[i]);
        range.item[range.items_cnt++] = item;
        defaultListed = defaultListed || item == range.default_val;
    }
    if (!defaultListed) {
        fail("the default is not one of the items");
    }
    range.min_val = range.item[0];
    range.max_val = range.item[range.items_cnt - 1];
    addRange(profile, cmd, range);
}

void parseRange(SimProfile& profile, const Words& words, const std::string&)
{
    expectCount(words, 8);
    ia_dynamic_params_attr_st range;
    std::memset(&range, 0, sizeof(range));
    range.param_type = SIM_PARAM_TYPE_RANGE;
    int cmd = toInt(words[1]);
    range.default_val = namedInt(words, 2, "default");
    range.min_val = namedInt(words, 4, "min");
    range.max_val = namedInt(words, 6, "max");
    if (range.min_val > range.default_val || range.default_val > range.max_val) {
        fail("range needs min <= default <= max");
    }
    addRange(profile, cmd, range);
}

void parseValue(SimProfile& profile, const Words& words, const std::string&)
{
    expectCount(words, 3);
    int cmd = toInt(words[1]);
    if (!profile.mapValues.emplace(cmd, toInt(words[2])).second) {
        fail("command " + std::to_string(cmd) + " has a value already");
    }
}

void parseAxis(SimProfile& profile, const Words& words, const std::string&)
{
    expectCount(words, 12);
    SimAxis axis;
    axis.nPositionCmd = toInt(words[1]);
    axis.nUpCmd = namedInt(words, 2, "up");
    axis.nDownCmd = namedInt(words, 4, "down");
    axis.nStep = namedInt(words, 6, "step");
    axis.nMinPos = namedInt(words, 8, "min");
    axis.nMaxPos = namedInt(words, 10, "max");
    if (axis.nMinPos > axis.nMaxPos || axis.nStep <= 0) {
        fail("axis needs min <= max and a positive step");
    }
    for (const SimAxis& other : profile.vecAxes) {
        if (other.nPositionCmd == axis.nPositionCmd) {
            fail("command " + std::to_string(axis.nPositionCmd) + " has an axis already");
        }
    }
    profile.vecAxes.push_back(axis);
}

void parseSensorCheck(SimProfile& profile, const Words& words, const std::string&)
{
    expectCount(words, 2);
    profile.nSensorCheckResult = toInt(words[1]);
}

typedef void (*DirectiveParser)(SimProfile&, const Words&, const std::string& rest);

struct Directive {
    const char* szName;
    DirectiveParser pParse;
};

const Directive kDirectives[] = {
    {"version", parseVersion}, {"commands", parseCommands},   {"list", parseList},
    {"range", parseRange},     {"value", parseValue},         {"axis", parseAxis},
    {"sensor_check", parseSensorCheck},
};

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// line is trimmed and not empty, so it starts with the directive's name.
void parseLine(SimProfile& profile, const std::string& line)
{
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    std::string rest = trim(line.substr(words[0].size()));
    for (const Directive& directive : kDirectives) {
        if (words[0] == directive.szName) {
            directive.pParse(profile, words, rest);
            return;
        }
    }
    fail("unknown directive '" + words[0] + "'");
}

}  // namespace

int SimProfile::defaultOf(int cmd) const
{
    std::map<int, int>::const_iterator value = mapValues.find(cmd);
    if (value != mapValues.end()) {
        return value->second;
    }
    const ia_dynamic_params_attr_st* range = rangeOf(cmd);
    return range != nullptr ? range->default_val : 0;
}

const ia_dynamic_params_attr_st* SimProfile::rangeOf(int cmd) const
{
    std::map<int, ia_dynamic_params_attr_st>::const_iterator range = mapRanges.find(cmd);
    return range != mapRanges.end() ? &range->second : nullptr;
}

const SimAxis* SimProfile::axisMovedBy(int cmd) const
{
    for (const SimAxis& axis : vecAxes) {
        if (axis.nUpCmd == cmd || axis.nDownCmd == cmd) {
            return &axis;
        }
    }
    return nullptr;
}

bool parseSimProfile(std::istream& in, SimProfile& profile, std::string& error)
{
    SimProfile parsed;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        std::string text = trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        try {
            parseLine(parsed, text);
        } catch (const ProfileError& e) {
            error = "line " + std::to_string(lineNo) + ": " + e.strWhat;
            return false;
        }
    }
    profile = parsed;
    error.clear();
    return true;
}

bool loadSimProfile(const std::string& path, SimProfile& profile, std::string& error)
{
    std::ifstream in(path.c_str());
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    if (!parseSimProfile(in, profile, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

int correctToRange(const ia_dynamic_params_attr_st& range, int value)
{
    if (range.param_type != 0) {
        return value < range.min_val ? range.min_val : (value > range.max_val ? range.max_val : value);
    }
    int count = range.items_cnt < IA_DYNAMIC_ITEM_MAX ? range.items_cnt : IA_DYNAMIC_ITEM_MAX;
    if (count <= 0) {
        return value;
    }
    int nearest = range.item[0];
    long long best = std::llabs(static_cast<long long>(value) - nearest);
    for (int i = 1; i < count; ++i) {
        long long distance = std::llabs(static_cast<long long>(value) - range.item[i]);
        if (distance < best) {
            best = distance;
            nearest = range.item[i];
        }
    }
    return nearest;
}
