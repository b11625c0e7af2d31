// Support of the simulator tests: a fixture on the bundled profile and a trace capture.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "host/HostTestControls.h"
#include "sim/SimIa.h"

// The bundled profile, as the build compiles it in.
#define SIM_DEFAULT_PROFILE SENSOR_SOURCE_DIR "/sim/profiles/default_1080p.profile"

// Every test starts from the bundled profile with nothing stored, logged or injected, on a
// simulated clock standing at noon, and leaves the bundled profile loaded and the clock real
// for whatever runs after it in the program.
class SimIaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim::loadProfile(SIM_DEFAULT_PROFILE)) << sim::profileError();
        setClock(kNoon);
        sim::reset();
        sim::setTrace(nullptr);
    }
    void TearDown() override
    {
        sim::setTrace(nullptr);
        EXPECT_TRUE(sim::loadProfile(SIM_DEFAULT_PROFILE)) << sim::profileError();
        sim::reset();
        hosttest::clearClock();
    }

    static const int kNoon = 12 * 3600;

    // Sets the simulated clock to a second of the day; the simulator catches up at its next use.
    void setClock(int secondOfDay)
    {
        m_nClock = secondOfDay % 86400;
        ASSERT_TRUE(hosttest::setClockSeconds(m_nClock));
    }
    // Lets the simulated clock run on, second by second as the simulator counts it.
    void runFor(int seconds) { setClock(m_nClock + seconds); }
    int clock() const { return m_nClock; }

private:
    int m_nClock = kNoon;
};

// Captures what a simulator prints as trace into memory.
class TraceCapture {
public:
    TraceCapture() : m_pBuffer(nullptr), m_nSize(0), m_pStream(open_memstream(&m_pBuffer, &m_nSize))
    {
    }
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
