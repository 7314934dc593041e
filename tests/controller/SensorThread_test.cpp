// Sensor thread: one pass in the day/night and schedule modes, the
// number-plate sequence, the busy claim, and a host setParamScheme racing the
// running thread's switches without ever leaving a mixture of two schemes.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "PreparedController.h"
#include "hostsim.h"
#include "platform/GThread.h"

namespace {

enum { KEY_SCHEME_MODE = 8000 };
enum { kModeSchedule = 1, kModeDayNight = 2 };

typedef std::vector<std::pair<u32, int32_t>> Sets;

class SensorThread : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{34, 50}, {2337, 128}}));
    }
    // Every row, the factory row included, gets value for key.
    void setAllRows(u32 key, int value) {
        for (u32 s = 0; s <= Access::sysConf(c).nSchemeSum; ++s) setCached(key, value, s);
    }
    void enterMode(int mode) {
        setAllRows(KEY_SCHEME_MODE, mode);
        Access::dnSwitch(c) = mode == kModeDayNight;
        Access::scheduleSwitch(c) = mode == kModeSchedule;
    }
};

// A pass sleeps a second; during a factory reset one short step, so the
// thread is quick to act when the reset ends but never runs a busy loop
// meanwhile.
TEST_F(SensorThread, PassSleepsOneSecondOrAShortStepDuringAReset) {
    struct Case {
        u32 flags;
        unsigned long long sleptMicroseconds;
    };
    const Case cases[] = {
        {0, 1000000},
        {SensorFlags::resetting_flag, 5000},
        {SensorFlags::reloading_flag, 1000000},
        {SensorFlags::switching_flag, 1000000},
    };
    Access::paramMode(c) = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        hostsim::reset();
        Access::flags(c).clearAll();
        Access::flags(c).set(k.flags);
        c.sensorThread();
        EXPECT_EQ(1u, hostsim::sleepCount());
        EXPECT_EQ(k.sleptMicroseconds, hostsim::sleptMicroseconds());
    }
}

TEST_F(SensorThread, PassDoesNothingWithoutModeOrParamModeOrWhileShuttingDown) {
    ispsim::setDNState(0, 1);
    setCached(34, 60, 1);

    c.sensorThread();  // neither mode
    enterMode(kModeDayNight);
    Access::paramMode(c) = 0;
    c.sensorThread();
    Access::paramMode(c) = 1;
    Access::flags(c).set(SensorFlags::uninitializing_flag);
    c.sensorThread();

    EXPECT_TRUE(ispsim::callLog().empty());  // not even the day/night state was read
    EXPECT_EQ(0, Access::curScheme(c));
}

TEST_F(SensorThread, DayNightModeFollowsTheIspState) {
    enterMode(kModeDayNight);
    setCached(34, 60, 1);
    ispsim::setDNState(0, 1);
    c.sensorThread();
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ((Sets{{34, 60}}), ispSets());

    ispsim::clearLog();
    c.sensorThread();  // same state: only the state is read
    ASSERT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(153u, ispsim::callLog()[0].cmd);

    ispsim::setDNState(0, 0);
    c.sensorThread();
    EXPECT_EQ(0, Access::curScheme(c));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::switching_flag));
}

TEST_F(SensorThread, UnansweredStateReadCountsAsDay) {
    enterMode(kModeDayNight);
    Access::curScheme(c) = 1;
    ispsim::setDNState(0, 1);
    ispsim::failCommand(153, -3);
    c.sensorThread();
    EXPECT_EQ(0, Access::curScheme(c));
}

TEST_F(SensorThread, PassSkipsItsSwitchWhileAnotherHoldsTheBusyClaim) {
    enterMode(kModeDayNight);
    setCached(34, 60, 1);
    ispsim::setDNState(0, 1);
    for (u32 busy : {SensorFlags::resetting_flag, SensorFlags::reloading_flag, SensorFlags::switching_flag}) {
        SCOPED_TRACE(busy);
        ispsim::clearLog();
        Access::flags(c).set(busy);
        u32 word = Access::flags(c).word();
        c.sensorThread();
        EXPECT_EQ(0, Access::curScheme(c));
        EXPECT_TRUE(ispSets().empty());
        EXPECT_EQ(word, Access::flags(c).word());  // the holder's claim is left alone
        Access::flags(c).clear(busy);
    }
    c.sensorThread();
    EXPECT_EQ(1, Access::curScheme(c));
}

// A host operation on the cache (it holds the cache lock) and the thread's
// switch never overlap: the pass that is due waits, changes nothing
// meanwhile, and switches once the operation is over.
TEST_F(SensorThread, PassSwitchWaitsForAHostOperationOnTheCache) {
    enterMode(kModeDayNight);
    setCached(34, 60, 1);
    ispsim::setDNState(0, 1);
    ispsim::clearLog();
    Access::cacheMutex(c).Lock(__FILE__, __LINE__);
    std::thread pass([this] { c.sensorThread(); });
    // Let the pass reach the lock: the state read is its last step before.
    while (ispsim::callCount() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, Access::curScheme(c));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::switching_flag));
    EXPECT_TRUE(ispSets().empty());
    Access::cacheMutex(c).Unlock(__FILE__, __LINE__);
    pass.join();
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ((Sets{{34, 60}}), ispSets());
}

TEST_F(SensorThread, ScheduleModeSwitchesByTheDailyWindow) {
    enterMode(kModeSchedule);
    setCached(34, 61, 1);
    setCached(34, 62, 2);
    Access::curScheme(c) = 2;
    hostsim::setDeviceTime(12, 0);
    c.sensorThread();
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ((Sets{{34, 61}}), ispSets());

    ispsim::clearLog();
    hostsim::setDeviceTime(18, 0);
    c.sensorThread();
    EXPECT_EQ(2, Access::curScheme(c));
    EXPECT_EQ((Sets{{34, 62}}), ispSets());
}

TEST_F(SensorThread, NumberPlateCameraForcesItsFirstSwitchAndSwitchesNormallyAfter) {
    enterMode(kModeSchedule);
    Access::lprDevice(c) = true;
    setCached(34, 60, 2);
    Access::curScheme(c) = 1;
    hostsim::setDeviceTime(12, 0);

    c.sensorThread();  // scheme 1 is in force already, yet applied whole
    EXPECT_EQ((Sets{{34, 50}, {2337, 128}}), ispSets());
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ(1, Access::lastSchedule(c));

    ispsim::clearLog();
    c.sensorThread();
    EXPECT_TRUE(ispsim::callLog().empty());

    hostsim::setDeviceTime(18, 30);
    c.sensorThread();
    EXPECT_EQ((Sets{{34, 60}}), ispSets());
    EXPECT_EQ(2, Access::curScheme(c));
}

TEST_F(SensorThread, SchemeDueBeyondASmallCacheIsReportedAndNotApplied) {
    releasePrepared(c);
    prepare(schemeRow({{34, 50}}), 1, 1);  // scheme 1 is the factory row: no scheme 2
    enterMode(kModeSchedule);
    hostsim::setDeviceTime(20, 0);
    c.sensorThread();
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(0u, Access::flags(c).word() & SensorFlags::busy_mask);
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos, log.find("SNS_SUCCESS == switch_to(nScheme)"));
    EXPECT_NE(std::string::npos, log.find("nScheme(2)"));
}

// Occurrences of text in the error log.
size_t errorLogCount(const std::string& text) {
    std::string log = testfs::errorLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// A scheme due that is not a row of the cache is reported once, not on every
// pass of a running thread; a change of the scheme due in between (here a
// switch to a scheme that is a row) lets the next refusal be reported again.
TEST_F(SensorThread, SchemeDueBeyondASmallCacheIsReportedOnceUntilTheSchemeDueChanges) {
    struct Case {
        const char* name;
        int mode;
        u32 schemeSum;
        std::function<void(bool)> dueRefused;  // true: the refused scheme is due
        int acceptedScheme;
    };
    const Case cases[] = {
        {"schedule mode, one scheme", kModeSchedule, 1,
         [](bool refused) { hostsim::setDeviceTime(refused ? 20 : 12, 0); }, 1},
        {"day/night mode, no user scheme", kModeDayNight, 0,
         [](bool refused) { ispsim::setDNState(0, refused ? 1 : 0); }, 0},
    };
    const std::string report = "SNS_SUCCESS == switch_to(nScheme)";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DeviceFsTest::SetUp();
        prepare(schemeRow({{34, 50}}), k.schemeSum, static_cast<int>(k.schemeSum));
        enterMode(k.mode);
        k.dueRefused(true);
        hostsim::setSteppedPasses(true);
        ASSERT_TRUE(Access::thread(c)->start());

        ASSERT_EQ(1, hostsim::runPasses(40));
        EXPECT_EQ(1u, errorLogCount(report));
        EXPECT_EQ(static_cast<int>(k.schemeSum), Access::curScheme(c));

        k.dueRefused(false);
        ASSERT_EQ(1, hostsim::runPasses(5));
        EXPECT_EQ(k.acceptedScheme, Access::curScheme(c));
        k.dueRefused(true);
        ASSERT_EQ(1, hostsim::runPasses(40));
        EXPECT_EQ(2u, errorLogCount(report));
        EXPECT_EQ(k.acceptedScheme, Access::curScheme(c));

        ASSERT_TRUE(Access::thread(c)->stop());
        hostsim::setSteppedPasses(false);
        EXPECT_EQ(0u, Access::flags(c).word() & SensorFlags::busy_mask);
    }
}

// Keys that differ in every scheme of the race: scheme s holds 100 * s + i
// for the i-th key, so each ISP value names its scheme.
const u32 kRaceKeys[] = {34, 2337, 2353, 2321, 65, 66};
const size_t kRaceKeyCount = sizeof(kRaceKeys) / sizeof(kRaceKeys[0]);

TEST_F(SensorThread, HostSwitchesRacingTheThreadNeverMixSchemes) {
    releasePrepared(c);
    std::vector<KeyVal> row = schemeRow({});
    for (u32 key : kRaceKeys) row.push_back({key, 0});
    prepare(row, 4, 1);
    for (u32 s = 0; s <= 4; ++s)
        for (size_t i = 0; i < kRaceKeyCount; ++i)
            setCached(kRaceKeys[i], static_cast<int>(100 * s + i), s);
    enterMode(kModeSchedule);
    ispsim::clearLog();

    // The thread switches to 1 (12:00) or 2 (20:00); the host to 0 or 3.
    ASSERT_TRUE(Access::thread(c)->start());
    const int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        hostsim::setDeviceTime(i % 2 ? 12 : 20, 0);
        EXPECT_TRUE(c.setParamScheme(i % 2 ? 0 : 3));
    }
    ASSERT_TRUE(Access::thread(c)->stop());

    // Every switch sends all keys, in row order, of one scheme.
    Sets sets = ispSets();
    ASSERT_EQ(sets.size(), ispsim::callLog().size());
    ASSERT_EQ(0u, sets.size() % kRaceKeyCount);
    size_t bySchemes[5] = {0, 0, 0, 0, 0};
    for (size_t b = 0; b < sets.size(); b += kRaceKeyCount) {
        int scheme = sets[b].second / 100;
        ASSERT_TRUE(scheme >= 0 && scheme <= 3) << "call " << b;
        for (size_t i = 0; i < kRaceKeyCount; ++i) {
            ASSERT_EQ(kRaceKeys[i], sets[b + i].first) << "call " << b + i;
            ASSERT_EQ(static_cast<int>(100 * scheme + i), sets[b + i].second) << "call " << b + i;
        }
        ++bySchemes[scheme];
    }
    EXPECT_GT(bySchemes[0] + bySchemes[3], 0u);  // host switches
    EXPECT_GT(bySchemes[1] + bySchemes[2], 0u);  // thread switches

    // The ISP holds exactly the scheme in force.
    int scheme = Access::curScheme(c);
    for (size_t i = 0; i < kRaceKeyCount; ++i) {
        int32_t value = -1;
        EXPECT_TRUE(ispsim::getValue(0, kRaceKeys[i], value));
        EXPECT_EQ(static_cast<int>(100 * scheme + i), value);
    }
    EXPECT_EQ(0u, Access::flags(c).word() & SensorFlags::busy_mask);
}

// A video module that shuts the controller down from inside the sensor
// thread's own switch, where the thread cannot be stopped and joined.
class ShutdownFromPassModule : public VideoStreamModule {
public:
    explicit ShutdownFromPassModule(ISensorController& controller) : m_controller(controller) {}
    int getAVStreamParams(std::vector<AVStreamParam>&) override { return 0; }
    int notifySensorParam(int, int, int) override {
        if (!m_bCalled.exchange(true)) {
            m_controller.uinit();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bBuffersKept = Access::cache(m_controller) != NULL && Access::keyCmdMap(m_controller) != NULL;
            m_bDone = true;
        }
        return 0;
    }
    bool done() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bDone;
    }
    bool buffersKept() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bBuffersKept;
    }

private:
    ISensorController& m_controller;
    std::atomic<bool> m_bCalled{false};
    std::mutex m_mutex;
    bool m_bDone = false;
    bool m_bBuffersKept = false;
};

TEST_F(SensorThread, ShutdownThatCannotJoinTheThreadKeepsTheBuffersUntilARetry) {
    enum { KEY_NONE_COLOR_MODE = 8201 };
    testfs::setDebugSwitch("4\n");  // warnings reach the error log
    releasePrepared(c);
    prepare(schemeRow({{KEY_NONE_COLOR_MODE, 0}, {34, 50}}));
    Access::cameraId(c) = 2;  // this key goes to the video module on channel 2
    ShutdownFromPassModule module(c);
    Access::video(c) = &module;
    setCached(KEY_NONE_COLOR_MODE, 1, 1);
    setCached(34, 60, 1);
    enterMode(kModeDayNight);
    ispsim::setDNState(1, 1);

    ASSERT_TRUE(Access::thread(c)->start());
    while (!module.done()) std::this_thread::yield();
    EXPECT_TRUE(module.buffersKept());
    EXPECT_EQ(1, c.getSensorStatus());

    c.uinit();  // from the host thread: the thread is joined, then released
    EXPECT_EQ(nullptr, Access::cache(c));
    EXPECT_EQ(nullptr, Access::keyCmdMap(c));
    EXPECT_EQ(0, c.getSensorStatus());
    EXPECT_EQ(0u, Access::flags(c).word());
    EXPECT_EQ((std::vector<int32_t>{60}), ispsim::getRecord(1, 34));  // the switch ran to its end
    EXPECT_NE(std::string::npos, testfs::errorLog().find("SensorThread is still running"));
}

}  // namespace
