// torvane style-check: the sample devices and a small clean fixture report no
// finding; the fixture seeded with each fault reports it once, at its line;
// bad input gives one line and exit status 2.
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "common/KeyNames.h"
#include "files/StyleCheck.h"

namespace {

// Drives runStyleCheck in-process on a style and a diversity document and compares its exit status
// and its two output texts with what is expected. Clean copies are read from the fixture folder
// into the members style and diversity, a test edits those strings, write() puts them at the paths
// that fixtureOptions() names, and run() collects the outcome. findings() and count() then pick
// lines and phrases out of the text. The tests on device trees go another way: they give a device
// folder or name, or call readDeviceStyleInputs directly and look at the fault it fills in.
const std::string kFixtures = std::string(TORVANE_SOURCE_DIR) + "/tests/tools/files/style-check/";
// Decides which rules of the diversity document apply. With it the MotorLens rule applies, while
// FixedLens (lens is "fixed") and NoInfrared (isInfrared is "0") do not match. The seeds count on
// this: a wrong tab_key gets one message in an applying rule and another in a rule for other
// modules.
const char kDetail[] = "(max_scheme=4)(isInfrared=1)(lens=motor)";
// The expected message of the "second tab" seed quotes this path literally, so a change here has
// to be made there too.
const char kStyle[] = "/tmp/check/Style.xml";
const char kDiversity[] = "/tmp/check/StyleDiversity.xml";

// The status is 0 without an error finding, 1 with one and 2 for input that cannot be checked. The
// two texts are kept apart because findings and summaries go to out, while a refusal goes to err
// and leaves out empty.
struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(StyleCheckOptions options) {
    std::ostringstream out, err;
    int status = runStyleCheck(options, out, err);
    return {status, out.str(), err.str()};
}

// Starting point for the tests on the fixture; they change single members afterwards. detailGiven
// goes with detail: a test that gives a detail file instead has to reset it, or the run is refused
// for having two detail texts.
StyleCheckOptions fixtureOptions() {
    StyleCheckOptions options;
    options.style = kStyle;
    options.diversity = kDiversity;
    options.detail = kDetail;
    options.detailGiven = true;
    options.isp = kFixtures + "isp.conf";
    return options;
}

// Counts places where the phrase begins, so overlapping ones count too, because the search goes on
// one character after the last hit. With "\n" as the phrase it gives the number of finished lines.
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The finding lines of a run (everything but the summary and a printed document).
std::vector<std::string> findings(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // The severity must stand between ": " and ": ". A summary such as "Style.xml: 0 errors, 0
    // warnings, 0 notes" has no such part and is passed over. The lines keep the order in which
    // they were printed.
    for (std::string line; std::getline(in, line);)
        if (line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos ||
            line.find(": note: ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Holds the two documents as text, read afresh for each test, so that a test can seed a change
// without touching the fixture files.
class StyleCheck : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        style = testfs::readFile(kFixtures + "Style.xml");
        diversity = testfs::readFile(kFixtures + "StyleDiversity.xml");
        // A fatal failure in SetUp keeps the test body from running, so a missing or empty fixture
        // is reported here and not as a seed text that cannot be found.
        ASSERT_FALSE(style.empty());
        ASSERT_FALSE(diversity.empty());
    }
    // Edits to the two strings reach the checker only through this call, so it has to come after
    // the last edit and before run().
    void write() {
        testfs::writeFile(kStyle, style);
        testfs::writeFile(kDiversity, diversity);
    }
    std::string style, diversity;
};

TEST_F(StyleCheck, CleanFixtureHasNoFindingAndPrintsTheAdjustedMerge) {
    write();
    StyleCheckOptions options = fixtureOptions();
    // The merged document is printed into the same stream as findings and summaries, which is why
    // the checks below search the whole text instead of comparing it.
    options.print = true;
    Outcome r = run(options);
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(findings(r.out).empty()) << r.out;
    EXPECT_NE(std::string::npos, r.out.find(std::string(kStyle) + ": 0 errors, 0 warnings, 0 notes"));
    // The merge added the zoom tab after the lens and the focus tab after
    // that; the ISP does not offer 10.
    EXPECT_LT(r.out.find("key=\"lens\""), r.out.find("key=\"zoom\""));
    // A tab that is not found gives npos, the greatest size_t. On the left side of these
    // comparisons that fails, so the lens and zoom tabs are shown to be present as well as in
    // order.
    EXPECT_LT(r.out.find("key=\"zoom\""), r.out.find("key=\"focus\""));
    EXPECT_NE(std::string::npos, r.out.find("index=\"9\""));
    // The closing quote belongs to the search text: without it, index 10 would also be found in a
    // longer number that begins with 10.
    EXPECT_EQ(std::string::npos, r.out.find("index=\"10\""));
    EXPECT_EQ(std::string::npos, r.out.find("torvane-origin"));
}

TEST_F(StyleCheck, SampleDevicesHaveNoErrorOrWarning) {
    struct Case { const char* device; int camera; };
    // The thermal device is checked for camera 1 and camera 2, the others for camera 1. With two
    // ways to name the device, the five cases make ten runs.
    const Case cases[] = {{"camera", 1}, {"lpr", 1}, {"dome", 1}, {"thermal", 1}, {"thermal", 2}};
    for (const Case& c : cases) {
        // Its folder, or its name as every command's --device takes it.
        for (const std::string& device : {std::string(TORVANE_SOURCE_DIR) + "/device/" + c.device, std::string(c.device)}) {
            // Starts from empty options, not from fixtureOptions(), because here the device
            // supplies the documents, the detail text and the rest.
            StyleCheckOptions options;
            options.device = device;
            options.camera = c.camera;
            Outcome r = run(options);
            EXPECT_EQ(0, r.status) << device << r.err;
            // The same path is expected for both spellings, which shows that the short name was
            // resolved to the sample device's folder.
            EXPECT_NE(std::string::npos, r.out.find("/device/" + std::string(c.device) + "/hd1/")) << r.out;
            // The leading ": " keeps "10 errors" from passing as "0 errors". The number of notes
            // is left open, since notes about other models' rules are allowed and looked at below.
            EXPECT_NE(std::string::npos, r.out.find(": 0 errors, 0 warnings,")) << device << c.camera << "\n" << r.out;
            // Rules for other models are notes only.
            for (const std::string& line : findings(r.out))
                EXPECT_NE(std::string::npos, line.find(": note: rule <")) << line;
        }
    }
}

// One fault to plant in a clean document. The text in from must occur there exactly as written,
// line breaks and indentation included, or the test stops at this seed.
struct Seed {
    const char* fault;
    bool inStyle;            // the change is in the style (else the diversity document)
    // Its first occurrence is the one replaced, so it has to be long enough to hit the intended
    // element. An empty to removes the text.
    const char* from;
    const char* to;
    const char* severity;    // "error", "warning" or "note"
    // The beginning of the message is enough, since it is compared as a prefix. The "second tab"
    // seed uses this to leave out the line number that follows the path.
    const char* message;
    const char* lineOf = nullptr;   // the finding is at this text's line (default: the seeded text's)
};

// Each fault, seeded alone into the clean fixture, is the only finding, at
// the line of the seeded text.
const Seed kSeeds[] = {
    {"duplicate id", true, "<param id=\"2337\" name=\"saturation\"", "<param id=\"34\" name=\"saturation\"", "error",
     "duplicate id 34 (first at line 15)"},
    {"id not a key", true, "id=\"2337\"", "id=\"12\"", "error", "id 12 is not a key of the key table"},
    {"id not a number", true, "id=\"2337\"", "id=\"sat\"", "error", "id \"sat\" is not a key number"},
    {"id without value", true, "type=\"slider\" value=\"50\"/>\n    </tab>", "type=\"slider\"/>\n    </tab>", "warning",
     "id 2337 has no value"},
    {"value without id", true, "<param id=\"2337\" name=\"saturation\"", "<param name=\"saturation\"", "error",
     "value \"50\" without id"},
    {"schedule keys out of place", true,
     "<param id=\"8001\" name=\"start_hour\" type=\"spin\" value=\"8\"/>\n        <param id=\"8002\" name=\"start_minute\" type=\"spin\" value=\"0\"/>",
     "<param id=\"8002\" name=\"start_minute\" type=\"spin\" value=\"0\"/>\n        <param id=\"8001\" name=\"start_hour\" type=\"spin\" value=\"8\"/>",
     "error", "positions 1 to 4 of the factory order hold 8002, 8001, 8003, 8004: the daily window reads 8001, 8002, 8003, 8004 there"},
    {"schedule keys missing", true, "<param id=\"8003\" name=\"end_hour\" type=\"spin\" value=\"18\"/>", "<param id=\"2353\" name=\"contrast\" type=\"spin\" value=\"18\"/>",
     "error", "positions 1 to 4 of the factory order hold 8001, 8002, 2353, 8004"},
    {"combo item without index, listed", true, "<item index=\"8\" name=\"1/50\"/>", "<item name=\"1/50\"/>", "error",
     "combo item of id 49 has no index: the adjustment to the ISP's values stops here"},
    {"combo item without index, not listed", true, "<item index=\"1\" name=\"manual\"/>", "<item name=\"manual\"/>", "warning",
     "combo item of id 16 has no index: the adjustment would stop here once the ISP lists 16"},
    {"id not a key in another module's tab", false, "<param id=\"170\"", "<param id=\"12\"", "error",
     "id 12 is not a key of the key table"},
    {"rule names no detail field", false, "<NoInfrared isInfrared=\"0\">", "<NoInfrared lamps=\"0\">", "note",
     "rule <NoInfrared> names no field of the detail text (lamps)"},
    {"tab_key of an applying rule names no tab", false, "<AddAfter tab_key=\"zoom\">", "<AddAfter tab_key=\"zom\">", "error",
     "tab_key \"zom\" names no tab of the style as the rules before leave it"},
    {"tab_key of another module's rule names no tab", false, "<Delete tab_key=\"lens\"/>", "<Delete tab_key=\"lenz\"/>", "error",
     "tab_key \"lenz\" names no tab of the style or of any rule"},
    {"unknown operation", false, "<Delete tab_key=\"lens\"/>", "<Remove tab_key=\"lens\"/>", "error",
     "operation <Remove> of rule <FixedLens> is none of Modify, AddAfter, Delete"},
    {"operation without tab_key", false, "<Delete tab_key=\"lens\"/>", "<Delete/>", "error", "<Delete> has no tab_key"},
    {"Modify without new tab", false,
     "<Modify tab_key=\"illumination\">\n        <tab key=\"illumination\">\n            <param id=\"170\" name=\"white_light\" type=\"switch\" value=\"0\"/>\n        </tab>\n    </Modify>",
     "<Modify tab_key=\"illumination\"/>", "error", "<Modify> of tab \"illumination\" has no new tab"},
    {"rule without operation", false, "\n    <Delete tab_key=\"lens\"/>", "", "warning", "rule <FixedLens> has no operation"},
    // The merge passes over an operation on a tab an earlier one removed.
    {"operation on a tab an earlier operation removed", false, "<AddAfter tab_key=\"zoom\">",
     "<Delete tab_key=\"zoom\"/>\n    <AddAfter tab_key=\"zoom\">", "warning",
     "tab_key \"zoom\" names the tab that <Delete> of rule <MotorLens> at line 17 removed: this operation does nothing",
     "<AddAfter tab_key=\"zoom\">"},
    {"a second tab of a key, put there by a rule", false, "<tab key=\"focus\">", "<tab key=\"lens\">", "warning",
     "a second tab with key \"lens\" (first at /tmp/check/Style.xml:"},
    {"a condition inside a longer field name of the detail text", false, "<FixedLens lens=\"fixed\">",
     "<FixedLens ens=\"fixed\">", "warning",
     "condition ens of rule <FixedLens> is found inside (lens=motor) of the detail text: the library reads \"motor\" "
     "for it, not a field ens of its own"},
    {"a condition inside another condition's field name", false, "<FixedLens lens=\"fixed\">",
     "<FixedLens lens=\"fixed\" ir=\"1\" irlamps=\"1\">", "warning",
     "condition ir of rule <FixedLens> lies inside the field name irlamps, which the rules test too: on a module "
     "whose detail text holds irlamps first, the library reads its value for ir"},
    {"bytes that are not UTF-8", true, "name=\"saturation\"", "name=\"S\xE4ttigung\"", "warning",
     "byte 0xE4 at column 33 is not UTF-8: the library passes such bytes on as they are"},
};

TEST_F(StyleCheck, EachSeededFaultIsReportedOnceAtItsLine) {
    // Both documents are put back before each seed; otherwise the faults would pile up and the
    // demand for exactly one finding would fail from the second seed on.
    const std::string cleanStyle = style, cleanDiversity = diversity;
    for (const Seed& seed : kSeeds) {
        style = cleanStyle;
        diversity = cleanDiversity;
        // Must be a reference: the replacement has to change the member that write() stores, not a
        // copy of it.
        std::string& text = seed.inStyle ? style : diversity;
        size_t at = text.find(seed.from);
        ASSERT_NE(std::string::npos, at) << seed.fault;
        text.replace(at, strlen(seed.from), seed.to);
        write();
        // The line of the seeded text (for a removal, of what now stands there).
        if (seed.lineOf) at = text.find(seed.lineOf, at + 1);
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));

        Outcome r = run(fixtureOptions());
        std::vector<std::string> lines = findings(r.out);
        // Fatal, because lines[0] is read next. The exact number also shows that a fault does not
        // set off further findings elsewhere.
        ASSERT_EQ(1u, lines.size()) << seed.fault << "\n" << r.out;
        const std::string expected = std::string(seed.inStyle ? kStyle : kDiversity) + ":" + std::to_string(line) +
                                     ": " + seed.severity + ": " + seed.message;
        // Position 0 means that the line begins with the expected text; whatever the message adds
        // after it is not compared.
        EXPECT_EQ(0u, lines[0].find(expected)) << seed.fault << "\n" << lines[0] << "\nexpected " << expected;
        // Only an error raises the status to 1. Warnings and notes are printed and the run still
        // ends with 0.
        EXPECT_EQ(std::string(seed.severity) == "error" ? 1 : 0, r.status) << seed.fault;
        // Each document's summary counts its own findings.
        const std::string one = std::string("1 ") + seed.severity;
        // The summary uses the singular for one and the plural for zero: a warning seed expects "0
        // errors, 1 warning, 0 notes".
        const std::string counts = std::string(seed.severity) == "error"     ? one + ", 0 warnings, 0 notes"
                                   : std::string(seed.severity) == "warning" ? "0 errors, " + one + ", 0 notes"
                                                                             : "0 errors, 0 warnings, " + one;
        const std::string clean = "0 errors, 0 warnings, 0 notes";
        // The document without the seed must show zeros, so a finding counted for the wrong
        // document fails here. The line break at the end makes sure that nothing follows the
        // counts.
        EXPECT_NE(std::string::npos, r.out.find(std::string(kStyle) + ": " + (seed.inStyle ? counts : clean) + "\n"))
            << seed.fault << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find(std::string(kDiversity) + ": " + (seed.inStyle ? clean : counts) + "\n"))
            << seed.fault << "\n" << r.out;
    }
}

TEST_F(StyleCheck, MoreElementsThanARestartedControllerHoldsIsReportedOnce) {
    // Every key of the table once (the placeholders 10 and 11, which the
    // adjustment removes, left out), then brightness again up to 140
    // elements; the clean fixture merges to 13.
    std::string params;
    // Runs along with the elements of the merged document that have an id and a value, starting
    // from the 13 of the clean fixture.
    size_t total = 13;
    for (const KeyInfo& info : keyTable()) {
        // The quotes are part of the search text, so that id 34 is not taken to be present because
        // of an id such as 340.
        const std::string id = "id=\"" + std::to_string(info.key) + "\"";
        if (info.key == 10 || info.key == 11 || style.find(id) != std::string::npos ||
            diversity.find(id) != std::string::npos)
            continue;
        // The value is needed: elements count towards the limit by having both id and value, and
        // an id without a value would be a finding of its own.
        params += "<param " + id + " value=\"0\"/>\n";
        ++total;
    }
    // Fills up to 140 whatever the size of the key table: a total of 100 would give 40 duplicates.
    // The subtraction is unsigned, so the total must not exceed 140. At least two duplicates are
    // needed as well, because elements 139 and 140, the ones beyond 138, are expected to be id 34.
    const size_t duplicates = 140 - total;
    for (size_t i = 0; i < duplicates; ++i) params += "<param id=\"34\" value=\"1\"/>\n";
    const std::string more = "<tab key=\"more\">\n" + params + "</tab>\n</style>";
    style.replace(style.find("</style>"), strlen("</style>"), more);
    write();
    Outcome r = run(fixtureOptions());
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(1u, count(r.out, "elements with id and value, a restarted controller holds 138: id 34 and the 1 after it are dropped")) << r.out;
    EXPECT_EQ(1u, count(r.out, "140 elements")) << r.out;
    EXPECT_EQ(duplicates, count(r.out, "duplicate id 34 (first at line 15)")) << r.out;
    // One finding for each duplicate and a single one for the limit, even though two elements lie
    // beyond it.
    EXPECT_EQ(duplicates + 1, findings(r.out).size()) << r.out;
}

TEST_F(StyleCheck, BadInputGivesOneLineNamingItAndStatus2) {
    // Valid documents are in place first, so that a refusal comes from the one option a case
    // changes.
    write();
    testfs::writeFile("/tmp/check/broken.xml", "<style>\n<tab key=\"a\">\n</style>\n");
    testfs::writeFile("/tmp/check/isp-bad.conf", "dynamic 49\n");
    // The text in line is the start of the message after the command's prefix. The change works on
    // the fixture options; "missing device" and "nothing to check" replace them as a whole, so
    // that no style is left over.
    struct Case { const char* what; std::function<void(StyleCheckOptions&)> change; const char* line; };
    const Case cases[] = {
        {"missing style", [](StyleCheckOptions& o) { o.style = "/tmp/check/none.xml"; }, "/tmp/check/none.xml: cannot read"},
        {"broken style", [](StyleCheckOptions& o) { o.style = "/tmp/check/broken.xml"; }, "/tmp/check/broken.xml:3: malformed XML"},
        {"broken diversity", [](StyleCheckOptions& o) { o.diversity = "/tmp/check/broken.xml"; }, "/tmp/check/broken.xml:3: malformed XML"},
        {"malformed detail", [](StyleCheckOptions& o) { o.detail = "(max_scheme=4)isInfrared=1"; }, "--detail: malformed detail text"},
        {"missing detail file", [](StyleCheckOptions& o) { o.detailGiven = false; o.detailFile = "/tmp/check/detail"; }, "/tmp/check/detail: cannot read"},
        {"broken ISP configuration", [](StyleCheckOptions& o) { o.isp = "/tmp/check/isp-bad.conf"; }, "/tmp/check/isp-bad.conf:1"},
        {"missing device", [](StyleCheckOptions& o) { o = StyleCheckOptions(); o.device = "/tmp/check/nodevice"; }, "no sample device at /tmp/check/nodevice: no such folder"},
        {"nothing to check", [](StyleCheckOptions& o) { o = StyleCheckOptions(); }, "give --device"},
        {"two detail texts", [](StyleCheckOptions& o) { o.detailFile = "/tmp/check/detail"; }, "give --detail or --detail-file, not both"},
    };
    // The file /tmp/check/detail must not exist during this loop, since "missing detail file"
    // relies on that. It is therefore written only afterwards.
    for (const Case& c : cases) {
        StyleCheckOptions options = fixtureOptions();
        c.change(options);
        Outcome r = run(options);
        EXPECT_EQ(2, r.status) << c.what;
        EXPECT_EQ("", r.out) << c.what;
        // One line break in the error text means one finished line, so a second message or a usage
        // text would fail.
        EXPECT_EQ(1u, count(r.err, "\n")) << c.what << ": " << r.err;
        EXPECT_EQ(0u, r.err.find(std::string("torvane style-check: ") + c.line)) << c.what << ": " << r.err;
    }

    // A detail file holds the text, surrounding blanks allowed.
    testfs::writeFile("/tmp/check/detail", std::string("  ") + kDetail + "\n");
    StyleCheckOptions options = fixtureOptions();
    options.detailGiven = false;
    options.detailFile = "/tmp/check/detail";
    EXPECT_EQ(0, run(options).status);
}

}  // namespace

void fifoAt(const std::string& path) {
    // mkfifo fails when the name already exists, so the installed file has to go first.
    testfs::removeFile(path);
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600)) << path;
}

// The inputs of a device tree at the device paths, as torvane web reads the
// documents in force: each fault names its file, and its line where it has one.
TEST_F(StyleCheck, DeviceInputsNameTheFaultyFileAndLine) {
    const std::string module = kModuleConfigFile;
    const std::string diversity = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string file;
        // 0 stands for a fault that has no line, such as a file of the wrong kind.
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"malformed detail", [&] {
             std::string text = testfs::readFile(module);
             // 14 is the length of "(max_scheme=4)". Only its parentheses are dropped, so the file
             // stays readable as XML and the fault lies in the detail text.
             testfs::writeFile(module, text.replace(text.find("(max_scheme=4)"), 14, "max_scheme=4"));
         }, module, 0, "malformed detail text"},
        {"broken diversity", [&] { testfs::writeFile(diversity, "<A x=\"1\">\n<Delete tab_key=\"lens\">\n</A>\n"); },
         diversity, 3, "malformed XML"},
        {"missing machine information", [] { testfs::removeFile(kMachineInfoFile); },
         kMachineInfoFile, 0, "cannot read machine information"},
        // Names that are not regular files are refused, never waited on.
        {"a FIFO at the style", [] { fifoAt("/hd1/moduleConfig/sensorConfig/style/Style.xml"); },
         "/hd1/moduleConfig/sensorConfig/style/Style.xml", 0, "not a regular file"},
        {"a FIFO at the module configuration", [&] { fifoAt(module); }, module, 0, "not a regular file"},
        {"a FIFO at the machine information", [] { fifoAt(kMachineInfoFile); }, kMachineInfoFile, 0,
         "not a regular file"},
        {"a folder at the diversity document", [&] {
             testfs::removeFile(diversity);
             // A folder cannot be created while a file of that name exists, hence the removal
             // before it.
             std::filesystem::create_directory(diversity);
         }, diversity, 0, "not a regular file"},
    };
    for (const Case& c : cases) {
        // What the case before left at a file's name goes first.
        for (const std::string& path : {module, diversity, std::string(kMachineInfoFile),
                                        std::string("/hd1/moduleConfig/sensorConfig/style/Style.xml")})
            std::filesystem::remove_all(path);
        // Installing after the removal gives each case a complete device tree, in which its own
        // change is the only fault.
        testfs::installDevice("camera");
        StyleInputs inputs;
        StyleInputFault fault;
        // The intact tree must be readable first. Otherwise the failure expected after the change
        // could have another cause.
        ASSERT_TRUE(readDeviceStyleInputs("", 1, inputs, fault)) << fault.text();
        EXPECT_EQ("/hd1/moduleConfig/sensorConfig/style/Style.xml", inputs.stylePath);
        EXPECT_EQ(diversity, inputs.diversityPath);
        EXPECT_EQ("(max_scheme=4)(isInfrared=1)(lens=motor)(sensor_num=1)", inputs.detail);
        c.change();
        // The same fault object is used again, so the checks below also show that the failed call
        // filled it in.
        EXPECT_FALSE(readDeviceStyleInputs("", 1, inputs, fault)) << c.what;
        EXPECT_EQ(c.file, fault.file) << c.what;
        EXPECT_EQ(c.line, fault.line) << c.what;
        EXPECT_NE(std::string::npos, fault.message.find(c.message)) << c.what << ": " << fault.text();
    }
}

// A device folder's malformed detail text is named by its module
// configuration, the file that holds it (not by --detail, which was not given).
TEST_F(StyleCheck, ADevicesMalformedDetailNamesItsModuleConfiguration) {
    // A copy is damaged here, because the sample device in the source tree must stay as it is for
    // the other tests.
    const std::string device = "/tmp/check/device";
    std::filesystem::create_directories(device);
    std::filesystem::copy(std::string(TORVANE_SOURCE_DIR) + "/device/camera", device,
                          std::filesystem::copy_options::recursive);
    // The constant is an absolute device path, so appending it to the folder gives the file inside
    // the copy.
    const std::string module = device + kModuleConfigFile;
    std::string text = testfs::readFile(module);
    testfs::writeFile(module, text.replace(text.find("(max_scheme=4)"), 14, "max_scheme=4"));
    StyleCheckOptions options;
    options.device = device;
    Outcome r = run(options);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0u, r.err.find("torvane style-check: " + module + ": malformed detail text")) << r.err;
}
