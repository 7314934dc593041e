// The web page's server, in-process with cpp-httplib's client on the
// loopback: every route answers, every bad request is refused with a JSON
// error that names the fault and changes nothing, a value the ISP refuses
// comes back with its key and the old value, the live stream reports the
// sensor thread's switch, and neither a silent client nor an open stream
// keeps the server from stopping.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "WebApiTest.h"
#include "files/StyleCheck.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"

namespace {

// One long session in which later steps rest on earlier ones. Brightness in scheme 0 goes 50, 61
// (saved by the flush), 20 (not saved), 61 again after the reload, and 50 after the factory reset.
TEST_F(WebApiTest, EveryRouteAnswers) {
    startOn("camera");
    json device = get("/api/device");
    EXPECT_EQ("camera", device["name"]);
    ASSERT_EQ(1u, device["channels"].size());
    EXPECT_EQ(1, device["channels"][0]["status"]);
    EXPECT_FALSE(device["channels"][0]["version"].get<std::string>().empty());
    EXPECT_EQ("KEY_BRIGHTNESS", device["keys"]["34"]);

    std::string style = get("/api/style")["style"];
    EXPECT_NE(std::string::npos, style.find("id=\"34\"")) << style.substr(0, 200);

    EXPECT_EQ(50, value(34));
    json set = post("/api/values", R"({"values": {"34": 61, "2337": 40}})");
    EXPECT_EQ(61, set["values"]["34"]);
    EXPECT_EQ(40, set["values"]["2337"]);
    EXPECT_EQ(61, value(34));
    EXPECT_EQ(61, ispValue(34));   // what the ISP received

    EXPECT_EQ(0, post("/api/mode", R"({"mode": 0})")["mode"]);
    EXPECT_EQ(1, post("/api/scheme", R"({"scheme": 1})")["scheme"]);
    EXPECT_EQ(50, value(34));   // scheme 1 holds its own brightness
    post("/api/scheme", R"({"scheme": 0})");
    EXPECT_EQ(61, value(34));
    // The empty body is deliberate: this route takes its request without any JSON, while the
    // reload below sends an empty object.
    EXPECT_NE(std::string::npos, post("/api/flush", "")["message"].get<std::string>().find("done"));
    post("/api/values", R"({"values": {"34": 20}})");
    post("/api/reload", "{}");
    EXPECT_EQ(61, value(34));   // back to what was saved
    EXPECT_NE(std::string::npos, post("/api/restore", R"({"key": 34})")["message"].get<std::string>().find("restored"));
    // Scheme 0 had 61 saved, so the 50 read afterwards shows that the reset reaches the saved
    // values as well as the running ones.
    json reset = post("/api/factory-reset", R"({"confirm": true})");
    EXPECT_EQ(0, reset["scheme"]);
    EXPECT_EQ(50, value(34));

    json why = get("/api/why");
    EXPECT_EQ("fixed", why["rule"]);
    EXPECT_FALSE(why["facts"].empty());

    // Five fields are changed in one request and five messages are expected back, one for each.
    // The clock is given as hours and minutes; the answer's first eight characters carry the
    // seconds too.
    json world = post("/api/world", R"({"dayNight": "night", "clock": "07:59", "speed": 500,
                                        "debug": 6, "fail": {"command": 34, "times": 1}})");
    EXPECT_EQ(1, world["dayNight"][0]["state"]);
    EXPECT_EQ("07:59:00", world["clock"].get<std::string>().substr(0, 8));
    EXPECT_EQ(500, world["speed"]);
    EXPECT_NE(std::string::npos, world["debug"].get<std::string>().find("level 6"));
    EXPECT_EQ(5u, world["messages"].size());
    EXPECT_EQ(1, get("/api/world")["dayNight"][0]["state"]);
    // The same fields also take a word in place of an object, a number or a time; this ends the
    // injected failure, the debug level and the set clock.
    post("/api/world", R"({"fail": "clear", "debug": "off", "clock": "system"})");

    json logs = get("/api/logs?count=5");
    EXPECT_NE(std::string::npos, logs["isp"].get<std::string>().find("ISP calls"));
    EXPECT_TRUE(logs["video"].is_string());
    EXPECT_TRUE(logs["errlog"].is_string());

    for (const char* asset : {"/", "/app.js", "/style.css"}) {
        httplib::Result res = client_->Get(asset);
        ASSERT_TRUE(res) << asset;
        EXPECT_EQ(200, res->status) << asset;
        // The size check catches a page that is served with status 200 but is empty or a stub.
        EXPECT_GT(res->body.size(), 100u) << asset;
    }
}

// Each request is wrong in one way; the answer names it and the camera is
// as it was (brightness 50 in scheme 0, no ISP write, mode on).
TEST_F(WebApiTest, BadRequestsAreRefusedAndChangeNothing) {
    startOn("camera");
    struct Bad {
        const char* method;
        const char* path;
        std::string body;
        const char* type;
        int status;
        const char* error;   // a piece of the error text
    };
    const Bad bad[] = {
        {"GET", "/api/nothing", "", "", 404, "no route GET /api/nothing"},
        {"POST", "/api/device", "{}", kJsonType, 404, "no route POST"},
        {"POST", "/api/values", "{\"values\": {\"34\": 1", kJsonType, 400, "not JSON"},
        {"POST", "/api/values", "[1, 2]", kJsonType, 400, "not a JSON object"},
        {"POST", "/api/values", "{\"values\": {\"34\": 1}}", "text/plain", 415, "must be JSON"},
        {"POST", "/api/values", "{\"values\": {\"99999\": 1}}", kJsonType, 400, "unknown key 99999"},
        {"POST", "/api/values", "{\"values\": {\"bright\": 1}}", kJsonType, 400, "\"bright\" is not a number"},
        {"POST", "/api/values", "{\"values\": {\"34\": 4294967296}}", kJsonType, 400, "not a whole number of 32 bits"},
        {"POST", "/api/values", "{\"values\": {\"34\": 2147483648}}", kJsonType, 400, "not a whole number of 32 bits"},
        {"POST", "/api/values", "{\"values\": {\"34\": 1.5}}", kJsonType, 400, "not a whole number"},
        {"POST", "/api/values", "{\"values\": {\"34\": \"50\"}}", kJsonType, 400, "not a whole number"},
        {"POST", "/api/values", "{\"values\": {\"2337\": 9, \"34\": null}}", kJsonType, 400, "key 34"},
        {"POST", "/api/values", "{\"values\": {}}", kJsonType, 400, "\"values\" is missing"},
        {"POST", "/api/values", "{\"valeus\": {\"34\": 1}}", kJsonType, 400, "unknown field \"valeus\""},
        {"POST", "/api/values", "{\"channel\": 2, \"values\": {\"34\": 1}}", kJsonType, 404, "no channel 2"},
        {"POST", "/api/values", "{\"channel\": \"1\", \"values\": {\"34\": 1}}", kJsonType, 400, "channel \"1\" is not a number"},
        {"POST", "/api/values", "{\"values\": {\"34\": 1}, \"x\": " + std::string(70 * 1024, '1') + "}",
         kJsonType, 413, "larger than 65536 bytes"},
        {"POST", "/api/scheme", "{\"scheme\": 5}", kJsonType, 400, "scheme 5 is out of range 0..4"},
        {"POST", "/api/scheme", "{\"scheme\": -1}", kJsonType, 400, "out of range"},
        {"POST", "/api/scheme", "{}", kJsonType, 400, "\"scheme\" is missing"},
        {"POST", "/api/mode", "{\"mode\": 2}", kJsonType, 400, "mode 2 is neither 0 nor 1"},
        {"POST", "/api/restore", "{\"key\": 77777}", kJsonType, 400, "unknown key 77777"},
        {"POST", "/api/factory-reset", "{}", kJsonType, 400, "confirm"},
        {"POST", "/api/factory-reset", "{\"confirm\": 1}", kJsonType, 400, "confirm"},
        {"POST", "/api/world", "{}", kJsonType, 400, "nothing to change"},
        {"POST", "/api/world", "{\"dayNight\": \"dusk\"}", kJsonType, 400, "dayNight \"dusk\""},
        {"POST", "/api/world", "{\"clock\": \"24:00\"}", kJsonType, 400, "clock \"24:00\" is not a time"},
        {"POST", "/api/world", "{\"clock\": \"7:5x\"}", kJsonType, 400, "is not a time"},
        {"POST", "/api/world", "{\"speed\": 0}", kJsonType, 400, "speed 0 is not a factor"},
        {"POST", "/api/world", "{\"debug\": -1}", kJsonType, 400, "debug -1"},
        {"POST", "/api/world", "{\"fail\": {\"status\": 1}}", kJsonType, 400, "\"command\" is missing"},
        {"POST", "/api/world", "{\"fail\": {\"command\": 34, \"option\": \"sideways\"}}", kJsonType, 400, "option \"sideways\""},
        {"POST", "/api/world", "{\"fail\": {\"command\": 34, \"option\": 5}}", kJsonType, 400, "option 5 is not"},
        {"POST", "/api/world", "{\"debug\": 3, \"debugAssert\": \"yes\"}", kJsonType, 400, "debugAssert \"yes\""},
        {"PUT", "/api/values", "{}", kJsonType, 404, "no route PUT /api/values"},
        {"POST", "/api/world", "{\"clock\": \"08:00\", \"speed\": -1}", kJsonType, 400, "speed -1"},
        {"GET", "/api/values", "", "", 400, "\"keys\" parameter is missing"},
        {"GET", "/api/values?keys=34,abc", "", "", 400, "key \"abc\" is not a number"},
        {"GET", "/api/values?keys=34,5555", "", "", 400, "unknown key 5555"},
        {"GET", "/api/values?keys=34&channel=7", "", "", 404, "no channel 7"},
        {"GET", "/api/style?channel=x", "", "", 400, "channel \"x\" is not a number"},
        {"GET", "/api/logs?count=0", "", "", 400, "count \"0\""},
        // A key, a channel and a count are decimal numbers and nothing else:
        // no blank, sign or NUL before or after the digits.
        {"POST", "/api/values", "{\"values\": {\" 34\": 50}}", kJsonType, 400, "key \" 34\" is not a number"},
        {"POST", "/api/values", "{\"values\": {\"34 \": 50}}", kJsonType, 400, "key \"34 \" is not a number"},
        {"POST", "/api/values", "{\"values\": {\"+34\": 50}}", kJsonType, 400, "key \"+34\" is not a number"},
        {"POST", "/api/values", "{\"values\": {\"34\\u0000\": 50}}", kJsonType, 400, "is not a number"},
        {"POST", "/api/values", "{\"values\": {\"0x22\": 50}}", kJsonType, 400, "key \"0x22\" is not a number"},
        {"GET", "/api/values?channel=1&keys=34%00", "", "", 400, "is not a number"},
        {"GET", "/api/values?keys=%2034", "", "", 400, "key \" 34\" is not a number"},
        {"GET", "/api/values?keys=34,,2337", "", "", 400, "key \"\" is not a number"},
        {"GET", "/api/values?keys=34&channel=%201", "", "", 400, "channel \" 1\" is not a number"},
        {"GET", "/api/style?channel=1%00", "", "", 400, "is not a number"},
        {"GET", "/api/style?channel=+1", "", "", 400, "is not a number"},
        {"GET", "/api/logs?count=%205", "", "", 400, "count \" 5\""},
        {"GET", "/api/logs?count=5%00", "", "", 400, "is not 1..1000"},
        // The body's numbers are JSON numbers, not texts that look like them.
        {"POST", "/api/scheme", "{\"scheme\": \"1\"}", kJsonType, 400, "\"scheme\" is not a whole number"},
        {"POST", "/api/mode", "{\"mode\": true}", kJsonType, 400, "\"mode\" is not a whole number"},
        {"POST", "/api/restore", "{\"key\": \" 34\"}", kJsonType, 400, "\"key\" is not a whole number"},
        {"POST", "/api/world", "{\"clock\": \" 07:59\"}", kJsonType, 400, "is not a time"},
        {"POST", "/api/world", "{\"debug\": \"3\"}", kJsonType, 400, "debug \"3\""},
        {"POST", "/api/world", "{\"fail\": {\"command\": \"34\"}}", kJsonType, 400, "\"command\" is not a whole number"},
        // Query parameters are checked as the body's fields are.
        {"GET", "/api/values?keys=34&chanel=2", "", "", 400, "unknown parameter \"chanel\""},
        {"GET", "/api/values?keys=34&keys=99999", "", "", 400, "\"keys\" is given more than once"},
        {"GET", "/api/why?channel=1&channel=2", "", "", 400, "\"channel\" is given more than once"},
        {"GET", "/api/world?dayNight=night", "", "", 400, "unknown parameter \"dayNight\""},
        {"GET", "/api/device?x", "", "", 400, "unknown parameter \"x\""},
        {"POST", "/api/scheme?channel=1", "{\"channel\": 1, \"scheme\": 1}", kJsonType, 400, "both in the query and in the body"},
        {"POST", "/api/mode?mode=0", "{\"mode\": 0}", kJsonType, 400, "unknown parameter \"mode\""},
        {"POST", "/api/world?speed=2", "{\"speed\": 2}", kJsonType, 400, "unknown parameter \"speed\""},
    };
    std::string styleBefore = get("/api/style")["style"];
    ispsim::clearLog();
    for (const Bad& b : bad) {
        std::string method = b.method;
        httplib::Result res = method == "GET"   ? client_->Get(b.path)
                              : method == "PUT" ? client_->Put(b.path, b.body, b.type)
                                                : client_->Post(b.path, b.body, b.type);
        ASSERT_TRUE(res) << b.path << " " << b.body.substr(0, 80);
        EXPECT_EQ(b.status, res->status) << b.path << " " << b.body.substr(0, 80) << ": " << res->body;
        json reply = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << res->body;
        EXPECT_NE(std::string::npos, reply.value("error", std::string()).find(b.error))
            << b.path << " " << b.body.substr(0, 80) << ": " << res->body;
    }
    EXPECT_FALSE(anyIspSet());
    json values = get("/api/values?keys=34,2337");
    EXPECT_EQ(50, values["values"]["34"]);
    EXPECT_EQ(50, values["values"]["2337"]);
    EXPECT_EQ(0, values["scheme"]);
    EXPECT_EQ(1, values["mode"]);
    EXPECT_EQ(0, get("/api/world")["dayNight"][0]["state"]);
    EXPECT_EQ(styleBefore, get("/api/style")["style"].get<std::string>());
}

// Bytes that are not UTF-8 (Latin-1 here) in a device file's text, or in a
// request's path: every answer is valid JSON all the same, each such byte
// shown as U+FFFD, and the answer says so; nothing answers 5xx.
TEST_F(WebApiTest, BytesThatAreNotUtf8AreReplacedAndSaidSo) {
    startOn("camera", false, [] {
        const char* style = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
        std::string text = testfs::readFile(style);
        text.replace(text.find("name=\"brightness\""), 17, "name=\"Helligkeit\xe4 der Szene\"");
        testfs::writeFile(style, text);
        std::string module = testfs::readFile(kModuleConfigFile);
        module.replace(module.find("(sensor_num=1)"), 14, "(sensor_num=1)(owner=M\xfcller)");
        testfs::writeFile(kModuleConfigFile, module);
    });
    struct Case {
        const char* path;
        const char* field;    // the text that holds the replaced bytes
        const char* shown;    // what it holds then
        int status;
    };
    const Case cases[] = {
        {"/api/style", "style", "name=\"Helligkeit\xef\xbf\xbd", 200},
        {"/api/variant", "detail", "(owner=M\xef\xbf\xbdller)", 200},
        {"/api/values?keys=%E4", "error", "key \"\xef\xbf\xbd\" is not a number", 400},
        {"/api/no%FCroute", "error", "no route GET /api/no\xef\xbf\xbdroute", 404},
    };
    for (const Case& c : cases) {
        httplib::Result res = client_->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(c.status, res->status) << c.path << ": " << res->body;
        json reply = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << c.path << ": " << res->body;
        EXPECT_NE(std::string::npos, reply.value(c.field, std::string()).find(c.shown)) << c.path << ": " << res->body;
        EXPECT_NE(std::string::npos, reply.value("notUtf8", std::string()).find("U+FFFD")) << c.path;
    }
    // An answer without such bytes says nothing of them.
    EXPECT_FALSE(get("/api/world").contains("notUtf8"));
    EXPECT_EQ(200, client_->Get("/api/findings")->status) << client_->Get("/api/findings")->body;
    EXPECT_EQ(200, client_->Get("/api/logs")->status);
}

// A change from another site's page is refused before it reaches a route.
TEST_F(WebApiTest, ChangesFromAnotherOriginAreRefused) {
    startOn("camera");
    httplib::Headers headers = {{"Origin", "http://evil.example"}};
    // Route, body and type are those of a valid change, so only the Origin header can be the cause
    // of the 403. The other tests send no such header and are accepted.
    httplib::Result res = client_->Post("/api/values", headers, R"({"values": {"34": 1}})", kJsonType);
    ASSERT_TRUE(res);
    EXPECT_EQ(403, res->status);
    EXPECT_EQ(50, value(34));
}

// A batch is applied key by key and stops at the first refusal without undoing what went before.
// The expected order is 34, 2337, 2353. A plain loop over a nlohmann object would go by text and
// meet "2337" before "34", so the order of application matters here.
TEST_F(WebApiTest, ARefusedKeyIsNamedAndKeepsItsOldValue) {
    startOn("camera");
    post("/api/world", R"({"fail": {"command": 2337, "status": -5, "option": "set"}})");
    json reply = post("/api/values", R"({"values": {"34": 70, "2337": 90, "2353": 10}})", 409);
    EXPECT_EQ(2337, reply["refused"]);
    EXPECT_NE(std::string::npos, reply["error"].get<std::string>().find("KEY_SATURATION (2337)"));
    EXPECT_EQ(70, reply["values"]["34"]);     // applied before it
    EXPECT_EQ(50, reply["values"]["2337"]);   // refused: the old value
    EXPECT_EQ(50, reply["values"]["2353"]);   // after it: not applied
}

// A change made through the page reaches the video module as the host's,
// whichever of the server's threads carried it.
TEST_F(WebApiTest, ThePagesChangesReachTheVideoModuleAsTheHosts) {
    startOn("camera");
    post("/api/values", R"({"values": {"2384": 1}})");   // KEY_MIRROR
    std::string video = get("/api/logs")["video"];
    // The request named no channel, and the log shows it went to channel 1.
    std::string line = "KEY_MIRROR (2384) = 1 (channel 1)";
    size_t at = video.rfind(line);
    ASSERT_NE(std::string::npos, at) << video;
    // What follows the match decides the test: a newline or the end of the text means the entry
    // stops there, while a remark about the thread would follow on the same line.
    std::string after = video.substr(at + line.size());
    EXPECT_TRUE(after.empty() || after[0] == '\n') << video;   // no "by the sensor thread"
}

// The thermal camera runs two channels; each has its style and its own values.
TEST_F(WebApiTest, ThermalChannelsAreSeparate) {
    startOn("thermal");
    json device = get("/api/device");
    ASSERT_EQ(2u, device["channels"].size());
    for (const char* path : {"/api/style?channel=1", "/api/style?channel=2"})
        EXPECT_NE(std::string::npos, get(path)["style"].get<std::string>().find("<tab")) << path;
    post("/api/values", R"({"channel": 2, "values": {"34": 33}})");
    EXPECT_EQ(33, get("/api/values?channel=2&keys=34")["values"]["34"]);
    // Only a difference is asked for, so the test doesn't depend on the thermal camera's starting
    // brightness.
    EXPECT_NE(33, get("/api/values?channel=1&keys=34")["values"]["34"]);
}

// The stream sends the state at once, then the sensor thread's switch to
// night (the day/night scheme mode set through the values).
TEST_F(WebApiTest, TheEventStreamReportsTheSensorThreadsSwitch) {
    startOn("camera");
    // A client of its own, because Get blocks in the reader thread for as long as the stream lasts
    // while client_ posts the changes.
    httplib::Client events("127.0.0.1", server_->port());
    events.set_read_timeout(30);
    // Filled by the reader thread and read here only after join, so it needs no lock.
    std::vector<json> seen;
    std::promise<void> connected;
    std::thread reader([&] {
        events.Get("/api/events", [&](const char* data, size_t size) {
            std::string text(data, size);
            size_t at = text.find("data: ");
            if (at != std::string::npos) {
                // Cuts out the text between "data: " and the end of its line. For "data: {}\n" the
                // prefix is at 0 and the newline at 8, so the cut starts at 6 and is 8 - 0 - 6 = 2
                // characters long.
                json snap = json::parse(text.substr(at + 6, text.find('\n', at) - at - 6), nullptr, false);
                seen.push_back(snap);
                // Only for the first event: setting a promise twice throws.
                if (seen.size() == 1) connected.set_value();
                // Returning false makes the client drop the stream, which ends the reader once
                // scheme 1 is seen.
                if (snap.is_object() && snap["schemes"][0] == 1) return false;
            }
            return true;
        });
    });
    // The state as it was first, then the change.
    if (connected.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        server_->stop();   // ends the stream
        reader.join();
        FAIL() << "no first event within 30 s";
    }
    post("/api/world", R"({"dayNight": "night"})");
    post("/api/values", R"({"values": {"8000": 2}})");   // KEY_SCHEME_MODE: day/night
    reader.join();
    // Guards front() and back() below, and shows that the first state and the change came as
    // separate events.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(0, seen.front()["schemes"][0]);
    EXPECT_EQ(1, seen.back()["schemes"][0]);
    EXPECT_EQ(1, seen.back()["dayNight"][0]);
    EXPECT_EQ(1, get("/api/values?keys=34")["scheme"]);
}

// A client that connects and sends half a request, and a page whose stream
// is open, do not keep the server from answering or from stopping.
TEST_F(WebApiTest, SilentClientsAndOpenStreamsDoNotHoldTheServer) {
    startOn("camera");
    int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server_->port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    // The blank line that ends the headers is left out and a body of 100 bytes is announced, so
    // the server is left waiting for the rest. The - 1 keeps the string's closing zero byte off
    // the wire.
    const char half[] = "POST /api/values HTTP/1.1\r\nContent-Length: 100\r\n";
    ASSERT_GT(write(silent, half, sizeof(half) - 1), 0);

    httplib::Client events("127.0.0.1", server_->port());
    bool streamEnded = false;
    std::thread reader([&] {
        // The callback never asks to end, so it is left to the server's stop to finish this call.
        events.Get("/api/events", [&](const char*, size_t) { return true; });
        streamEnded = true;
    });
    EXPECT_EQ(50, value(34));   // still answering
    // Gives the reader time to open its stream; stopping earlier might find no stream to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server_->stop();            // joins every thread of the server
    // The join also makes the plain bool streamEnded fit to read from this thread.
    reader.join();
    EXPECT_TRUE(streamEnded);
    // Closed only now, so that the half-sent request was still pending during the whole stop.
    close(silent);
}

}  // namespace
