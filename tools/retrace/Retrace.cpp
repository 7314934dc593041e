// torvane retrace: a camera's trace retraced in the sandbox, against the
// library the command runs with or another build of it (--library), with the
// first difference of each record shown in context.
#include "retrace/Retrace.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "camera/Start.h"
#include "common/CommandRegistry.h"
#include "common/JsonText.h"
#include "common/QuietStdout.h"
#include "controller/ISensorController.h"
#include "diag/SensorDebug.h"
#include "diag/TraceItem.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "retrace/RetraceCalls.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace {

const char kRetraceFolder[] = "/tmp/torvane-retrace";
// The retrace's own trace keeps every record.
const char kRetraceCapKiB[] = "1048576";
// Set in the process that --library re-executes with the other build preloaded.
const char kLibraryEnv[] = "TORVANE_RETRACE_LIBRARY";

// --- the stand-ins' answers, from the record being retraced ---

std::mutex g_answerMutex;
const TraceRecord* g_pRecord = NULL;
std::vector<bool> g_used;   // items of the record already answered

// The first item of the record not answered yet for which match is true.
const TraceItemLine* takeItem(const std::function<bool(const TraceItemLine&)>& match) {
    if (g_pRecord == NULL) return NULL;
    for (size_t i = 0; i < g_pRecord->items.size(); ++i) {
        if (g_used[i] || !match(g_pRecord->items[i])) continue;
        g_used[i] = true;
        return &g_pRecord->items[i];
    }
    return NULL;
}

bool answerIsp(int channel, u32 cmd, int opt, void* data, int32_t* status) {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    traceitem::IspItem found;
    const TraceItemLine* item = takeItem([&](const TraceItemLine& line) {
        traceitem::IspItem isp;
        if (line.tokens[0] != "isp" || !traceitem::parseIsp(line.tokens, 1, isp)) return false;
        if (isp.channel != channel || isp.cmd != cmd || isp.opt != opt) return false;
        found = isp;
        return true;
    });
    if (item == NULL) return false;
    // The ISP writes the data of every option but a set.
    if (opt != IA_CMD_OPT_SET) traceitem::storeIspWords(cmd, opt, data, found.after);
    *status = found.status;
    return true;
}

// A shell command: one that failed on the camera fails with its traced
// result and runs not at all; one that succeeded runs in the sandbox (its
// effect on the stored files is the camera's).
bool answerSystem(const char* command, int* result) {
    std::lock_guard<std::mutex> lock(g_answerMutex);
    const std::string quoted = traceitem::quote(command, strlen(command));
    const TraceItemLine* item = takeItem([&](const TraceItemLine& line) {
        return line.tokens[0] == "system" && line.text.compare(7, quoted.size() + 1, quoted + " ") == 0;
    });
    if (item == NULL) return false;
    *result = atoi(item->tokens.back().c_str());
    return *result != 0;
}

// The video module of the camera, as the trace saw it answer: a call that
// an exception left there throws here too.
const char* const kThrew = "threw";
const char* const kThrewText = "the video module threw, as it did on the camera";
class RetraceVideo : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>& streams) override {
        std::lock_guard<std::mutex> lock(g_answerMutex);
        const TraceItemLine* item = takeItem([](const TraceItemLine& line) { return line.tokens[0] == "streams"; });
        if (item == NULL) return 0;
        const std::vector<std::string>& t = item->tokens;
        if (t.size() == 2 && t[1] == kThrew) throw std::runtime_error(kThrewText);
        for (size_t i = 3; i < t.size(); ++i) {
            int rate = 0, encoder = 0, height = 0;
            if (sscanf(t[i].c_str(), "%d,%d,%d", &rate, &encoder, &height) != 3) continue;
            AVStreamParam stream;
            stream.setFrameRate(rate);
            stream.setVideoEncoderType(encoder);
            stream.setVideoHeight(height);
            streams.push_back(stream);
        }
        return atoi(t[1].c_str());
    }
    int notifySensorParam(int channel, int key, int value) override {
        std::lock_guard<std::mutex> lock(g_answerMutex);
        const std::string words = std::to_string(channel) + " " + std::to_string(key) + " " + std::to_string(value);
        const TraceItemLine* item = takeItem([&](const TraceItemLine& line) {
            return line.tokens[0] == "video" && line.text.compare(6, words.size() + 1, words + " ") == 0;
        });
        if (item != NULL && item->tokens.back() == kThrew) throw std::runtime_error(kThrewText);
        return item ? atoi(item->tokens.back().c_str()) : 0;
    }
};

// --- the world before each record ---

void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code code;
    fs::create_directories(fs::path(path).parent_path(), code);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path, bool& present) {
    std::ifstream in(path, std::ios::binary);
    present = static_cast<bool>(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The stored files the record read, as they were on the camera: put in
// place where the sandbox holds something else (what the library saved in
// the retrace stays when it is what the camera read).
void placeFiles(const TraceRecord& record) {
    std::set<std::string> placed;
    for (const TraceItemLine& item : record.items) {
        const std::vector<std::string>& t = item.tokens;
        if (t[0] == "save" || t[0] == "file") {
            // The camera has the folders of the files it reads and writes.
            std::error_code code;
            fs::create_directories(fs::path(t[1]).parent_path(), code);
        }
        if (t[0] != "file" || !placed.insert(t[1]).second) continue;
        bool present = false;
        std::string bytes = readFile(t[1], present);
        if (t[2] == "-" && item.text.size() >= 2 && item.text.compare(item.text.size() - 2, 2, " -") == 0) {
            std::error_code code;
            if (present) fs::remove(t[1], code);
        } else if (!present || bytes != t[2]) {
            writeFile(t[1], t[2]);
        }
    }
}

void setClock(const TraceRecord& record) {
    for (const TraceItemLine& item : record.items)
        if (item.tokens[0] == "clock") {
            hostsim::setDeviceTime(atoi(item.tokens[5].c_str()), atoi(item.tokens[6].c_str()),
                                   atoi(item.tokens[7].c_str()));
            return;
        }
}

// --- comparison ---

// What is compared of a record's first line: the kind, the operation and
// its arguments, without the numbers of record, controller and thread.
std::string comparedHead(const TraceRecord& record) {
    if (record.pass) return "pass";
    std::string text = "call " + record.name;
    size_t at = record.head.find(" " + record.name);
    return at == std::string::npos ? text : "call" + record.head.substr(at);
}

// An item as compared: an assertion without the line of the source, which
// another build may have moved.
std::string comparedItem(const TraceItemLine& item) {
    if (item.tokens[0] != "assert") return item.text;
    size_t colon = item.text.rfind(':');
    return colon == std::string::npos ? item.text : item.text.substr(0, colon);
}

std::string describe(const TraceRecord& r) {
    return r.pass ? "pass " + std::to_string(r.number) + " of c" + std::to_string(r.controller)
                  : "call " + std::to_string(r.number) + " of c" + std::to_string(r.controller) + ": " + r.name;
}

struct Difference {
    const TraceRecord* expected;
    int line;
    std::string after, wanted, got;
    std::string overlap;   // a record of another thread that ran at the same time on the camera
};

// The retrace makes the records one after the other in the order they
// began; two that overlapped on the camera may have seen each other's
// effects in another order.
std::string overlapping(const TraceFile& trace, const TraceRecord& r) {
    for (const TraceRecord& other : trace.records)
        if (&other != &r && other.controller == r.controller && other.thread != r.thread && other.number < r.ended &&
            r.number < other.ended)
            return describe(other);
    return "";
}

bool firstDifference(const TraceRecord& expected, const TraceRecord* actual, Difference& d) {
    std::vector<std::pair<int, std::string>> e, a;
    e.push_back(std::make_pair(expected.line, comparedHead(expected)));
    for (const TraceItemLine& item : expected.items) e.push_back(std::make_pair(item.line, comparedItem(item)));
    if (actual) {
        a.push_back(std::make_pair(0, comparedHead(*actual)));
        for (const TraceItemLine& item : actual->items) a.push_back(std::make_pair(0, comparedItem(item)));
    }
    size_t i = 0;
    while (i < e.size() && i < a.size() && e[i].second == a[i].second) ++i;
    if (i == e.size() && i == a.size()) return false;
    d.expected = &expected;
    d.line = i < e.size() ? e[i].first : expected.line;
    d.after = i > 0 ? e[i - 1].second : "";
    d.wanted = i < e.size() ? e[i].second : "(nothing more)";
    d.got = i < a.size() ? a[i].second : actual ? "(nothing more)" : "(no record: the call made none)";
    return true;
}


// The controllers to retrace: every one, or those of --channel.
std::set<int> chosenControllers(const RetraceOptions& options, const TraceFile& trace) {
    std::set<int> chosen;
    for (const TraceRecord& r : trace.records) {
        int channel = 0;
        bool video = false;
        if (traceStart(r, channel, video) && (options.channel == 0 || channel == options.channel))
            chosen.insert(r.controller);
    }
    return chosen;
}

struct Controller {
    std::unique_ptr<RetraceVideo> video;
    std::unique_ptr<ISensorController> controller;
};

}  // namespace

int prepareRetrace(const RetraceOptions& options, TraceFile& trace, std::string* error) {
    if (!readTrace(options.file, trace, error)) return kRetraceUnusable;
    const std::set<int> chosen = chosenControllers(options, trace);
    if (chosen.empty()) {
        if (error)
            *error = options.file + ":" + std::to_string(trace.lastLine) + ": " +
                     (options.channel ? "no controller of channel " + std::to_string(options.channel) + " started"
                                      : std::string("no controller started (no start-up in the trace)"));
        return kRetraceUnusable;
    }
    std::set<int> started;
    for (const TraceRecord& r : trace.records) {
        if (!chosen.count(r.controller)) continue;
        int channel = 0;
        bool video = false;
        if (traceStart(r, channel, video)) started.insert(r.controller);
        std::string reason;
        if (!started.count(r.controller)) reason = "a record of c" + std::to_string(r.controller) + " before its start-up";
        else if (!r.pass && !makeTracedCall(NULL, r.name, r.args, &reason)) {}
        else continue;
        if (error) *error = options.file + ":" + std::to_string(r.line) + ": " + reason;
        return kRetraceUnusable;
    }
    return 0;
}

int runRetrace(const RetraceOptions& options, const TraceFile& trace, std::ostream& out,
               const RetraceObserver& observer) {
    const std::set<int> chosen = chosenControllers(options, trace);
    sandbox::clean();
    writeFile(traceitem::kTraceSwitchFile, std::string(kRetraceFolder) + "\n" + kRetraceCapKiB + "\n");
    hostsim::reset();
    hostsim::setSleepScale(0);
    hostsim::setSteppedPasses(true);
    ispsim::reset();
    ispsim::setResponder(answerIsp);
    hostsim::setSystemResponder(answerSystem);

    std::map<int, Controller> controllers;
    std::vector<const TraceRecord*> retraced;
    {
        QuietStdout quiet;   // the library's console traces stay off the report
        for (const TraceRecord& r : trace.records) {
            if (!chosen.count(r.controller)) continue;
            retraced.push_back(&r);
            placeFiles(r);
            setClock(r);
            Controller& c = controllers[r.controller];
            int channel = 0;
            bool video = false;
            if (!c.controller && traceStart(r, channel, video)) {
                c.controller.reset(new ISensorController);
                c.controller->setChannelID(channel);
                if (video) {
                    c.video.reset(new RetraceVideo);
                    c.controller->setVideoStreamModule(c.video.get());
                }
            }
            {
                std::lock_guard<std::mutex> lock(g_answerMutex);
                g_pRecord = &r;
                g_used.assign(r.items.size(), false);
            }
            if (observer && c.controller) observer(r, *c.controller);
            if (r.pass) {
                ISensorController* controller = c.controller.get();
                std::thread pass([controller]() { controller->sensorThread(); });
                pass.join();
            } else {
                makeTracedCall(c.controller.get(), r.name, r.args, NULL);
            }
            std::lock_guard<std::mutex> lock(g_answerMutex);
            g_pRecord = NULL;
        }
    }
    // The library's own trace of the retrace, read before the clean-up below
    // adds to it.
    TraceFile actual;
    std::string error;
    const std::string own = std::string(kRetraceFolder) + "/torvane-" + std::to_string(getpid()) + ".trace";
    bool read = readTrace(own, actual, &error);
    {
        // A trace that ends before its controllers' shut-down (cut, or
        // taken while the host ran) leaves them started: stopped here as a
        // host stops them.
        QuietStdout quiet;
        for (std::map<int, Controller>::iterator it = controllers.begin(); it != controllers.end(); ++it) {
            if (it->second.controller) it->second.controller->uinit();
            it->second.controller.reset();
        }
    }
    ispsim::setResponder(NULL);
    hostsim::setSystemResponder(NULL);
    hostsim::setSteppedPasses(false);

    std::vector<Difference> differences;
    for (size_t i = 0; i < retraced.size(); ++i) {
        Difference d;
        if (!firstDifference(*retraced[i], read && i < actual.records.size() ? &actual.records[i] : NULL, d))
            continue;
        d.overlap = overlapping(trace, *retraced[i]);
        differences.push_back(d);
    }
    size_t extra = read && actual.records.size() > retraced.size() ? actual.records.size() - retraced.size() : 0;
    const size_t differing = differences.size() + extra;

    if (options.json) {
        out << "{\"trace\": " << jsonText(options.file) << ", \"records\": " << retraced.size()
            << ", \"differing\": " << differing << ", \"cut\": " << (trace.cut ? "true" : "false")
            << ", \"dropped\": " << trace.dropped << ", \"differences\": [";
        for (size_t i = 0; i < differences.size(); ++i) {
            const Difference& d = differences[i];
            out << (i ? ", " : "") << "{\"line\": " << d.line << ", \"record\": " << jsonText(describe(*d.expected))
                << ", \"after\": " << jsonText(d.after) << ", \"expected\": " << jsonText(d.wanted)
                << ", \"actual\": " << jsonText(d.got) << ", \"overlapped\": " << jsonText(d.overlap) << "}";
        }
        out << "]}\n";
    } else {
        for (const Difference& d : differences) {
            out << options.file << ":" << d.line << ": " << describe(*d.expected) << "\n";
            if (!d.after.empty()) out << "  after:    " << d.after << "\n";
            out << "  expected: " << d.wanted << "\n";
            out << "  actual:   " << d.got << "\n";
            if (!d.overlap.empty())
                out << "  note:     on the camera it ran at the same time as " << d.overlap
                    << " (another thread); the retrace makes them one after the other\n";
        }
        if (!read) out << "retrace: " << error << "\n";
        if (extra) out << "retrace: the library made " << extra << " records more than the trace holds\n";
        if (trace.cut) out << options.file << ": the trace ends inside a record; retraced up to line " << trace.lastLine << "\n";
        if (trace.dropped) out << options.file << ": " << trace.dropped << " passes were dropped for the trace's cap\n";
        out << "retrace of " << options.file << ": " << retraced.size() << " records, "
            << (retraced.size() - differences.size()) << " identical, " << differing << " differ\n";
    }
    return differing == 0 && read ? kRetraceIdentical : kRetraceDiffers;
}

namespace {

// --library: the process runs again with the other build preloaded, so that
// every call of the library's interface reaches it; the re-executed process
// checks that it does.
// A sanitizer's runtime this program runs with must stay the first library
// loaded: it goes before the preloaded build.
std::string sanitizerRuntimes() {
    std::string names;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            for (const char* runtime : {"/libasan.so", "/libtsan.so", "/libubsan.so"})
                if (name.find(runtime) != std::string::npos) *static_cast<std::string*>(data) += name + " ";
            return 0;
        },
        &names);
    return names;
}

// The command line of this process, for running it again.
std::vector<std::string> ownArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
}

int useLibrary(const std::string& library, std::string* error) {
    const char* chosen = getenv(kLibraryEnv);
    char real[PATH_MAX];
    if (realpath(library.c_str(), real) == NULL || access(real, R_OK) != 0) {
        *error = library + ": cannot read the library";
        return kRetraceUnusable;
    }
    if (chosen == NULL) {
        setenv(kLibraryEnv, real, 1);
        setenv("LD_PRELOAD", (sanitizerRuntimes() + real).c_str(), 1);
        std::vector<std::string> args = ownArguments();
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(NULL);
        execv("/proc/self/exe", &argv[0]);
        *error = library + ": cannot run the retrace with it";
        return kRetraceUnusable;
    }
    unsetenv("LD_PRELOAD");   // not for the shell commands the library runs
    Dl_info info;
    char loaded[PATH_MAX];
    if (dladdr(reinterpret_cast<void*>(&updateDebugLevel), &info) == 0 || info.dli_fname == NULL ||
        realpath(info.dli_fname, loaded) == NULL || std::string(loaded) != real) {
        *error = library + ": does not provide the library's interface (a build of libtorvane.so is needed)";
        return kRetraceUnusable;
    }
    return 0;
}

}  // namespace

int startRetrace(const RetraceOptions& options, TraceFile& trace, std::string* error) {
    int status = 0;
    if (!options.library.empty()) status = useLibrary(options.library, error);
    if (status == 0) status = prepareRetrace(options, trace, error);
    if (status == 0 && !enterSandboxKeeping(fs::current_path().string(), error)) status = kRetraceUnusable;
    return status;
}

void addRetraceCommand(CLI::App& app) {
    static RetraceOptions options;
    CLI::App* sub = app.add_subcommand("retrace", "retrace a camera's trace against the library and compare");
    sub->add_option("TRACE", options.file, "the trace (torvane-PID.trace from the camera's trace folder)")->required();
    sub->add_option("--library", options.library, "another build of libtorvane.so to retrace against");
    sub->add_option("--channel", options.channel, "retrace only the controller of this channel")
        ->check(CLI::PositiveNumber);
    sub->add_flag("--json", options.json, "print the result as one JSON document");
    sub->footer(
        "Starts the trace's controllers afresh in the sandbox (nothing outside it is\n"
        "touched) from the stored files the trace holds, answers the ISP, the device\n"
        "clock, the video module and the machine's files as the trace says, makes the\n"
        "host's calls and the sensor thread's passes of the trace in order, and\n"
        "compares what the library did with the trace, record by record: the first\n"
        "difference of each, then a summary. Exit status: 0 identical, 1 any\n"
        "difference, 2 the trace cannot be used (file and line named; nothing started).");
    sub->callback([]() {
        std::string error;
        TraceFile trace;
        int status = startRetrace(options, trace, &error);
        if (status != 0) {
            std::cerr << "torvane retrace: " << error << "\n";
            throw CLI::RuntimeError(status);
        }
        std::ostringstream report;
        status = runRetrace(options, trace, report);
        std::cout << report.str() << std::flush;
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
