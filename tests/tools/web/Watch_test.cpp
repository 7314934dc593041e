// torvane web --watch in-process: a usable change of the device files
// restarts the camera on them (scheme files kept); a change that is not
// usable keeps the camera running as it was and names its file and line; a
// burst of writes gives one restart; the findings of the documents in force
// name the tab and control they are about.
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "WebApiTest.h"
#include "files/StyleCheck.h"

namespace {

const char kStyle[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kDiversity[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

// A guard against a watch that never acts, not a measure of its speed.
const std::chrono::seconds kPatience(30);
const std::string kEmpty;

std::string replaced(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testfs::readFile(path);
    size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << path << " has no " << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

void replaceIn(const std::string& path, const std::string& from, const std::string& to) {
    testfs::writeFile(path, replaced(path, from, to));
}

class WebWatchTest : public WebApiTest {
protected:
    json findings() { return get("/api/findings"); }
    // Waits until the findings answer satisfies done; false after kPatience.
    bool waitFor(const std::function<bool(const json&)>& done) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(findings())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool waitForChecks(unsigned n) {
        return waitFor([n](const json& f) { return f["checks"] == n; });
    }
};

TEST_F(WebWatchTest, AUsableEditRestartsTheCameraOnItAndKeepsTheSchemeFiles) {
    startOn("camera", true);
    EXPECT_EQ(true, findings()["watching"]);
    EXPECT_EQ(0, findings()["restarts"]);
    post("/api/values", R"({"values": {"34": 61}})");
    post("/api/flush", "{}");
    replaceIn(kStyle, "name=\"Image\"", "name=\"Picture\"");
    ASSERT_TRUE(waitFor([](const json& f) { return f["restarts"] == 1; })) << findings().dump();
    EXPECT_TRUE(findings()["refused"].empty());
    std::string style = get("/api/style")["style"];
    EXPECT_NE(std::string::npos, style.find("name=\"Picture\"")) << style.substr(0, 400);
    EXPECT_EQ(61, value(34));   // read back from the scheme file by the new start-up
    EXPECT_EQ(2, camera_->snapshot().starts);
}

// Each change is not usable: the camera runs on the documents it had, the
// finding names the file (and the line where there is one), and putting the
// file back clears it without a restart.
TEST_F(WebWatchTest, AnUnusableEditKeepsTheCameraRunningAndNamesItsFileAndLine) {
    startOn("camera", true);
    const std::string styleBefore = get("/api/style")["style"];
    struct Case {
        const char* what;
        std::string file;
        std::string from, to;
        int line;            // -1: any line above 0
        const char* message;
        const char* tab;
    };
    const Case cases[] = {
        {"a parse error", kStyle, "</style>", "</styl>", -1, "malformed XML", ""},
        {"a rule that cannot apply", kDiversity, "<Delete tab_key=\"lens\"/>", "<Delete tab_key=\"lense\"/>", 38,
         "tab_key \"lense\" names no tab", "lense"},
        {"a malformed detail text", kModuleConfigFile, "(max_scheme=4)", "max_scheme=4", 0, "malformed detail text", ""},
        {"a device type without documents", kMachineInfoFile, "deviceType=1", "deviceType=99", 0,
         "device type 99 is not an accepted one", ""},
    };
    unsigned checks = 0;
    for (const Case& c : cases) {
        const std::string original = testfs::readFile(c.file);
        replaceIn(c.file, c.from, c.to);
        ASSERT_TRUE(waitForChecks(++checks)) << c.what;
        json f = findings();
        EXPECT_EQ(0, f["restarts"]) << c.what;
        ASSERT_FALSE(f["refused"].empty()) << c.what << ": " << f.dump();
        json first;
        for (const json& r : f["refused"])
            if (r["severity"] == "error") first = r;
        ASSERT_TRUE(first.is_object()) << c.what << ": " << f.dump();
        EXPECT_EQ(c.file, first["file"]) << c.what;
        if (c.line < 0) EXPECT_GT(first["line"].get<int>(), 0) << c.what;
        else EXPECT_EQ(c.line, first["line"]) << c.what;
        EXPECT_NE(std::string::npos, first["message"].get<std::string>().find(c.message)) << c.what << ": " << first;
        EXPECT_EQ(c.tab, first["tab"]) << c.what;
        // The camera runs on as it was.
        EXPECT_EQ(50, value(34)) << c.what;
        EXPECT_EQ(styleBefore, get("/api/style")["style"].get<std::string>()) << c.what;
        EXPECT_TRUE(f["findings"].empty()) << c.what;   // those of the documents in force

        testfs::writeFile(c.file, original);
        ASSERT_TRUE(waitForChecks(++checks)) << c.what;
        EXPECT_TRUE(findings()["refused"].empty()) << c.what;
        EXPECT_EQ(0, findings()["restarts"]) << c.what;
    }
}

// A FIFO put at the style's name is refused at once: the watch never waits
// for a writer while it holds the camera.
TEST_F(WebWatchTest, AFifoAtADocumentsNameIsRefusedWithoutWaiting) {
    startOn("camera", true);
    testfs::removeFile(kStyle);
    ASSERT_EQ(0, mkfifo(kStyle, 0600));
    ASSERT_TRUE(waitForChecks(1)) << findings().dump();
    json f = findings();
    ASSERT_FALSE(f["refused"].empty()) << f.dump();
    EXPECT_EQ(kStyle, f["refused"][0]["file"]);
    EXPECT_NE(std::string::npos, f["refused"][0]["message"].get<std::string>().find("not a regular file"));
    EXPECT_EQ(0, f["restarts"]);
    EXPECT_EQ(50, value(34));
    testfs::removeFile(kStyle);   // the fixture's next device is copied onto a regular file
}

// An edit of the module configuration's detail text, by hand, is a restart
// as another variant too: on that variant's own flash, not on the scheme
// files of the one before.
TEST_F(WebWatchTest, AnEditOfTheDetailTextRestartsOnThatVariantsFlash) {
    startOn("camera", true);
    post("/api/values", R"({"values": {"34": 61}})");
    post("/api/flush", "{}");
    replaceIn(kModuleConfigFile, "(lens=motor)", "(lens=fixed)");
    ASSERT_TRUE(waitFor([](const json& f) { return f["restarts"] == 1; })) << findings().dump();
    json flash = get("/api/variant")["flash"];
    EXPECT_EQ("(max_scheme=4)(isInfrared=1)(lens=fixed)(sensor_num=1)", flash["variant"]);
    EXPECT_EQ(true, flash["fresh"]);
    EXPECT_EQ(50, value(34));
    EXPECT_EQ(std::string::npos, get("/api/logs")["errlog"].get<std::string>().find("keyValFromFile"));
}

// An edit with bytes that are not UTF-8 (a label followed by Latin-1 bytes):
// whether the change is used or refused, the page's routes answer valid
// JSON, never 5xx, and a style in force that holds such bytes says so.
TEST_F(WebWatchTest, AnEditWithBytesThatAreNotUtf8NeverAnswers5xx) {
    startOn("camera", true);
    replaceIn(kStyle, "name=\"brightness\"", "name=\"Helligkeit\xe4 der Szene\"");
    ASSERT_TRUE(waitForChecks(1)) << findings().dump();
    for (const char* path : {"/api/style", "/api/findings", "/api/variant", "/api/logs"}) {
        httplib::Result res = client_->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(200, res->status) << path << ": " << res->body;
        EXPECT_TRUE(json::parse(res->body, nullptr, false).is_object()) << path << ": " << res->body;
    }
    json f = findings();
    json style = get("/api/style");
    if (f["restarts"] == 1) {
        EXPECT_NE(std::string::npos, style["style"].get<std::string>().find("Helligkeit\xef\xbf\xbd"));
        EXPECT_TRUE(style.contains("notUtf8")) << style.dump();
    } else {
        ASSERT_FALSE(f["refused"].empty()) << f.dump();
        EXPECT_EQ(kStyle, f["refused"][0]["file"]);
        EXPECT_FALSE(style.contains("notUtf8"));
    }
}

// Three writes in a row, each different (an editor's save): one check, one
// restart. A fourth write of the same text afterwards is checked on its own
// and restarts nothing, so every event of the burst had been seen by then.
TEST_F(WebWatchTest, ABurstOfWritesGivesOneRestart) {
    startOn("camera", true);
    const std::string partial = replaced(kStyle, "name=\"Image\"", "name=\"Pic");
    const std::string final = replaced(kStyle, "name=\"Image\"", "name=\"Picture\"");
    // An editor's save: emptied, written in part, written whole, a moment
    // apart each (far less than the watch's quiet time).
    for (const std::string* text : {&kEmpty, &partial, &final}) {
        testfs::writeFile(kStyle, *text);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waitFor([](const json& f) { return f["restarts"] == 1; })) << findings().dump();
    EXPECT_EQ(1, findings()["checks"]);
    testfs::writeFile(kStyle, final);
    ASSERT_TRUE(waitForChecks(2));
    EXPECT_EQ(1, findings()["restarts"]);
    EXPECT_TRUE(findings()["refused"].empty());
    EXPECT_NE(std::string::npos, get("/api/style")["style"].get<std::string>().find("name=\"Picture\""));
}

// Findings of the documents in force, each placed on the page: a control of
// the style, a control of a rule's new tab, an operation's tab.
TEST_F(WebWatchTest, TheFindingsInForceNameTheirTabAndControl) {
    startOn("camera", false, [] {
        replaceIn(kStyle, "<param id=\"34\" name=\"brightness\" type=\"slider\" value=\"50\"",
                  "<param id=\"34\" name=\"brightness\" type=\"slider\"");
        replaceIn(kDiversity, "<param id=\"9000\" name=\"stitch_distance\" type=\"slider\" value=\"10\"",
                  "<param id=\"9000\" name=\"stitch_distance\" type=\"slider\"");
    });
    json f = findings();
    EXPECT_EQ(false, f["watching"]);
    ASSERT_TRUE(f["documents"].is_array());
    EXPECT_EQ(kStyle, f["documents"][0]);
    struct Place {
        std::string file;
        int line;
        const char* severity;
        const char* tab;
        const char* key;
    };
    const Place wanted[] = {
        {kStyle, 16, "warning", "image", "34"},
        {kDiversity, 45, "warning", "panorama", "9000"},
    };
    for (const Place& w : wanted) {
        bool found = false;
        for (const json& g : f["findings"])
            if (g["file"] == w.file && g["line"] == w.line) {
                found = true;
                EXPECT_EQ(w.severity, g["severity"]) << g;
                EXPECT_EQ(w.tab, g["tab"]) << g;
                EXPECT_EQ(w.key, g["key"]) << g;
                EXPECT_EQ(1, g["channel"]) << g;
            }
        EXPECT_TRUE(found) << w.file << ":" << w.line << " in " << f["findings"].dump();
    }
    EXPECT_TRUE(f["refused"].empty());
}

}  // namespace
