// One run of sensorctl: its options, the channel it brought up and whether anything failed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/SensorCtlArgs.h"

namespace sensorctl {

class Channel;
struct CommandSpec;

// One command as given: its table row and its words after the name.
struct Invocation {
    const CommandSpec* pSpec = nullptr;
    std::vector<std::string> vecArgs;
    // The arguments read as numbers, where the command takes a number (else 0).
    std::vector<int> vecNumbers;

    bool hasArg(size_t p_nIndex) const { return p_nIndex < vecArgs.size(); }
};

class Session {
public:
    explicit Session(const Options& p_stOptions);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Options& options() const { return m_stOptions; }
    // The channel, brought up with init at its first use; nullptr (after a one-line error)
    // when it cannot come up.
    Channel* channel();
    // True when bringing the channel up was tried and failed.
    bool channelFailed() const { return m_bChannelFailed; }
    // Takes the channel down with uinit, if it is up.
    void closeChannel();

    // Time of day of the simulated clock, seconds since midnight; -1: the real clock.
    long clockSeconds() const { return m_nClockSeconds; }
    // Moves the simulated clock on by one second (no effect on the real clock).
    void tickClock();

    void noteFailure() { m_bFailed = true; }
    bool failed() const { return m_bFailed; }

private:
    Options m_stOptions;
    std::unique_ptr<Channel> m_pChannel;
    bool m_bChannelFailed = false;
    long m_nClockSeconds;
    bool m_bFailed = false;
};

}  // namespace sensorctl
