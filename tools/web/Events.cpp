// Events: one Server-Sent Events stream per open page.
#include "web/Events.h"

#include <chrono>
#include <memory>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "web/Camera.h"

namespace {

// How often a stream looks at the camera, and how long it stays silent
// before a comment line that finds out whether the page is still there.
const std::chrono::milliseconds kLook(100);
const int kLooksPerKeepAlive = 50;

std::string eventText(const WebCamera::Snapshot& snap) {
    nlohmann::json data = {{"revision", snap.revision}, {"schemes", snap.schemes},
                           {"dayNight", snap.dnStates}};
    return "event: camera\ndata: " + data.dump() + "\n\n";
}

struct Stream {
    bool sent = false;
    WebCamera::Snapshot last;
};

}  // namespace

void addWebEventRoute(httplib::Server& server, WebCamera& camera, const std::atomic<bool>& stopping) {
    WebCamera* cam = &camera;
    const std::atomic<bool>* stop = &stopping;
    server.Get("/api/events", [cam, stop](const httplib::Request&, httplib::Response& res) {
        std::shared_ptr<Stream> stream = std::make_shared<Stream>();
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream", [cam, stop, stream](size_t, httplib::DataSink& sink) {
                // One call sends at most one piece and returns, so the server
                // checks its own shutdown between them.
                for (int look = 0; look < kLooksPerKeepAlive; ++look) {
                    if (stop->load() || !sink.is_writable()) return false;
                    WebCamera::Snapshot now = cam->snapshot();
                    if (!stream->sent || !(now == stream->last)) {
                        std::string text = eventText(now);
                        stream->sent = true;
                        stream->last = now;
                        return sink.write(text.data(), text.size());
                    }
                    std::this_thread::sleep_for(kLook);
                }
                static const char kKeepAlive[] = ": still here\n\n";
                return !stop->load() && sink.write(kKeepAlive, sizeof(kKeepAlive) - 1);
            });
    });
}
