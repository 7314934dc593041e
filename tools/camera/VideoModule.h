// EmuVideoModule: the host's video module as the emulator plays it. It
// reports one ordinary video stream and records every notification, noting
// whether it came from the thread that created the module (the host's
// command) or from another one (the sensor thread's switches).
#ifndef TORVANE_TOOLS_CAMERA_VIDEOMODULE_H
#define TORVANE_TOOLS_CAMERA_VIDEOMODULE_H

#include <mutex>
#include <thread>
#include <vector>

#include "platform/VideoStreamModule.h"

class EmuVideoModule : public VideoStreamModule {
public:
    struct Notification {
        int channel, key, value;
        bool fromHost;   // made on the host's (the session's) thread
    };

    EmuVideoModule() : m_host(std::this_thread::get_id()) {
        AVStreamParam stream;
        stream.setFrameRate(25);
        stream.setVideoEncoderType(0);
        stream.setVideoHeight(1080);
        m_streams.push_back(stream);
    }

    int getAVStreamParams(std::vector<AVStreamParam>& streams) override {
        streams = m_streams;
        return 0;
    }
    int notifySensorParam(int channel, int key, int value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(Notification{channel, key, value, std::this_thread::get_id() == m_host});
        return 0;
    }
    // The thread that plays the host from now on: a front end whose
    // requests arrive on several threads names the one that holds its lock.
    void setHostThread(std::thread::id id) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_host = id;
    }
    // Every notification so far, in order.
    std::vector<Notification> log() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }

private:
    std::thread::id m_host;
    std::vector<AVStreamParam> m_streams;
    std::mutex m_mutex;
    std::vector<Notification> m_log;
};

#endif
