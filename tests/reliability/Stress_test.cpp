// Concurrency stress: host threads call the whole host interface of two
// started controllers at random while their sensor threads switch schemes on
// rapid day/night and clock changes. Meant for ThreadSanitizer (a race report
// fails the run); in every build a watchdog fails a run that stops making
// progress, and the invariants are checked afterwards: rows whole, scheme
// files whole (a multiple of 8 bytes), at most one whole-scheme application
// at a time.
//
// TORVANE_STRESS_SECONDS sets the run length (scripts/stress), TORVANE_STRESS_SEED
// reruns a sequence of choices.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "Reliability.h"
#include "hostsim.h"
#include "ispsim.h"

namespace {

using namespace reliability;

const int kHostThreads = 4;
const u32 kSchemeModeKey = 8000;

// What the host threads call, each with its weight in the random choice.
struct Operation {
    const char* name;
    int weight;
    std::function<void(ISensorController&, std::mt19937&, const std::vector<KeyVal>&)> call;
};

int pick(std::mt19937& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

const KeyVal& anyKey(std::mt19937& random, const std::vector<KeyVal>& row) {
    return row[static_cast<size_t>(pick(random, 0, static_cast<int>(row.size()) - 1))];
}

std::string pairText(std::mt19937& random, const std::vector<KeyVal>& row) {
    std::string text;
    for (int i = pick(random, 1, 6); i > 0; --i) {
        const KeyVal& kv = anyKey(random, row);
        if (kv.key >= kSchemeModeKey) continue;
        text += "(" + std::to_string(kv.key) + "," + std::to_string(kv.value + pick(random, -1, 1)) + ")";
    }
    return text;
}

std::string keyText(std::mt19937& random, const std::vector<KeyVal>& row) {
    std::string text = "(";
    for (int i = pick(random, 1, 6); i > 0; --i) text += std::to_string(anyKey(random, row).key) + (i > 1 ? "," : "");
    return text + ")";
}

const std::vector<Operation>& operations() {
    typedef ISensorController C;
    typedef std::mt19937 R;
    typedef const std::vector<KeyVal> Row;
    static const std::vector<Operation> table = {
        {"set", 20, [](C& c, R& r, Row& row) {
             const KeyVal& kv = anyKey(r, row);
             if (kv.key < kSchemeModeKey) c.setParameter(int(kv.key), kv.value + pick(r, -1, 1), r() % 2);
         }},
        {"set text", 10, [](C& c, R& r, Row& row) { c.setParameters(pairText(r, row), r() % 2); }},
        {"get", 20, [](C& c, R& r, Row& row) { int v; c.getParameter(int(anyKey(r, row).key), v); }},
        {"get text", 10, [](C& c, R& r, Row& row) { std::string s; c.getParameters(keyText(r, row), s); }},
        {"dump", 5, [](C& c, R&, Row&) { std::string s; c.getAllParameters(s); }},
        {"flush", 8, [](C& c, R&, Row&) { c.flush(); }},
        {"scheme", 6, [](C& c, R& r, Row&) { c.setParamScheme(pick(r, 0, 4)); int s; c.getParamScheme(s); }},
        {"mode", 4, [](C& c, R& r, Row&) { c.setParamMode(pick(r, 0, 1)); int m; c.getParamMode(m); }},
        {"scheme mode", 4, [](C& c, R& r, Row&) { c.setParameter(int(kSchemeModeKey), pick(r, 0, 2), true); }},
        {"restore", 5, [](C& c, R& r, Row& row) { c.restore(int(anyKey(r, row).key)); c.restoreAeMode(); }},
        {"reload", 3, [](C& c, R&, Row&) { c.resetToLastParameters(); }},
        {"factory reset", 1, [](C& c, R&, Row&) { c.resetParameters(); }},
        {"UI style", 2, [](C& c, R& r, Row&) {
             c.getUIStyleFile();
             c.getUILanguageFile(pick(r, 0, 2));
             c.getUICommonFile(pick(r, 0, 2));
             int d;
             std::string range;
             c.getSensorParamRange(pick(r, 0, 3000), d, range);
         }},
        {"lens", 10, [](C& c, R& r, Row&) {
             int a, b;
             unsigned int u;
             std::string text;
             switch (pick(r, 0, 13)) {
             case 0: c.zoomIn(); c.zoomOut(); break;
             case 1: c.focusFar(); c.focusNear(); break;
             case 2: c.setZoomValue(pick(r, 0, 100)); c.getZoomValue(a, b); break;
             case 3: c.setFocusValue(pick(r, 0, 100)); c.getFocusValue(a); break;
             case 4: c.setFocusMode(pick(r, 0, 2)); c.getFocusMode(a); c.getAFStatistic(u); break;
             case 5: c.setPTZRunState(pick(r, 0, 1)); c.getWDR(a); c.getCameraVerInf(text); break;
             case 6: c.irisUp(); c.irisDown(); c.setIrisValue(pick(r, 0, 10)); c.getIrisValue(a); break;
             case 7: c.setIRSwitch(pick(r, 0, 1)); c.getIRSwitch(a); break;
             case 8: c.setWhiteSwitch(pick(r, 0, 1)); c.setWhiteMode(pick(r, 0, 2)); c.getWhiteSwitch(a); c.getWhiteMode(b); break;
             case 9: c.setShutterValue(pick(r, 0, 20)); c.shutterUp(); c.shutterDown(); c.getShutterValue(a); break;
             case 10: c.setDNMode(pick(r, 0, 2)); c.getDNMode(a); c.getDNState(b); break;
             case 11: c.setMirrorMode(pick(r, 0, 3)); c.getMirrorValue(a); c.getBeaway(b); break;
             case 12: { bool f; c.getShowWDRFalg(f); c.getShowBeawayFalg(f); c.getSensorStatus(); c.getSensorType(); break; }
             default: { std::string check = "(1,2,0)"; c.SensorCheck(check); c.getCmdExecStatus(34, a); break; }
             }
         }},
    };
    return table;
}

class Stress : public DeviceFsTest {
protected:
    void TearDown() override {
        for (StartedController& s : controllers) s.stop();
    }
    StartedController controllers[2];
};

TEST_F(Stress, HostThreadsAndSensorThreadsKeepEveryInvariant) {
    const long seconds = budget("TORVANE_STRESS_SECONDS", 20, 10, 20, 5);
    const unsigned seed = reliability::seed("TORVANE_STRESS_SEED");
    printf("stress: %ld s, %d host threads on 2 controllers, seed %u\n", seconds, kHostThreads, seed);

    testfs::installDevice("camera");
    ModuleConfigure module = deviceModule();
    for (int channel = 1; channel <= 2; ++channel) {
        StartedController& s = controllers[channel - 1];
        s.c.reset(new ISensorController);
        s.c->setChannelID(channel);
        s.c->setVideoStreamModule(&s.video);
        ASSERT_TRUE(s.c->init(module));
    }
    // Day/night mode on both, so the sensor threads switch from the start.
    for (StartedController& s : controllers) ASSERT_EQ(0, s.c->setParameter(int(kSchemeModeKey), 2, true));
    std::vector<KeyVal> keys = controllers[0].factoryRow();
    ASSERT_FALSE(keys.empty());

    const std::vector<Operation>& table = operations();
    std::vector<int> weights;
    for (const Operation& op : table) weights.push_back(op.weight);
    std::vector<std::atomic<long>> counts(table.size());
    std::atomic<long> progress(0);
    std::atomic<bool> stop(false);
    std::atomic<long> overlaps(0), samples(0), sceneChanges(0), schemeChanges(0);

    {
        Watchdog watchdog(progress, 120);
        std::vector<std::thread> threads;
        for (int t = 0; t < kHostThreads; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 random(seed + static_cast<unsigned>(t));
                std::discrete_distribution<size_t> choose(weights.begin(), weights.end());
                while (!stop) {
                    size_t op = choose(random);
                    table[op].call(*controllers[random() % 2].c, random, keys);
                    ++counts[op];
                    ++progress;
                }
            });
        }
        // The scene: rapid day/night and clock changes for the sensor threads.
        threads.emplace_back([&] {
            std::mt19937 random(seed - 1);
            while (!stop) {
                ispsim::setDNState(0, pick(random, 0, 1));
                ispsim::setDNState(1, pick(random, 0, 1));
                hostsim::setDeviceTime(pick(random, 0, 23), pick(random, 0, 59));
                ++sceneChanges;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        // At most one whole-scheme application at a time on each controller:
        // a reset, a reload or a switch (a reset applies the factory row and
        // starts again through a switch of its own).
        threads.emplace_back([&] {
            int seen[2] = {-1, -1};
            while (!stop) {
                for (int i = 0; i < 2; ++i) {
                    StartedController& s = controllers[i];
                    int scheme = Access::curScheme(*s.c).load();
                    if (scheme != seen[i]) ++schemeChanges;
                    seen[i] = scheme;
                    u32 busy = Access::flags(*s.c).word() & SensorFlags::busy_mask;
                    if (busy == (SensorFlags::reloading_flag | SensorFlags::switching_flag) ||
                        busy == (SensorFlags::reloading_flag | SensorFlags::resetting_flag) ||
                        busy == SensorFlags::busy_mask)
                        ++overlaps;
                    ++samples;
                }
                std::this_thread::yield();
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        for (std::thread& t : threads) t.join();
    }

    long total = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        printf("stress: %-14s %ld\n", table[i].name, counts[i].load());
        total += counts[i];
    }
    printf("stress: %ld operations in %ld s, %ld scene changes, %ld scheme changes seen in %ld samples\n",
           total, seconds, sceneChanges.load(), schemeChanges.load(), samples.load());
    EXPECT_EQ(0, overlaps.load()) << "two whole-scheme applications ran at once";

    for (int channel = 1; channel <= 2; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        ISensorController& c = *controllers[channel - 1].c;
        EXPECT_EQ(1, c.getSensorStatus());
        // The sensor thread still runs: a switch it began as the host threads
        // stopped holds its busy bit until it ends, so give it time to.
        for (int i = 0; i < 1000 && Access::flags(c).test(SensorFlags::busy_mask); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Access::flags(c).test(SensorFlags::busy_mask)) << "a busy bit is left set";
        // Every row holds the keys of the factory set, in its order.
        std::vector<KeyVal> factory = controllers[channel - 1].factoryRow();
        for (u32 r = 0; r <= Access::sysConf(c).nSchemeSum; ++r) {
            std::vector<KeyVal> row = controllers[channel - 1].row(r);
            ASSERT_EQ(factory.size(), row.size());
            for (size_t i = 0; i < row.size(); ++i) ASSERT_EQ(factory[i].key, row[i].key) << "row " << r << " record " << i;
        }
        // Still answering: a switch and a save.
        EXPECT_TRUE(c.setParamScheme(1));
        EXPECT_EQ(0, c.flush());
    }
    // Every scheme file left is whole.
    for (const char* pattern : {"/mnt/mtd/code/config_file/sensor%d.cfg", "/mnt/mtd/code/config_file/sensor-thermal%d.cfg"}) {
        for (int s = 0; s < 4; ++s) {
            char name[128];
            snprintf(name, sizeof(name), pattern, s);
            struct stat info;
            if (stat(name, &info) != 0) continue;
            EXPECT_EQ(0, info.st_size % 8) << name;
            EXPECT_EQ(keys.size() * sizeof(KeyVal), static_cast<size_t>(info.st_size)) << name;
        }
    }
}

}  // namespace
