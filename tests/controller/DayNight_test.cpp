// Day/night keys: the threshold and time records built from the new value and
// the cached siblings, the reload exception of the thresholds, the mode key
// and the ISP's day/night state.
#include <gtest/gtest.h>

#include "PreparedController.h"

namespace {

// Sends single day/night keys through a prepared controller and compares the words that reach the
// ISP. A threshold or time command carries a whole record: the changed word comes from the caller
// and its siblings from the controller's cache, which SetUp fills. The expected records therefore
// repeat SetUp's numbers, and the two must be changed together. The mode key is a single cached
// value, while the state is read from the ISP.
enum {
    KEY_DN_MODE = 144,
    KEY_DTN_THR = 145,
    KEY_NTD_THR = 146,
    KEY_DTN_H = 149,
    KEY_DTN_M = 150,
    KEY_NTD_H = 151,
    KEY_NTD_M = 152,
    KEY_DN_SENSITIVITY = 154
};

class DayNight : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_DN_MODE, 2},
                           {KEY_DTN_THR, 10},
                           {KEY_NTD_THR, 20},
                           {KEY_DN_SENSITIVITY, 3},
                           {KEY_DTN_H, 18},
                           {KEY_DTN_M, 0},
                           {KEY_NTD_H, 6},
                           {KEY_NTD_M, 30}}));
    }
    // The record words of the last ISP call of cmd.
    std::vector<int32_t> lastRecord(u32 cmd) {
        // Each match replaces the one before, so the last call wins; the result is empty if cmd
        // was never sent.
        std::vector<int32_t> words;
        for (const ispsim::Call& call : ispsim::callLog())
            if (call.cmd == cmd) words = call.words;
        return words;
    }
};

// The record's length selects the handler: three words go to doDNThr, four to doDNTime.
struct RecordCase {
    u32 cmd;
    int32_t value;
    std::vector<int32_t> record;
};

TEST_F(DayNight, EachKeySendsItsWholeRecordWithTheCachedSiblings) {
    // A minute of 15 for key 150 joins the cached 18, 6 and 30 to give {18, 15, 6, 30}. Direct
    // handler calls leave the cache alone, so the second case still finds 10 and not the 11 sent
    // before it. Threshold records carry 0 for the sensitivity, and the sensitivity record carries
    // 0 for both thresholds.
    const RecordCase cases[] = {
        {KEY_DTN_THR, 11, {11, 20, 0}},
        {KEY_NTD_THR, 21, {10, 21, 0}},
        {KEY_DN_SENSITIVITY, 4, {0, 0, 4}},
        {KEY_DTN_H, 19, {19, 0, 6, 30}},
        {KEY_DTN_M, 15, {18, 15, 6, 30}},
        {KEY_NTD_H, 7, {18, 0, 7, 30}},
        {KEY_NTD_M, 45, {18, 0, 6, 45}},
    };
    for (const RecordCase& k : cases) {
        SCOPED_TRACE(k.cmd);
        ispsim::clearLog();
        int32_t value = k.value;
        int ret = k.record.size() == 3 ? c.doDNThr(k.cmd, IA_CMD_OPT_SET, &value)
                                       : c.doDNTime(k.cmd, IA_CMD_OPT_SET, &value);
        EXPECT_EQ(0, ret);
        EXPECT_EQ(k.record, lastRecord(k.cmd));
        EXPECT_EQ(k.record, ispsim::getRecord(0, k.cmd));
    }
}

TEST_F(DayNight, SiblingMissingFromTheSchemeIsSentAsZero) {
    // SetUp's preparation has to be released before the controller is prepared with another row.
    releasePrepared(c);
    prepare(schemeRow({{KEY_DTN_THR, 10}, {KEY_DTN_H, 18}}));
    int32_t value = 9;
    c.doDNThr(KEY_DTN_THR, IA_CMD_OPT_SET, &value);
    c.doDNTime(KEY_NTD_M, IA_CMD_OPT_SET, &value);
    EXPECT_EQ((std::vector<int32_t>{9, 0, 0}), lastRecord(KEY_DTN_THR));
    EXPECT_EQ((std::vector<int32_t>{18, 0, 0, 9}), lastRecord(KEY_NTD_M));
}

TEST_F(DayNight, NonIncrementalListSendsTheOldHourWithTheNewMinute) {
    KeyVal list[] = {{KEY_DTN_H, 20}, {KEY_DTN_M, 40}};
    EXPECT_EQ(0, c.setParameters(list, 2, false));
    EXPECT_EQ((std::vector<int32_t>{20, 0, 6, 30}), lastRecord(KEY_DTN_H));
    // The hour 20 was sent just before, yet this record still has 18: the cache is not updated
    // between the two keys of the list.
    EXPECT_EQ((std::vector<int32_t>{18, 40, 6, 30}), lastRecord(KEY_DTN_M));
}

TEST_F(DayNight, RefusedThresholdIsIgnoredOnlyDuringAReload) {
    ispsim::failCommand(KEY_DTN_THR, -3);
    ispsim::failCommand(KEY_DTN_H, -3);
    int32_t value = 11;
    EXPECT_EQ(-3, c.doDNThr(KEY_DTN_THR, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(-3, c.doDNTime(KEY_DTN_H, IA_CMD_OPT_SET, &value));

    // The reloading bit turns a refused threshold into success; a refused time still fails.
    Access::flags(c).set(SensorFlags::reloading_flag);
    EXPECT_EQ(0, c.doDNThr(KEY_DTN_THR, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(-3, c.doDNTime(KEY_DTN_H, IA_CMD_OPT_SET, &value));
}

TEST_F(DayNight, ModeIsAppliedAndCachedAndReadFromTheCache) {
    EXPECT_TRUE(c.setDNMode(1));
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_DN_MODE, 1}}), ispSets());
    EXPECT_EQ(1, cached(KEY_DN_MODE));
    ispsim::clearLog();
    int mode = -1;
    EXPECT_TRUE(c.getDNMode(mode));
    EXPECT_EQ(1, mode);
    EXPECT_TRUE(ispsim::callLog().empty());

    ispsim::failCommand(KEY_DN_MODE, -3);
    EXPECT_FALSE(c.setDNMode(2));
    // A refused mode leaves the cached value at 1.
    EXPECT_EQ(1, cached(KEY_DN_MODE));
}

TEST_F(DayNight, ModeReadSucceedsEvenWhenNeitherCacheNorIspAnswers) {
    releasePrepared(c);
    // This row holds only key 34, so the cache has no mode to offer.
    prepare(schemeRow({{34, 50}}));
    ispsim::failCommand(KEY_DN_MODE, -3);
    int mode = 7;
    EXPECT_TRUE(c.getDNMode(mode));
}

TEST_F(DayNight, StateIsReadWithCommand153) {
    ispsim::setDNState(0, 1);
    int state = -1;
    EXPECT_TRUE(c.getDNState(state));
    EXPECT_EQ(1, state);
    ASSERT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(153u, ispsim::callLog()[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_GET, ispsim::callLog()[0].opt);

    // Unlike the mode, a refused state read is reported to the caller.
    ispsim::failCommand(153, -3);
    EXPECT_FALSE(c.getDNState(state));
}

}  // namespace
