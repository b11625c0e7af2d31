// Helpers of the storage tests: a scratch parameter directory, raw file bytes and captured reports.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "host/HostTestControls.h"
#include "storage/SensorFile.h"
#include "tests/common/SensorTestHelpers.h"
#include "tests/common/SensorTestSupport.h"

typedef std::vector<unsigned char> Bytes;

const char* const kParamDir = "/mnt/mtd/code/config_file";
const char* const kDebugSwitch = "/tmp/Debug.sign";
// Marks the first line of every assertion report on the console.
const char* const kAssertionMark = "   ~~~Assertion failed.\n";

inline size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// A scratch camera with its parameter directory made; write limits are cleared at the end.
class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_objRoot.path(kParamDir));
        std::filesystem::create_directories(m_objRoot.path("/tmp"));
    }
    void TearDown() override { hosttest::clearWriteLimit(); }

    // The rooted path of a file in the parameter directory.
    std::string paramFile(const std::string& name) const
    {
        return m_objRoot.path(std::string(kParamDir) + "/" + name);
    }
    static Bytes readBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::string& path, const Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    void writeSwitch(const std::string& content) const
    {
        std::ofstream(m_objRoot.path(kDebugSwitch), std::ios::trunc) << content;
    }
    // Names in the parameter directory, to see that no temporary file was left behind.
    std::vector<std::string> paramDirNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_objRoot.path(kParamDir))) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchRoot m_objRoot;
};
