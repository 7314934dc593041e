// Explaining schemes on a running sample device: the rule and the scheme due
// for each scheme mode and clock, the number-plate schedule state, and a diff
// whose prediction of what a switch sends is what the switch then sends.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Device.h"
#include "camera/Handlers.h"
#include "camera/Session.h"
#include "camera/SchemeExplain.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

class SchemeExplainTest : public DeviceFsTest {
protected:
    // A session on a fresh copy of the device, its sensor threads held (they
    // pass only on a wait, and the tests make none).
    void startOn(const std::string& device, const std::vector<std::string>& commands) {
        session_.reset();
        testfs::installDevice(device);
        std::string folder = std::string(TORVANE_SOURCE_DIR) + "/device/" + device;
        EmuSetup setup;
        setup.name = device;
        setup.stepped = true;
        setup.speed = 0;
        setup.ispConfig = folder + "/isp.conf";
        std::string error;
        ASSERT_TRUE(emudevice::channels(folder, setup.channels, &error)) << error;
        testfs::captureStdout([&] {
            session_.reset(new EmuSession(setup, out_));
            ASSERT_TRUE(session_->start());
            for (const std::string& line : commands) session_->execute(line);
        });
        ASSERT_EQ(0, session_->errors()) << out_.str();
    }
    void TearDown() override {
        testfs::captureStdout([&] { session_.reset(); });
    }
    SchemeExplanation explain() { return explainScheme(session_->controller(), emuWorld(*session_)); }

    std::ostringstream out_;
    std::unique_ptr<EmuSession> session_;
};

TEST_F(SchemeExplainTest, TheRuleAndTheSchemeDueFollowModeClockAndDayNight) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::string rule;
        int due;
        bool switchDue;
        std::string place;   // where the clock stands, "" when the rule reads no clock
    };
    const Case cases[] = {
        {"fixed after start-up", {}, "fixed", -1, false, ""},
        {"schedule before the window", {"set KEY_SCHEME_MODE=1", "clock 07:59"}, "schedule", 2, true,
         "before the window"},
        {"schedule at its start", {"set KEY_SCHEME_MODE=1", "clock 08:00"}, "schedule", 1, true, "inside the window"},
        {"schedule a minute before its end", {"set KEY_SCHEME_MODE=1", "clock 17:59"}, "schedule", 1, true,
         "inside the window"},
        {"schedule at its end", {"set KEY_SCHEME_MODE=1", "clock 18:00"}, "schedule", 2, true,
         "at or after the end of the window"},
        {"window over midnight never matches",
         {"scheme 1", "set KEY_SCHEME_START_HOUR=22 KEY_SCHEME_END_HOUR=6", "scheme 0", "set KEY_SCHEME_MODE=1",
          "clock 23:00"},
         "schedule", 2, true, "outside the window, which is empty (its start is not before its end)"},
        {"switching off", {"set KEY_SCHEME_MODE=1", "mode 0"}, "off", -1, false, ""},
        {"day/night by night", {"set KEY_SCHEME_MODE=2", "daynight night"}, "day/night", 1, true, ""},
        {"day/night by day", {"set KEY_SCHEME_MODE=2", "daynight day"}, "day/night", 0, false, ""},
    };
    for (const Case& c : cases) {
        startOn("camera", c.commands);
        SchemeExplanation e = explain();
        EXPECT_TRUE(e.started) << c.what;
        EXPECT_EQ(c.rule, e.rule) << c.what << "\n" << e.text();
        EXPECT_EQ(c.due, e.schemeDue) << c.what << "\n" << e.text();
        EXPECT_EQ(c.switchDue, e.switchDue) << c.what << "\n" << e.text();
        EXPECT_EQ(c.place, e.clockPlace) << c.what << "\n" << e.text();
        EXPECT_EQ(0, e.schemeInForce) << c.what;
    }
}

TEST_F(SchemeExplainTest, TheWindowAndItsCheckAreThoseOfSchemeOne) {
    startOn("camera", {"scheme 1", "set KEY_SCHEME_START_HOUR=22 KEY_SCHEME_END_HOUR=6", "scheme 0",
                       "set KEY_SCHEME_MODE=1", "clock 23:00"});
    SchemeExplanation e = explain();
    EXPECT_TRUE(e.hasWindow);
    EXPECT_EQ(2200u, e.windowStart);
    EXPECT_EQ(600u, e.windowEnd);
    EXPECT_EQ(2300u, e.now);
    EXPECT_EQ(507, e.windowCheck);   // flush would refuse it
    EXPECT_EQ(1, e.schemeModeInForce);
    EXPECT_EQ(1, e.schemeMode);
}

TEST_F(SchemeExplainTest, TheNumberPlateCameraShowsItsScheduleState) {
    // The first schedule switch is forced; after it the state is the last one.
    struct Case {
        std::vector<std::string> commands;
        int lastSchedule;
        bool forced;
    };
    const Case cases[] = {
        {{"clock 12:00", "set KEY_SCHEME_MODE=1"}, 255, true},
        // Scheme 1, due at noon, follows the schedule too (else its scheme
        // mode, applied by the switch, would end the schedule).
        {{"clock 12:00", "set KEY_SCHEME_MODE=1", "scheme 1", "set KEY_SCHEME_MODE=1", "scheme 0", "wait 1"}, 1,
         false},
    };
    for (const Case& c : cases) {
        startOn("lpr", c.commands);
        SchemeExplanation e = explain();
        EXPECT_TRUE(e.lprDevice);
        EXPECT_EQ("number-plate schedule", e.rule) << e.text();
        EXPECT_EQ(1, e.schedule);
        EXPECT_EQ(c.lastSchedule, e.lastSchedule) << e.text();
        EXPECT_EQ(c.forced, e.forcedSwitch) << e.text();
        EXPECT_NE(std::string::npos, e.text().find("number-plate schedule state 1")) << e.text();
    }
}

// The commands of the ISP's set calls since the log was cleared.
std::vector<u32> setCommands() {
    std::vector<u32> cmds;
    for (const ispsim::Call& call : ispsim::callLog())
        if (call.opt == IA_CMD_OPT_SET) cmds.push_back(call.cmd);
    return cmds;
}

TEST_F(SchemeExplainTest, WhatTheDiffSaysASwitchSendsIsWhatItSends) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        int from, to;
        std::vector<u32> differ;   // keys, in row order
        std::vector<u32> sent;     // commands, in order
    };
    const Case cases[] = {
        {"plain values, records and the window",
         {"scheme 1", "set KEY_BRIGHTNESS=61 KEY_DTN_THR=40 KEY_NTD_H=5 KEY_SCHEME_START_HOUR=9", "scheme 0"}, 0, 1,
         {8001, 34, 145, 151}, {34, 145, 151}},
        {"a scheme and the factory row", {"set KEY_BRIGHTNESS=61"}, 0, 4, {34}, {34}},
        {"the same scheme", {"set KEY_BRIGHTNESS=61"}, 0, 0, {}, {}},
        // Both schemes follow the day/night state. The night scheme's own
        // day/night settings stay off the ISP; the day scheme's are sent.
        {"day/night settings held",
         {"set KEY_SCHEME_MODE=2", "scheme 1", "set KEY_SCHEME_MODE=2", "scheme 0", "apply KEY_DTN_THR=40"}, 0, 1,
         {145}, {}},
        {"day/night settings shared",
         {"set KEY_SCHEME_MODE=2", "scheme 1", "set KEY_SCHEME_MODE=2", "set KEY_DTN_THR=40 KEY_BRIGHTNESS=61"}, 1,
         0, {34, 145}, {34, 145}},
    };
    for (const Case& c : cases) {
        startOn("camera", c.commands);
        SchemeDiff diff;
        ASSERT_TRUE(diffSchemes(session_->controller(), c.from, c.to, diff)) << c.what << ": " << diff.error;
        std::vector<u32> differ, predicted;
        for (const SchemeDiffKey& d : diff.keys) {
            differ.push_back(d.key);
            if (d.sent) predicted.push_back(d.command);
        }
        EXPECT_EQ(c.differ, differ) << c.what << "\n" << diff.text();
        EXPECT_EQ(c.sent, predicted) << c.what << "\n" << diff.text();
        // The switch itself.
        ispsim::clearLog();
        testfs::captureStdout([&] { session_->controller().setParamScheme(c.to); });
        EXPECT_EQ(predicted, setCommands()) << c.what;
    }
}

TEST_F(SchemeExplainTest, AKeySentInARecordNamesTheKeysThatFillIt) {
    startOn("camera", {"scheme 1", "set KEY_DTN_THR=40 KEY_NTD_THR=75", "scheme 0"});
    SchemeDiff diff;
    ASSERT_TRUE(diffSchemes(session_->controller(), 0, 1, diff)) << diff.error;
    ASSERT_EQ(2u, diff.keys.size()) << diff.text();
    for (const SchemeDiffKey& d : diff.keys) {
        EXPECT_EQ("dn_thr_st", d.record) << diff.text();
        EXPECT_EQ((std::vector<u32>{145, 146}), d.recordKeys) << diff.text();
    }
    EXPECT_NE(std::string::npos, diff.text().find("in one dn_thr_st with KEY_NTD_THR (146) = 75")) << diff.text();
    // The switch sends each of the two as a whole record of scheme 1's values.
    ispsim::clearLog();
    testfs::captureStdout([&] { session_->controller().setParamScheme(1); });
    std::vector<ispsim::Call> calls = ispsim::callLog();
    ASSERT_EQ(2u, calls.size());
    for (const ispsim::Call& call : calls) EXPECT_EQ((std::vector<int32_t>{40, 75, 0}), call.words);
}

TEST_F(SchemeExplainTest, ARowThatDoesNotExistIsRefused) {
    startOn("camera", {});
    SchemeDiff diff;
    EXPECT_FALSE(diffSchemes(session_->controller(), 0, 5, diff));
    EXPECT_EQ("schemes are 0 to 4 (4 is the factory row)", diff.error);
    EXPECT_FALSE(diffSchemes(session_->controller(), -1, 0, diff));
}

}  // namespace
