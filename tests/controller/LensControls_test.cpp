// Lens and exposure controls: the commands of the direct path and the
// zoom/focus lock, the zoom ratio table, the iris bounds, shutter stepping
// over the permitted values, and the infrared/white-light exclusion.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreparedController.h"

namespace {

// Calls the controller's lens, exposure and light operations and compares the set commands that
// reach the simulated ISP, in order, with the expected ones. Focus, zoom and iris go straight to
// the ISP, while shutter, lights and white mode also pass through the cached scheme row, so their
// tests look at both sides. The ISP's log lasts for the whole test and is cleared between steps
// that are compared separately. Reads are checked with planted ISP values and with forced
// failures.
enum {
    KEY_MAX_SHUTTER = 49,
    KEY_IR_SWITCH = 160,
    KEY_WHITE_SWITCH = 170,
    KEY_WHITE_MODE = 171,
    // Command numbers of the white light differ from its keys: key 170 goes out as command 168 and
    // key 171 as 169. Infrared uses 160 for both, so it has no command constant.
    CMD_WHITE_SWITCH = 168,
    CMD_WHITE_MODE = 169,
    CMD_MZ_POSITION = 1568
};

typedef std::vector<std::pair<u32, int32_t>> Sets;

class Lens : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_MAX_SHUTTER, 5}, {KEY_IR_SWITCH, 0}, {KEY_WHITE_SWITCH, 0},
                           {KEY_WHITE_MODE, 0}}));
    }
    void lockZoomFocus() {
        SensorZoomFocusParam param;
        param.setLockZoomFocusEnable(true);
        c.setSensorZoomFocusParam(param);
    }
    // ISP and cache agree on the shutter value.
    void shutterAt(int value) {
        ispsim::setValue(0, KEY_MAX_SHUTTER, value);
        setCached(KEY_MAX_SHUTTER, value);
        ispsim::clearLog();
    }
    // The list must hold at least one value, because front() is read without a check. Its order
    // counts: the shutter operations work with indexes into it.
    void permitShutters(const std::vector<int32_t>& values) {
        ispsim::setDynamic(0, KEY_MAX_SHUTTER, values.front(), values);
    }
};

// Serves both the unlocked and the locked test: without the lock each case sends its sets, with it
// the zoomFocus cases send nothing yet still return true.
struct DirectCase {
    const char* name;
    std::function<bool(ISensorController&)> action;
    Sets sets;
    bool zoomFocus;  // suppressed by the zoom/focus lock
};

// Built on first use. The order within sets is part of the expectation: focusFar puts 1 on the
// focus mode, command 1536, before the step on 1554, and irisUp puts 3 on command 16 before 83.
const std::vector<DirectCase>& directCases() {
    static const std::vector<DirectCase> cases = {
        {"focusFar", [](ISensorController& c) { return c.focusFar(); }, {{1536, 1}, {1554, 1}}, true},
        {"focusNear", [](ISensorController& c) { return c.focusNear(); }, {{1536, 1}, {1553, 1}}, true},
        {"zoomIn", [](ISensorController& c) { return c.zoomIn(); }, {{1569, 1}}, true},
        {"zoomOut", [](ISensorController& c) { return c.zoomOut(); }, {{1570, 1}}, true},
        {"setZoomValue", [](ISensorController& c) { return c.setZoomValue(123); }, {{1568, 123}}, true},
        {"setFocusValue", [](ISensorController& c) { return c.setFocusValue(77); }, {{1552, 77}}, true},
        {"setFocusMode", [](ISensorController& c) { return c.setFocusMode(2); }, {{1536, 2}}, true},
        {"setPTZRunState", [](ISensorController& c) { return c.setPTZRunState(1); }, {{1632, 1}}, false},
        {"irisUp", [](ISensorController& c) { return c.irisUp(); }, {{16, 3}, {83, 1}}, false},
        {"irisDown", [](ISensorController& c) { return c.irisDown(); }, {{16, 3}, {84, 1}}, false},
    };
    return cases;
}

TEST_F(Lens, DirectOperationsSendTheirCommands) {
    for (const DirectCase& k : directCases()) {
        SCOPED_TRACE(k.name);
        ispsim::clearLog();
        EXPECT_TRUE(k.action(c));
        EXPECT_EQ(k.sets, ispSets());
    }
    EXPECT_EQ(0, cached(KEY_IR_SWITCH));  // nothing cached
}

TEST_F(Lens, ZoomFocusLockSuppressesTheLensCommandsAndReportsSuccess) {
    lockZoomFocus();
    for (const DirectCase& k : directCases()) {
        SCOPED_TRACE(k.name);
        ispsim::clearLog();
        EXPECT_TRUE(k.action(c));
        EXPECT_EQ(k.zoomFocus ? Sets() : k.sets, ispSets());
    }
    // A suppressed read converts the position the caller passed in.
    ispsim::setValue(0, CMD_MZ_POSITION, 30000);
    // The ISP holds 30000, which would give 7945. A ratio of 1500 for the caller's 20480 shows
    // that the ISP's position was not used.
    int position = 20480, ratio = 0;
    EXPECT_TRUE(c.getZoomValue(position, ratio));
    EXPECT_EQ(20480, position);
    EXPECT_EQ(1500, ratio);
    // The auto-focus statistic still reaches the ISP.
    ispsim::setAFStatistic(0, 77);
    unsigned int statistic = 0;
    EXPECT_TRUE(c.getAFStatistic(statistic));
    EXPECT_EQ(77u, statistic);
}

TEST_F(Lens, DirectReadsUseTheCommandNumbers) {
    struct ReadCase {
        u32 cmd;
        std::function<bool(ISensorController&, int&)> read;
    };
    const ReadCase cases[] = {
        {1552, [](ISensorController& c, int& v) { return c.getFocusValue(v); }},
        {1536, [](ISensorController& c, int& v) { return c.getFocusMode(v); }},
        {82, [](ISensorController& c, int& v) { return c.getIrisValue(v); }},
        {160, [](ISensorController& c, int& v) { return c.getIRSwitch(v); }},
        {CMD_WHITE_SWITCH, [](ISensorController& c, int& v) { return c.getWhiteSwitch(v); }},
        {CMD_WHITE_MODE, [](ISensorController& c, int& v) { return c.getWhiteMode(v); }},
        {2368, [](ISensorController& c, int& v) { return c.getWDR(v); }},
    };
    for (const ReadCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "command " << k.cmd);
        ispsim::setValue(0, k.cmd, 41);
        int value = 0;
        EXPECT_TRUE(k.read(c, value));
        EXPECT_EQ(41, value);
        ispsim::failCommand(k.cmd, -5);
        EXPECT_FALSE(k.read(c, value));
        ispsim::clearFailures();
    }
}

TEST_F(Lens, FailedCommandGivesFalse) {
    ispsim::failCommand(1569, -5);
    EXPECT_FALSE(c.zoomIn());
    // The focus mode's result does not matter to a focus step.
    ispsim::failCommand(1536, -5);
    EXPECT_TRUE(c.focusFar());
}

// Up to 16384 the ratio stays 1000. Over the next 8192 positions it gains 1000, so 20480, halfway,
// gives 1500, and 16385 gives 1001 where plain proportion is 1000.12. Beyond 24576 the table is
// not one straight line: 30000 gives 7945, where a line to 31424 would give about 13089.
TEST_F(Lens, ZoomRatioFollowsThePositionTable) {
    const struct {
        int position, ratio;
    } cases[] = {{0, 1000},     {16384, 1000}, {16385, 1001}, {20480, 1500},  {24576, 2000},
                 {24577, 2001}, {30000, 7945}, {31423, 15995}, {31424, 16000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "position " << k.position);
        ispsim::setValue(0, CMD_MZ_POSITION, k.position);
        int position = 0, ratio = -7;
        EXPECT_TRUE(c.getZoomValue(position, ratio));
        EXPECT_EQ(k.position, position);
        EXPECT_EQ(k.ratio, ratio);
    }
}

// The table ends at 31424, so 31425 is the first position past it. The read itself succeeded and
// the answer is true, so a caller can't take true as proof that ratio was written.
TEST_F(Lens, ZoomRatioIsLeftAloneBeyondTheTableOrOnAFailedRead) {
    for (int position : {31425, 40000, -1}) {
        SCOPED_TRACE(testing::Message() << "position " << position);
        ispsim::setValue(0, CMD_MZ_POSITION, position);
        int read = 0, ratio = -7;
        EXPECT_TRUE(c.getZoomValue(read, ratio));
        EXPECT_EQ(-7, ratio);
    }
    ispsim::failCommand(CMD_MZ_POSITION, -5);
    int position = 0, ratio = -7;
    EXPECT_FALSE(c.getZoomValue(position, ratio));
    EXPECT_EQ(-7, ratio);
}

// The two ends behave differently: 255 is raised to the lower bound 256, while 25601 is not cut
// back to 25600 but sent as 1048576.
TEST_F(Lens, IrisValueIsBounded) {
    const struct {
        int given, sent;
    } cases[] = {{-5, 256},      {100, 256},     {255, 256},       {256, 256},
                 {12345, 12345}, {25600, 25600}, {25601, 1048576}, {99999, 1048576}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "iris " << k.given);
        ispsim::clearLog();
        EXPECT_TRUE(c.setIrisValue(k.given));
        EXPECT_EQ(Sets({{16, 3}, {82, k.sent}}), ispSets());
    }
}

TEST_F(Lens, IrisIsNotSentWhenTheExposureModeIsRefused) {
    // Command 16 leads every iris operation. The log also keeps refused commands, so three calls
    // leave three entries and no 82, 83 or 84.
    ispsim::failCommand(16, -5);
    EXPECT_FALSE(c.setIrisValue(1000));
    EXPECT_FALSE(c.irisUp());
    EXPECT_FALSE(c.irisDown());
    EXPECT_EQ(Sets({{16, 3}, {16, 3}, {16, 3}}), ispSets());  // the refused sets only
}

TEST_F(Lens, ShutterStepsOverThePermittedValues) {
    permitShutters({1, 2, 5, 10});
    shutterAt(5);
    int index = -1;
    EXPECT_TRUE(c.getShutterValue(index));
    // The answer is the position in the list, not the value: 5 stands at index 2. Up then means
    // index 3, value 10, and down index 1, value 2.
    EXPECT_EQ(2, index);

    EXPECT_TRUE(c.shutterUp());
    EXPECT_EQ(Sets({{KEY_MAX_SHUTTER, 10}}), ispSets());
    EXPECT_EQ(10, cached(KEY_MAX_SHUTTER));

    shutterAt(5);
    EXPECT_TRUE(c.shutterDown());
    EXPECT_EQ(Sets({{KEY_MAX_SHUTTER, 2}}), ispSets());

    // At either end the value stays; unchanged, it is not sent again.
    shutterAt(10);
    EXPECT_TRUE(c.shutterUp());
    shutterAt(1);
    EXPECT_TRUE(c.shutterDown());
    EXPECT_EQ(Sets(), ispSets());
}

TEST_F(Lens, ShutterValueOutsideTheListIsRefused) {
    permitShutters({1, 2, 5, 10});
    // 7 falls between 5 and 10. No neighbour is chosen, so without an exact match there is no
    // index to report or to step from.
    shutterAt(7);
    int index = -1;
    EXPECT_FALSE(c.getShutterValue(index));
    EXPECT_EQ(-1, index);
    EXPECT_FALSE(c.shutterUp());
    EXPECT_FALSE(c.shutterDown());
    EXPECT_EQ(Sets(), ispSets());
}

TEST_F(Lens, SetShutterValueTakesAnIndexIntoTheList) {
    permitShutters({1, 2, 5, 10});
    EXPECT_TRUE(c.setShutterValue(3));
    EXPECT_EQ(Sets({{KEY_MAX_SHUTTER, 10}}), ispSets());
    ispsim::clearLog();
    EXPECT_FALSE(c.setShutterValue(4));
    EXPECT_FALSE(c.setShutterValue(-1));
    EXPECT_EQ(Sets(), ispSets());
}

TEST_F(Lens, ShutterOperationsFailWithoutAList) {
    shutterAt(5);
    int index = -1;
    EXPECT_FALSE(c.getShutterValue(index));
    EXPECT_FALSE(c.setShutterValue(0));
    EXPECT_FALSE(c.shutterUp());
    EXPECT_EQ(Sets(), ispSets());
}

// Index 29 is the thirtieth value, 30. Index 30 would be value 31, which is in the permitted list,
// yet it is refused.
TEST_F(Lens, OnlyTheFirstThirtyPermittedValuesAreReachable) {
    std::vector<int32_t> values;
    for (int v = 1; v <= 40; ++v) values.push_back(v);
    permitShutters(values);
    EXPECT_TRUE(c.setShutterValue(29));
    EXPECT_EQ(Sets({{KEY_MAX_SHUTTER, 30}}), ispSets());
    EXPECT_FALSE(c.setShutterValue(30));

    shutterAt(30);
    EXPECT_TRUE(c.shutterUp());  // 30 is the last reachable value
    EXPECT_EQ(Sets(), ispSets());
    // 35 is permitted but stands at index 34, past the thirty reachable entries, so it counts as
    // unlisted.
    shutterAt(35);
    int index = -1;
    EXPECT_FALSE(c.getShutterValue(index));
}

TEST_F(Lens, SwitchingOneLightOnSwitchesTheOtherOffFirst) {
    const struct {
        const char* name;
        std::function<bool(ISensorController&)> switchOn;
        u32 otherKey, otherCmd, key, cmd;
    } cases[] = {
        {"infrared", [](ISensorController& c) { return c.setIRSwitch(1); }, KEY_WHITE_SWITCH,
         CMD_WHITE_SWITCH, KEY_IR_SWITCH, KEY_IR_SWITCH},
        {"white light", [](ISensorController& c) { return c.setWhiteSwitch(1); }, KEY_IR_SWITCH,
         KEY_IR_SWITCH, KEY_WHITE_SWITCH, CMD_WHITE_SWITCH},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The ISP is addressed by command and the cache by key. Both show the other light on, so
        // switching it off is a change on either side.
        ispsim::setValue(0, k.otherCmd, 1);
        setCached(k.otherKey, 1);
        setCached(k.key, 0);
        ispsim::clearLog();
        EXPECT_TRUE(k.switchOn(c));
        // Off before on, so the two lights are at no moment lit together.
        EXPECT_EQ(Sets({{k.otherCmd, 0}, {k.cmd, 1}}), ispSets());
        EXPECT_EQ(0, cached(k.otherKey));
        EXPECT_EQ(1, cached(k.key));
    }
}

// States 0 and 2 pass without touching the partner light, and 2 goes out unchanged.
TEST_F(Lens, OnlyStateOneChecksThePartnerLight) {
    setCached(KEY_WHITE_SWITCH, 1);
    EXPECT_TRUE(c.setWhiteSwitch(0));
    EXPECT_EQ(0u, ispCalls(KEY_IR_SWITCH));
    ispsim::clearLog();
    EXPECT_TRUE(c.setIRSwitch(2));
    EXPECT_EQ(0u, ispCalls(CMD_WHITE_SWITCH));
    EXPECT_EQ(Sets({{KEY_IR_SWITCH, 2}}), ispSets());
}

TEST_F(Lens, UnreadablePartnerLightRefusesTheSwitch) {
    // Just the read fails; a set of the same command would pass. The refusal therefore comes from
    // the partner's unknown state, and infrared is not switched.
    ispsim::failCommand(CMD_WHITE_SWITCH, -5, IA_CMD_OPT_GET);
    EXPECT_FALSE(c.setIRSwitch(1));
    EXPECT_EQ(Sets(), ispSets());
}

TEST_F(Lens, WhiteModeIsAParameter) {
    EXPECT_TRUE(c.setWhiteMode(2));
    EXPECT_EQ(Sets({{CMD_WHITE_MODE, 2}}), ispSets());
    EXPECT_EQ(2, cached(KEY_WHITE_MODE));
}

TEST_F(Lens, CameraVersionText) {
    ispsim::setVersionText(0, "CAM-1.2.3");
    std::string text = "old";
    EXPECT_TRUE(c.getCameraVerInf(text));
    EXPECT_EQ("CAM-1.2.3", text);

    ispsim::failCommand(2496, -5);
    text = "old";
    EXPECT_FALSE(c.getCameraVerInf(text));
    EXPECT_EQ("old", text);
}

}  // namespace
