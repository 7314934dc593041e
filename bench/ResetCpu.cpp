// Processor time of a factory reset whose restart waits for a slow video
// module: the module's getAVStreamParams sleeps (real time) while the sensor
// thread, already started by the restart, makes its passes. Printed: the
// reset's wall time, the processor time of the whole process during it, the
// sensor thread's passes (waits) and its reads of the ISP's day/night state.
//
//   torvane_reset_cpu [DEVICE [CALLBACK_MS [RESETS]]]   (default camera 300 5)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "hostsim.h"
#include "ispsim.h"
#include "support/ControllerAccess.h"

namespace {

const unsigned kDayNightStateCmd = 153;

double seconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

class SlowVideoModule : public VideoStreamModule {
public:
    explicit SlowVideoModule(int ms) : m_nMs(ms) {}
    int getAVStreamParams(std::vector<AVStreamParam>&) override {
        if (m_bSlow) std::this_thread::sleep_for(std::chrono::milliseconds(m_nMs));
        return 0;
    }
    int notifySensorParam(int, int, int) override { return 0; }
    bool m_bSlow = false;

private:
    int m_nMs;
};

size_t dayNightReads() {
    size_t n = 0;
    for (const ispsim::Call& call : ispsim::callLog())
        if (call.cmd == kDayNightStateCmd) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!bench::enterSandbox(&error)) {
        fprintf(stderr, "torvane_reset_cpu: %s\n", error.c_str());
        return 1;
    }
    const std::string device = argc > 1 ? argv[1] : "camera";
    const int callbackMs = argc > 2 ? atoi(argv[2]) : 300;
    const int resets = argc > 3 ? atoi(argv[3]) : 5;
    bench::installDevice(device);
    hostsim::setSleepScale(1);  // the passes sleep in real time, as on a camera

    SlowVideoModule video(callbackMs);
    ISensorController controller;
    controller.setChannelID(1);
    controller.setVideoStreamModule(&video);
    controller.init(bench::deviceModule());
    video.m_bSlow = true;

    printf("factory reset on %s, getAVStreamParams sleeping %d ms, %d resets\n", device.c_str(),
           callbackMs, resets);
    printf("%-6s %10s %10s %8s %14s\n", "reset", "wall s", "cpu s", "waits", "day/night reads");
    double totalCpu = 0;
    for (int i = 0; i < resets; ++i) {
        ispsim::clearLog();
        unsigned long long waitsBefore = hostsim::sleepCount();
        double wall0 = seconds(CLOCK_MONOTONIC);
        double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        controller.resetParameters();
        double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        double wall = seconds(CLOCK_MONOTONIC) - wall0;
        totalCpu += cpu;
        printf("%-6d %10.3f %10.3f %8llu %14zu\n", i + 1, wall, cpu, hostsim::sleepCount() - waitsBefore,
               dayNightReads());
    }
    printf("mean cpu per reset: %.3f s\n", totalCpu / resets);
    controller.uinit();
    return 0;
}
