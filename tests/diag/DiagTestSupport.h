// Helpers of the diagnostics tests: the switch file, captured console output and the error log.
#pragma once

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/SensorTestHelpers.h"
#include "tests/common/SensorTestSupport.h"

// One entry of the error log: its tag and its text (without the logger's time stamp).
struct LogEntry {
    std::string tag;
    std::string text;
    bool operator==(const LogEntry& other) const { return tag == other.tag && text == other.text; }
};

inline std::ostream& operator<<(std::ostream& out, const LogEntry& entry)
{
    return out << "{" << entry.tag << " | " << entry.text << "}";
}

const char* const kSwitchFile = "/tmp/Debug.sign";
const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";
const char* const kAssertTag = "[sensor assert]";
const char* const kWarnTag = "[sensor warn]";
// "YYYY-MM-DD HH:MM:SS " before the tag of every log line.
const size_t kLogStampLen = 20;

// A scratch camera whose debug switch file and error log the test arranges and reads.
class DiagFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_objRoot.makeParent(kErrorLog);
        m_objRoot.makeParent(kSwitchFile);
    }

    void writeSwitch(const std::string& content) const
    {
        std::ofstream(m_objRoot.path(kSwitchFile), std::ios::binary | std::ios::trunc) << content;
    }
    void removeSwitch() const { std::remove(m_objRoot.path(kSwitchFile).c_str()); }

    // The log's entries in order; a text spanning lines stays one entry.
    std::vector<LogEntry> logEntries() const
    {
        std::ifstream in(m_objRoot.path(kErrorLog), std::ios::binary);
        std::vector<LogEntry> entries;
        std::string line;
        while (std::getline(in, line)) {
            if (line.size() < kLogStampLen || line.find(" [sensor ") != kLogStampLen - 1) {
                if (!entries.empty()) {
                    entries.back().text += "\n" + line;
                }
                continue;
            }
            std::string rest = line.substr(kLogStampLen);
            size_t tagEnd = rest.find(']') + 1;
            LogEntry entry{rest.substr(0, tagEnd), std::string()};
            if (tagEnd < rest.size()) {
                entry.text = rest.substr(tagEnd + 1) + "\n";
            }
            entries.push_back(entry);
        }
        return entries;
    }

    ScratchRoot m_objRoot;
};

inline std::string colourPrefix(int attribute, int colour)
{
    return "\x1b[" + std::to_string(attribute) + "m\x1b[" + std::to_string(colour) + "m";
}

const char* const kColourReset = "\x1b[0m";
