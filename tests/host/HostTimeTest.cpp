// Tests of the host's time services (clock and wait scale from code and environment) and sy_system.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "host/HostTestControls.h"
#include "interfaces/OrvaneTime.h"
#include "interfaces/SySystem.h"
#include "tests/common/SensorTestSupport.h"

namespace {

const int kMinutesPerDay = 24 * 60;

int minuteOfDay(const OVSystemTime& time)
{
    return time.wHour * 60 + time.wMinute;
}

// True when two minutes of the day are at most one minute apart (the real clock may tick
// between two readings).
bool sameMinute(int a, int b)
{
    int difference = (a - b + kMinutesPerDay) % kMinutesPerDay;
    return difference <= 1 || difference == kMinutesPerDay - 1;
}

class HostTimeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        hosttest::clearAll();
        unsetenv("SENSOR_CLOCK");
        setenv("SENSOR_WAIT_SCALE", "0", 1);
    }

    ScratchRoot m_objRoot;  // also sets SENSOR_WAIT_SCALE=0
};

// HH:MM fixes the clock to the minute (second 0), HH:MM:SS to the second.
TEST_F(HostTimeTest, ClockFromTheEnvironmentFixesTheTimeOfDay)
{
    struct Case {
        const char* szClock;
        int nHour;
        int nMinute;
        int nSecond;
    };
    const Case kCases[] = {
        {"07:30", 7, 30, 0}, {"23:59", 23, 59, 0},    {"00:00", 0, 0, 0},       {"0:05", 0, 5, 0},
        {"18:00", 18, 0, 0}, {"07:30:15", 7, 30, 15}, {"23:59:59", 23, 59, 59}, {"0:0:7", 0, 0, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szClock);
        setenv("SENSOR_CLOCK", c.szClock, 1);
        OVSystemTime now = OVDeviceTime::getCurrentTime();
        EXPECT_EQ(c.nHour, now.wHour);
        EXPECT_EQ(c.nMinute, now.wMinute);
        EXPECT_EQ(c.nSecond, now.wSecond);
        EXPECT_GE(now.wMonth, 1);
        EXPECT_LE(now.wMonth, 12);
        EXPECT_GE(now.wDay, 1);
        EXPECT_LE(now.wDay, 31);
        EXPECT_LE(now.wDayOfWeek, 6);
        EXPECT_GE(now.wYear, 2020);
    }
}

TEST_F(HostTimeTest, MalformedClockTextLeavesTheRealClock)
{
    unsetenv("SENSOR_CLOCK");
    int real = minuteOfDay(OVDeviceTime::getCurrentTime());
    const char* const kBad[] = {"24:00",  "12:60",    "abc",         "7:5x",     "",
                                "07:300", "-1:00",    "0730",        ":30",      "07:30:60",
                                "07:30:", "07:30:5x", "07:30:15:00", "07:30:150"};
    for (const char* text : kBad) {
        SCOPED_TRACE(text);
        setenv("SENSOR_CLOCK", text, 1);
        EXPECT_TRUE(sameMinute(real, minuteOfDay(OVDeviceTime::getCurrentTime())));
    }
}

TEST_F(HostTimeTest, CodeClockOverridesTheEnvironmentUntilCleared)
{
    setenv("SENSOR_CLOCK", "07:30", 1);
    ASSERT_TRUE(hosttest::setClock(18, 5));
    EXPECT_EQ(18 * 60 + 5, minuteOfDay(OVDeviceTime::getCurrentTime()));
    EXPECT_FALSE(hosttest::setClock(24, 0));
    EXPECT_FALSE(hosttest::setClock(12, 60));
    EXPECT_FALSE(hosttest::setClock(-1, 0));
    EXPECT_EQ(18 * 60 + 5, minuteOfDay(OVDeviceTime::getCurrentTime()));
    hosttest::clearClock();
    EXPECT_EQ(7 * 60 + 30, minuteOfDay(OVDeviceTime::getCurrentTime()));
    // Read at each call: a new value takes effect at once.
    setenv("SENSOR_CLOCK", "08:15", 1);
    EXPECT_EQ(8 * 60 + 15, minuteOfDay(OVDeviceTime::getCurrentTime()));
}

// The simulated clock to the second in code: setClockSeconds.
TEST_F(HostTimeTest, CodeClockToTheSecond)
{
    ASSERT_TRUE(hosttest::setClockSeconds(18 * 3600 + 5 * 60 + 42));
    OVSystemTime now = OVDeviceTime::getCurrentTime();
    EXPECT_EQ(18, now.wHour);
    EXPECT_EQ(5, now.wMinute);
    EXPECT_EQ(42, now.wSecond);
    EXPECT_FALSE(hosttest::setClockSeconds(86400));
    EXPECT_FALSE(hosttest::setClockSeconds(-1));
    EXPECT_EQ(42, OVDeviceTime::getCurrentTime().wSecond);
    ASSERT_TRUE(hosttest::setClock(6, 1));
    EXPECT_EQ(0, OVDeviceTime::getCurrentTime().wSecond) << "setClock is to the minute";
}

TEST_F(HostTimeTest, WaitScaleFromTheEnvironment)
{
    struct Case {
        const char* szScale;  // nullptr: unset
        long nSeconds;
        long nMicros;
        INT64 nExpected;
    };
    const Case kCases[] = {
        {"0", 1, 0, 0},          {"0.5", 2, 0, 1000000}, {"1", 0, 500000, 500000},
        {"2", 0, 50000, 100000}, {"0.001", 1, 0, 1000},  {nullptr, 1, 0, 1000000},
        {"abc", 1, 0, 1000000},  {"-1", 1, 0, 1000000},  {"", 1, 0, 1000000},
        {"0.5x", 1, 0, 1000000}, {"1", -1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szScale != nullptr ? c.szScale : "unset");
        if (c.szScale != nullptr)
            setenv("SENSOR_WAIT_SCALE", c.szScale, 1);
        else
            unsetenv("SENSOR_WAIT_SCALE");
        EXPECT_EQ(c.nExpected, hosttest::scaledWaitMicroseconds(OrvaneTime(c.nSeconds, c.nMicros)));
    }
}

TEST_F(HostTimeTest, CodeWaitScaleOverridesTheEnvironmentUntilCleared)
{
    setenv("SENSOR_WAIT_SCALE", "0", 1);
    ASSERT_TRUE(hosttest::setWaitScale(0.25));
    EXPECT_EQ(1000000, hosttest::scaledWaitMicroseconds(OrvaneTime(4, 0)));
    EXPECT_FALSE(hosttest::setWaitScale(-0.5));
    EXPECT_EQ(1000000, hosttest::scaledWaitMicroseconds(OrvaneTime(4, 0)));
    hosttest::clearWaitScale();
    EXPECT_EQ(0, hosttest::scaledWaitMicroseconds(OrvaneTime(4, 0)));
}

TEST_F(HostTimeTest, WaitUsesTheScaledDuration)
{
    // Scale 0: an hour's wait is no sleep at all, so the call returns at once.
    setenv("SENSOR_WAIT_SCALE", "0", 1);
    const OrvaneTime kHour(3600, 0);
    EXPECT_EQ(0, hosttest::scaledWaitMicroseconds(kHour));
    OrvaneTime::wait(kHour);

    // Seconds and microseconds both count before scaling: 1.5 s become 1.5 ms.
    setenv("SENSOR_WAIT_SCALE", "0.001", 1);
    const OrvaneTime kSecondAndAHalf(1, 500000);
    EXPECT_EQ(1500, hosttest::scaledWaitMicroseconds(kSecondAndAHalf));
    OrvaneTime::wait(kSecondAndAHalf);
}

TEST_F(HostTimeTest, SySystemReturnsTheExitStatus)
{
    struct Case {
        const char* szCommand;
        int nStatus;
    };
    const Case kCases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"false", 1},
        {"exit 255", 255},
        {"no-such-command-of-the-host 2>/dev/null", 127},
        {"test \"$(echo a b | wc -w)\" -eq 2", 0},  // shell syntax: it runs through /bin/sh
        {"kill -9 $$", -1},                         // ended by a signal
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.szCommand);
        EXPECT_EQ(c.nStatus, sy_system(c.szCommand, 30));
    }
    EXPECT_EQ(2, sy_system("exit 2", 0));  // no time limit
    EXPECT_EQ(-1, sy_system(nullptr, 30));
}

TEST_F(HostTimeTest, SySystemCommandActsOnTheFileSystem)
{
    std::string target = m_objRoot.path("/made.txt");
    std::string command = "echo hi > '" + target + "'";
    ASSERT_EQ(0, sy_system(command.c_str(), 30));
    std::ifstream in(target);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ("hi", line);
}

TEST_F(HostTimeTest, SySystemKillsACommandAtItsTimeLimit)
{
    // One second of limit becomes 50 ms.
    ASSERT_TRUE(hosttest::setCommandTimeoutScale(0.05));
    EXPECT_FALSE(hosttest::setCommandTimeoutScale(0));
    // Left alone the command exits with 0; only the kill at the limit makes it -1.
    EXPECT_EQ(-1, sy_system("sleep 30; exit 0", 1));

    // A quick command within its limit still gives its status.
    ASSERT_TRUE(hosttest::setCommandTimeoutScale(2));
    EXPECT_EQ(4, sy_system("exit 4", 1));
}

}  // namespace
