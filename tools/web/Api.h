// Api: the JSON API of torvane web, one route per operation of the page.
// Every request is checked in full before the camera sees it: a route that
// does not exist, a body that is not a JSON object, a field or query
// parameter the route does not know (or one given twice), a channel, key,
// value or scheme that is not valid give an HTTP 4xx answer {"error": "..."}
// that names what was wrong, and nothing is changed. A key, a channel and a
// count are decimal numbers and nothing else, in the JSON and in the query.
//
//   GET  /api/device                      the device and its channels
//   GET  /api/style?channel=N             {"style": the getUIStyleFile text}
//   GET  /api/values?channel=N&keys=K,K   the values the library reports
//   POST /api/values {"channel", "values": {"34": 50, ...}}
//                                         setParameters (incremental); a key
//                                         refused by its handler: 409 with
//                                         "refused" and the values after
//   POST /api/scheme {"channel", "scheme"}   setParamScheme (0 .. factory)
//   POST /api/mode {"channel", "mode"}       setParamMode (0 or 1)
//   POST /api/flush | /api/reload {"channel"}
//   POST /api/restore {"channel", "key"}
//   POST /api/factory-reset {"channel", "confirm": true}
//   GET  /api/why?channel=N               why the scheme in force is in force
//   GET  /api/world                       day/night, clock, speed, debug level
//   POST /api/world {"dayNight", "clock", "speed", "debug", "fail"}
//   GET  /api/logs?channel=N&count=N      ISP calls, video module, error log
//   GET  /api/findings?channel=N          style-check's findings for the
//                                         documents in force and for the last
//                                         change not used (WebCamera)
//   GET  /api/variant                     the detail fields the rules test
//   POST /api/variant {"field", "value"}  restart as that variant (409 with
//                                         its findings when not usable)
//   GET  /api/events                      Server-Sent Events (WebEvents)
// The channel may be left out: the first channel of the device.
#ifndef TORVANE_TOOLS_WEB_API_H
#define TORVANE_TOOLS_WEB_API_H

#include <cstddef>
#include <string>

namespace httplib {
class Server;
struct Response;
}
class WebCamera;

// The largest request body the server reads; a larger one is refused (413).
const size_t kWebBodyLimit = 64 * 1024;

// Answers {"error": error} with status. Every JSON answer of the server is
// valid JSON: a text with bytes that are not UTF-8 (a request's path, a
// device file's text) has them replaced by U+FFFD, and the answer says so in
// "notUtf8".
void answerError(httplib::Response& res, int status, const std::string& error);

// Adds the routes above (all but /api/events) to server.
void addWebApiRoutes(httplib::Server& server, WebCamera& camera);

#endif
