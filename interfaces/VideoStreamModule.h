// Host video module of a channel, and the records it answers with.
#pragma once

#include <vector>

#include "interfaces/SensorTypes.h"

class OV_HOST_API AVStreamParam {
public:
    AVStreamParam() : m_nVideoEncoderType(0), m_nVideoHeight(0) {}

    int getVideoEncoderType() const { return m_nVideoEncoderType; }
    int getVideoHeight() const { return m_nVideoHeight; }
    void setVideoEncoderType(int type) { m_nVideoEncoderType = type; }
    void setVideoHeight(int height) { m_nVideoHeight = height; }

private:
    int m_nVideoEncoderType;
    int m_nVideoHeight;
};

class OV_HOST_API LimitedFramesWDRModeParam {
public:
    LimitedFramesWDRModeParam()
        : m_nLimitFramesModeId(0), m_nLimitWdr(0), m_nLDCSupport(0), m_nLDCSwitch(0)
    {
    }

    int getLimitFramesModeId() const { return m_nLimitFramesModeId; }
    int getLimitWdr() const { return m_nLimitWdr; }
    int getLDCSupport() const { return m_nLDCSupport; }
    int getLDCSwitch() const { return m_nLDCSwitch; }
    void setLimitFramesModeId(int id) { m_nLimitFramesModeId = id; }
    void setLimitWdr(int limit) { m_nLimitWdr = limit; }
    void setLDCSupport(int support) { m_nLDCSupport = support; }
    void setLDCSwitch(int on) { m_nLDCSwitch = on; }

private:
    int m_nLimitFramesModeId;
    int m_nLimitWdr;
    int m_nLDCSupport;
    int m_nLDCSwitch;
};

// The slot order of these virtual operations is part of the host's ABI.
class OV_HOST_API VideoStreamModule {
public:
    virtual int getAllStreamParam(std::vector<AVStreamParam>& streams) = 0;
    // 0 when the video pipeline accepted the value.
    virtual int notifySensorParam(int channel, int key, int value) = 0;
    virtual int getLimitedFramesWDRModeParam(int channel, LimitedFramesWDRModeParam& param) = 0;
    // Non-zero while no style request can be served.
    virtual int isBusy() = 0;
    virtual ~VideoStreamModule() {}
};
