// torvane probe: every sample device probes clean; each ISP fault and each
// device-file fault is named in a FAIL line with exit status 1; --write puts
// back every value it touched, also when SIGINT arrives in the middle.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "probe/Probe.h"
#include "probe/Report.h"
#include "files/SchemeDump.h"
#include "files/StyleCheck.h"
#include "files/StyleCheckRules.h"
#include "config/sensor.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

// Rewritten by each loadIsp call, so it only ever holds the statements of the latest one.
const char kFaultConfig[] = "/tmp/fault.conf";
const char kStyle[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";

// One finished run: the exit status beside the whole report text, so that a failed expectation can
// print the report it judged.
struct Outcome {
    int status;
    std::string out;
};

// Runs the checks inside the test process, not as a command. That is what lets a test load
// simulator faults first and read the simulator's call log afterwards.
Outcome probe(ProbeOptions options) {
    std::ostringstream out;
    int status = runProbeChecks(options, out);
    return {status, out.str()};
}

// Only lines with FAIL at the very start count. A line shorter than five characters simply
// compares unequal, so empty lines need no check of their own.
std::vector<std::string> failLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 5, "FAIL ") == 0) lines.push_back(line);
    return lines;
}

// The statements go under a channel 0 header, several of them separated by newlines. A failed
// ASSERT here leaves only this helper: the test is marked failed but its body runs on.
void loadIsp(const std::string& statements) {
    testfs::writeFile(kFaultConfig, "channel 0\n" + statements + "\n");
    std::string error;
    ASSERT_TRUE(ispsim::loadConfig(kFaultConfig, &error)) << error;
}

// The camera's factory set as the library derives it from the installed documents.
std::vector<KeyVal> factorySet() {
    StyleInputs inputs;
    inputs.stylePath = kStyle;
    inputs.diversityPath = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";
    inputs.styleText = testfs::readFile(inputs.stylePath);
    inputs.diversityText = testfs::readFile(inputs.diversityPath);
    // Spelled out here, not read from the installed module file. The scheme rows below measure the
    // probe's own factory set against this one, so the two have to agree on this text.
    inputs.detail = "(max_scheme=4)(isInfrared=1)(lens=motor)(sensor_num=1)";
    return checkStyle(inputs).factory;
}

// The records exactly as they lie in memory, without header or separator. Appending "abc" to the
// result therefore leaves three bytes over after the last whole record, which is how the size
// fault is made.
std::string bytesOf(const std::vector<KeyVal>& records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(KeyVal));
}

void writeScheme(const std::string& bytes) { testfs::writeFile("/mnt/mtd/code/config_file/sensor0.cfg", bytes); }

// Changes the first occurrence only, so one closing tag or one id is damaged and the rest of the
// document stays as it was. The ASSERT catches a text that is no longer there, when the fault
// would not be planted at all.
void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testfs::readFile(path);
    size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << path << " has no " << from;
    testfs::writeFile(path, text.replace(at, from.size(), to));
}

// depth elements, each inside the one before.
std::string nested(int depth) {
    // All opening tags come before all closing ones, so the result is well formed and only its
    // depth can be objected to: depth 2 gives <n><n></n></n>.
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<n>";
    for (int i = 0; i < depth; ++i) text += "</n>";
    return text;
}

class Probe : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        testfs::installDevice("camera");
    }
};

TEST_F(Probe, InstalledCameraProbesCleanWithAndWithoutWrites) {
    for (bool write : {false, true}) {
        ProbeOptions options;
        options.write = write;
        Outcome r = probe(options);
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_TRUE(failLines(r.out).empty()) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("probe: ")) << r.out;
        // Compares two truth values: the restore line has to be there with writes on and has to be
        // missing with writes off.
        EXPECT_EQ(write, r.out.find("isp.restore: ") != std::string::npos) << r.out;
    }
}

// One row of the fault table. An empty isp text loads no simulator configuration and a null files
// function changes no file, so a row can plant its fault on either side.
struct Fault {
    const char* name;
    const char* isp;            // isp.conf lines, channel 0
    std::function<void()> files;
    bool write;
    std::string line;           // the FAIL line names this
};

TEST_F(Probe, EachFaultIsNamedInAFailLine) {
    // Taken before the loop, while the style documents are still as installed; rows further down
    // damage them.
    const std::vector<KeyVal> factory = factorySet();
    // The edits below reach index 12, so at least 13 records are needed.
    ASSERT_GT(factory.size(), 12u);
    std::vector<KeyVal> swapped = factory;
    // Same keys, same values and same count, so the order is the only thing wrong.
    std::swap(swapped[10], swapped[11]);
    std::vector<KeyVal> unknown = factory;
    // The index chosen here is the one the expected text names as record 12.
    unknown[12].key = 9999;
    std::vector<KeyVal> window = factory;
    window[1].value = 25;        // start hour after 24:00
    const std::vector<KeyVal> shorter(factory.begin(), factory.end() - 1);
    // Expected texts follow from the planted numbers: command 34 holds 50 and the SET offset is 3,
    // so the GET after it answers 53. The file functions capture the local vectors by reference,
    // so the table must not outlive this test body.
    const Fault faults[] = {
        {"list over 16", "fault listcount 20", nullptr, false, "isp.list: the command list counts 20 commands, its record holds 16"},
        {"unknown listed command", "dynamic 9999 0 1,2", nullptr, false, "isp.list: listed command 9999 is not a key"},
        {"too many items", "fault items 49 70", nullptr, false, "range of 49 (KEY_MAX_SHUTTER): counts 70 items, its record holds 64"},
        {"default outside items", "dynamic 49 99 1,2,3", nullptr, false, "range of 49 (KEY_MAX_SHUTTER): default 99 is not among its 3 items"},
        {"duplicate item", "dynamic 82 1 1,2,2,3,2", nullptr, false, "range of 82 (KEY_IRIS_POSITION): item 2 is listed more than once"},
        {"failing GET", "fail 34 -5 1", nullptr, false, "isp.get: GET of 34 (KEY_BRIGHTNESS) failed with status -5"},
        {"failing sensor check", "fail 2816 -7", nullptr, false, "sensor check read (2816) failed with status -7"},
        {"unterminated version", "fault version-unterminated", nullptr, false, "isp.version: the version text is not terminated within its 50 bytes"},
        {"SET that does not stick", "value 34 50\nfault set-offset 34 3", nullptr, true, "isp.set: SET of 34 (KEY_BRIGHTNESS) to 50 did not stick: the GET after it answers 53"},
        {"CORRECT outside the list", "fault correct 49 99", nullptr, true, "isp.correct: CORRECT of 49 (KEY_MAX_SHUTTER) with 19 answered 99, not one of its items"},
        {"slow command", "slow 34 150", nullptr, false, "isp.timing: GET of 34 (KEY_BRIGHTNESS) took"},
        {"device type", "", [] { replaceInFile(kMachineInfoFile, "deviceType=1", "deviceType=99"); }, false,
         "files.machine: device type 99, hardware model \"TVC-2120\": the type is not accepted by the style table"},
        {"malformed detail", "", [] { replaceInFile(kModuleConfigFile, "(max_scheme=4)", "max_scheme=4"); }, false,
         "files.module: /hd1/moduleConfig/moduleConfig.xml: malformed detail text"},
        {"malformed style", "", [] { replaceInFile(kStyle, "</", "<"); }, false, "files.style: " + std::string(kStyle) + ":"},
        {"style nested too deep", "", [] { replaceInFile(kStyle, "</", nested(100) + "</"); }, false,
         "elements deep; the library refuses documents nested deeper than 64"},
        {"style id not a key", "", [] { replaceInFile(kStyle, "id=\"34\"", "id=\"9998\""); }, false,
         "is not a key of the key table"},
        {"duplicate style id", "", [] { replaceInFile(kStyle, "id=\"2337\"", "id=\"34\""); }, false, "duplicate id 34"},
        {"factory key without an answer", "fail 2337 -9 1", nullptr, false,
         "files.keys: key 2337 (KEY_SATURATION) of the factory set: its command 2337 does not answer a GET"},
        {"scheme size", "", [&] { writeScheme(bytesOf(factory) + "abc"); }, false, "is not a multiple of 8"},
        {"scheme key unknown", "", [&] { writeScheme(bytesOf(unknown)); }, false, "record 12: key 9999 is not in the key table"},
        {"scheme daily window", "", [&] { writeScheme(bytesOf(window)); }, false, "invalid daily window"},
        {"scheme shorter than the factory set", "", [&] { writeScheme(bytesOf(shorter)); }, false,
         " records, the factory set has " + std::to_string(factory.size())},
        {"scheme keys out of order", "", [&] { writeScheme(bytesOf(swapped)); }, false, "keys out of the factory order"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // The fixture has already run this once before the body. It is repeated for each row so
        // that the camera is installed again before the next fault is planted.
        SetUp();
        if (*fault.isp) loadIsp(fault.isp);
        if (fault.files) fault.files();
        ProbeOptions options;
        options.write = fault.write;
        Outcome r = probe(options);
        EXPECT_EQ(PROBE_EXIT_FAIL, r.status) << r.out;
        // Counts the FAIL lines holding the expected text and wants exactly one: none means the
        // fault was missed, two that it was reported twice. Other FAIL lines may stand beside it.
        int named = 0;
        for (const std::string& line : failLines(r.out)) named += line.find(fault.line) != std::string::npos;
        EXPECT_EQ(1, named) << r.out;
    }
}

// What a GET answers for every plain-value command the probe reads.
std::map<u32, int32_t> ispValues() {
    // The commands are collected completely before the first GET below is sent, and the set asks
    // each one once however often it was logged.
    std::set<u32> commands;
    for (const ispsim::Call& call : ispsim::callLog())
        if (call.opt == IA_CMD_OPT_GET && call.words.size() == 1) commands.insert(call.cmd);
    std::map<u32, int32_t> values;
    for (u32 cmd : commands) {
        int32_t value = 0;
        EXPECT_EQ(0, ia_ioctrl_v2(0, cmd, IA_CMD_OPT_GET, &value)) << cmd;
        values[cmd] = value;
    }
    return values;
}

TEST_F(Probe, WritesPutEveryValueBackAlsoWhenInterrupted) {
    // The slow command holds each of its calls long enough for the
    // interrupter to see it logged and signal before the SET checks end, on
    // a loaded machine too; the time limit is raised to match.
    loadIsp("value 34 61\nvalue 2337 12\nslow 2353 300");
    ProbeOptions readOnly;
    readOnly.slowMs = 10000;
    ProbeOptions options = readOnly;
    options.write = true;
    // The values before: a read-only probe asks every command.
    ASSERT_EQ(0, probe(readOnly).status);
    // Depends on the probe just run, whose logged GETs tell ispValues which commands to ask. Later
    // comparisons cover the set of commands as well as their values.
    const std::map<u32, int32_t> before = ispValues();
    ASSERT_FALSE(before.empty());

    Outcome whole = probe(options);
    EXPECT_EQ(0, whole.status) << whole.out;
    EXPECT_EQ(before, ispValues());
    // 61 is the value loaded above, which shows that the comparison works on the configured
    // values.
    EXPECT_EQ(61, before.at(34));

    // The signal once the SET checks are under way (the slow command keeps them busy).
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // The uninterrupted run has already logged a SET of 2353. Left in the log, it would make
        // the interrupter signal at once, before this run reaches its SET checks.
        ispsim::clearLog();
        std::atomic<bool> done(false);
        std::thread interrupter([&done, signal]() {
            while (!done) {
                for (const ispsim::Call& call : ispsim::callLog())
                    if (call.opt == IA_CMD_OPT_SET && call.cmd == 2353) {
                        // Sent to the process as a whole, and once only: the thread returns right
                        // after it.
                        kill(getpid(), signal);
                        return;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        Outcome cut = probe(options);
        // Ends the interrupter even if it never saw the SET. The join has to follow before the
        // scope closes, because the thread uses done by reference and destroying a joinable thread
        // terminates the program.
        done = true;
        interrupter.join();
        // The status carries the signal number on top of the base, so SIGINT (2) and SIGTERM (15)
        // give different statuses.
        EXPECT_EQ(PROBE_EXIT_SIGNAL + signal, cut.status) << cut.out;
        EXPECT_NE(std::string::npos,
                  cut.out.find("interrupted: signal " + std::to_string(signal) + " during the SET checks"))
            << cut.out;
        EXPECT_NE(std::string::npos, cut.out.find("every one put back as found")) << cut.out;
        EXPECT_EQ(before, ispValues());
    }
}

// Needs no device fixture, since every case is expected to be refused for its options alone.
TEST(ProbeInput, UnusableInputIsOneLineAndStatusTwo) {
    struct Case {
        ProbeOptions options;
        const char* line;
    };
    ProbeOptions both, camera, slow, missing;
    both.device = "camera";
    both.root = "/";
    // The first id above the accepted range of 1 to 8.
    camera.cameras = {9};
    slow.slowMs = 0;
    missing.device = "no-such-device";
    const Case cases[] = {
        {both, "give --device or --root, not both"},
        {camera, "--camera 9: camera ids are 1 to 8"},
        {slow, "--slow-ms must be above 0"},
        {missing, "no sample device or folder \"no-such-device\""},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(PROBE_EXIT_INPUT, runProbe(c.options, out, err)) << c.line;
        // A refusal leaves the normal output empty; the message goes to the error stream, where
        // position 0 means that nothing is printed ahead of it.
        EXPECT_EQ("", out.str());
        EXPECT_EQ(0u, err.str().find(std::string("torvane probe: ") + c.line)) << err.str();
    }
}

TEST(ProbeReportForm, JsonCarriesEveryResultEscaped) {
    ProbeReport report;
    report.add(ProbeStatus::Ok, 1, "isp.version", "\"V 1\"");
    report.add(ProbeStatus::Fail, 0, "files.style", "a\\b", {"tab\there"});
    std::ostringstream out;
    report.writeJson(out);
    // Raw strings show the JSON as written, backslashes included. A result added without details
    // still carries an empty list.
    EXPECT_NE(std::string::npos, out.str().find(R"({"status": "ok", "camera": 1, "check": "isp.version", "message": "\"V 1\"", "details": []})"));
    EXPECT_NE(std::string::npos, out.str().find(R"("message": "a\\b", "details": ["tab\u0009here"])"));
    EXPECT_NE(std::string::npos, out.str().find(R"("summary": {"ok": 1, "warn": 0, "fail": 1})"));
}

}  // namespace
