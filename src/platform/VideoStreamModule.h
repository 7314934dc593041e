// VideoStreamModule: the host's video module, told of the keys that belong to
// the video pipeline, and AVStreamParam, one of its streams.
#ifndef TORVANE_PLATFORM_VIDEOSTREAMMODULE_H
#define TORVANE_PLATFORM_VIDEOSTREAMMODULE_H

#include <vector>

class AVStreamParam {
public:
    AVStreamParam() : m_nFrameRate(0), m_nVideoEncoderType(0), m_nVideoHeight(0) {}
    int getFrameRate() const { return m_nFrameRate; }
    int getVideoEncoderType() const { return m_nVideoEncoderType; }
    int getVideoHeight() const { return m_nVideoHeight; }
    void setFrameRate(int rate) { m_nFrameRate = rate; }
    void setVideoEncoderType(int type) { m_nVideoEncoderType = type; }
    void setVideoHeight(int height) { m_nVideoHeight = height; }

private:
    int m_nFrameRate;
    int m_nVideoEncoderType;
    int m_nVideoHeight;
};

class VideoStreamModule {
public:
    virtual ~VideoStreamModule() {}
    // Fills streams with the module's video streams; 0 on success.
    virtual int getAVStreamParams(std::vector<AVStreamParam>& streams) = 0;
    // Tells the module a sensor key and its value; 0 on success.
    virtual int notifySensorParam(int channel, int key, int value) = 0;
};

#endif
