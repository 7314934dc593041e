// The fixture of the web page's in-process tests: a sample device at the
// device paths, a WebCamera on it (optionally with the watch of its device
// files, as torvane web --watch runs it), the server on a free loopback port
// and a client.
#ifndef TORVANE_TESTS_TOOLS_WEB_WEBAPITEST_H
#define TORVANE_TESTS_TOOLS_WEB_WEBAPITEST_H

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "camera/Device.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"
#include "web/Camera.h"
#include "web/FileWatch.h"
#include "web/Server.h"

using json = nlohmann::json;

// Runs the web server inside the test process and talks to it over HTTP. A test calls startOn()
// first; it sets up the device files, camera, optional file watch, server and client in that
// order, and TearDown() undoes the objects in reverse. get() and post() send a request and return
// the parsed JSON, while ispValue() and anyIspSet() look past the web layer at the simulated ISP,
// so a test can compare a reply with what the ISP holds.
const char kJsonType[] = "application/json";

class WebApiTest : public DeviceFsTest {
protected:
    // edit, when given, changes the device's files before the start.
    void startOn(const std::string& device, bool watch = false, const std::function<void()>& edit = nullptr) {
        testfs::installDevice(device);
        // The edit comes after the install and before the camera starts, so the start already sees
        // the changed files.
        if (edit) edit();
        std::string folder = std::string(TORVANE_SOURCE_DIR) + "/device/" + device;
        EmuSetup setup;
        setup.name = device;
        setup.speed = 1000;   // passes of a millisecond
        setup.ispConfig = folder + "/isp.conf";
        std::string error;
        // A failed ASSERT leaves startOn() only, not the test that called it; members not built by
        // then stay null, which TearDown() allows for.
        ASSERT_TRUE(emudevice::channels(folder, setup.channels, &error)) << error;
        camera_.reset(new WebCamera(setup));
        ASSERT_TRUE(camera_->start(&error)) << error;
        if (watch) {
            camera_->setWatching(true);
            // The callback holds a plain pointer to the camera, so the watch must be stopped
            // before camera_ is reset.
            WebCamera* camera = camera_.get();
            watch_.reset(new FileWatch);
            ASSERT_TRUE(watch_->start(camera->documents().files, [camera] { return camera->reloadDocuments(); },
                                      &error))
                << error;
        }
        server_.reset(new WebServer(*camera_));
        // Port 0 lets the system pick a free port; port() then tells the client which one it got.
        ASSERT_TRUE(server_->bind("127.0.0.1", 0, &error)) << error;
        server_->start();
        client_.reset(new httplib::Client("127.0.0.1", server_->port()));
    }
    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
        server_.reset();
        if (watch_) watch_->stop();
        watch_.reset();
        camera_.reset();
    }

    json get(const std::string& path, int status = 200) {
        httplib::Result res = client_->Get(path.c_str());
        EXPECT_TRUE(res) << path;
        if (!res) return json();
        EXPECT_EQ(status, res->status) << path << ": " << res->body;
        // With false as the last argument a malformed body gives a discarded JSON value instead of
        // an exception.
        return json::parse(res->body, nullptr, false);
    }
    json post(const std::string& path, const std::string& body, int status = 200) {
        httplib::Result res = client_->Post(path.c_str(), body, kJsonType);
        EXPECT_TRUE(res) << path;
        if (!res) return json();
        EXPECT_EQ(status, res->status) << path << " " << body << ": " << res->body;
        return json::parse(res->body, nullptr, false);
    }
    int value(int key) {
        json reply = get("/api/values?keys=" + std::to_string(key));
        // The reply names its keys as decimal text; -999 is returned for a key that it leaves out.
        return reply["values"].value(std::to_string(key), -999);
    }
    int ispValue(u32 cmd) {
        int32_t v = -999;
        ispsim::getValue(0, cmd, v);
        return v;
    }
    bool anyIspSet() {
        for (const ispsim::Call& call : ispsim::callLog())
            if (call.opt == IA_CMD_OPT_SET) return true;
        return false;
    }

    std::unique_ptr<WebCamera> camera_;
    std::unique_ptr<FileWatch> watch_;
    std::unique_ptr<WebServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

#endif
