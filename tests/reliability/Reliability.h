// Shared pieces of the reliability tests: the run budget of the long checks
// (scaled to the build: the sanitizers and the armhf emulator are slower),
// the started controller on a sample device, and views of the scheme files.
#ifndef TORVANE_TESTS_RELIABILITY_RELIABILITY_H
#define TORVANE_TESTS_RELIABILITY_RELIABILITY_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "RecordingVideoModule.h"
#include "controller/SchemeView.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "support/ControllerAccess.h"

namespace reliability {

typedef SensorControllerTestAccess Access;

enum Build { kNative, kAsan, kTsan, kArm };

inline Build build() {
#if defined(__arm__)
    return kArm;
#elif defined(__SANITIZE_THREAD__)
    return kTsan;
#elif defined(__SANITIZE_ADDRESS__)
    return kAsan;
#else
    return kNative;
#endif
}

// The count a long check runs: the environment variable when it is set to a
// positive number, otherwise the default of this build.
inline long budget(const char* variable, long native, long asan, long tsan, long arm) {
    const char* text = getenv(variable);
    if (text && atol(text) > 0) return atol(text);
    switch (build()) {
    case kAsan: return asan;
    case kTsan: return tsan;
    case kArm: return arm;
    default: return native;
    }
}

// The seed of a randomised check: the environment variable when set (to
// rerun a failure), otherwise the clock. Printed by each check.
inline unsigned seed(const char* variable) {
    const char* text = getenv(variable);
    if (text && *text) return static_cast<unsigned>(strtoul(text, nullptr, 10));
    return static_cast<unsigned>(time(nullptr));
}

inline std::string schemeFile(int scheme) {
    return "/mnt/mtd/code/config_file/sensor" + std::to_string(scheme) + ".cfg";
}

const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";

inline std::vector<KeyVal> toRow(const std::string& bytes) {
    std::vector<KeyVal> row(bytes.size() / sizeof(KeyVal));
    if (!row.empty()) memcpy(row.data(), bytes.data(), row.size() * sizeof(KeyVal));
    return row;
}

inline std::string toBytes(const KeyVal* row, size_t count) {
    return std::string(reinterpret_cast<const char*>(row), count * sizeof(KeyVal));
}

inline std::string toBytes(const std::vector<KeyVal>& row) { return toBytes(row.data(), row.size()); }

// The module configuration the host reads for the installed device.
inline ModuleConfigure deviceModule() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini", info);
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                 info.getHardwareCode(), modules);
    EXPECT_FALSE(modules.empty());
    return modules.empty() ? ModuleConfigure() : modules[0];
}

// A controller on channel 1 of the installed device, started by init.
struct StartedController {
    RecordingVideoModule video;
    std::unique_ptr<ISensorController> c;

    void start(const ModuleConfigure& module) {
        c.reset(new ISensorController);
        c->setChannelID(1);
        c->setVideoStreamModule(&video);
        EXPECT_TRUE(c->init(module));
    }
    void stop() {
        if (c) c->uinit();
        c.reset();
    }
    ~StartedController() { stop(); }
    // Row `scheme` of the cache (the factory row is the last), copied under
    // the cache lock: the sensor thread may still be in a switch.
    std::vector<KeyVal> row(u32 scheme) {
        std::vector<KeyVal> records;
        EXPECT_TRUE(SensorSchemeView::row(*c, scheme, records)) << "no row " << scheme;
        return records;
    }
    std::vector<KeyVal> factoryRow() { return row(Access::sysConf(*c).nSchemeSum); }
};

// Fails the run (abort with a message) when `progress` does not move for
// `quiet` seconds: a deadlock or a wait that never ends. A hung test cannot
// be cancelled, so it stops the process rather than waiting for ctest's
// time-out.
class Watchdog {
public:
    Watchdog(const std::atomic<long>& progress, int quiet) : m_progress(progress), m_thread([this, quiet] {
        std::unique_lock<std::mutex> lock(m_mutex);
        long last = -1;
        int still = 0;
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            long now = m_progress.load();
            still = (now == last) ? still + 1 : 0;
            last = now;
            if (still >= quiet) {
                fprintf(stderr, "watchdog: no progress for %d s, the test is hung\n", quiet);
                abort();
            }
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    const std::atomic<long>& m_progress;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace reliability

#endif
