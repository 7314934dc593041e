// Faults of the host's video module seen from the controller: a callback that
// throws in the middle of a whole-scheme application (a host switch, the
// sensor thread's switch, a reload, a factory reset) leaves no busy bit and
// no lock behind, so the controller goes on working.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../controller/PreparedController.h"
#include "storage/SensorFile.h"

namespace {

enum { KEY_BRIGHTNESS = 34, KEY_ANTI_SHAKE_SWITCH = 2416, KEY_SCHEME_MODE = 8000 };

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

}  // namespace
