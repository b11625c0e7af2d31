// The session: bringing its channel up once, its adapted style and the simulated clock.
#include "tools/SensorCtlSession.h"

#include "host/HostTestControls.h"
#include "tools/SensorCtlChannel.h"
#include "tools/SensorCtlOutput.h"

namespace sensorctl {

namespace {

const long kSecondsPerMinute = 60;
const long kSecondsPerDay = 24 * 60 * 60;

}  // namespace

Session::Session(const Options& p_stOptions)
    : m_stOptions(p_stOptions),
      m_nClockSeconds(p_stOptions.nClockMinutes < 0 ? -1
                                                    : p_stOptions.nClockMinutes * kSecondsPerMinute)
{
}

Session::~Session()
{
    closeChannel();
}

Channel* Session::channel()
{
    if (m_pChannel != nullptr)
        return m_pChannel.get();
    // A channel that failed once is not tried again for every later command.
    if (m_bChannelFailed)
        return nullptr;
    // What came before the bring-up belongs to the commands before it.
    std::vector<LibraryReport> vecBefore = takeLibraryReports();
    std::unique_ptr<Channel> pChannel(new Channel());
    bool bUp = pChannel->up(m_stOptions.nChannel, m_stOptions.bTrace, m_stOptions.bNight);
    m_vecStartupReports = takeLibraryReports();
    // Handed back so that the command that was running still answers for them.
    restoreLibraryReports(vecBefore);
    if (!bUp) {
        m_bChannelFailed = true;
        return nullptr;
    }
    // A fresh camera comes up without any; each one is named here once, even under --quiet,
    // and fails the run. status lists them again.
    for (const LibraryReport& stReport : m_vecStartupReports) {
        error("start-up", "channel %d: the library reported a failed check: %s (%s)",
              m_stOptions.nChannel, stReport.strCheck.c_str(), stReport.strWhere.c_str());
        noteFailure();
    }
    m_pChannel = std::move(pChannel);
    ++m_nChannelEpoch;
    m_bStyleRead = false;
    return m_pChannel.get();
}

void Session::closeChannel()
{
    m_pChannel.reset();
    m_bStyleRead = false;
}

const StyleModel* Session::style()
{
    Channel* pChannel = channel();
    if (pChannel == nullptr)
        return nullptr;
    if (!m_bStyleRead) {
        m_bStyleValid = m_objStyle.parse(pChannel->controller().getUIStyleFile());
        m_bStyleRead = true;
    }
    return m_bStyleValid ? &m_objStyle : nullptr;
}

void Session::tickClock()
{
    if (m_nClockSeconds < 0)
        return;
    m_nClockSeconds = (m_nClockSeconds + 1) % kSecondsPerDay;
    // To the second: the simulated sensor counts its day/night delays and lens moves on it.
    hosttest::setClockSeconds(static_cast<int>(m_nClockSeconds));
}

}  // namespace sensorctl
