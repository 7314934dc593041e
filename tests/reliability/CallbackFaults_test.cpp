// Faults of the host's video module seen from the controller: a callback that
// throws in the middle of a whole-scheme application (a host switch, the
// sensor thread's switch, a reload, a factory reset) leaves no busy bit and
// no lock behind, so the controller goes on working; one that throws during
// a start-up (init, the factory reset's restart) leaves a stopped controller
// that starts again.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../controller/PreparedController.h"
#include "Reliability.h"
#include "platform/GThread.h"
#include "storage/SensorFile.h"

namespace {

enum {
    KEY_BRIGHTNESS = 34,
    KEY_AUTO_FOCUS_ONCE = 1539,
    KEY_ANTI_SHAKE_SWITCH = 2416,
    KEY_SCHEME_MODE = 8000
};

// Throws from the notification of one key, as a host's module might.
struct ThrowingVideoModule : RecordingVideoModule {
    int notifySensorParam(int channel, int key, int value) override {
        if (key == KEY_ANTI_SHAKE_SWITCH) throw std::runtime_error("video module failed");
        return RecordingVideoModule::notifySensorParam(channel, key, value);
    }
};

class CallbackFaults : public PreparedControllerTest {
protected:
    // Scheme 0 in force with stabilisation off; every other row (the
    // factory row included) has it on, so applying any of them reaches the
    // video module.
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_BRIGHTNESS, 50}, {KEY_ANTI_SHAKE_SWITCH, 0}}));
        for (u32 s = 1; s <= 4; ++s) setCached(KEY_ANTI_SHAKE_SWITCH, 1, s);
        c.setVideoStreamModule(&throwing);
    }
    ThrowingVideoModule throwing;
};

TEST_F(CallbackFaults, ThrowingVideoModuleLeavesNoBusyBitSet) {
    struct Case {
        const char* name;
        std::function<void(ISensorController&)> run;
    };
    const Case cases[] = {
        {"setParamScheme", [](ISensorController& c) { c.setParamScheme(1); }},
        {"sensor thread's switch",
         [](ISensorController& c) {
             Access::dnSwitch(c) = true;
             ispsim::setDNState(0, 1);
             c.sensorThread();
         }},
        {"resetToLastParameters",
         [](ISensorController& c) {
             std::vector<KeyVal> saved = schemeRow({{KEY_BRIGHTNESS, 50}, {KEY_ANTI_SHAKE_SWITCH, 1}});
             keyValToFile(const_cast<char*>("/mnt/mtd/code/config_file/sensor0.cfg"), saved.data(),
                          static_cast<u32>(saved.size()));
             c.resetToLastParameters();
         }},
        {"resetParameters", [](ISensorController& c) { c.resetParameters(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        EXPECT_THROW(k.run(c), std::runtime_error);
        ASSERT_FALSE(Access::flags(c).test(SensorFlags::busy_mask)) << Access::flags(c).word();
        Access::dnSwitch(c) = false;
        c.setVideoStreamModule(&video);
        // Neither the mutex nor the cache lock is held, and nothing waits.
        EXPECT_TRUE(c.setParamMode(1));
        EXPECT_TRUE(c.setParamScheme(1));
        EXPECT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 60, true));
        EXPECT_EQ(60, cached(KEY_BRIGHTNESS, 1));
    }
}

// A switch left by a throw forgets the row it was leaving: a later
// incremental application compares with the scheme in force, not with the
// row of the switch that failed.
TEST_F(CallbackFaults, SwitchLeftByAThrowForgetsTheRowItWasLeaving) {
    EXPECT_THROW(c.setParamScheme(1), std::runtime_error);
    c.setVideoStreamModule(&video);
    ASSERT_EQ(1, Access::curScheme(c).load());
    ASSERT_EQ(1, cached(KEY_ANTI_SHAKE_SWITCH, 1));
    // Scheme 0's row, in the factory order: its stabilisation (0) equals the
    // row the switch left, and differs from scheme 1's (1) in force.
    u32 n = Access::keyValSum(c);
    std::vector<KeyVal> row(Access::cache(c)[0], Access::cache(c)[0] + n);
    EXPECT_EQ(0, c.setParameters(row.data(), n, true));
    EXPECT_EQ(0, cached(KEY_ANTI_SHAKE_SWITCH, 1));
    int sent = 0;
    for (const RecordingVideoModule::Notification& n : video.log())
        sent += n.key == KEY_ANTI_SHAKE_SWITCH && n.value == 0;
    EXPECT_EQ(1, sent);
}

// Throws, while armed, from the stream query or from any notification that
// comes while the controller is not started (during init, or the restart of
// a factory reset).
struct StartUpThrowingVideoModule : RecordingVideoModule {
    int getAVStreamParams(std::vector<AVStreamParam>& streams) override {
        if (throwStreams) throw std::runtime_error("stream query failed");
        return RecordingVideoModule::getAVStreamParams(streams);
    }
    int notifySensorParam(int channel, int key, int value) override {
        if (throwNotes && controller && controller->getSensorStatus() == 0)
            throw std::runtime_error("video module failed");
        return RecordingVideoModule::notifySensorParam(channel, key, value);
    }
    ISensorController* controller = nullptr;
    bool throwStreams = false;
    bool throwNotes = false;
};

class StartUpCallbackFaults : public DeviceFsTest {};

using reliability::deviceModule;
using reliability::schemeFile;
using reliability::toBytes;
using reliability::toRow;

// Regression: an init left by such an exception kept initializing_flag set
// for good: every later init took the second-init path and did nothing, the
// status stayed 0, one-shot commands were dropped, uinit did nothing (the
// thread and the buffers leaked), and the next factory reset deleted every
// scheme file, restarted nothing and returned true.
TEST_F(StartUpCallbackFaults, StartUpLeftByAThrowingVideoModuleStartsAgain) {
    struct Case {
        const char* name;
        bool dayNight;      // scheme 0 stored in the day/night mode, ISP at night
        bool throwStreams;  // getAVStreamParams throws, else a notification
        bool viaReset;      // the factory reset's restart throws, else init
    };
    const Case cases[] = {
        {"init: a notification of the fixed mode's switch to scheme 0", false, false, false},
        {"init: a notification of the first pass's switch", true, false, false},
        {"init: the stream query, with the thread started", false, true, false},
        {"reset: a notification of the restart's switch", false, false, true},
        {"reset: the restart's stream query", false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DeviceFsTest::SetUp();
        testfs::installDevice("camera");
        const ModuleConfigure module = deviceModule();
        StartUpThrowingVideoModule video;
        ISensorController c;
        video.controller = &c;
        c.setChannelID(1);
        c.setVideoStreamModule(&video);
        // A first start-up writes the scheme files; init starts again from a
        // stopped controller, the reset from a started one.
        ASSERT_TRUE(c.init(module));
        const u32 schemes = Access::sysConf(c).nSchemeSum;
        if (!k.viaReset) c.uinit();
        if (k.dayNight) {
            std::vector<KeyVal> row0 = toRow(testfs::readFile(schemeFile(0)));
            for (KeyVal& kv : row0)
                if (kv.key == KEY_SCHEME_MODE) kv.value = 2;
            testfs::writeFile(schemeFile(0), toBytes(row0));
            ispsim::setDNState(0, 1);
        }

        video.throwStreams = k.throwStreams;
        video.throwNotes = !k.throwStreams;
        if (k.viaReset) {
            EXPECT_THROW(c.resetParameters(), std::runtime_error);
        } else {
            EXPECT_THROW(c.init(module), std::runtime_error);
        }
        // Stopped as after uinit: no bit set, the thread stopped, nothing
        // kept; the scheme files in place.
        EXPECT_EQ(0u, Access::flags(c).word());
        EXPECT_EQ(0, c.getSensorStatus());
        EXPECT_FALSE(Access::thread(c)->isRunning());
        EXPECT_EQ(nullptr, Access::cache(c));
        EXPECT_EQ(nullptr, Access::fctKeyVal(c));
        EXPECT_EQ(nullptr, Access::keyCmdMap(c));
        for (u32 s = 0; s < schemes; ++s) EXPECT_TRUE(testfs::exists(schemeFile(static_cast<int>(s)))) << s;
        c.uinit();
        EXPECT_EQ(0u, Access::flags(c).word());

        video.throwStreams = video.throwNotes = false;
        EXPECT_TRUE(c.init(module));
        EXPECT_EQ(1, c.getSensorStatus());
        EXPECT_TRUE(Access::thread(c)->isRunning());
        int scheme = -1;
        c.getParamScheme(scheme);
        EXPECT_EQ(k.dayNight ? 1 : 0, scheme);
        ispsim::clearLog();
        int once = 1;
        EXPECT_EQ(0, c.doIaCmd_User(KEY_AUTO_FOCUS_ONCE, IA_CMD_OPT_SET, &once));
        EXPECT_EQ(1u, ispCalls(KEY_AUTO_FOCUS_ONCE)) << "a one-shot command was dropped";
        EXPECT_TRUE(c.resetParameters());
        EXPECT_EQ(1, c.getSensorStatus());
        for (u32 s = 0; s < schemes; ++s) EXPECT_TRUE(testfs::exists(schemeFile(static_cast<int>(s)))) << s;
        c.uinit();
    }
}

}  // namespace
