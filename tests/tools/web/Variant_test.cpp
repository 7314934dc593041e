// The variant panel's routes in-process: the detail fields the diversity
// rules test with their choices; a choice written into the module
// configuration restarts the camera as that variant (once, with the watch
// on as well); a bad choice, or a variant the rules cannot serve, changes
// nothing.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "WebApiTest.h"
#include "files/StyleCheck.h"

namespace {

const char kDiversity[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

json fieldNamed(const json& variant, const std::string& name) {
    for (const json& f : variant["fields"])
        if (f["name"] == name) return f;
    return json();
}

class WebVariantTest : public WebApiTest {};

TEST_F(WebVariantTest, TheFieldsAreThoseTheRulesTestWithTheirValues) {
    startOn("camera");
    json variant = get("/api/variant");
    EXPECT_EQ("(max_scheme=4)(isInfrared=1)(lens=motor)(sensor_num=1)", variant["detail"]);
    EXPECT_EQ(kModuleConfigFile, variant["file"]);
    struct Field {
        const char* name;
        const char* own;
        json choices;
    };
    const Field wanted[] = {
        {"isInfrared", "1", {"0", "1"}},
        {"max_scheme", "4", {"1", "2", "4"}},
        {"lens", "motor", {"fixed", "motor"}},
        {"sensor_num", "1", {"2", "4", "1"}},
    };
    ASSERT_EQ(4u, variant["fields"].size()) << variant.dump();
    for (const Field& w : wanted) {
        json f = fieldNamed(variant, w.name);
        ASSERT_TRUE(f.is_object()) << w.name << " in " << variant.dump();
        EXPECT_EQ(w.own, f["value"]) << w.name;
        EXPECT_EQ(w.choices, f["choices"]) << w.name;
    }
}

// Each choice restarts the camera as that variant: its detail text is the
// module configuration's, and the style is the one its rules make.
TEST_F(WebVariantTest, AChoiceRestartsTheCameraAsThatVariant) {
    startOn("camera");
    const std::string moduleBefore = testfs::readFile(kModuleConfigFile);
    post("/api/values", R"({"values": {"34": 61}})");
    post("/api/flush", "{}");
    struct Choice {
        const char* body;
        const char* detail;
        const char* present;   // in the style afterwards
        const char* absent;
    };
    const Choice choices[] = {
        {R"({"field": "lens", "value": "fixed"})", "(max_scheme=4)(isInfrared=1)(lens=fixed)(sensor_num=1)",
         "key=\"image\"", "key=\"lens\""},
        {R"({"field": "isInfrared", "value": "0"})", "(max_scheme=4)(isInfrared=0)(lens=fixed)(sensor_num=1)",
         "id=\"170\"", "id=\"160\""},
        // The panorama rule's operation on the capture offset tab, which the
        // fixed lens's rule removed, does nothing: a warning, not a refusal.
        {R"({"field": "sensor_num", "value": "2"})", "(max_scheme=4)(isInfrared=0)(lens=fixed)(sensor_num=2)",
         "key=\"image\"", "key=\"panorama\""},
        // Back to the value the camera started with, which no rule tests.
        {R"({"field": "lens", "value": "motor"})", "(max_scheme=4)(isInfrared=0)(lens=motor)(sensor_num=2)",
         "key=\"lens\"", "id=\"160\""},
        {R"({"field": "sensor_num", "value": "4"})", "(max_scheme=4)(isInfrared=0)(lens=motor)(sensor_num=4)",
         "key=\"panorama\"", "key=\"torvane"},
    };
    unsigned restarts = 0;
    for (const Choice& c : choices) {
        json reply = post("/api/variant", c.body);
        EXPECT_EQ(c.detail, reply["detail"]) << c.body;
        EXPECT_EQ(++restarts, reply["restarts"]) << c.body;
        std::vector<ModuleConfigure> modules;
        ASSERT_TRUE(ModuleConfigureParser::parse(kModuleConfigFile, "TVC-2120", "C2120-IR", modules));
        ASSERT_EQ(1u, modules.size());
        EXPECT_EQ(c.detail, modules[0].getDetail()) << c.body;
        std::string style = get("/api/style")["style"];
        EXPECT_NE(std::string::npos, style.find(c.present)) << c.body;
        EXPECT_EQ(std::string::npos, style.find(c.absent)) << c.body;
        // Each variant is new here: it starts on a flash of its own, with
        // its own factory values (EachVariantKeepsItsOwnFlash follows a
        // return).
        EXPECT_EQ(50, value(34)) << c.body;
    }
    // The choice that is in force already restarts nothing.
    json same = post("/api/variant", R"({"field": "lens", "value": "motor"})");
    EXPECT_EQ(restarts, same["restarts"]);
    EXPECT_NE(std::string::npos, same["message"].get<std::string>().find("already"));
    EXPECT_NE(moduleBefore, testfs::readFile(kModuleConfigFile));
}

TEST_F(WebVariantTest, BadChoicesAreRefusedAndChangeNothing) {
    // A rule that cannot serve its own variant: with lens=fixed it modifies
    // a tab that no style or rule has.
    startOn("camera", false, [] {
        std::string text = testfs::readFile(kDiversity);
        const std::string at = "<Delete tab_key=\"capture_offset\"/>";
        text.insert(text.find(at) + at.size(), "\n    <Modify tab_key=\"lens_\"><tab key=\"lens2\"/></Modify>");
        testfs::writeFile(kDiversity, text);
    });
    const std::string moduleBefore = testfs::readFile(kModuleConfigFile);
    const std::string styleBefore = get("/api/style")["style"];
    struct Bad {
        const char* body;
        int status;
        const char* error;
    };
    const Bad bad[] = {
        {R"({"field": "colour", "value": "grey"})", 400, "no rule tests the detail field \"colour\"; the rules test isInfrared, max_scheme, lens, sensor_num"},
        {R"({"field": "lens", "value": "zoom"})", 400, "lens=zoom is not a value the diversity rules test; choose lens=fixed, lens=motor"},
        {R"({"field": "lens", "value": null})", 400, "lens absent is not a value"},
        {R"({"field": "isInfrared", "value": 0})", 400, "\"value\" is missing or neither a text nor null"},
        {R"({"field": "isInfrared"})", 400, "\"value\" is missing"},
        {R"({"value": "0"})", 400, "\"field\" is missing"},
        {R"({"field": "isInfrared", "value": "0", "channel": 1})", 400, "unknown field \"channel\""},
        {R"({"field": "lens", "value": "fixed"})", 409, "the variant (max_scheme=4)(isInfrared=1)(lens=fixed)(sensor_num=1) is not usable"},
    };
    for (const Bad& b : bad) {
        json reply = post("/api/variant", b.body, b.status);
        EXPECT_NE(std::string::npos, reply.value("error", std::string()).find(b.error)) << b.body << ": " << reply;
    }
    json refused = post("/api/variant", R"({"field": "lens", "value": "fixed"})", 409);
    bool named = false;
    for (const json& f : refused["findings"])
        named = named || (f["severity"] == "error" && f["file"] == kDiversity && f["tab"] == "lens_");
    EXPECT_TRUE(named) << refused.dump();
    EXPECT_EQ(moduleBefore, testfs::readFile(kModuleConfigFile));
    EXPECT_EQ(styleBefore, get("/api/style")["style"].get<std::string>());
    EXPECT_EQ(0, get("/api/variant")["restarts"]);
}

// Two detail texts can give different fields: a condition found inside a
// longer field name (num inside sensor_num) reads that field in one and its
// own in the other. An edit of the detail text by hand between the two is
// answered with the fields of the text in force, each offering the value the
// camera started with where the start had that field, and a choice works.
TEST_F(WebVariantTest, DetailTextsThatGiveOtherFieldsAreAnsweredSoundly) {
    const std::string own = "(max_scheme=4)(isInfrared=1)(lens=motor)(sensor_num=1)";
    const std::string withNum = "(num=2)" + own;
    const json common = {{"isInfrared", {"0", "1"}}, {"max_scheme", {"1", "2", "4"}}, {"lens", {"fixed", "motor"}},
                         {"sensor_num", {"2", "4", "1"}}};
    json more = common;
    more["num"] = {"2"};
    struct Case {
        const char* what;
        std::string start, edited;
        json fields;   // name -> choices
    };
    const Case cases[] = {
        {"a field fewer", withNum, own, common},
        {"a field more", own, withNum, more},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startOn("camera", true, [&c, &own] {
            // The rule testing num comes first, so the fields of the two
            // texts differ in their order as well as in their number.
            std::string text = testfs::readFile(kDiversity);
            text.insert(text.find("<NoInfrared"),
                        "<TwoSensors num=\"2\"><Delete tab_key=\"capture_offset\"/></TwoSensors>\n");
            testfs::writeFile(kDiversity, text);
            std::string module = testfs::readFile(kModuleConfigFile);
            module.replace(module.find(own), own.size(), c.start);
            testfs::writeFile(kModuleConfigFile, module);
        });
        std::string module = testfs::readFile(kModuleConfigFile);
        testfs::writeFile(kModuleConfigFile, module.replace(module.find(c.start), c.start.size(), c.edited));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (get("/api/findings")["restarts"] == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        json variant = get("/api/variant");
        ASSERT_EQ(c.edited, variant["detail"]) << get("/api/findings").dump();
        json fields = json::object();
        for (const json& f : variant["fields"]) fields[f["name"].get<std::string>()] = f["choices"];
        EXPECT_EQ(c.fields, fields);
        json reply = post("/api/variant", R"({"field": "lens", "value": "fixed"})");
        EXPECT_EQ(2, reply["restarts"]) << reply.dump();
        TearDown();
    }
}

// Each variant keeps its own flash: a variant new to the camera starts on
// its own factory values, with nothing in the error log about the previous
// variant's scheme files; coming back to a variant brings its files back;
// the variant panel names the flash in use and those kept aside.
TEST_F(WebVariantTest, EachVariantKeepsItsOwnFlash) {
    startOn("camera");
    const std::string first = get("/api/variant")["detail"];
    const std::string fixed = "(max_scheme=4)(isInfrared=1)(lens=fixed)(sensor_num=1)";
    post("/api/values", R"({"values": {"34": 61}})");
    post("/api/flush", "{}");
    json flash = get("/api/variant")["flash"];
    EXPECT_EQ("/mnt/mtd/code/config_file", flash["folder"]);
    EXPECT_EQ(first, flash["variant"]);
    EXPECT_EQ(json::array(), flash["kept"]);
    struct Step {
        const char* value;        // of the field lens
        const std::string* variant;
        bool fresh;
        int brightness;           // in force after the restart
        json kept;
        int setAndSave;           // 0: nothing
    };
    const Step steps[] = {
        {"fixed", &fixed, true, 50, {first}, 40},
        {"motor", &first, false, 61, {fixed}, 0},
        {"fixed", &fixed, false, 40, {first}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("lens=") + step.value);
        json reply = post("/api/variant", std::string(R"({"field": "lens", "value": ")") + step.value + "\"}");
        EXPECT_EQ(*step.variant, reply["flash"]["variant"]) << reply.dump();
        EXPECT_EQ(step.fresh, reply["flash"]["fresh"]);
        EXPECT_EQ(step.kept, reply["flash"]["kept"]);
        EXPECT_EQ(step.brightness, value(34));
        std::string errlog = get("/api/logs")["errlog"];
        EXPECT_EQ(std::string::npos, errlog.find("keyValFromFile")) << errlog;
        if (step.setAndSave == 0) continue;
        post("/api/values", R"({"values": {"34": )" + std::to_string(step.setAndSave) + "}}");
        post("/api/flush", "{}");
    }
    // The files of the variant not in force wait below the flash.
    EXPECT_TRUE(testfs::exists("/mnt/mtd/torvane-variants/" + first + "/sensor0.cfg"));
}

// With the watch on, the variant's own write is seen and checked, and
// restarts nothing more.
TEST_F(WebVariantTest, TheWatchDoesNotRestartAgainForTheVariantsWrite) {
    startOn("camera", true);
    json reply = post("/api/variant", R"({"field": "lens", "value": "fixed"})");
    EXPECT_EQ(1, reply["restarts"]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (get("/api/findings")["checks"] == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    json f = get("/api/findings");
    EXPECT_EQ(1, f["checks"]);
    EXPECT_EQ(1, f["restarts"]);
    EXPECT_TRUE(f["refused"].empty());
}

}  // namespace
