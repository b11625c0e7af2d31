// One run of sensorctl: its options, the channel it brought up, its style and what failed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/SensorCtlArgs.h"
#include "tools/SensorCtlReports.h"
#include "tools/SensorCtlStyle.h"

namespace sensorctl {

class Channel;

// Not thread-safe: a session is used by one thread at a time (the command runner, or a server
// that serialises its requests).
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
    // Counts the bring-ups of this session, so that what was read of one channel is not taken
    // for the next.
    unsigned channelEpoch() const { return m_nChannelEpoch; }
    // True when bringing the channel up was tried and failed.
    bool channelFailed() const { return m_bChannelFailed; }
    // Takes the channel down with uinit, if it is up.
    void closeChannel();

    // The adapted style of the running channel, read once per bring-up; nullptr when the
    // channel is not up or its style is no document.
    const StyleModel* style();
    // The channel's style changed (reset): the next style() reads it again.
    void forgetStyle() { m_bStyleRead = false; }

    // What the library reported while the channel came up (a fresh camera gives none). Each
    // is named once when the channel comes up and fails the run; status lists them again.
    const std::vector<LibraryReport>& startupReports() const { return m_vecStartupReports; }

    // Time of day of the simulated clock, seconds since midnight; -1: the real clock.
    long clockSeconds() const { return m_nClockSeconds; }
    // Moves the simulated clock on by one second (no effect on the real clock).
    void tickClock();

    // A command failed on the way (exit 1) or refused what it was given before sending
    // anything (exit 2).
    void noteFailure() { m_bFailed = true; }
    bool failed() const { return m_bFailed; }
    void noteRefusal() { m_bRefused = true; }
    bool refused() const { return m_bRefused; }

private:
    Options m_stOptions;
    std::unique_ptr<Channel> m_pChannel;
    bool m_bChannelFailed = false;
    unsigned m_nChannelEpoch = 0;
    StyleModel m_objStyle;
    bool m_bStyleRead = false;
    bool m_bStyleValid = false;
    std::vector<LibraryReport> m_vecStartupReports;
    long m_nClockSeconds;
    bool m_bFailed = false;
    bool m_bRefused = false;
};

}  // namespace sensorctl
