// Simulated video module: configurable answers, refusals and busy time, and a notification log.
#include "sim/SimVideoStreamModule.h"

#include <string>

namespace {

// Keeps the latest notifications only, like the library simulator's call log.
const size_t kMaxLoggedNotifications = 100000;

// The default stream: H.264 (encoder type 1) at 1080 lines, as a 1080p camera's main stream.
const int kDefaultEncoderType = 1;
const int kDefaultHeight = 1080;

// Ends with its own newline so the trace can write it unchanged: key 7 set to 3 on channel 0 and
// refused with -1 gives "video ch=0 key=7 value=3 -> -1".
std::string formatNotification(const SimVideoStreamModule::Notification& note)
{
    return "video ch=" + std::to_string(note.channel) + " key=" + std::to_string(note.key) +
           " value=" + std::to_string(note.value) + " -> " + std::to_string(note.result) + "\n";
}

}  // namespace

SimVideoStreamModule::SimVideoStreamModule()
    : m_nBusyPolls(0), m_nBusyPollCount(0), m_pTrace(nullptr)
{
    // One stream exists from construction on, until setStreams replaces the whole list.
    AVStreamParam stream;
    stream.setVideoEncoderType(kDefaultEncoderType);
    stream.setVideoHeight(kDefaultHeight);
    m_vecStreams.push_back(stream);
}

SimVideoStreamModule::~SimVideoStreamModule() {}

int SimVideoStreamModule::getAllStreamParam(std::vector<AVStreamParam>& streams)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Appends, so entries already in the caller's vector stay in front.
    streams.insert(streams.end(), m_vecStreams.begin(), m_vecStreams.end());
    return 0;
}

int SimVideoStreamModule::notifySensorParam(int channel, int key, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refusals go by key alone and so hold on every channel; a key without an entry answers 0.
    std::map<int, int>::const_iterator refused = m_mapRefused.find(key);
    Notification note{channel, key, value, refused != m_mapRefused.end() ? refused->second : 0};
    // At 100000 entries the oldest 50000 go in one erase, so the costly shift to the front happens
    // once per 50000 notifications rather than on each one.
    if (m_vecNotifications.size() >= kMaxLoggedNotifications)
        m_vecNotifications.erase(m_vecNotifications.begin(),
                                 m_vecNotifications.begin() + kMaxLoggedNotifications / 2);
    // Refused notifications are logged too, with the result they got.
    m_vecNotifications.push_back(note);
    if (m_pTrace != nullptr) {
        std::fputs(formatNotification(note).c_str(), m_pTrace);
        std::fflush(m_pTrace);
    }
    return note.result;
}

int SimVideoStreamModule::getLimitedFramesWDRModeParam(int channel,
                                                       LimitedFramesWDRModeParam& param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<int, LimitedFramesWDRModeParam>::const_iterator found = m_mapLimited.find(channel);
    // A channel never configured overwrites param with a default-constructed one, and the call
    // still returns 0.
    param = found != m_mapLimited.end() ? found->second : LimitedFramesWDRModeParam();
    return 0;
}

int SimVideoStreamModule::isBusy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts polls answered 0 as well, so after setBusyPolls(2) three polls answer 1, 1, 0 and the
    // count is 3.
    ++m_nBusyPollCount;
    if (m_nBusyPolls <= 0) {
        return 0;
    }
    --m_nBusyPolls;
    return 1;
}

void SimVideoStreamModule::setStreams(const std::vector<AVStreamParam>& streams)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecStreams = streams;
}

void SimVideoStreamModule::setLimitedFramesWDRModeParam(int channel,
                                                        const LimitedFramesWDRModeParam& param)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapLimited[channel] = param;
}

void SimVideoStreamModule::refuseKey(int key, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero removes the entry, so the map holds only real refusals.
    if (result == 0) {
        m_mapRefused.erase(key);
    } else {
        m_mapRefused[key] = result;
    }
}

void SimVideoStreamModule::setBusyPolls(int polls)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nBusyPolls = polls;
    // The count restarts here, so busyPollCount covers the polls since the latest call.
    m_nBusyPollCount = 0;
}

int SimVideoStreamModule::busyPollCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBusyPollCount;
}

std::vector<SimVideoStreamModule::Notification> SimVideoStreamModule::notifications() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is made under the lock, so the caller can walk it while other threads notify.
    return m_vecNotifications;
}

void SimVideoStreamModule::clearNotifications()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecNotifications.clear();
}

void SimVideoStreamModule::setTrace(FILE* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The stream stays the caller's and must remain open while set. Notifications write under this
    // same lock, so once setTrace(nullptr) returns nothing more reaches the old stream and it can
    // be closed.
    m_pTrace = out;
}
