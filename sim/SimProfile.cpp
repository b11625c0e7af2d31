// Reading sensor profiles and answering range questions from them.
#include "sim/SimProfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The version buffer of the library holds this many characters before its terminator.
const size_t kMaxVersionChars = IA_VERSION_TEXT_LEN - 1;

// A profile is a short text (the bundled one is a few KiB); reading stops past this, so that a
// device that never ends (/dev/zero) or a huge file is refused instead of read without bound.
const size_t kMaxProfileBytes = 1024 * 1024;

// Values the simulator computes with: the switch times of the day/night control become
// seconds of the day. A value outside its field is no time of day.
struct ValueBound {
    int cmd;
    // Both bounds are inclusive.
    int min;
    int max;
    // Carries its own article because parseValue puts it straight after "is not".
    const char* what;
};
const ValueBound kValueBounds[] = {
    {149, 0, 23, "an hour"},
    {150, 0, 59, "a minute"},
    {151, 0, 23, "an hour"},
    {152, 0, 59, "a minute"},
};

typedef std::vector<std::string> Words;

// Thrown inside the parser only; parseSimProfile turns it into the error text.
struct ProfileError {
    std::string strWhat;
};

// Never returns, so a caller may rely on the checked condition in the lines after the call, as
// parseAutofocus does when it dereferences axis.
[[noreturn]] void fail(const std::string& what)
{
    throw ProfileError{what};
}

// Accepts a whole decimal word only: "12ab" and "0x10" leave characters behind at end and are
// refused, while "010" reads as 10.
int toInt(const std::string& word)
{
    // strtol sets errno on overflow but does not clear it on success, so an earlier error would
    // otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    // The INT limits matter where long is wider than int: 2147483648 then converts without an
    // error but does not fit the return type.
    if (word.empty() || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
        fail("'" + word + "' is not a 32-bit number");
    }
    return static_cast<int>(value);
}

// Reads "NAME number" at words[at] and returns the number.
int namedInt(const Words& words, size_t at, const char* name)
{
    // The size test comes first, so a caller may ask for a pair beyond the end of a short line and
    // gets the error text instead of a read out of bounds.
    if (at + 1 >= words.size() || words[at] != name) {
        fail(std::string("expected '") + name + " NUMBER'");
    }
    return toInt(words[at + 1]);
}

// count includes the directive's own name, which the message leaves out again: a range line has 8
// words and is reported as taking 7.
void expectCount(const Words& words, size_t count)
{
    if (words.size() != count) {
        fail("'" + words[0] + "' takes " + std::to_string(count - 1) + " words");
    }
}

// Channels a profile may describe; far more than any camera has.
const int kMaxChannels = 16;
// Commands every simulated sensor answers: its live readings, version, check and command list.
const int kBuiltInCommands[] = {
    153, 1606, 1607, IA_CMD_VERSION_GET, IA_CMD_SENSOR_CHECK, IA_CMD_DYNAMIC_PARAMS_CMDS_GET};

// The parser's state: the profile being built and the channel its lines describe.
struct ParseState {
    SimProfile profile;
    std::vector<bool> vecDescribed;  // per channel, whether a 'channel' line began it
    // Zero-based, while the file counts channels from 1. It starts at channel 1, so lines ahead of
    // the first 'channel' line describe that one.
    size_t nCurrent = 0;
    // 0 means that no 'channels' line was given, which channelNumber keeps distinct by refusing 0
    // in the file.
    int nDeclaredChannels = 0;

    // The reference points into vecChannels and does not survive the resize in parseChannel, so
    // each directive fetches it anew.
    SimChannelProfile& current() { return profile.vecChannels[nCurrent]; }
};

// Used by both 'list' and 'range', so a command has at most one of the two on a channel. emplace
// leaves an existing entry alone and reports it, which makes a repeat an error instead of a silent
// replacement.
void addRange(SimChannelProfile& profile, int cmd, const ia_dynamic_params_attr_st& range)
{
    if (!profile.mapRanges.emplace(cmd, range).second) {
        fail("command " + std::to_string(cmd) + " has a range already");
    }
}

// Takes rest instead of the split words, so that blanks inside the text survive. A second version
// line for the same channel replaces the first.
void parseVersion(ParseState& state, const Words&, const std::string& rest)
{
    if (rest.empty() || rest.size() > kMaxVersionChars) {
        fail("version text must have 1 to " + std::to_string(kMaxVersionChars) + " characters");
    }
    state.current().strVersion = rest;
}

void parseCommands(ParseState& state, const Words& words, const std::string&)
{
    // Several 'commands' lines add up on one channel, and the limit applies to their sum. Repeated
    // commands are kept and counted as often as they are given.
    std::vector<int>& cmds = state.current().vecDynamicCmds;
    for (size_t i = 1; i < words.size(); ++i) {
        cmds.push_back(toInt(words[i]));
    }
    if (cmds.size() > IA_DYNAMIC_CMD_MAX) {
        fail("more than " + std::to_string(IA_DYNAMIC_CMD_MAX) + " commands");
    }
}

// Line form: list CMD default D items V... The items keep the order of the file.
void parseList(ParseState& state, const Words& words, const std::string&)
{
    ia_dynamic_params_attr_st range;
    // Zeroing also sets param_type to 0, the value by which allows and correctToRange recognise a
    // list, and starts items_cnt at 0 for the loop below.
    std::memset(&range, 0, sizeof(range));
    if (words.size() < 2) {
        fail("'list' needs a command");
    }
    int cmd = toInt(words[1]);
    range.default_val = namedInt(words, 2, "default");
    if (words.size() < 6 || words[4] != "items") {
        fail("expected 'items' and at least one value");
    }
    // Must stay ahead of the loop, which writes into the fixed item array without a check of its
    // own. The five words before the items are the name, the command, 'default', its number and
    // 'items'.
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
    // The first and last items as written, not the smallest and largest. For a list, allows and
    // correctToRange look at the items alone.
    range.min_val = range.item[0];
    range.max_val = range.item[range.items_cnt - 1];
    addRange(state.current(), cmd, range);
}

void parseRange(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 8);
    ia_dynamic_params_attr_st range;
    std::memset(&range, 0, sizeof(range));
    range.param_type = SIM_PARAM_TYPE_RANGE;
    int cmd = toInt(words[1]);
    range.default_val = namedInt(words, 2, "default");
    range.min_val = namedInt(words, 4, "min");
    range.max_val = namedInt(words, 6, "max");
    // Since the default must lie between the two bounds, this one test also refuses a min above
    // the max.
    if (range.min_val > range.default_val || range.default_val > range.max_val) {
        fail("range needs min <= default <= max");
    }
    addRange(state.current(), cmd, range);
}

// Gives a command a starting value, which defaultOf prefers to the default of its range. The value
// is not compared with a range or axis of the same command.
void parseValue(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 3);
    int cmd = toInt(words[1]);
    int value = toInt(words[2]);
    // Commands missing from the table take any 32-bit number. For example, "value 149 24" fails
    // with "value 24 of command 149 is not an hour (0 to 23)".
    for (const ValueBound& bound : kValueBounds) {
        if (bound.cmd == cmd && (value < bound.min || value > bound.max)) {
            fail("value " + std::to_string(value) + " of command " + std::to_string(cmd) +
                 " is not " + bound.what + " (" + std::to_string(bound.min) + " to " +
                 std::to_string(bound.max) + ")");
        }
    }
    if (!state.current().mapValues.emplace(cmd, value).second) {
        fail("command " + std::to_string(cmd) + " has a value already");
    }
}

void parseAxis(ParseState& state, const Words& words, const std::string&)
{
    // The name and the position command make 2 words and the five named pairs 10 more, giving 12;
    // the optional speed pair makes 14. Any other length is refused, so words[1] exists.
    if (words.size() != 12 && words.size() != 14) {
        fail("'axis' takes 11 words, or 13 with a speed");
    }
    SimAxis axis;
    axis.nPositionCmd = toInt(words[1]);
    axis.nUpCmd = namedInt(words, 2, "up");
    axis.nDownCmd = namedInt(words, 4, "down");
    axis.nStep = namedInt(words, 6, "step");
    axis.nMinPos = namedInt(words, 8, "min");
    axis.nMaxPos = namedInt(words, 10, "max");
    // A speed left out is stored as 0, the same as one written as 0.
    axis.nSpeed = words.size() == 14 ? namedInt(words, 12, "speed") : 0;
    if (axis.nMinPos > axis.nMaxPos || axis.nStep <= 0 || axis.nSpeed < 0) {
        fail("axis needs min <= max, a positive step and a speed from 0");
    }
    // Only the position command has to be unique. Up and down commands are not compared, and
    // axisMovedBy answers with the first axis that uses one.
    for (const SimAxis& other : state.current().vecAxes) {
        if (other.nPositionCmd == axis.nPositionCmd) {
            fail("command " + std::to_string(axis.nPositionCmd) + " has an axis already");
        }
    }
    state.current().vecAxes.push_back(axis);
}

void parseSensorCheck(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 2);
    state.current().nSensorCheckResult = toInt(words[1]);
}

// Makes commands known to the channel without giving them a value or range. The commands go into a
// set, so repeats do no harm.
void parseAccept(ParseState& state, const Words& words, const std::string&)
{
    if (words.size() < 2) {
        fail("'accept' needs at least one command");
    }
    for (size_t i = 1; i < words.size(); ++i) {
        state.current().setAccepted.insert(toInt(words[i]));
    }
}

int channelNumber(const std::string& word)
{
    int channel = toInt(word);
    if (channel < 1 || channel > kMaxChannels) {
        fail("channel must be 1 to " + std::to_string(kMaxChannels));
    }
    return channel;
}

// Directs the following lines to another channel. Channels may come in any order, but each can be
// begun only once. Lines written before "channel 1" already belong to channel 1, and that line
// simply continues it.
void parseChannel(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 2);
    size_t index = static_cast<size_t>(channelNumber(words[1]) - 1);
    if (index < state.vecDescribed.size() && state.vecDescribed[index]) {
        fail("channel " + words[1] + " is described already");
    }
    // A jump in the numbers leaves gaps: "channel 3" straight after the start creates channels 2
    // and 3 and marks only 3 as described, so finish fills 2 from channel 1. Both vectors must
    // grow together because they share the index.
    if (index >= state.profile.vecChannels.size()) {
        state.profile.vecChannels.resize(index + 1);
        state.vecDescribed.resize(index + 1, false);
    }
    state.vecDescribed[index] = true;
    state.nCurrent = index;
}

// Only notes the number; finish compares it with the described channels, so this line may stand
// anywhere in the file.
void parseChannels(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 2);
    state.nDeclaredChannels = channelNumber(words[1]);
}

// "HH:MM" or "HH:MM:SS" as a second of the day.
int timeOfDay(const std::string& word)
{
    int hour = -1;
    int minute = -1;
    int second = 0;
    char extra = 0;
    int fields = std::sscanf(word.c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &extra);
    bool shaped = fields == 2 || fields == 3;
    // The character test catches signs, which %2d would accept: "+6:30" scans as a valid hour and
    // minute but is refused here.
    if (!shaped || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || word.find_first_not_of("0123456789:") != std::string::npos) {
        fail("'" + word + "' is not a time HH:MM or HH:MM:SS");
    }
    // 06:30 gives (6 * 60 + 30) * 60 = 23400.
    return (hour * 60 + minute) * 60 + second;
}

void parseLight(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 3);
    SimLightPoint point{timeOfDay(words[1]), toInt(words[2])};
    if (point.nLux < 0) {
        fail("light must be 0 lux or more");
    }
    std::vector<SimLightPoint>& curve = state.current().stLight.vecCurve;
    // Keeps the curve sorted with no two points at the same second. A point at an equal or earlier
    // time is refused, not sorted in, so a curve has to be written from the start of the day
    // onwards.
    if (!curve.empty() && curve.back().nSecondOfDay >= point.nSecondOfDay) {
        fail("light points must follow each other in time");
    }
    curve.push_back(point);
}

void parseLux(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 2);
    // Stored before it is checked, which does no harm: a failure abandons the whole ParseState,
    // and the caller's profile is not touched.
    state.current().stLight.nConstantLux = toInt(words[1]);
    if (state.current().stLight.nConstantLux < 0) {
        fail("light must be 0 lux or more");
    }
}

void parseLightScale(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 2);
    state.current().stLight.nFullScaleLux = toInt(words[1]);
    if (state.current().stLight.nFullScaleLux < 1) {
        fail("the full scale must be 1 lux or more");
    }
}

// Line form: clouds seed S depth D period P, with the names in this order.
void parseClouds(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 7);
    SimLight& light = state.current().stLight;
    // A negative seed is accepted and wraps around in the conversion to unsigned.
    light.nCloudSeed = static_cast<unsigned>(namedInt(words, 1, "seed"));
    light.nCloudDepth = namedInt(words, 3, "depth");
    light.nCloudPeriod = namedInt(words, 5, "period");
    if (light.nCloudDepth < 0 || light.nCloudDepth > 100 || light.nCloudPeriod < 1) {
        fail("clouds need a depth of 0 to 100 percent and a period of 1 s or more");
    }
}

// Line form: illuminator CMD level N types T..., with at least one type. Each line adds another
// lamp, even when its command is one already used.
void parseIlluminator(ParseState& state, const Words& words, const std::string&)
{
    if (words.size() < 6 || words[4] != "types") {
        fail("expected 'illuminator CMD level N types T...'");
    }
    SimIlluminator lamp;
    lamp.nCmd = toInt(words[1]);
    lamp.nLevel = namedInt(words, 2, "level");
    for (size_t i = 5; i < words.size(); ++i) {
        lamp.vecAutoLightTypes.push_back(toInt(words[i]));
    }
    state.current().vecIlluminators.push_back(lamp);
}

void parseAutofocus(ParseState& state, const Words& words, const std::string&)
{
    expectCount(words, 8);
    SimAutofocus focus;
    focus.nCmd = toInt(words[1]);
    focus.nAxisCmd = namedInt(words, 2, "axis");
    focus.nSharpPos = namedInt(words, 4, "sharp");
    focus.nDelaySeconds = namedInt(words, 6, "delay");
    // The axis is looked up on the current channel while the line is read, because the sharp
    // position is checked against its travel. An 'axis' line further down, or on another channel,
    // does not count.
    const SimAxis* axis = state.current().axisAt(focus.nAxisCmd);
    if (axis == nullptr) {
        fail("autofocus needs an axis given before it");
    }
    if (focus.nSharpPos < axis->nMinPos || focus.nSharpPos > axis->nMaxPos ||
        focus.nDelaySeconds < 0) {
        fail("autofocus needs a sharp position on the axis and a delay from 0");
    }
    state.current().vecAutofocus.push_back(focus);
}

// The common signature lets the table hold every parser; most ignore rest, and parseVersion
// ignores the words.
typedef void (*DirectiveParser)(ParseState&, const Words&, const std::string& rest);

struct Directive {
    const char* szName;
    DirectiveParser pParse;
};

// parseLine compares whole words, case included, so "channel" and "channels" cannot be confused
// and the order of the entries does not matter. A new directive needs its parser and an entry
// here.
const Directive kDirectives[] = {
    {"version", parseVersion},
    {"commands", parseCommands},
    {"list", parseList},
    {"range", parseRange},
    {"value", parseValue},
    {"axis", parseAxis},
    {"sensor_check", parseSensorCheck},
    {"accept", parseAccept},
    {"channel", parseChannel},
    {"channels", parseChannels},
    {"light", parseLight},
    {"lux", parseLux},
    {"light_scale", parseLightScale},
    {"clouds", parseClouds},
    {"illuminator", parseIlluminator},
    {"autofocus", parseAutofocus},
};

// Every blank the word splitting below skips, so that a line of them counts as empty.
const char* const kBlanks = " \t\r\n\f\v";

// Also removes the '\r' that getline leaves at the end of a line with Windows line ends.
std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// line is trimmed and not empty, so it starts with the directive's name.
void parseLine(ParseState& state, const std::string& line)
{
    std::istringstream in(line);
    Words words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    if (words.empty()) {
        return;
    }
    // What follows the name, with inner blanks kept: "version A  B" gives "A  B" with both blanks,
    // which joining the words again would lose.
    std::string rest = trim(line.substr(line.find(words[0]) + words[0].size()));
    for (const Directive& directive : kDirectives) {
        if (words[0] == directive.szName) {
            directive.pParse(state, words, rest);
            return;
        }
    }
    fail("unknown directive '" + words[0] + "'");
}

// Channels without a description of their own are channel 1's sensor again.
void finish(ParseState& state)
{
    SimProfile& profile = state.profile;
    size_t count =
        std::max(profile.vecChannels.size(), static_cast<size_t>(state.nDeclaredChannels));
    // Declaring more channels than are described is fine, since the rest are filled in below;
    // declaring fewer is an error.
    if (state.nDeclaredChannels > 0 &&
        profile.vecChannels.size() > static_cast<size_t>(state.nDeclaredChannels)) {
        fail("'channels " + std::to_string(state.nDeclaredChannels) + "' but channel " +
             std::to_string(profile.vecChannels.size()) + " is described");
    }
    state.vecDescribed.resize(count, false);
    profile.vecChannels.resize(count);
    // Runs after the last line, so the copies hold everything channel 1 was given, wherever it
    // stood in the file. With "channels 4" and only channel 3 described, channels 2 and 4 become
    // copies. Channel 1 itself is never filled in.
    for (size_t i = 1; i < count; ++i) {
        if (!state.vecDescribed[i]) {
            profile.vecChannels[i] = profile.vecChannels[0];
        }
    }
}

}  // namespace

bool isBuiltInCommand(int cmd)
{
    return std::find(std::begin(kBuiltInCommands), std::end(kBuiltInCommands), cmd) !=
           std::end(kBuiltInCommands);
}

// An explicit 'value' line wins over the default of the command's range; a command with neither
// answers 0. An axis plays no part here.
int SimChannelProfile::defaultOf(int cmd) const
{
    std::map<int, int>::const_iterator value = mapValues.find(cmd);
    if (value != mapValues.end()) {
        return value->second;
    }
    const ia_dynamic_params_attr_st* range = rangeOf(cmd);
    return range != nullptr ? range->default_val : 0;
}

// The pointer leads into this profile's own map, so it must not be kept after the profile is
// replaced or destroyed.
const ia_dynamic_params_attr_st* SimChannelProfile::rangeOf(int cmd) const
{
    std::map<int, ia_dynamic_params_attr_st>::const_iterator range = mapRanges.find(cmd);
    return range != mapRanges.end() ? &range->second : nullptr;
}

// Finds the axis by the commands that step it, whereas axisAt goes by the command that holds its
// position.
const SimAxis* SimChannelProfile::axisMovedBy(int cmd) const
{
    for (const SimAxis& axis : vecAxes) {
        if (axis.nUpCmd == cmd || axis.nDownCmd == cmd) {
            return &axis;
        }
    }
    return nullptr;
}

const SimAxis* SimChannelProfile::axisAt(int cmd) const
{
    for (const SimAxis& axis : vecAxes) {
        if (axis.nPositionCmd == cmd) {
            return &axis;
        }
    }
    return nullptr;
}

const SimAutofocus* SimChannelProfile::autofocusOf(int cmd) const
{
    for (const SimAutofocus& focus : vecAutofocus) {
        if (focus.nCmd == cmd) {
            return &focus;
        }
    }
    return nullptr;
}

// A command counts as known as soon as it appears in any role on the channel: built in, accepted,
// with a value or range, on an axis, for autofocus or a lamp, or in the command list.
bool SimChannelProfile::knows(int cmd) const
{
    if (isBuiltInCommand(cmd) || setAccepted.count(cmd) != 0 || mapValues.count(cmd) != 0 ||
        mapRanges.count(cmd) != 0 || axisAt(cmd) != nullptr || axisMovedBy(cmd) != nullptr ||
        autofocusOf(cmd) != nullptr) {
        return true;
    }
    for (const SimIlluminator& lamp : vecIlluminators) {
        if (lamp.nCmd == cmd) {
            return true;
        }
    }
    return std::find(vecDynamicCmds.begin(), vecDynamicCmds.end(), cmd) != vecDynamicCmds.end();
}

// An axis and a range on the same command must both agree. A command with neither allows every
// value, even one that knows would reject, so the two questions have to be asked separately.
bool SimChannelProfile::allows(int cmd, int value) const
{
    const SimAxis* axis = axisAt(cmd);
    if (axis != nullptr && (value < axis->nMinPos || value > axis->nMaxPos)) {
        return false;
    }
    const ia_dynamic_params_attr_st* range = rangeOf(cmd);
    if (range == nullptr) {
        return true;
    }
    if (range->param_type != 0) {
        return value >= range->min_val && value <= range->max_val;
    }
    // The count is forced into 0 to IA_DYNAMIC_ITEM_MAX so that the search stays within the array.
    // A list with no items allows nothing.
    int count = std::min(std::max(range->items_cnt, 0), IA_DYNAMIC_ITEM_MAX);
    return std::find(range->item, range->item + count, value) != range->item + count;
}

// Fills profile only on success; after an error it keeps its former content and error names the
// line. Input without any directive is valid and yields one channel with default settings.
bool parseSimProfile(std::istream& in, SimProfile& profile, std::string& error)
{
    ParseState state;
    // Channel 1 has to exist before the first line is read, as current() indexes the vector at
    // once and finish copies from its first element.
    state.profile.vecChannels.resize(1);
    state.vecDescribed.resize(1, false);
    int lineNo = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            // Counted before blank and comment lines are skipped, so that the number matches what
            // an editor shows.
            ++lineNo;
            std::string text = trim(line);
            // Only a '#' at the start of a line makes a comment; further along it is an ordinary
            // part of the text.
            if (text.empty() || text[0] == '#') {
                continue;
            }
            parseLine(state, text);
        }
        finish(state);
    } catch (const ProfileError& e) {
        // For a failure in finish, the number is that of the last line read.
        error = "line " + std::to_string(lineNo) + ": " + e.strWhat;
        return false;
    }
    profile = state.profile;
    error.clear();
    return true;
}

bool loadSimProfile(const std::string& path, SimProfile& profile, std::string& error)
{
    // Opened without blocking, so that a FIFO at the path cannot hang the reader.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path;
        return false;
    }
    struct stat info;
    // Asks about the opened descriptor, not the path, so the check applies to the very file that
    // is read. Directories, FIFOs and devices end here.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        error = path + ": not a regular file";
        return false;
    }
    std::string text;
    char buffer[16384];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof(buffer))) != 0) {
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // The test for a negative count must come first, because the cast would turn -1 into a
        // huge size. Checking before the append keeps text within the limit; a file of exactly
        // kMaxProfileBytes still passes.
        if (count < 0 || text.size() + static_cast<size_t>(count) > kMaxProfileBytes) {
            close(fd);
            error = count < 0 ? "cannot read " + path
                              : path + ": larger than " + std::to_string(kMaxProfileBytes) +
                                    " bytes, no profile";
            return false;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    std::istringstream in(text);
    if (!parseSimProfile(in, profile, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Returns the closest permitted value: clamped to min and max for a range, the nearest item for a
// list. Axis travel is not considered.
int correctToRange(const ia_dynamic_params_attr_st& range, int value)
{
    if (range.param_type != 0) {
        return value < range.min_val ? range.min_val
                                     : (value > range.max_val ? range.max_val : value);
    }
    int count = range.items_cnt < IA_DYNAMIC_ITEM_MAX ? range.items_cnt : IA_DYNAMIC_ITEM_MAX;
    // With no items there is nothing to move towards, so the value comes back unchanged; a
    // negative count ends here too.
    if (count <= 0) {
        return value;
    }
    int nearest = range.item[0];
    // Computed in long long because the difference of two ints can exceed an int, as with INT_MIN
    // and 1.
    long long best = std::llabs(static_cast<long long>(value) - nearest);
    for (int i = 1; i < count; ++i) {
        long long distance = std::llabs(static_cast<long long>(value) - range.item[i]);
        // On a tie the earlier item stays: with items 10, 20, 30 the value 25 is 5 away from both
        // 20 and 30 and becomes 20, while 27 becomes 30.
        if (distance < best) {
            best = distance;
            nearest = range.item[i];
        }
    }
    return nearest;
}
