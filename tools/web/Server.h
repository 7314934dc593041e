// WebServer: the HTTP server of torvane web. It serves the page (its HTML,
// CSS and JavaScript are compiled into the program, WebAssets), the JSON API
// (WebApi) and the live updates (WebEvents) for one WebCamera, on a pool of
// worker threads. Requests that change something must be JSON from the
// page's own origin, so another web site open in the same browser cannot
// drive the camera.
#ifndef TORVANE_TOOLS_WEB_SERVER_H
#define TORVANE_TOOLS_WEB_SERVER_H

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}
class WebCamera;

class WebServer {
public:
    explicit WebServer(WebCamera& camera);
    ~WebServer();

    // Binds to address:port (port 0: a free port). False with the reason.
    bool bind(const std::string& address, int port, std::string* error);
    int port() const { return m_nPort; }
    // Serves on a thread of its own until stop().
    void start();
    // Ends the event streams, stops the server and joins every thread of it.
    void stop();

private:
    WebServer(const WebServer&);
    WebServer& operator=(const WebServer&);

    std::unique_ptr<httplib::Server> m_server;
    std::atomic<bool> m_stopping;
    std::thread m_thread;
    int m_nPort;
};

#endif
