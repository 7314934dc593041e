// A video module that records every notification and answers as scripted.
#ifndef TORVANE_TESTS_RECORDINGVIDEOMODULE_H
#define TORVANE_TESTS_RECORDINGVIDEOMODULE_H

#include <map>
#include <mutex>
#include <vector>

#include "platform/VideoStreamModule.h"

// Stands in for the video side: each notification is appended to a log and answered from a table
// set by the test. One mutex covers the calls and the log, so notifications may come from another
// thread while the test takes a copy with log(). The public fields are filled without that lock,
// so set them before such a thread starts.
class RecordingVideoModule : public VideoStreamModule {
public:
    struct Notification {
        int channel, key, value;
        bool operator==(const Notification& o) const {
            return channel == o.channel && key == o.key && value == o.value;
        }
    };

    int getAVStreamParams(std::vector<AVStreamParam>& out) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        out = streams;
        return 0;
    }
    int notifySensorParam(int channel, int key, int value) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(Notification{channel, key, value});
        // Uses find because operator[] would add an entry to the test's own table.
        std::map<int, int>::const_iterator it = answers.find(key);
        return it == answers.end() ? 0 : it->second;
    }
    std::vector<Notification> log() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.clear();
    }

    std::vector<AVStreamParam> streams;   // what getAVStreamParams reports
    std::map<int, int> answers;           // key -> result of its notification (default 0)

private:
    std::mutex m_mutex;
    std::vector<Notification> m_log;
};

#endif
