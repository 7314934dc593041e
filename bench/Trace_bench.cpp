// The trace's overheads: host operations and passes of a controller started
// by init on the camera sample device, run with the trace switch file absent
// (the hooks' one test) or present (every record written to a trace in the
// sandbox's /tmp), in a build with the trace code or one configured with
// -DTORVANE_TRACE=OFF. scripts/bench-trace runs the three and prints the
// ratios (BENCHMARKS.md, "The trace's overheads").
//
//   torvane_trace_bench [--trace]                 CPU time per operation (median)
//   torvane_trace_bench [--trace] --instructions  under valgrind --tool=callgrind
//                                                 --collect-atstart=no
#include <fcntl.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#if TORVANE_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "hostsim.h"
#include "support/DeviceFs.h"

namespace {

// Large enough that no run reaches it: the cost measured is the writing of
// every record, never a rewrite at the cap.
const char kSwitch[] = "/tmp/torvane-trace\n262144\n";
const int kRepetitions = 15;

struct Op {
    const char* name;
    int runs;                  // per repetition, and counted under callgrind
    std::function<void()> run;
};

double cpuMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

std::string pairs(int value) {
    static const int keys[20] = {34, 2337, 2353, 2321, 96, 16, 49, 50, 65, 66,
                                 80, 81, 82, 83, 768, 770, 771, 144, 147, 2304};
    std::string text;
    for (int key : keys) text += "(" + std::to_string(key) + "," + std::to_string(key == 96 ? value % 5 : value) + ")";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = false, instructions = false;
    for (int i = 1; i < argc; ++i) {
        if (0 == strcmp(argv[i], "--trace")) trace = true;
        else if (0 == strcmp(argv[i], "--instructions")) instructions = true;
        else {
            std::cerr << "usage: torvane_trace_bench [--trace] [--instructions]\n";
            return 2;
        }
    }
    std::string error;
    if (!bench::enterSandbox(&error)) {
        std::cerr << error << "\n";
        return 1;
    }
    bench::installDevice("camera");
    if (trace) testfs::writeFile("/mnt/mtd/sign/Trace.sign", kSwitch);
    hostsim::setSleepScale(0);
    // The library's console output goes to /dev/null, the report to stderr.
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);

    const ModuleConfigure module = bench::deviceModule();
    ISensorController controller;
    controller.setChannelID(1);
    controller.init(module);
    // The sensor thread's own passes are left to the benchmark.
    hostsim::setSteppedPasses(true);
    int flip = 0;
    std::string result;
    int scheme = 0;
    const std::vector<Op> ops = {
        {"setParameter", 400, [&] { controller.setParameter(34, 40 + (++flip & 1), true); }},
        {"setParameters, 20 pairs", 100, [&] { controller.setParameters(pairs(1 + (++flip & 1)), true); }},
        {"getParameters, 20 keys", 100,
         [&] {
             result.clear();   // a host's fresh text each time
             controller.getParameters("(34,2337,2353,2321,96,16,49,50,65,66,80,81,82,83,768,770,771,144,147,2304)", result);
         }},
        {"getAllParameters", 100, [&] {
             result.clear();
             controller.getAllParameters(result);
         }},
        {"setParamScheme, a switch", 50, [&] { controller.setParamScheme(scheme ^= 1); }},
        {"sensorThread pass", 400, [&] { controller.sensorThread(); }},
        {"doIaCmd", 400, [&] {
             int value = 0;
             controller.doIaCmd(34, 1, &value);
         }},
        {"init and uinit", 5, [&] {
             controller.uinit();
             controller.init(module);
         }},
    };
    for (const Op& op : ops) {
        op.run();   // warm
        if (instructions) {
#if TORVANE_HAVE_CALLGRIND
            CALLGRIND_TOGGLE_COLLECT;
            for (int i = 0; i < op.runs; ++i) op.run();
            CALLGRIND_TOGGLE_COLLECT;
            const std::string label = std::string(op.name) + " runs=" + std::to_string(op.runs);
            CALLGRIND_DUMP_STATS_AT(label.c_str());
#else
            std::cerr << "built without valgrind/callgrind.h: no instruction counts\n";
            return 1;
#endif
            continue;
        }
        std::vector<double> times;
        for (int r = 0; r < kRepetitions; ++r) {
            double start = cpuMicroseconds();
            for (int i = 0; i < op.runs; ++i) op.run();
            times.push_back((cpuMicroseconds() - start) / op.runs);
        }
        std::sort(times.begin(), times.end());
        std::cerr << op.name << "\t" << times[times.size() / 2] << "\n";
    }
    controller.uinit();
    return 0;
}
