// Support of the simulator tests: a fixture on the bundled profile and a trace capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/SimIa.h"

// The bundled profile, as the build compiles it in.
#define SIM_DEFAULT_PROFILE SENSOR_SOURCE_DIR "/sim/profiles/default_1080p.profile"

// Every test starts from the bundled profile with nothing stored, logged or injected, and
// leaves the bundled profile loaded for whatever runs after it in the program.
class SimIaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim::loadProfile(SIM_DEFAULT_PROFILE)) << sim::profileError();
        sim::reset();
        sim::setTrace(nullptr);
    }
    void TearDown() override
    {
        sim::setTrace(nullptr);
        EXPECT_TRUE(sim::loadProfile(SIM_DEFAULT_PROFILE)) << sim::profileError();
        sim::reset();
    }
};

// Captures what a simulator prints as trace into memory.
class TraceCapture {
public:
    TraceCapture() : m_pBuffer(nullptr), m_nSize(0), m_pStream(open_memstream(&m_pBuffer, &m_nSize)) {}
    ~TraceCapture()
    {
        if (m_pStream != nullptr) {
            std::fclose(m_pStream);
        }
        std::free(m_pBuffer);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    FILE* stream() const { return m_pStream; }
    std::string text()
    {
        std::fflush(m_pStream);
        return std::string(m_pBuffer, m_nSize);
    }

private:
    char* m_pBuffer;
    size_t m_nSize;
    FILE* m_pStream;
};
