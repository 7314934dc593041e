// WebServer: the server's settings, the page's files, the refusals common to
// every route, and its start and stop.
#include "web/Server.h"

#include <errno.h>
#include <string.h>

#include <chrono>

#include <httplib.h>

#include "web/Api.h"
#include "web/Assets.h"
#include "web/Camera.h"
#include "web/Events.h"

namespace {

// Worker threads: every open page holds one with its event stream.
const size_t kWorkers = 16;
// A client that sends or reads nothing for this long is dropped.
const time_t kTimeoutSeconds = 5;
const time_t kKeepAliveSeconds = 2;

bool isWrite(const httplib::Request& req) { return req.method != "GET" && req.method != "HEAD"; }

}  // namespace

WebServer::WebServer(WebCamera& camera)
    : m_server(new httplib::Server), m_stopping(false), m_nPort(0) {
    httplib::Server& s = *m_server;
    s.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Answers go out at once, not held back to be joined with more.
    s.set_tcp_nodelay(true);
    s.set_read_timeout(kTimeoutSeconds);
    s.set_write_timeout(kTimeoutSeconds);
    s.set_keep_alive_timeout(kKeepAliveSeconds);
    s.set_payload_max_length(kWebBodyLimit);
    s.set_default_headers({{"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"},
                           {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"}});

    // A change must be JSON and, when the browser names the page that sends
    // it, come from this server's own page: a form or script of another site
    // can send neither.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!isWrite(req)) return httplib::Server::HandlerResponse::Unhandled;
        std::string type = req.get_header_value("Content-Type");
        // (The body itself is read after this check: its length tells.)
        bool hasBody = req.get_header_value("Transfer-Encoding") == "chunked" ||
                       (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
        if (hasBody && type.compare(0, 16, "application/json") != 0) {
            answerError(res, 415, "the body must be JSON (Content-Type: application/json)");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::string origin = req.get_header_value("Origin");
        if (!origin.empty() && origin != "http://" + req.get_header_value("Host")) {
            answerError(res, 403, "a change from another site (" + origin + ") is refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    for (const char* path : {"/", "/app.js", "/style.css"}) {
        const WebAsset* asset = findWebAsset(path);
        s.Get(path, [asset](const httplib::Request&, httplib::Response& res) {
            res.set_content(asset->body, asset->size, asset->type);
        });
    }
    addWebApiRoutes(s, camera);
    addWebEventRoute(s, camera, m_stopping);

    // Every refusal answers JSON that names what was wrong.
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 404) answerError(res, 404, "no route " + req.method + " " + req.path);
        else if (res.status == 413)
            answerError(res, 413, "the body is larger than " + std::to_string(kWebBodyLimit) + " bytes");
        else answerError(res, res.status, "HTTP status " + std::to_string(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what += std::string(": ") + e.what();
        } catch (...) {
        }
        answerError(res, 500, what);
    });
}

WebServer::~WebServer() { stop(); }

bool WebServer::bind(const std::string& address, int port, std::string* error) {
    errno = 0;
    if (port == 0) m_nPort = m_server->bind_to_any_port(address);
    else m_nPort = m_server->bind_to_port(address, port) ? port : -1;
    if (m_nPort <= 0) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) +
                 (errno != 0 ? std::string(": ") + strerror(errno) : std::string());
        return false;
    }
    return true;
}

void WebServer::start() {
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Once it runs, a stop() reaches it (a stop before would be missed).
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WebServer::stop() {
    m_stopping = true;
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}
