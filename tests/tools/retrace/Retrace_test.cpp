// Trace and retrace: sessions of the emulated camera traced by the library
// itself retrace identically, on every sample device, with two channels
// switching on their own and across a factory reset, a reload and a
// restart; a build of the library with a planted change shows it at the
// first call it touches; a trace that is cut, at its cap, stopped by a full
// disk or refused for a linked folder stays usable; a trace that cannot be
// used is refused with its file and line before anything starts.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Command.h"
#include "support/DeviceFs.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = TORVANE_SOURCE_DIR;

std::string tool(const std::string& args) {
    return std::string(TORVANE_TEST_EMULATOR " " TORVANE_TOOL " ") + args + " 2>&1";
}

bool crossCompiled() { return std::string(TORVANE_TEST_EMULATOR).find_first_not_of(' ') != std::string::npos; }

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The one trace file of folder ("" when there is none or more than one).
std::string traceIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        if (it->path().extension() == ".trace") found.push_back(it->path().string());
    return found.size() == 1 ? found[0] : "";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RetraceTest : public DeviceFsTest {
protected:
    // A session of device on script with the trace switch on, its sensor
    // threads stepped as while recording (so the trace holds no overlaps);
    // the trace file.
    std::string traceSession(const std::string& device, const std::string& script, const std::string& extra = "") {
        const std::string run = "/tmp/retrace-" + device + "-" + std::to_string(m_nRuns++);
        testfs::CommandResult r = testfs::runCommand(
            tool("emu --device " + device + " --fresh --state " + run + "/state --trace " + run + "/trace --record " +
                 run + "/session.rec --script " + testfs::shellQuoted(script) + " " + extra));
        EXPECT_NE(std::string::npos, r.output.find("[emu] traced into " + run + "/trace")) << r.output;
        return traceIn(run + "/trace");
    }
    int m_nRuns = 0;
};

TEST_F(RetraceTest, SessionsOfEverySampleDeviceRetraceIdentically) {
    struct Case {
        const char* device;
        std::string script;
        std::vector<std::string> holds;   // texts the trace must hold
    };
    const std::string emu = kSource + "/tests/tools/emu/";
    const Case cases[] = {
        // The schedule, a reload, a factory reset (its shell command and the
        // start-up inside it) and restarts.
        {"camera", emu + "camera.script",
         {" resetToLastParameters", " resetParameters", "system \"rm -rf /mnt/mtd/code/config*/sensor*\"",
          "save \"/mnt/mtd/code/config_file/sensor0.cfg\"", "clock "}},
        {"lpr", emu + "lpr.script", {" init "}},
        {"dome", emu + "dome.script", {" init "}},
        {"thermal", emu + "thermal.script", {" c2 "}},
        // Two channels, one switched by day/night, one by the schedule.
        {"thermal", kSource + "/tests/tools/retrace/two-channels.script",
         {"isp ch1 153 get 0 : 1 -> 0", "pass ", " c2 ", "clock "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.script);
        const std::string trace = traceSession(c.device, c.script);
        ASSERT_FALSE(trace.empty());
        struct stat info;
        ASSERT_EQ(0, stat(trace.c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 0777);
        const std::string text = readWhole(trace);
        EXPECT_EQ(0u, text.find("torvane-trace 1\n"));
        for (const std::string& hold : c.holds) EXPECT_NE(std::string::npos, text.find(hold)) << hold;
        testfs::CommandResult r = testfs::runCommand(tool("retrace " + trace));
        EXPECT_EQ(0, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(" identical, 0 differ\n")) << r.output;
    }
}

TEST_F(RetraceTest, ChannelAndJsonChooseWhatIsRetracedAndHowItIsShown) {
    const std::string trace = traceSession("thermal", kSource + "/tests/tools/retrace/two-channels.script");
    ASSERT_FALSE(trace.empty());
    testfs::CommandResult all = testfs::runCommand(tool("retrace " + trace + " --json"));
    testfs::CommandResult one = testfs::runCommand(tool("retrace " + trace + " --channel 2 --json"));
    EXPECT_EQ(0, all.status) << all.output;
    EXPECT_EQ(0, one.status) << one.output;
    EXPECT_EQ(0u, all.output.find("{\"trace\": ")) << all.output;
    EXPECT_NE(std::string::npos, one.output.find("\"differing\": 0")) << one.output;
    // Channel 2's records alone: fewer than both channels'.
    auto records = [](const std::string& json) { return atoi(json.c_str() + json.find("\"records\": ") + 11); };
    EXPECT_LT(records(one.output), records(all.output));
    EXPECT_GT(records(one.output), 0);
}

// A planted change in another build of the library, retraced with
// --library: the first difference is the first call the change touches.
TEST_F(RetraceTest, APlantedChangeShowsAtTheFirstCallItTouches) {
    if (crossCompiled()) GTEST_SKIP() << "--library runs the command again with the build preloaded, natively only";
    struct Case {
        const char* what;
        const char* library;
        const char* device;
        std::string script;
        std::string touched;   // the first item of the trace the change alters
    };
    const Case cases[] = {
        {"a key sent with another value", TORVANE_PLANTED_VALUE_LIBRARY, "camera", kSource + "/tools/emu/demo.script",
         "isp ch0 34 set "},
        {"a switch one pass late", TORVANE_PLANTED_LATE_LIBRARY, "thermal",
         kSource + "/tests/tools/retrace/two-channels.script", "isp ch1 153 get 0 : 1 -> 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string trace = traceSession(c.device, c.script);
        ASSERT_FALSE(trace.empty());
        // The line of the first item the change touches.
        std::vector<std::string> lines = linesOf(readWhole(trace));
        size_t touched = 0;
        while (touched < lines.size() && lines[touched].compare(0, c.touched.size(), c.touched) != 0) ++touched;
        ASSERT_LT(touched, lines.size());
        // Two builds of the library are loaded, the preloaded one in front:
        // an address-sanitized build would take their globals for one
        // defined twice.
        testfs::CommandResult r = testfs::runCommand("ASAN_OPTIONS=detect_odr_violation=0 " +
                                                     tool("retrace " + trace + " --library " + c.library));
        EXPECT_EQ(1, r.status) << r.output;
        // The first difference reported is at that line, the traced item
        // beside what the changed build did.
        std::vector<std::string> report = linesOf(r.output);
        ASSERT_GE(report.size(), 3u) << r.output;
        EXPECT_EQ(0u, report[0].find(trace + ":" + std::to_string(touched + 1) + ": ")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("  expected: " + lines[touched] + "\n")) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find(" 0 differ\n")) << r.output;
        // The same trace against the library as built: identical.
        EXPECT_EQ(0, testfs::runCommand(tool("retrace " + trace)).status);
    }
}

// why --trace: each switch with the rule and the world that made it.
TEST_F(RetraceTest, WhyExplainsEachSwitchOfTheTrace) {
    const std::string trace = traceSession("thermal", kSource + "/tests/tools/retrace/two-channels.script");
    ASSERT_FALSE(trace.empty());
    testfs::CommandResult r = testfs::runCommand(tool("why --trace " + trace));
    EXPECT_EQ(0, r.status) << r.output;
    for (const char* fact : {"rule: day/night, scheme 0 by day and 1 otherwise; the ISP reports state 1 (night)",
                             "device clock 08:00: inside the window", "scheme due: 1, the sensor thread's next pass",
                             "device clock 18:00: at or after the end of the window", ": call ", ": pass ",
                             "nothing sent", " scheme switches in "})
        EXPECT_NE(std::string::npos, r.output.find(fact)) << fact << "\n" << r.output;
    testfs::writeFile("/tmp/bad.trace", "torvane-trace 1\ncall 1 c1 t1 init\nstart 1 1\nend 2\n");
    testfs::CommandResult bad = testfs::runCommand(tool("why --trace /tmp/bad.trace"));
    EXPECT_EQ(2, bad.status) << bad.output;
    EXPECT_NE(std::string::npos, bad.output.find("torvane why: /tmp/bad.trace:2: the arguments of init")) << bad.output;
}

// torvane web --trace: the page's camera traces as the prompt's does.
TEST_F(RetraceTest, TheWebPageTracesItsCameraToo) {
#ifndef TORVANE_WITH_WEB
    GTEST_SKIP() << "built without the web page";
#endif
    const std::string run = "/tmp/web-trace";
    testfs::CommandResult r = testfs::runCommand(
        "(" + tool("web --device camera --fresh --state " + run + "/state --trace " + run + "/trace --port 0") +
        " > " + run + ".log) & pid=$!; for i in $(seq 600); do grep -q 'open http' " + run +
        ".log 2>/dev/null && break; sleep 0.1; done; kill -TERM $pid; wait $pid; cat " + run + ".log");
    EXPECT_NE(std::string::npos, r.output.find("[emu] traced into " + run + "/trace")) << r.output;
    const std::string trace = traceIn(run + "/trace");
    ASSERT_FALSE(trace.empty()) << r.output;
    EXPECT_NE(std::string::npos, readWhole(trace).find(" uinit\n"));
    testfs::CommandResult retrace = testfs::runCommand(tool("retrace " + trace));
    EXPECT_NE(std::string::npos, retrace.output.find(" records, ")) << retrace.output;
}

TEST_F(RetraceTest, AnUnusableTraceIsRefusedWithFileAndLineAndNothingStarts) {
    const std::string good = traceSession("camera", kSource + "/tools/emu/demo.script");
    ASSERT_FALSE(good.empty());
    const std::vector<std::string> lines = linesOf(readWhole(good));
    auto withLine = [&](size_t line, const std::string& text) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) out += (i + 1 == line ? text : lines[i]) + "\n";
        return out;
    };
    struct Case {
        const char* what;
        std::string content;
        std::string args;
        std::string message;   // after "FILE:"
    };
    const Case cases[] = {
        {"not a trace", "hello\n", "", "1: not a trace"},
        {"another version", withLine(1, "torvane-trace 9"), "", "1: trace version 9 is not known"},
        {"an item that does not parse", withLine(5, "start one"), "", "5: cannot read the item"},
        {"an ISP item without its status", withLine(9, "isp ch0 4112 get 0 : 1 ->"), "", "9: cannot read the item"},
        {"a quote not closed", withLine(6, "file \"/mnt/mtd/sign/Debug.sign"), "", "6: cannot read the line"},
        {"a host call the library lacks", withLine(4, "call 1 c1 t1 reboot"), "", "4: \"reboot\" is not a host call"},
        {"arguments that are not the parameters", withLine(4, "call 1 c1 t1 init x"), "",
         "4: the arguments of init do not read as"},
        {"no controller of the channel", readWhole(good), " --channel 7", "no controller of channel 7 started"},
        {"an empty file", "", "", "0: empty file"},
    };
    const std::string file = "/tmp/broken.trace";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::writeFile(file, c.content);
        testfs::CommandResult r = testfs::runCommand(tool("retrace " + file + c.args));
        EXPECT_EQ(2, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("torvane retrace: " + file + ":")) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.message)) << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("retrace of ")) << r.output;
    }
    testfs::CommandResult missing = testfs::runCommand(tool("retrace /tmp/no-such.trace"));
    EXPECT_EQ(2, missing.status) << missing.output;
    EXPECT_NE(std::string::npos, missing.output.find("/tmp/no-such.trace:0: cannot read the trace")) << missing.output;
}

// A power cut in the middle of a record: the trace reads, and retraces, up
// to its last whole record.
TEST_F(RetraceTest, ATraceCutInTheMiddleOfARecordRetracesUpToItsLastWholeRecord) {
    const std::string good = traceSession("camera", kSource + "/tools/emu/demo.script");
    ASSERT_FALSE(good.empty());
    const std::string text = readWhole(good);
    // Inside a record of the second half, in the middle of a line.
    size_t cut = text.find("\nisp ", text.size() / 2) + 8;
    const std::string file = "/tmp/cut.trace";
    testfs::writeFile(file, text.substr(0, cut));
    testfs::CommandResult r = testfs::runCommand(tool("retrace " + file));
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("the trace ends inside a record; retraced up to line ")) << r.output;
    testfs::CommandResult whole = testfs::runCommand(tool("retrace " + good));
    auto records = [](const std::string& out) { return atoi(out.c_str() + out.find(": ", out.find("retrace of ")) + 2); };
    EXPECT_LT(records(r.output), records(whole.output));
}

// The switch file's folder and cap, as an operator writes them into the
// camera's flash (here a fresh state folder of the emulator).
class TraceSwitchTest : public RetraceTest {
protected:
    const std::string m_strState = "/tmp/switch-state";
    void freshState() {
        testfs::CommandResult r =
            testfs::runCommand(tool("emu --device camera --fresh --state " + m_strState + " --script /dev/null"));
        ASSERT_TRUE(fs::is_directory(m_strState + "/mnt/mtd")) << r.output;
    }
    void writeSwitch(const std::string& content) {
        testfs::writeFile(m_strState + "/mnt/mtd/sign/Trace.sign", content);
    }
    testfs::CommandResult run(const std::string& script, const std::string& prefix = "") {
        return testfs::runCommand(prefix + tool("emu --device camera --state " + m_strState +
                                                " --record /tmp/s.rec --script " + testfs::shellQuoted(script)));
    }
    // The session's recording without its clocks (the time of the run).
    std::string session() {
        std::string text;
        for (const std::string& line : linesOf(readWhole("/tmp/s.rec"))) {
            size_t clock = line.find(" clock ");
            text += (clock == std::string::npos ? line : line.substr(0, clock) + line.substr(clock + 15)) + "\n";
        }
        return text;
    }
    std::string errorLog() { return readWhole(m_strState + "/mnt/mtd/log/SensorError.log"); }
};

// At its cap the trace drops the passes that changed nothing, oldest first,
// keeps the start-up, every host call and the switch, and retraces
// identically.
TEST_F(TraceSwitchTest, ATraceAtItsCapDropsIdlePassesAndStillRetraces) {
    const size_t capKiB = 64;
    freshState();
    writeSwitch("/mnt/mtd/trace\n" + std::to_string(capKiB) + "\n");
    testfs::CommandResult r = run(kSource + "/tests/tools/retrace/cap.script");
    const std::string trace = traceIn(m_strState + "/mnt/mtd/trace");
    ASSERT_FALSE(trace.empty()) << r.output;
    const std::string text = readWhole(trace);
    EXPECT_LE(text.size(), capKiB * 1024);
    EXPECT_NE(std::string::npos, text.find("\ndropped ")) << text.substr(0, 300);
    for (const char* kept : {" init ", " setParamMode ", " flush", "isp ch0 153 get 0 : 1 -> 0", " uinit"})
        EXPECT_NE(std::string::npos, text.find(kept)) << kept;
    testfs::CommandResult retrace = testfs::runCommand(tool("retrace " + trace));
    EXPECT_EQ(0, retrace.status) << retrace.output;
    EXPECT_NE(std::string::npos, retrace.output.find(" passes were dropped for the trace's cap")) << retrace.output;
}

// A switch file naming a link, or a disk that fills up: the trace refuses or
// stops with one assertion report, and the camera runs on exactly as without
// a trace.
TEST_F(TraceSwitchTest, ALinkedFolderOrAFullDiskStopsTheTraceNeverTheCamera) {
    const std::string script = kSource + "/tools/emu/demo.script";
    freshState();
    testfs::CommandResult plain = run(script);
    const std::string expected = session();
    struct Case {
        const char* what;
        std::string folder;
        std::string prefix;      // of the shell line
        std::string report;
        bool traced;             // a trace file is left
    };
    const Case cases[] = {
        {"a folder that is a link", "/mnt/mtd/linked", "", "trace stopped: the trace folder is a link", false},
        // Files beyond 64 KiB cannot be written: the trace outgrows it.
        {"a full disk", "/mnt/mtd/full", "trap '' XFSZ; ulimit -f 128; ",
         "trace stopped: the trace file cannot be written (disk full or failing)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshState();
        const std::string real = m_strState + "/mnt/mtd/real";
        fs::create_directories(real);
        fs::create_symlink(real, m_strState + "/mnt/mtd/linked");
        writeSwitch(c.folder + "\n");
        testfs::CommandResult r = run(script, c.prefix);
        EXPECT_EQ(plain.status, r.status) << r.output;
        // The session did what it does without the trace.
        EXPECT_EQ(expected, session());
        const std::string log = errorLog();
        size_t first = log.find(c.report);
        EXPECT_NE(std::string::npos, first) << log;
        EXPECT_EQ(std::string::npos, log.find("trace stopped", first + 1)) << log;
        EXPECT_TRUE(fs::is_empty(real));
        const std::string trace = traceIn(m_strState + c.folder);
        EXPECT_EQ(c.traced, !trace.empty());
        if (trace.empty()) continue;
        // What was written reads up to its last whole record, and retraces.
        const std::string text = readWhole(trace);
        EXPECT_LE(text.size(), 64u * 1024);
        EXPECT_EQ('\n', text.back());
        EXPECT_EQ(0, testfs::runCommand(tool("retrace " + trace)).status);
    }
}

}  // namespace
