// WebCamera: the emulated camera behind torvane web. It owns one EmuSession
// (the same session as the emulator's prompt) and the one lock through which
// every request of the multi-threaded HTTP server reaches it: the session
// and its controllers are driven by one request at a time, as the host's
// single thread drives them on the camera. The sensor threads run beside it
// as they always do.
#ifndef TORVANE_TOOLS_WEB_CAMERA_H
#define TORVANE_TOOLS_WEB_CAMERA_H

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "camera/Session.h"

class WebCamera {
public:
    explicit WebCamera(const EmuSetup& setup);
    ~WebCamera();

    // Powers the camera on; false (with the reason in *error) when the
    // session could not start.
    bool start(std::string* error);
    // uinit of every channel; safe to call twice.
    void stop();

    // The lock every request holds while it uses the session; while it
    // holds it, its thread is the host's (the video module's notifications
    // made on it count as the host's, not the sensor thread's).
    class Hold {
    public:
        explicit Hold(WebCamera& camera);
    private:
        std::lock_guard<std::mutex> m_guard;
    };
    // --- with a Hold ---
    EmuSession& session() { return m_session; }
    // The channel with host id `id`, or NULL.
    EmuSession::Channel* channel(int id);
    // Runs one emulator command line on channel `id` (it becomes the
    // selected one) and returns what it printed; false when the command
    // reported an error (the error line is then the text).
    bool command(int id, const std::string& line, std::string& text);

    // What the open pages watch: a counter that every change made through
    // the page moves on, and each channel's scheme in force.
    void changed() { ++m_nRevision; }
    struct Snapshot {
        unsigned revision = 0;
        std::vector<int> schemes;   // per channel, in channel order
        std::vector<int> dnStates;  // the ISP's day/night state per channel
        bool operator==(const Snapshot& o) const {
            return revision == o.revision && schemes == o.schemes && dnStates == o.dnStates;
        }
    };
    // Takes the lock itself.
    Snapshot snapshot();

private:
    WebCamera(const WebCamera&);
    WebCamera& operator=(const WebCamera&);

    std::mutex m_lock;
    std::ostringstream m_out;   // the session's lines, read by command()
    EmuSession m_session;
    std::atomic<unsigned> m_nRevision;
};

#endif
