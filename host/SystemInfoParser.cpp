// MachineInfo and the parser of the INI machine file (deviceType, hardwareModel, hardwareCode).
#include "interfaces/SystemInfoParser.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "interfaces/OVFile.h"

namespace {

// Carriage return counts as a blank, so one left at a line's end never becomes part of a value.
const char* const kBlanks = " \t\r";

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(kBlanks);
    // Both positions are inclusive, hence the + 1: " ab " gives first 1, last 2 and length 2.
    return text.substr(first, last - first + 1);
}

// A whole decimal int (an optional sign, digits, nothing else).
bool wholeNumber(const std::string& text, int& value)
{
    // strtol would leave end at the terminator here, and the check below would accept an empty
    // text as 0.
    if (text.empty())
        return false;
    // strtol never clears errno, so an earlier ERANGE would reject a good number.
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// One key=value line; sections, comments, unknown keys and malformed values change nothing.
void applyLine(const std::string& rawLine, MachineInfo& info)
{
    std::string line = trimmed(rawLine);
    if (line.empty() || line[0] == '#' || line[0] == '[')
        return;
    // The first '=' splits the line, so "hardwareModel=A=B" yields the value "A=B".
    size_t equals = line.find('=');
    if (equals == std::string::npos)
        return;
    std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    int number = 0;
    if (key == "deviceType" && wholeNumber(value, number))
        info.setDeviceType(DeviceType(number));
    else if (key == "hardwareModel")
        info.setHardwareModel(value);
    else if (key == "hardwareCode")
        info.setHardwareCode(value);
}

}  // namespace

MachineInfo::MachineInfo() : m_objDeviceType(DeviceType::UNKNOWN) {}

// Fields without a usable line keep what info already held, and a repeated key's last valid value
// wins. True means only that the file opened, even if no key was recognised.
bool SystemInfoParser::parseMachineInfo(const std::string& path, MachineInfo& info)
{
    OVFile file;
    if (!file.open(path.c_str(), OVFile::modeRead))
        return false;
    std::vector<std::string> lines;
    file.ReadLines(lines);
    file.close();
    for (const std::string& line : lines)
        applyLine(line, info);
    return true;
}
