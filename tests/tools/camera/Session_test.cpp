// The emulator's session, in-process on the sample devices: bad input gives
// one line and the session goes on, a restart sees what was saved and only
// that, the sensor thread's switches are reported, the thermal camera runs
// both channels, and the debug command writes the switch file.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Device.h"
#include "camera/Session.h"
#include "hostsim.h"
#include "support/DeviceFs.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

class EmuSessionTest : public DeviceFsTest {
protected:
    // Lays the sample device onto the device paths and starts a session on it.
    void startOn(const std::string& device) {
        testfs::installDevice(device);
        std::string folder = std::string(TORVANE_SOURCE_DIR) + "/device/" + device;
        setup_.name = device;
        setup_.speed = 1000;   // passes of a millisecond
        setup_.ispConfig = folder + "/isp.conf";
        std::string error;
        ASSERT_TRUE(emudevice::channels(folder, setup_.channels, &error)) << error;
        restart();
    }
    // A second session on the same files, as after a power cut.
    void restart() {
        session_.reset();
        out_.str("");
        session_.reset(new EmuSession(setup_, out_));
        testfs::captureStdout([&] { ASSERT_TRUE(session_->start()) << out_.str(); });
    }
    void TearDown() override {
        testfs::captureStdout([&] { session_.reset(); });
    }
    // The session's lines for one command.
    std::vector<std::string> run(const std::string& line) {
        out_.str("");
        testfs::captureStdout([&] { session_->execute(line); });
        return linesOf(out_.str());
    }

    EmuSetup setup_;
    std::ostringstream out_;
    std::unique_ptr<EmuSession> session_;
};

TEST_F(EmuSessionTest, BadInputGivesOneErrorLineAndTheSessionGoesOn) {
    startOn("camera");
    const char* const bad[] = {
        "bogus",          "set KEY_NOPE=1",  "set 34",          "set 34=",
        "set =5",         "set 34=5x",       "get KEY_NOPE",    "get 34 nope",
        "get",            "scheme two",      "mode 1 2",        "channel 9",
        "clock 7h",       "clock 24:00",     "speed fast",      "speed -2",
        "wait 0",         "wait many",       "wait scheme x",   "fail abc",
        "fail 34 -5 sideways", "isplog 0",   "debug loud",      "debug 6 now",
        "zoom sideways",  "lock maybe",      "flags wdr maybe", "ia put 34 1",
        "ia set 34",      "range KEY_NOPE",  "help nothing",    "dump all",
        "ui other 1",     "errlog now",
    };
    int errors = 0;
    for (const char* line : bad) {
        std::vector<std::string> lines = run(line);
        ASSERT_EQ(1u, lines.size()) << line << ":\n" << out_.str();
        EXPECT_EQ(0u, lines[0].find("[emu] error: ")) << line << ": " << lines[0];
        EXPECT_EQ(++errors, session_->errors()) << line;
    }
    // Nothing of it reached the controller.
    EXPECT_EQ(std::vector<std::string>{"[ch1] KEY_BRIGHTNESS (34) = 50"}, run("get brightness"));
    EXPECT_EQ(errors, session_->errors());
}

TEST_F(EmuSessionTest, KeyNamesAreTakenWhereverANumberIs) {
    startOn("camera");
    EXPECT_EQ(std::vector<std::string>{"[ch1] set KEY_BRIGHTNESS (34) = 61 KEY_SATURATION (2337) = 41"},
              run("set KEY_BRIGHTNESS=61 saturation=41"));
    EXPECT_EQ((std::vector<std::string>{"[ch1] KEY_BRIGHTNESS (34) = 61", "[ch1] KEY_SATURATION (2337) = 41"}),
              run("get 34 key_saturation"));
    EXPECT_EQ(std::vector<std::string>{"[ch1] restored KEY_BRIGHTNESS (34)"}, run("restore brightness"));
}

TEST_F(EmuSessionTest, ARestartSeesWhatWasSavedAndOnlyThat) {
    startOn("camera");
    run("set KEY_BRIGHTNESS=70");
    run("flush");
    run("set KEY_SATURATION=10");   // not saved
    restart();
    EXPECT_EQ(std::vector<std::string>{"[ch1] KEY_BRIGHTNESS (34) = 70"}, run("get 34"));
    EXPECT_EQ(std::vector<std::string>{"[ch1] KEY_SATURATION (2337) = 50"}, run("get 2337"));
    // The restart command does the same within one session.
    run("set KEY_BRIGHTNESS=71");
    run("flush");
    run("restart");
    EXPECT_EQ(std::vector<std::string>{"[ch1] KEY_BRIGHTNESS (34) = 71"}, run("get 34"));
}

// A pair text is handed to the library as typed; a key or value in it that
// is not a whole number is warned of first, with what the library reads.
TEST_F(EmuSessionTest, APairTextNumberThatIsNotANumberIsWarnedOfWithWhatTheLibraryReads) {
    startOn("camera");
    struct Case { const char* line; const char* warning; const char* done; };
    const Case cases[] = {
        {"set (34,abc)", "(34,abc): the value \"abc\" is not a number; the library reads (34,0)",
         "set KEY_BRIGHTNESS (34) = 0"},
        {"set (34,12x)", "(34,12x): the value \"12x\" is not a number; the library reads (34,12)",
         "set KEY_BRIGHTNESS (34) = 12"},
        {"set (34,)", "(34,): the value \"\" is not a number; the library reads (34,0)",
         "set KEY_BRIGHTNESS (34) = 0"},
        {"set (34)", "(34): the value is missing; the library reads (34,0)",
         "set KEY_BRIGHTNESS (34) = 0"},
        {"set (34,0x10)", "(34,0x10): the value \"0x10\" is not a number; the library reads (34,0)",
         "set KEY_BRIGHTNESS (34) = 0"},
        {"set (34,2147483648)",
         "(34,2147483648): the value \"2147483648\" is not a number; the library reads (34,2147483647)",
         "set KEY_BRIGHTNESS (34) = 2147483647"},
        {"set (34,-2147483649)",
         "(34,-2147483649): the value \"-2147483649\" is not a number; the library reads "
         "(34,-2147483648)",
         "set KEY_BRIGHTNESS (34) = -2147483648"},
        // The library carries the number it could not read over from the
        // group before.
        {"set (34,60)(2337,abc)",
         "(2337,abc): the value \"abc\" is not a number; the library reads (2337,60)",
         "set KEY_BRIGHTNESS (34) = 60 KEY_SATURATION (2337) = 60"},
        {"apply (2337,4a)", "(2337,4a): the value \"4a\" is not a number; the library reads (2337,4)",
         "applied KEY_SATURATION (2337) = 4"},
        // Whole numbers, a sign included, need no warning.
        {"set (34,+5)", nullptr, "set KEY_BRIGHTNESS (34) = 5"},
        {"set (34,-2147483648)", nullptr, "set KEY_BRIGHTNESS (34) = -2147483648"},
        {"set (34,7)(2337,8)", nullptr, "set KEY_BRIGHTNESS (34) = 7 KEY_SATURATION (2337) = 8"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(std::string("[emu] warning: ") + c.warning);
        expected.push_back(std::string("[ch1] ") + c.done);
        EXPECT_EQ(expected, run(c.line)) << c.line;
    }
    // A key that is not a number is named the same way.
    std::vector<std::string> lines = run("set (x,5)");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("[emu] warning: (x,5): the key \"x\" is not a number; the library reads (0,0)", lines[0]);
    EXPECT_EQ(0, session_->errors());
}

TEST_F(EmuSessionTest, TheSensorThreadsSwitchesAreReported) {
    startOn("camera");
    // The threads pass only inside the waits, as in a recording: a switch
    // made between two commands would be reported after the first of them,
    // not by the wait that looks for it.
    hostsim::setSteppedPasses(true);
    for (const char* line : {"mode 0", "scheme 1", "set KEY_SCHEME_MODE=2", "scheme 0",
                             "set KEY_SCHEME_MODE=2", "speed max", "mode 1", "daynight night"})
        run(line);
    EXPECT_EQ(std::vector<std::string>{"[ch1] scheme 1 in force (was 0)"}, run("wait scheme 1"));
    EXPECT_EQ("ch1 scheme 1> ", session_->prompt());
    // With automatic switching off the day does not bring scheme 0 back.
    run("mode 0");
    run("daynight day");
    EXPECT_EQ(std::vector<std::string>{"[emu] waited 3 passes of each sensor thread"}, run("wait 3"));
    EXPECT_EQ(std::vector<std::string>{"[ch1] scheme 1 in force, automatic switching off"},
              run("scheme"));
    run("mode 1");
    EXPECT_EQ(std::vector<std::string>{"[ch1] scheme 0 in force (was 1)"}, run("wait scheme 0"));
}

TEST_F(EmuSessionTest, TheThermalCameraRunsBothChannels) {
    startOn("thermal");
    ASSERT_EQ((std::vector<int>{1, 2}), setup_.channels);
    EXPECT_EQ(2u, session_->channels().size());
    std::vector<std::string> status = run("status");
    ASSERT_EQ(2u, status.size());
    EXPECT_EQ(0u, status[0].find("[ch1] status 1,"));
    EXPECT_EQ(0u, status[1].find("[ch2] status 1,"));
    EXPECT_EQ(std::vector<std::string>{"[emu] error: no channel 3; this device has channel(s) 1, 2"},
              run("channel 3"));
    run("channel 2");
    EXPECT_EQ(std::vector<std::string>{"[ch2] set KEY_BRIGHTNESS (34) = 40"}, run("set brightness=40"));
    EXPECT_EQ("ch2 scheme 0> ", session_->prompt());
}

TEST_F(EmuSessionTest, TheDebugCommandWritesTheSwitchFile) {
    startOn("camera");
    run("debug 3 assert");
    EXPECT_EQ("3\n1\n", testfs::readFile("/mnt/mtd/sign/Debug.sign"));
    run("debug 2");
    EXPECT_EQ("2\n0\n", testfs::readFile("/mnt/mtd/sign/Debug.sign"));
    run("debug off");
    EXPECT_FALSE(testfs::exists("/mnt/mtd/sign/Debug.sign"));
}

TEST_F(EmuSessionTest, AFailingIspCommandFailsTheSetAsOftenAsAsked) {
    startOn("camera");
    run("fail 34 -5 set 1");
    std::vector<std::string> failed = run("set brightness=10");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(0u, failed[0].find("[emu] error: KEY_BRIGHTNESS (34) was refused"));
    EXPECT_EQ(std::vector<std::string>{"[ch1] set KEY_BRIGHTNESS (34) = 11"}, run("set brightness=11"));
}

}  // namespace
