// Events: the page's live updates, as Server-Sent Events on /api/events.
// Each open page holds one stream; it is sent an event "camera" with
// {"revision", "schemes", "dayNight"} at once and whenever one of them moves
// (a sensor thread's scheme switch, a change made by any page, the world's
// day/night state), so every page sees the change within a tenth of a
// second. A stream looks for shutdown and for a closed connection at every
// step, so neither a stopped server nor a gone page keeps its thread.
#ifndef TORVANE_TOOLS_WEB_EVENTS_H
#define TORVANE_TOOLS_WEB_EVENTS_H

#include <atomic>

namespace httplib {
class Server;
}
class WebCamera;

// Adds GET /api/events; the streams end once *stopping is set.
void addWebEventRoute(httplib::Server& server, WebCamera& camera, const std::atomic<bool>& stopping);

#endif
