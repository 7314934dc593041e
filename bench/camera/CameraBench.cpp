// The camera build's figures (scripts/bench camera): a host that, like a
// camera's main application, has the ISP control library and the host
// framework in itself (the stand-ins, linked in whole and exported) and runs
// the camera build of libtorvane, in the filesystem sandbox with the camera
// sample device laid down fresh. Run under qemu-arm for the ARM builds.
//
//   torvane-camera-bench DEVICE_DIR init-absent|init-present|switch|channels
//
//   init-absent    the first start-up (no scheme files, no version file),
//                  in a process that has started no controller: wall and
//                  CPU time of init
//   init-present   the usual boot (the files laid down by a start-up in
//                  another process), likewise
//   switch         a switch between two schemes that differ in all 138 keys
//                  of the key-command table (a style that lists them all),
//                  timed through setParamScheme, whose last work is the
//                  switch's last ISP command and its closing newline; beside
//                  its floor (the switch's ISP calls replayed and its
//                  switch-file checks made)
//   channels       four channels started: the heap their start-ups take
//                  (and what their shut-downs give back), the peak resident
//                  size of the process, and the sensor threads' wake-ups
//                  over ten idle seconds
//
// Prints "name value" lines; the script makes the table.
#include <dirent.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "controller/SchemeView.h"
#include "controller/keycmd.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/ia_ioctrl.h"
#include "sandbox.h"
#include "SwitchFileCheck.h"

namespace fs = std::filesystem;

namespace {

const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";
const char kStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kOutputFile[] = "/tmp/camera_bench_output.txt";
const char kMergedStyle[] = "/tmp/merge_style.xml";
const int kSchemeMode = 8000;   // KEY_SCHEME_MODE
const int kOtherFixedMode = 3;  // neither the schedule (1) nor the day/night (2) mode
const int kSwitchRuns = 21;
const int kChannels = 4;
const int kIdleSeconds = 10;

double seconds(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void report(const char* name, double value) { fprintf(stderr, "%s %.6g\n", name, value); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The sample device's files in the fresh device folders, and the ISP
// stand-in's configuration.
bool installDevice(const fs::path& device) {
    std::error_code error;
    fs::copy(device / "hd1", "/hd1", fs::copy_options::recursive, error);
    if (!error) fs::copy(device / "mnt", "/mnt", fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    for (const char* folder : {"/mnt/mtd/code/config_file", "/mnt/mtd/log", "/mnt/mtd/sign"})
        if (!error) fs::create_directories(folder, error);
    std::string configError;
    if (error || !ispsim::loadConfig((device / "isp.conf").string(), &configError)) {
        fprintf(stderr, "installing %s: %s%s\n", device.c_str(), error.message().c_str(), configError.c_str());
        return false;
    }
    return true;
}

ModuleConfigure moduleConfigure() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo(kMachineInfo, info);
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(), info.getHardwareCode(), modules);
    return modules.empty() ? ModuleConfigure() : modules[0];
}

// One controller started on channel 1 and, for the timing, nothing else.
// Returns the wall time; *cpu is the calling thread's processor time and
// *waited the span of the waits it asked for (the thread pass's second).
double timedInit(double* cpu, double* waited) {
    ModuleConfigure configure = moduleConfigure();
    std::unique_ptr<ISensorController> controller(new ISensorController);
    controller->setChannelID(1);
    unsigned long long slept = hostsim::sleptMicroseconds();
    double wall = seconds(CLOCK_MONOTONIC);
    double thread = seconds(CLOCK_THREAD_CPUTIME_ID);
    controller->init(configure);
    *cpu = seconds(CLOCK_THREAD_CPUTIME_ID) - thread;
    wall = seconds(CLOCK_MONOTONIC) - wall;
    *waited = static_cast<double>(hostsim::sleptMicroseconds() - slept) * 1e-6;
    controller->uinit();
    return wall;
}

// Runs fn in a child process and waits for it; true when it exited with 0.
bool inChild(const std::function<void()>& fn) {
    fflush(NULL);
    pid_t child = fork();
    if (child == 0) {
        fn();
        fflush(NULL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The start-up is timed in a child of a process that has not started a
// controller, with the files absent or laid down by a start-up in another
// child before it; both measured children pay the same copy-on-write.
int initCase(bool present) {
    double cpu = 0, waited = 0;
    if (present && !inChild([&] { timedInit(&cpu, &waited); })) return 1;
    const std::string name = present ? "init_present" : "init_absent";
    bool ok = inChild([&] {
        double wall = timedInit(&cpu, &waited);
        report((name + "_wall_ms").c_str(), wall * 1e3);
        report((name + "_waited_ms").c_str(), waited * 1e3);
        report((name + "_cpu_ms").c_str(), cpu * 1e3);
    });
    return ok ? 0 : 1;
}

// A style whose one tab lists every key of the key-command table with the
// value 0. The placeholders 10 and 11 are listed twice: the style
// adjustment removes one of each when WDR and beaway are shown, so that the
// factory set keeps all 138 keys.
void writeAllKeysStyle() {
    std::vector<keycmd> table(copyKeyCmdTable(NULL, 0));
    copyKeyCmdTable(table.data(), static_cast<u32>(table.size()));
    std::ostringstream style;
    style << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<style>\n<tab key=\"all\">\n";
    for (const keycmd& row : table) {
        int copies = row.key == 10 || row.key == 11 ? 2 : 1;
        for (int i = 0; i < copies; ++i) style << "<param id=\"" << row.key << "\" value=\"0\"/>\n";
    }
    style << "</tab>\n</style>\n";
    std::ofstream(kStyleFile) << style.str();
}

// The pair text that gives every key of the scheme in force a new value (the
// scheme mode another fixed mode).
std::string changedPairs(const std::vector<KeyVal>& row) {
    std::string text;
    for (const KeyVal& entry : row) {
        int value = static_cast<int>(entry.key) == kSchemeMode ? kOtherFixedMode : entry.value + 1;
        text += "(" + std::to_string(entry.key) + "," + std::to_string(value) + ")";
    }
    return text;
}

// Runs fn with standard output in a file; returns the number of traces it
// printed at the debug level the switch file gives. Each trace (and each
// block of an assertion report) prints three escape sequences: its colour
// pair and the reset.
unsigned long countTraces(const std::function<void()>& fn) {
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    FILE* out = fopen(kOutputFile, "w");
    if (out == NULL || saved < 0) return 0;
    dup2(fileno(out), STDOUT_FILENO);
    fn();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    fclose(out);
    std::ifstream in(kOutputFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsigned long escapes = 0;
    for (size_t at = text.find("\033["); at != std::string::npos; at = text.find("\033[", at + 1)) ++escapes;
    return escapes / 3;
}

int switchCase() {
    writeAllKeysStyle();
    ModuleConfigure configure = moduleConfigure();
    std::unique_ptr<ISensorController> controller(new ISensorController);
    controller->setChannelID(1);
    controller->init(configure);
    std::vector<KeyVal> row;
    SensorSchemeView::row(*controller, 0, row);
    report("switch_keys", static_cast<double>(row.size()));
    controller->setParamScheme(1);
    controller->setParameters(changedPairs(row), true);
    controller->flush();
    std::vector<KeyVal> other;
    SensorSchemeView::row(*controller, 1, other);
    size_t differing = 0;
    for (size_t i = 0; i < row.size() && i < other.size(); ++i) differing += row[i].value != other[i].value;
    report("switch_differing", static_cast<double>(differing));

    // The floor's work, from one switch: its ISP calls, and its switch-file
    // checks counted as the traces it prints at level 7 (every check is
    // followed by a print there).
    std::ofstream(kSwitchFile) << "7\n0\n";
    unsigned long checks = countTraces([&] { controller->setParamScheme(0); });
    remove(kSwitchFile);
    ispsim::clearLog();
    controller->setParamScheme(1);
    std::vector<ispsim::Call> calls = ispsim::callLog();
    report("switch_checks", static_cast<double>(checks));
    report("switch_isp_calls", static_cast<double>(calls.size()));

    for (int state = 0; state < 2; ++state) {
        if (state == 1) std::ofstream(kSwitchFile) << "1\n0\n";
        std::vector<double> op, floor;
        for (int run = 0; run < kSwitchRuns; ++run) {
            int scheme = run % 2 == 0 ? 0 : 1;
            ispsim::clearLog();
            double t = seconds(CLOCK_MONOTONIC);
            controller->setParamScheme(scheme);
            op.push_back(seconds(CLOCK_MONOTONIC) - t);
            t = seconds(CLOCK_MONOTONIC);
            for (unsigned long i = 0; i < checks; ++i) checkSwitchFile();
            for (ispsim::Call& call : calls) {
                std::vector<int32_t> words = call.words;
                words.resize(80);
                ia_ioctrl_v2(call.channel, static_cast<ia_cmd_e>(call.cmd), static_cast<ia_cmd_opt_e>(call.opt),
                             words.data());
            }
            fputs("\n", stdout);
            floor.push_back(seconds(CLOCK_MONOTONIC) - t);
        }
        std::string prefix = state == 0 ? "switch_absent" : "switch_present";
        report((prefix + "_ms").c_str(), median(op) * 1e3);
        report((prefix + "_floor_ms").c_str(), median(floor) * 1e3);
    }
    remove(kSwitchFile);
    controller->uinit();
    return 0;
}

long statusField(const char* path, const char* field) {
    std::ifstream in(path);
    std::string line;
    size_t n = strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return atol(line.c_str() + n);
    return -1;
}

// Voluntary context switches of the process's threads named SensorThread.
long sensorThreadSwitches() {
    long total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == NULL) return -1;
    while (struct dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::string dir = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(dir + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "SensorThread") total += statusField((dir + "/status").c_str(), "voluntary_ctxt_switches:");
    }
    closedir(tasks);
    return total;
}

int channelsCase() {
    ispsim::keepCallLog(false);
    ModuleConfigure configure = moduleConfigure();
    const long rssBefore = statusField("/proc/self/status", "VmHWM:");
    std::vector<std::unique_ptr<ISensorController> > controllers;
    for (int channel = 1; channel <= kChannels; ++channel) {
        controllers.emplace_back(new ISensorController);
        controllers.back()->setChannelID(channel);
    }
    // The heap the start-ups take and the shut-downs give back: the
    // controllers' own objects and the ISP stand-in's store of the values set
    // stay out of it.
    const size_t constructed = mallinfo2().uordblks;
    for (std::unique_ptr<ISensorController>& controller : controllers) controller->init(configure);
    const size_t started = mallinfo2().uordblks;
    // The sized buffers of each channel: the key table's first allocation,
    // the scheme cache and its row table, the two scratch lists, the merged
    // style text.
    size_t sized = 0;
    struct stat merged;
    size_t mergedBytes = stat(kMergedStyle, &merged) == 0 ? static_cast<size_t>(merged.st_size) + 1 : 0;
    for (std::unique_ptr<ISensorController>& controller : controllers) {
        SchemeViewState state = SensorSchemeView::state(*controller);
        sized += 150 * sizeof(keycmd) + (state.schemeSum + 1) * (state.keyValSum * sizeof(KeyVal) + sizeof(KeyVal*)) +
                 (state.keyValSum + 150) * sizeof(KeyVal) + mergedBytes;
    }

    unsigned long long sleeps = hostsim::sleepCount();
    long switches = sensorThreadSwitches();
    sleep(kIdleSeconds);
    const double waits = static_cast<double>(hostsim::sleepCount() - sleeps) / kIdleSeconds;
    const double wakeups = static_cast<double>(sensorThreadSwitches() - switches) / kIdleSeconds;

    for (std::unique_ptr<ISensorController>& controller : controllers) controller->uinit();
    const size_t stopped = mallinfo2().uordblks;
    report("channels_heap_started_bytes", static_cast<double>(started - constructed));
    report("channels_heap_held_bytes", static_cast<double>(started - stopped));
    report("channels_sized_bytes", static_cast<double>(sized));
    report("channels_peak_rss_kib", static_cast<double>(statusField("/proc/self/status", "VmHWM:")));
    report("channels_rss_before_kib", static_cast<double>(rssBefore));
    report("idle_waits_per_s", waits);
    report("idle_thread_wakeups_per_s", wakeups);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: torvane-camera-bench DEVICE_DIR init-absent|init-present|switch|channels\n");
        return 2;
    }
    const fs::path device = fs::absolute(argv[1]);
    const std::string mode = argv[2];
    sandbox::Options options;
    options.keep.push_back(device.string());
    std::string error;
    if (!sandbox::enter(options, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!installDevice(device)) return 1;
    // The framework's waits in real time, as on a camera.
    hostsim::reset();
    hostsim::setSleepScale(1.0);
    // The library's console output is not measured: it goes to /dev/null.
    if (!freopen("/dev/null", "w", stdout)) return 1;
    if (mode == "init-absent") return initCase(false);
    if (mode == "init-present") return initCase(true);
    if (mode == "switch") return switchCase();
    if (mode == "channels") return channelsCase();
    fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
