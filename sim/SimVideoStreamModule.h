// Simulated video module of a channel: configurable answers and a log of what it was told.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "interfaces/VideoStreamModule.h"

class SimVideoStreamModule : public VideoStreamModule {
public:
    struct Notification {
        int channel;
        int key;
        int value;
        int result;
    };

    SimVideoStreamModule();
    ~SimVideoStreamModule() override;

    int getAllStreamParam(std::vector<AVStreamParam>& streams) override;
    int notifySensorParam(int channel, int key, int value) override;
    int getLimitedFramesWDRModeParam(int channel, LimitedFramesWDRModeParam& param) override;
    int isBusy() override;

    void setStreams(const std::vector<AVStreamParam>& streams);
    void setLimitedFramesWDRModeParam(int channel, const LimitedFramesWDRModeParam& param);
    // Refuses notifications of key with result (0 accepts again).
    void refuseKey(int key, int result);
    // isBusy answers non-zero for the next polls calls.
    void setBusyPolls(int polls);
    int busyPollCount() const;

    std::vector<Notification> notifications() const;
    void clearNotifications();
    // Prints every notification to out as it happens (nullptr: off).
    void setTrace(FILE* out);

private:
    mutable std::mutex m_mutex;
    std::vector<AVStreamParam> m_vecStreams;
    std::map<int, LimitedFramesWDRModeParam> m_mapLimited;
    std::map<int, int> m_mapRefused;
    std::vector<Notification> m_vecNotifications;
    int m_nBusyPolls;
    int m_nBusyPollCount;
    FILE* m_pTrace;
};
