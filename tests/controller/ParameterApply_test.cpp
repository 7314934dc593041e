// Parameter application: what a list sends to the ISP and what the scheme
// cache holds afterwards, the scheme-mode flags, the traces of failures and
// unknown keys, the cache accessors and flush.
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ISensorController.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"
#include "support/RecordingVideoModule.h"

namespace {

// Builds a controller over a prepared in-memory scheme cache, runs parameter lists through it, and
// compares the return code, the commands logged by a simulated ISP, the video notifications and
// the cache rows with expected values. The fixture owns the controller and the recording video
// module, while the access class sets and reads the controller's internal state directly. The ISP
// simulation keeps its log and planned failures outside the fixture, so a test that runs several
// cases has to reset or clear it between them. A planned failure has to be set after that reset
// and before the call under test.
typedef SensorControllerTestAccess Access;

const u32 kSchemes = 4;
// The factory row sits right after the user rows: rows 0 to 3 are schemes, row 4 is the factory
// row, and row 5 is the first one out of range.
const int kFactoryRow = kSchemes;

// Every scheme row starts as this one: the scheme mode and the schedule
// window (08:00 to 18:00, valid) first, as in every stored scheme.
const std::vector<KeyVal> kRow = {
    {8000, 0}, {8001, 8},  {8002, 0},  {8003, 18}, {8004, 0}, {34, 50},   {2337, 128},
    {2353, 64}, {2321, 32}, {10, 0},    {11, 0},    {144, 0},  {147, 3},   {8201, 0},
    {8217, 0},  {2384, 0},  {2416, 0},
};

// The controller's state around a list.
struct Scene {
    // Counted from 1, while the ISP log counts from 0: channel 2 here shows up as channel 1 in a
    // logged call.
    int channel;
    // -1 means no scheme is in force yet, and kFactoryRow means the factory row is.
    int current;
    // The scheme being left. It decides what counts as unchanged while switching is set; -1 when
    // there is none.
    int last;
    bool switching;
    bool dayNight;
};
const Scene kScheme0 = {1, 0, -1, false, false};
const Scene kScheme1 = {1, 1, -1, false, false};
const Scene kFactory = {1, kFactoryRow, -1, false, false};
const Scene kNoScheme = {1, -1, -1, false, false};
const Scene kThermal0 = {2, 0, -1, false, false};
const Scene kChannel3 = {3, 0, -1, false, false};
const Scene kDayNight0 = {1, 0, -1, false, true};
const Scene kDayNight1 = {1, 1, -1, false, true};
// A switch already under way: the current scheme is the target, row 1, but incoming values are
// compared with row 0, the one being left.
const Scene kSwitch0To1 = {1, 1, 0, true, false};

// Serves both as a cache edit made before the list and as an expected value after it. An edit must
// name a key the row holds, since the pointer found for it is used without a check.
struct Cached {
    int row;
    u32 key;
    int32_t value;
};
// Holds just the first word of what the ISP received, which is enough for keys with a single
// value. The record commands have a test of their own that looks at the remaining words.
struct Sent {
    u32 cmd;
    int32_t value;
    bool operator==(const Sent& o) const { return cmd == o.cmd && value == o.value; }
};
struct Failure {
    // The ISP command, not the key. Where the two differ the command goes here: key 83 is sent as
    // command 85, so a failure is planned for 85 and the list returns -83.
    u32 cmd;
    int32_t status;  // 0: none
};
const Failure kNoFailure = {0, 0};

// Lets GoogleTest print a mismatch as (34,51) instead of raw bytes. It must stay in the namespace
// of Sent to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << "(" << s.cmd << "," << s.value << ")";
}

class ParameterApply : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        start();
    }
    void TearDown() override { stop(); }

    // Leaves scheme 0 in force with all rows equal to kRow, so tests that don't call enter find
    // their results in row 0. Each new controller has to be given the video module again.
    void start() {
        c.reset(new ISensorController);
        prepareController(*c, kRow, kSchemes, 0);
        c->setVideoStreamModule(&video);
    }
    // The prepared state is released through the controller, so this must happen before the
    // pointer is reset.
    void stop() {
        releasePrepared(*c);
        c.reset();
    }
    // A fresh controller and ISP, for each case of a table.
    void restart() {
        stop();
        // Reset between the old controller's end and the new one's start, so that no logged call
        // or planned failure of one case reaches the next.
        ispsim::reset();
        video.clear();
        start();
    }

    // Writes the state directly instead of running a switch, so entering a scene sends nothing to
    // the ISP. The row contents stay as they were.
    void enter(const Scene& scene) {
        Access::cameraId(*c) = scene.channel;
        Access::curScheme(*c) = scene.current;
        Access::lastScheme(*c) = scene.last;
        // The flag is set here but not cleared, so a scene without switching relies on a
        // controller on which it isn't set yet, as after restart.
        if (scene.switching) Access::flags(*c).set(SensorFlags::switching_flag);
        Access::dnSwitch(*c) = scene.dayNight;
    }
    // Returns a pointer into the live cache, so writing through it changes what the controller
    // sees. The first entry with the key wins, and null means the row lacks it. The row is not
    // range-checked: it must be between 0 and kFactoryRow.
    KeyVal* entry(int row, u32 key) {
        KeyVal* r = Access::cache(*c)[row];
        for (u32 i = 0; i < Access::keyValSum(*c); ++i)
            if (r[i].key == key) return &r[i];
        return nullptr;
    }
    int32_t cached(int row, u32 key) {
        KeyVal* e = entry(row, key);
        // A missing key reads as INT32_MIN, a value that no case expects, so a check on an absent
        // key fails instead of dereferencing null.
        return e ? e->value : INT32_MIN;
    }
    // The ISP's sets, checking that each went to the controller's channel.
    std::vector<Sent> sent() {
        std::vector<Sent> out;
        for (const ispsim::Call& call : ispsim::callLog()) {
            EXPECT_EQ(Access::cameraId(*c) - 1, call.channel);
            EXPECT_EQ(IA_CMD_OPT_SET, call.opt) << "command " << call.cmd;
            // A call logged without data counts as value 0, which also keeps words[0] from being
            // read on an empty vector.
            out.push_back(Sent{call.cmd, call.words.empty() ? 0 : call.words[0]});
        }
        return out;
    }

    // Declared before the controller, which keeps a pointer to it: members are destroyed in
    // reverse order, so the module outlives the controller.
    RecordingVideoModule video;
    std::unique_ptr<ISensorController> c;
};

struct ApplyCase {
    const char* name;
    Scene scene;
    std::vector<Cached> before;  // cache changes made before the list
    std::vector<KeyVal> list;
    // When true, a value equal to the cached one is skipped and an applied one is recorded. When
    // false, equal values are sent too and the row in force stays as it was.
    bool incremental;
    Failure failure;
    int result;
    std::vector<Sent> sent;
    // Just the entries listed here are checked, so an empty list makes no statement about the
    // cache.
    std::vector<Cached> after;
};

// In the switch case, row 0 holds 34=50 and row 1 was edited to 99. The pair (34,50) equals row 0,
// the scheme being left, so it is skipped and row 1 keeps 99. The pair (2337,7) differs from 128
// in row 0, so it is sent and recorded in row 1, while row 0 keeps 128.
const ApplyCase kApplyCases[] = {
    {"unchanged value is skipped", kScheme0, {}, {{34, 50}}, true, kNoFailure, 0, {}, {{0, 34, 50}}},
    {"changed value is applied and recorded", kScheme0, {}, {{34, 51}}, true, kNoFailure, 0,
     {{34, 51}}, {{0, 34, 51}, {1, 34, 50}}},
    {"non-incremental applies an equal value", kScheme0, {}, {{34, 50}}, false, kNoFailure, 0,
     {{34, 50}}, {{0, 34, 50}}},
    {"non-incremental records nothing", kScheme0, {}, {{34, 51}}, false, kNoFailure, 0,
     {{34, 51}}, {{0, 34, 50}}},
    {"failing third entry stops the list", kScheme0, {},
     {{34, 51}, {2337, 1}, {2353, 2}, {2321, 3}}, true, {2353, -3}, -2353,
     {{34, 51}, {2337, 1}, {2353, 2}},
     {{0, 34, 51}, {0, 2337, 1}, {0, 2353, 64}, {0, 2321, 32}}},
    {"failing first entry records nothing", kScheme0, {}, {{2337, 1}, {34, 51}}, true,
     {2337, -4}, -2337, {{2337, 1}}, {{0, 2337, 128}, {0, 34, 50}}},
    {"empty and schedule keys are only recorded", kScheme0, {},
     {{10, 5}, {11, 6}, {8001, 7}, {8004, 30}}, true, kNoFailure, 0, {},
     {{0, 10, 5}, {0, 11, 6}, {0, 8001, 7}, {0, 8004, 30}}},
    {"scheme mode is only recorded", kScheme0, {}, {{8000, 2}}, true, kNoFailure, 0, {},
     {{0, 8000, 2}}},
    {"unknown key is sent as the command of its number", kScheme0, {}, {{12, 7}}, true,
     kNoFailure, 0, {{12, 7}}, {{0, 34, 50}}},
    {"key missing from the row is applied, not recorded", kScheme0, {}, {{2369, 3}}, true,
     kNoFailure, 0, {{2369, 3}}, {}},
    {"no-colour mode reaches the ISP on channel 1", kScheme0, {}, {{8201, 1}}, true, kNoFailure,
     0, {{8201, 1}}, {{0, 8201, 1}}},
    {"no-colour mode bypasses the ISP on channel 2", kThermal0, {}, {{8201, 1}}, true,
     kNoFailure, 0, {}, {{0, 8201, 1}}},
    {"temperature strip bypasses the ISP on channel 2", kThermal0, {}, {{8217, 1}}, true,
     kNoFailure, 0, {}, {{0, 8217, 1}}},
    {"only channel 2 is thermal: channel 3 sends no-colour and strip to the ISP", kChannel3, {},
     {{8201, 1}, {8217, 1}}, true, kNoFailure, 0, {{8201, 1}, {8217, 1}}, {{0, 8201, 1}, {0, 8217, 1}}},
    {"only channel 2 is thermal: a mirror failure on channel 3 fails the list", kChannel3, {},
     {{2384, 1}, {34, 51}}, true, {2384, -1}, -2384, {{2384, 1}}, {{0, 2384, 0}, {0, 34, 50}}},
    // A failure gives the negated key, not the command it was sent as.
    {"failing key 83 (command 85) gives -83", kScheme0, {}, {{83, 1}, {34, 51}}, true, {85, -1},
     -83, {{85, 1}}, {{0, 34, 50}}},
    {"failing key 17 (command 83) gives -17", kScheme0, {}, {{17, 1}}, true, {83, -1}, -17,
     {{83, 1}}, {}},
    {"failing key 18 (command 84) gives -18", kScheme0, {}, {{18, 1}}, true, {84, -1}, -18,
     {{84, 1}}, {}},
    {"failing key 170 (command 168) gives -170", kScheme0, {}, {{170, 1}}, true, {168, -1}, -170,
     {{168, 1}}, {}},
    {"failing key 171 (command 169) gives -171", kScheme0, {}, {{171, 1}}, true, {169, -1}, -171,
     {{169, 1}}, {}},
    {"failing key 172 (command 170) gives -172", kScheme0, {}, {{172, 1}}, true, {170, -1}, -172,
     {{170, 1}}, {}},
    {"failing key 173 (command 171) gives -173", kScheme0, {}, {{173, 1}}, true, {171, -1}, -173,
     {{171, 1}}, {}},
    {"failing key 174 (command 172) gives -174", kScheme0, {}, {{174, 1}}, true, {172, -1}, -174,
     {{172, 1}}, {}},
    {"failing key 2497 (command 2464) gives -2497", kScheme0, {}, {{2497, 1}}, true, {2464, -1},
     -2497, {{2464, 1}}, {}},
    {"shared day/night key in the day scheme", kDayNight0, {}, {{144, 2}}, true, kNoFailure, 0,
     {{144, 2}}, {{0, 144, 2}, {1, 144, 2}, {2, 144, 0}}},
    {"shared day/night key in the day scheme, non-incremental", kDayNight0, {}, {{144, 2}},
     false, kNoFailure, 0, {{144, 2}}, {{0, 144, 0}, {1, 144, 2}}},
    {"shared day/night key in the night scheme is held, not applied", kDayNight1, {},
     {{144, 2}}, true, kNoFailure, 0, {}, {{1, 144, 2}, {0, 144, 0}}},
    {"shared day/night key in the night scheme, non-incremental", kDayNight1, {}, {{144, 2}},
     false, kNoFailure, 0, {}, {{1, 144, 0}, {0, 144, 0}}},
    {"day/night delay is not shared", kDayNight1, {}, {{147, 9}}, true, kNoFailure, 0,
     {{147, 9}}, {{1, 147, 9}, {0, 147, 3}}},
    {"without day/night mode the day/night keys apply in any scheme", kScheme1, {}, {{144, 2}},
     true, kNoFailure, 0, {{144, 2}}, {{1, 144, 2}, {0, 144, 0}}},
    {"during a switch the scheme left decides what is skipped", kSwitch0To1, {{1, 34, 99}},
     {{34, 50}, {2337, 7}}, true, kNoFailure, 0, {{2337, 7}},
     {{1, 34, 99}, {1, 2337, 7}, {0, 2337, 128}}},
    {"outside a switch the scheme in force decides", kScheme1, {{1, 34, 99}}, {{34, 50}}, true,
     kNoFailure, 0, {{34, 50}}, {{1, 34, 50}}},
    {"factory row in force: compared, applied, not recorded", kFactory, {},
     {{34, 50}, {34, 51}}, true, kNoFailure, 0, {{34, 51}}, {{kFactoryRow, 34, 50}}},
    {"no scheme yet: applied, not recorded", kNoScheme, {}, {{34, 50}}, true, kNoFailure, 0,
     {{34, 50}}, {{0, 34, 50}}},
};

TEST_F(ParameterApply, ListCases) {
    for (const ApplyCase& k : kApplyCases) {
        SCOPED_TRACE(k.name);
        restart();
        enter(k.scene);
        for (const Cached& b : k.before) entry(b.row, b.key)->value = b.value;
        if (k.failure.status != 0) ispsim::failCommand(k.failure.cmd, k.failure.status);

        // A writable copy, so nothing the call does to its list can alter the table.
        std::vector<KeyVal> list = k.list;
        EXPECT_EQ(k.result, c->setParameters(list.data(), static_cast<u32>(list.size()),
                                             k.incremental));
        // Order and repeats count. A failing command is expected too, because the ISP logs it
        // before refusing: with the third of four entries failing, three sets are listed.
        EXPECT_EQ(k.sent, sent());
        for (const Cached& a : k.after)
            EXPECT_EQ(a.value, cached(a.row, a.key)) << "row " << a.row << " key " << a.key;
    }
}

TEST_F(ParameterApply, ThermalChannelRoutesNoColourAndStripToTheVideoModule) {
    enter(kThermal0);
    KeyVal list[] = {{8201, 1}, {8217, 2}};
    video.answers[8201] = -1;  // the video module's result never fails the list
    EXPECT_EQ(0, c->setParameters(list, 2, true));
    // The first number is the controller's channel as it stands, 2, without the subtraction of 1
    // that ISP calls get.
    std::vector<RecordingVideoModule::Notification> expected = {{2, 8201, 1}, {2, 8217, 2}};
    EXPECT_EQ(expected, video.log());
}

TEST_F(ParameterApply, OtherChannelsNeverNotifyTheVideoModuleOfThoseKeys) {
    // Both values differ from the cached 0. Equal ones would be skipped as unchanged, and the
    // empty video log would then prove nothing about the routing.
    KeyVal list[] = {{8201, 1}, {8217, 2}};
    EXPECT_EQ(0, c->setParameters(list, 2, true));
    EXPECT_TRUE(video.log().empty());
}

// Both the ISP and the video module refuse the two keys, yet the list goes on to key 34 and the
// refused values are recorded. On channel 3 the same mirror failure ends the list with -2384, as
// the case table shows.
TEST_F(ParameterApply, ThermalMirrorAndStabilisationNeverFailTheList) {
    enter(kThermal0);
    ispsim::failCommand(2384, -1);
    ispsim::failCommand(2416, -1);
    video.answers[2384] = -1;
    video.answers[2416] = -1;
    KeyVal list[] = {{2384, 1}, {2416, 1}, {34, 51}};
    EXPECT_EQ(0, c->setParameters(list, 3, true));
    EXPECT_EQ(1, cached(0, 2384));
    EXPECT_EQ(1, cached(0, 2416));
    EXPECT_EQ(51, cached(0, 34));
}

TEST_F(ParameterApply, SchemeModeValueSetsTheSwitchingFlags) {
    struct Case {
        int32_t value;
        bool schedule, dayNight;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        // Both flags start as the opposite of what is expected, so each has to be written. For
        // value 0 they start true and must be cleared; value 3 clears both as well.
        Access::scheduleSwitch(*c) = !k.schedule;
        Access::dnSwitch(*c) = !k.dayNight;
        KeyVal mode = {8000, k.value};
        // Non-incremental, because the cached mode is 0 and an incremental list would skip value 0
        // as unchanged, leaving the flags untouched.
        EXPECT_EQ(0, c->setParameters(&mode, 1, false));
        EXPECT_EQ(k.schedule, Access::scheduleSwitch(*c).load());
        EXPECT_EQ(k.dayNight, Access::dnSwitch(*c).load());
    }
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(ParameterApply, SetParameterAppliesOnePair) {
    EXPECT_EQ(0, c->setParameter(34, 50, true));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(0, c->setParameter(34, 51, true));
    EXPECT_EQ((std::vector<Sent>{{34, 51}}), sent());
    EXPECT_EQ(51, cached(0, 34));
    ispsim::failCommand(2337, -5);
    EXPECT_EQ(-2337, c->setParameter(2337, 1, true));
}

// Regression: the result of a failing key 2^31 negated INT_MIN, a signed
// overflow (the UndefinedBehaviorSanitizer build stopped on it). The result
// is the key negated modulo 2^32: INT_MIN for 2^31 itself, the same values
// as ever for every other key, and each failing key's own.
TEST_F(ParameterApply, FailedKeyIsNegatedModuloTwoToTheThirtyTwo) {
    struct Case {
        const char* pair;  // the same entry as a pair text (its key read as an int)
        u32 key;
        int result;
    };
    // For key 0x80000001 the negation modulo 2^32 gives 0x7fffffff, which is 2147483647; for
    // 0xffffffff it gives 1. A negative key therefore yields a positive result, so a caller can't
    // take the sign alone as the mark of failure.
    const Case cases[] = {
        {"(-2147483648,5)", 0x80000000u, INT32_MIN},
        {"(-2147483647,5)", 0x80000001u, 2147483647},
        {"(2147483647,5)", 0x7fffffffu, -2147483647},
        {"(-1,5)", 0xffffffffu, 1},
        {"(-2,5)", 0xfffffffeu, 2},
        {"(12,5)", 12u, -12},
        {"(34,5)", 34u, -34},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pair);
        restart();
        ispsim::failCommand(k.key, -1);
        KeyVal pair = {k.key, 5};
        EXPECT_EQ(k.result, c->setParameters(&pair, 1, true));
        // The same failure is provoked through all three entry points. A refused value isn't
        // recorded, so the later calls are not skipped as unchanged.
        EXPECT_EQ(k.result, c->setParameters(std::string(k.pair), true));
        EXPECT_EQ(k.result, c->setParameter(static_cast<int>(k.key), 5, true));
    }
}

TEST_F(ParameterApply, OnlyStatusesMinusOneFourAndFiveAreTraced) {
    testfs::setDebugSwitch("6\n");
    struct Case {
        int32_t status;
        bool traced;
    };
    // Each of these statuses fails the key, the positive 7 included; they differ just in whether a
    // trace is printed. The cache stays at 50 throughout, so 51 is sent again every time.
    const Case cases[] = {{-1, true}, {-4, true}, {-5, true}, {-2, false}, {-3, false}, {7, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status);
        ispsim::failCommand(34, k.status);
        KeyVal pair = {34, 51};
        int result = 0;
        std::string out =
            testfs::captureStdout([&] { result = c->setParameters(&pair, 1, true); });
        EXPECT_EQ(-34, result);
        std::string trace = "set KEY_BRIGHTNESS (34,51) func:&ISensorController::doIaCmd ia_cmd:34 "
                            "~~~failed ia_ret=" + std::to_string(k.status) + "\n";
        EXPECT_EQ(k.traced, out.find(trace) != std::string::npos) << out;
        EXPECT_EQ(k.traced, out.find("[sensor err]") != std::string::npos);
    }
}

TEST_F(ParameterApply, TracesTheApplicationAndTheEndOfTheList) {
    testfs::setDebugSwitch("6\n");
    // The first pair equals the cache and gives the "ignore" trace. Key 17 is sent as command 83
    // but has no entry in the row, so its recording fails and is traced with list index 1, while
    // the ISP has already taken it.
    KeyVal list[] = {{34, 50}, {17, 1}};
    std::string out = testfs::captureStdout([&] { c->setParameters(list, 2, true); });
    EXPECT_NE(std::string::npos,
              out.find("ignore, (34,50) is newest, m_nFlags.switching_flag(0), m_nLastScheme(-1), "
                       "m_nCurScheme(0)!!!\n"));
    EXPECT_NE(std::string::npos,
              out.find("\033[0m\033[31m====================== set KEY_IRIS_UP (17,1) "
                       "func:&ISensorController::doIaCmd_User ia_cmd:83 =====================\n"));
    EXPECT_NE(std::string::npos,
              out.find("SET_KEY_VAL FAILED, m_nCurScheme(0), p_pKeyval[1].key(17), "
                       "p_pKeyval[1].value(1),  maybe jixin\n"));
    EXPECT_EQ('\n', out.back());
}

TEST_F(ParameterApply, EndOfListNewlineIsPrintedWhateverTheLevel) {
    KeyVal pair = {34, 50};
    EXPECT_EQ("\n", testfs::captureStdout([&] { c->setParameters(&pair, 1, true); }));
    ispsim::failCommand(34, -3);
    pair.value = 51;
    // A failing key returns before the end of the list is reached, so not even the newline is
    // printed.
    EXPECT_EQ("", testfs::captureStdout([&] { c->setParameters(&pair, 1, true); }));
}

TEST_F(ParameterApply, UnknownKeyIsReportedAndSentAsARawCommand) {
    testfs::setDebugSwitch("6\n");
    KeyVal pair = {12, 7};
    std::string out = testfs::captureStdout([&] { EXPECT_EQ(0, c->setParameters(&pair, 1, true)); });
    EXPECT_NE(std::string::npos, out.find("\033[0m\033[32mnot find (12) \n"));
    EXPECT_NE(std::string::npos,
              out.find("set unknow key (12,7) func:ISensorController::doIaCmd ia_cmd:12"));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("-1 != findFromKeyCmdMap(m_pKeyCmdMap, p_pKeyval[i].key, stKeyCmdTmp)   "
                       "~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("p_pKeyval[0].key(12)"));
    EXPECT_EQ((std::vector<Sent>{{12, 7}}), sent());
}

// Regression: an unknown key whose number is a record command (the command
// list, the sensor check) had the ISP read a whole record from the one value
// of the list's last entry, past the end of the list (ASan:
// heap-buffer-overflow). Found by fuzz/text_interface (corpus entry
// setparameters-record-command-at-end).
TEST_F(ParameterApply, UnknownKeyOfARecordCommandGivesTheIspRoomForTheRecord) {
    for (u32 cmd : {u32(IA_CMD_DYNAMIC_PARAMS_CMDS_GET), u32(IA_CMD_SENSOR_CHECK)}) {
        SCOPED_TRACE(cmd);
        ispsim::clearLog();
        // Exactly one pair on the heap, so a read past it is caught.
        std::unique_ptr<KeyVal[]> pair(new KeyVal[1]);
        pair[0] = {cmd, 7};
        // The result is left unchecked because this test is about the data handed over, not about
        // how the ISP answers.
        c->setParameters(pair.get(), 1, true);
        std::vector<ispsim::Call> log = ispsim::callLog();
        // An assertion that ends the test, since the lines below read log[0].
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(cmd, log[0].cmd);
        ASSERT_LT(1u, log[0].words.size());
        EXPECT_EQ(7, log[0].words[0]);  // the value first, the rest zero
        for (size_t w = 1; w < log[0].words.size(); ++w) EXPECT_EQ(0, log[0].words[w]) << w;
        EXPECT_EQ(7, pair[0].value);
    }
}

TEST_F(ParameterApply, UnknownKeyStopsTheProcessWhenAssertionsAreFatal) {
    // With this switch a failed assertion ends the process, while under the one used in the test
    // above the same unknown key is reported and still sent. EXPECT_DEATH runs the call in a child
    // process, and the empty pattern accepts any output.
    testfs::setDebugSwitch("1\n1\n");
    KeyVal pair = {12, 7};
    EXPECT_DEATH(c->setParameters(&pair, 1, true), "");
}

TEST_F(ParameterApply, CacheWriteResults) {
    struct Case {
        u32 row, key;
        bool force;
        int result;
    };
    // A result of 0 or more is the entry's index in the row: key 34 is at 5 and 2337 at 6. -1
    // means the key is missing and -2 that the row is refused. Forcing opens the factory row, row
    // 4, but not row 5 or beyond.
    const Case cases[] = {
        {0, 34, false, 5},          {3, 2337, false, 6},        {0, 12, false, -1},
        {kSchemes, 8000, false, -2}, {kSchemes, 8000, true, 0},  {kSchemes + 1, 34, true, -2},
        {kSchemes + 1, 34, false, -2}, {0xFFFFFFFFu, 34, true, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "row " << k.row << " key " << k.key);
        EXPECT_EQ(k.result, c->setKeyValToCache(k.row, k.key, 77, k.force));
        // Refused rows must not be read back: for a row such as 0xFFFFFFFF the helper would index
        // outside the cache.
        if (k.result >= 0) {
            EXPECT_EQ(77, cached(k.row, k.key));
        }
    }
    EXPECT_EQ(50, cached(kFactoryRow, 34));  // the factory row took only the forced 8000
}

TEST_F(ParameterApply, CacheReadResults) {
    // Gives the factory row a value the other rows lack, so reading 9 proves that the right row
    // was used. Reading this row needs no force, unlike writing it.
    entry(kFactoryRow, 34)->value = 9;
    u32 value = 1234;
    EXPECT_EQ(5, c->getKeyValFromCache(kFactoryRow, 34, value));
    EXPECT_EQ(9u, value);
    value = 1234;
    EXPECT_EQ(-1, c->getKeyValFromCache(kFactoryRow + 1, 34, value));
    EXPECT_EQ(-1, c->getKeyValFromCache(0, 12, value));
    // Failed reads leave the output untouched, so the caller's earlier value survives; the return
    // code is what tells the two outcomes apart.
    EXPECT_EQ(1234u, value);
    EXPECT_EQ(7, c->getKeyValFromCache(1, 2353, value));
    EXPECT_EQ(64u, value);
}

// A row loaded in another order than the factory row's (a scheme file of
// another style), here with key 34 twice and without 2337: reads, writes and
// a switch find its keys by key, and the first entry of 34 wins, also for
// the records of the switch.
TEST_F(ParameterApply, RowInAnotherOrderIsSearchedByKeyAndItsFirstEntryWins) {
    std::vector<KeyVal> other(kRow.rbegin(), kRow.rend());
    for (KeyVal& kv : other) {
        if (kv.key == 34) kv.value = 77;
        // Must come after the test for 34. In the other order the replaced entry would match 34 in
        // the same pass and get 77 instead of 99.
        if (kv.key == 2337) kv = {34, 99};  // now before the other 34
    }
    memcpy(Access::cache(*c)[1], other.data(), other.size() * sizeof(KeyVal));
    Access::indexSchemeCache(*c);  // as start-up does once the files are loaded
    // The row has 17 entries, so index i moves to 16 - i: 2337, now a second 34, goes from 6 to
    // 10, and the original 34 from 5 to 11.
    const int first = 10, second = 11;
    ASSERT_EQ(34u, Access::cache(*c)[1][first].key);
    ASSERT_EQ(34u, Access::cache(*c)[1][second].key);

    u32 value = 0;
    EXPECT_EQ(first, c->getKeyValFromCache(1, 34, value));
    EXPECT_EQ(99u, value);
    EXPECT_EQ(-1, c->getKeyValFromCache(1, 2337, value));
    EXPECT_EQ(5, c->getKeyValFromCache(0, 34, value));  // the factory order
    EXPECT_EQ(50u, value);

    ispsim::clearLog();
    EXPECT_EQ(0, c->switch_to(1, false));
    // Both entries differ from the 50 in row 0, the scheme being left, so both are sent in row
    // order. The other keys hold the same values in both rows and are skipped.
    EXPECT_EQ((std::vector<Sent>{{34, 99}, {34, 77}}), sent());
    // Both sends are recorded in the first entry, 99 and then 77, so it ends at 77. The second
    // entry held 77 from the start.
    EXPECT_EQ(77, Access::cache(*c)[1][first].value);  // recorded in the first entry
    EXPECT_EQ(77, Access::cache(*c)[1][second].value);
    EXPECT_EQ(50, cached(0, 34));
}

TEST_F(ParameterApply, InvalidSchemeReadIsTracedAsAPlainPrint) {
    testfs::setDebugSwitch("6\n");
    u32 value = 0;
    std::string out = testfs::captureStdout(
        [&] { EXPECT_EQ(-1, c->getKeyValFromCache(static_cast<u32>(-1), 34, value)); });
    EXPECT_NE(std::string::npos, out.find("can not find val, invalid sheme(-1) \n"));
    EXPECT_EQ(std::string::npos, out.find("[sensor"));
}

TEST_F(ParameterApply, CacheWithoutRowsHoldsNoKey) {
    // Without prepared rows even row 0 is out of range: reading gives -1, writing -2, and the
    // output value stays as it was.
    ISensorController fresh;
    u32 value = 5;
    EXPECT_EQ(-1, fresh.getKeyValFromCache(0, 34, value));
    EXPECT_EQ(-2, fresh.setKeyValToCache(0, 34, 1, false));
    EXPECT_EQ(5u, value);
}

TEST_F(ParameterApply, IsKeyValSameComparesTheRowInForce) {
    KeyVal same = {34, 50}, other = {34, 51}, missing = {12, 0};
    EXPECT_TRUE(c->isKeyValSame(same));
    EXPECT_FALSE(c->isKeyValSame(other));
    EXPECT_FALSE(c->isKeyValSame(missing));
    Access::curScheme(*c) = -1;
    EXPECT_FALSE(c->isKeyValSame(same));
}

TEST_F(ParameterApply, FlushWritesTheSchemeInForce) {
    Access::curScheme(*c) = 2;
    entry(2, 34)->value = 61;
    EXPECT_EQ(0, c->flush());
    std::string file = testfs::readFile("/mnt/mtd/code/config_file/sensor2.cfg");
    // The file is the row's raw KeyVal entries with nothing before or after them, so its size
    // follows from the number of keys, and a change to KeyVal's layout changes the stored format.
    ASSERT_EQ(kRow.size() * sizeof(KeyVal), file.size());
    EXPECT_EQ(0, memcmp(file.data(), Access::cache(*c)[2], file.size()));
}

// Only channel 2 is the thermal channel with files of its own.
TEST_F(ParameterApply, FlushOnTheThermalChannelWritesItsOwnFile) {
    struct Case {
        int channel;
        const char* written;
        const char* other;
    };
    const Case cases[] = {
        {1, "/mnt/mtd/code/config_file/sensor0.cfg", "/mnt/mtd/code/config_file/sensor-thermal0.cfg"},
        {2, "/mnt/mtd/code/config_file/sensor-thermal0.cfg", "/mnt/mtd/code/config_file/sensor0.cfg"},
        {3, "/mnt/mtd/code/config_file/sensor0.cfg", "/mnt/mtd/code/config_file/sensor-thermal0.cfg"},
        {4, "/mnt/mtd/code/config_file/sensor0.cfg", "/mnt/mtd/code/config_file/sensor-thermal0.cfg"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.channel);
        // Channels 1, 3 and 4 write the same file, so both files are removed before each case; one
        // left by an earlier channel would satisfy or break the checks.
        testfs::removeFile(k.written);
        testfs::removeFile(k.other);
        Access::cameraId(*c) = k.channel;
        EXPECT_EQ(0, c->flush());
        EXPECT_TRUE(testfs::exists(k.written));
        EXPECT_FALSE(testfs::exists(k.other));
    }
}

TEST_F(ParameterApply, FlushWritesNothingWithoutAUserScheme) {
    // Having no user scheme in force is not an error: flush returns 0 and writes nothing.
    for (int scheme : {kFactoryRow, -1}) {
        Access::curScheme(*c) = scheme;
        EXPECT_EQ(0, c->flush());
    }
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor4.cfg"));
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor0.cfg"));
}

// A save that fails is a failure for the host too, not only a report: the
// scheme file's name taken by a folder, the folder of the scheme files
// missing, its temporary's name taken by a folder.
TEST_F(ParameterApply, FlushReportsAFailedSave) {
    const char kFile[] = "/mnt/mtd/code/config_file/sensor0.cfg";
    const struct {
        const char* name;
        // Sets up the obstacle for the save. The lambdas capture nothing, so they convert to plain
        // function pointers, and they return void, as ASSERT_EQ requires. A failed assertion
        // leaves the lambda but not the test.
        void (*plant)(const char* file);
        bool oldFileStays;
    } kFailures[] = {
        {"file is a folder", [](const char* file) { ASSERT_EQ(0, mkdir(file, 0755)); }, false},
        {"folder missing", [](const char*) { testfs::removeFile("/mnt/mtd/code/config_file"); }, false},
        {"temporary is a folder", [](const char* file) {
             testfs::writeFile(file, "the saved scheme");
             ASSERT_EQ(0, mkdir((std::string(file) + ".tmp").c_str(), 0755));
         }, true},
    };
    for (const auto& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        // Starts each case from an empty folder, because the previous one may have left a
        // directory at the file's name or removed the folder altogether.
        std::filesystem::remove_all("/mnt/mtd/code/config_file");
        ASSERT_EQ(0, mkdir("/mnt/mtd/code/config_file", 0755));
        // Removed so that the assertion text found below comes from this case and not from an
        // earlier one.
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        failure.plant(kFile);
        EXPECT_EQ(SENSOR_SAVE_FAILED, c->flush());
        EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
        if (failure.oldFileStays) {
            // The new content goes to the temporary name first, so when that step fails the scheme
            // saved earlier is still whole.
            EXPECT_EQ("the saved scheme", testfs::readFile(kFile));
        }
    }
}

TEST_F(ParameterApply, FlushRefusesAnInvalidTimeWindow) {
    // The end is 18:00 in kRow, so moving the start there makes the window empty. The check comes
    // before the write, and no file appears.
    entry(0, 8001)->value = 18;  // 18:00 to 18:00
    EXPECT_EQ(507, c->flush());
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor0.cfg"));
}

}  // namespace
