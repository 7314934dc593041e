// Schemes: a switch applies only the keys that differ (every key on the first
// or a forced switch), the daily window of the schedule mode, the number-plate
// switch, and the host's scheme and mode setters with their busy waits.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "PreparedController.h"
#include "hostsim.h"

namespace {

// The day/night mode is the one key the number-plate switch sends with a value other than the
// cached one.
enum { KEY_DN_MODE = 144 };

// Expected ISP traffic as (command, value) pairs. Comparing whole lists checks the order too, and
// fails on an extra call.
typedef std::vector<std::pair<u32, int32_t>> Sets;

// Fixture whose cache rows all start equal, so an ordinary switch sends only what a test has
// changed with setCached. It can hold one blocked host call at a time. Each startBlockedHostCall
// needs a joinHostCall before the next one or the end of the test, because destroying or
// reassigning a joinable std::thread ends the program.
class Schemes : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        // Eight records per row: the five scheme keys at positions 0 to 4, then 34, 2337 and 2353
        // at positions 5, 6 and 7.
        prepare(schemeRow({{34, 50}, {2337, 128}, {2353, 64}}));
    }
    // Runs fn on a host thread and returns once that thread has waited at
    // least once for the busy mask; fn is still blocked then.
    void startBlockedHostCall(std::function<void()> fn) {
        // Read before the thread starts. If it were read later, the thread's first wait might
        // already be counted and the loop below could miss it.
        unsigned long long waits = hostsim::sleepCount();
        m_host = std::thread(fn);
        while (hostsim::sleepCount() == waits) std::this_thread::yield();
    }
    void joinHostCall() { m_host.join(); }

private:
    std::thread m_host;
};

TEST_F(Schemes, SwitchAppliesOnlyTheKeysThatDiffer) {
    setCached(2337, 100, 1);
    EXPECT_EQ(SNS_SUCCESS, c.switch_to(1));
    EXPECT_EQ((Sets{{2337, 100}}), ispSets());
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ(0, Access::lastScheme(c));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::switching_flag));
}

// A row left in the factory order is compared position by position, any
// other row key by key: both give the same traces, ISP calls and cache.
TEST_F(Schemes, SwitchFromARowInOrOutOfTheFactoryOrderActsAlike) {
    // One entry per pass: index 0 for the factory order, 1 for the swapped row.
    std::string outputs[2];
    Sets sets[2];
    for (int outOfOrder = 0; outOfOrder < 2; ++outOfOrder) {
        SCOPED_TRACE(outOfOrder);
        // Prepared anew in each pass, because the first pass leaves scheme 1 in force and the
        // cache changed.
        prepare(schemeRow({{34, 50}, {2337, 128}, {2353, 64}}));
        setCached(2337, 100, 1);
        setCached(34, 7, 0);
        if (outOfOrder) {
            // Row 0 with its last two records swapped: no longer the factory order.
            KeyVal* row = Access::cache(c)[0];
            std::swap(row[6], row[7]);
            // The swap wrote to the row directly, past the controller, so the cache has to be
            // indexed again before the switch uses it.
            Access::indexSchemeCache(c);
        }
        testfs::setDebugSwitch("6\n");
        outputs[outOfOrder] = testfs::captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, c.switch_to(1)); });
        testfs::removeDebugSwitch();
        sets[outOfOrder] = ispSets();
        EXPECT_EQ(50, cached(34, 1));
        EXPECT_EQ(100, cached(2337, 1));
    }
    // Row 0 holds 7 and 128 where row 1 holds 50 and 100, so both keys are sent. 2353 is 64 in
    // both rows and shows up only in the trace as ignored.
    EXPECT_EQ((Sets{{34, 50}, {2337, 100}}), sets[0]);
    EXPECT_EQ(sets[0], sets[1]);
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(std::string::npos, outputs[0].find("ignore, (2353,64) is newest, m_nFlags.switching_flag(1), "
                                                 "m_nLastScheme(0), m_nCurScheme(1)!!!\n"));
}

TEST_F(Schemes, FirstAndForcedSwitchesApplyEveryKey) {
    const Sets all = {{34, 50}, {2337, 128}, {2353, 64}};
    // With -1 there is no scheme in force to compare with, so even a row equal to all the others
    // is sent whole.
    Access::curScheme(c) = -1;
    EXPECT_EQ(SNS_SUCCESS, c.switch_to(0));
    EXPECT_EQ(all, ispSets());

    ispsim::clearLog();
    EXPECT_EQ(SNS_SUCCESS, c.switch_to(0, true));
    EXPECT_EQ(all, ispSets());
    EXPECT_EQ(0, Access::lastScheme(c));
}

// A handler failure ends the applying of keys but does not undo the switch: the call still returns
// success, the scheme number has moved on, and only the error log tells of it.
TEST_F(Schemes, HandlerFailureIsReportedAndTheNewSchemeStaysInForce) {
    setCached(34, 1, 1);
    setCached(2337, 2, 1);
    ispsim::failCommand(34, -3);
    EXPECT_EQ(SNS_SUCCESS, c.switch_to(1));
    EXPECT_EQ((Sets{{34, 1}}), ispSets());  // refused; 2337 after it is not applied
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::switching_flag));
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("SNS_SUCCESS == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true)"));
    EXPECT_NE(std::string::npos, log.find("m_nCurScheme(1) m_nKeyValSum(8)"));
}

// All rows are equal here, so 2337 reaches the ISP and fails only because a forced switch sends
// unchanged keys as well.
TEST_F(Schemes, ForcedSwitchDoesNotReportHandlerFailures) {
    ispsim::failCommand(2337, -3);
    EXPECT_EQ(SNS_SUCCESS, c.switch_to(1, true));
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(Schemes, SwitchToASchemeOutsideTheCacheChangesNothing) {
    // Four schemes plus the factory row make rows 0 to 4, so -1 and 5 are the nearest values
    // outside on either side.
    for (int scheme : {-1, 5}) {
        SCOPED_TRACE(scheme);
        EXPECT_NE(SNS_SUCCESS, c.switch_to(scheme));
        EXPECT_NE(SNS_SUCCESS, c.LPR_switch_to(scheme));
        EXPECT_EQ(0, Access::curScheme(c));
        // A busy flag left behind by a refused switch would keep later host setters waiting.
        EXPECT_EQ(0u, Access::flags(c).word() & SensorFlags::busy_mask);
        EXPECT_TRUE(ispsim::callLog().empty());
    }
}

TEST_F(Schemes, NumberPlateSwitchSendsDayNightModeZeroAndKeepsTheCachedMode) {
    releasePrepared(c);
    prepare(schemeRow({{34, 50}, {KEY_DN_MODE, 2}}));
    EXPECT_EQ(SNS_SUCCESS, c.LPR_switch_to(1));
    EXPECT_EQ((Sets{{34, 50}, {KEY_DN_MODE, 0}}), ispSets());  // every key, unchanged ones too
    // The 0 goes to the ISP only; row 1 keeps its 2.
    EXPECT_EQ(2, cached(KEY_DN_MODE, 1));
    EXPECT_EQ(1, Access::curScheme(c));
    EXPECT_EQ(0, Access::lastScheme(c));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::switching_flag));
}

// A daily window, a device time and the scheme due then: 1 inside the window, 2 outside. The start
// belongs to the window and the end does not, so 08:00 to 18:00 gives 1 at 8:00 and 2 at 18:00.
struct WindowCase {
    int startHour, startMin, endHour, endMin;
    int hour, minute;
    int scheme;
};

TEST_F(Schemes, DailyWindowOfRowOneChoosesTheScheme) {
    // Hour and minute count together: 8:44 lies inside 8:30 to 8:45, while 8:29 does not. An end
    // of 24:00 takes in 23:59, and equal start and end make an empty window.
    const WindowCase cases[] = {
        {8, 0, 18, 0, 7, 59, 2},  {8, 0, 18, 0, 8, 0, 1},  {8, 0, 18, 0, 17, 59, 1},
        {8, 0, 18, 0, 18, 0, 2},  {8, 30, 8, 45, 8, 44, 1}, {8, 30, 8, 45, 8, 29, 2},
        // No wrap past midnight: an evening-to-morning window never matches.
        {22, 0, 6, 0, 23, 0, 2},  {22, 0, 6, 0, 3, 0, 2},  {22, 0, 6, 0, 12, 0, 2},
        {8, 0, 8, 0, 8, 0, 2},    {0, 0, 24, 0, 23, 59, 1},
        // Negative fields compare as huge unsigned times.
        {-1, 0, 18, 0, 12, 0, 2},
    };
    for (const WindowCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.startHour << ":" << k.startMin << "-" << k.endHour << ":"
                                        << k.endMin << " at " << k.hour << ":" << k.minute);
        setCached(8001, k.startHour, 1);
        setCached(8002, k.startMin, 1);
        setCached(8003, k.endHour, 1);
        setCached(8004, k.endMin, 1);
        hostsim::setDeviceTime(k.hour, k.minute);
        // Started at -1, which is no expected result, so the checks pass only if the call writes
        // both outputs.
        int scheme = -1, schedule = -1;
        EXPECT_EQ(SNS_SUCCESS, c.judgeCurScheme(scheme, schedule));
        EXPECT_EQ(k.scheme, scheme);
        EXPECT_EQ(1, schedule);
    }
}

TEST_F(Schemes, OnlyRowOneHoldsTheWindow) {
    setCached(8001, 0, 0);
    setCached(8003, 24, 0);  // row 0 would match all day
    // Row 1 now says 20:00 to 21:00, which excludes noon. A result of 1 would mean that row 0 had
    // been read.
    setCached(8001, 20, 1);
    setCached(8003, 21, 1);
    hostsim::setDeviceTime(12, 0);
    int scheme = -1, schedule = -1;
    c.judgeCurScheme(scheme, schedule);
    EXPECT_EQ(2, scheme);
}

TEST_F(Schemes, RowTooShortOrMissingHasNoWindow) {
    hostsim::setDeviceTime(12, 0);
    int scheme = -1, schedule = -1;

    releasePrepared(c);
    // Four records, one short of the full window. The hours present would cover noon, so the 2
    // comes from the missing end minute.
    prepare({{8000, 1}, {8001, 0}, {8002, 0}, {8003, 24}});  // no end minute
    c.judgeCurScheme(scheme, schedule);
    EXPECT_EQ(2, scheme);

    releasePrepared(c);
    // The factory row's own window, 08:00 to 18:00, covers noon but is not used in place of row 1.
    prepare(schemeRow({}), 0);  // the factory row only: no row 1
    // Cleared so that the 2 from the first half cannot satisfy the second check.
    scheme = -1;
    c.judgeCurScheme(scheme, schedule);
    EXPECT_EQ(2, scheme);
}

TEST_F(Schemes, SetParamSchemeSwitchesNormally) {
    setCached(34, 77, 2);
    EXPECT_TRUE(c.setParamScheme(2));
    EXPECT_EQ((Sets{{34, 77}}), ispSets());
    int scheme = -1;
    EXPECT_TRUE(c.getParamScheme(scheme));
    EXPECT_EQ(2, scheme);

    ispsim::clearLog();
    EXPECT_TRUE(c.setParamScheme(2));  // the scheme in force: nothing to apply
    EXPECT_TRUE(ispSets().empty());
    // Choosing the scheme already in force still counts as a switch: the previous scheme becomes 2
    // as well.
    EXPECT_EQ(2, Access::lastScheme(c));
}

TEST_F(Schemes, FactoryRowInForceTakesHostChangesWithoutKeepingThem) {
    // With four schemes, 4 is the factory row and the highest number accepted. It equals row 0, so
    // this switch sends nothing and the only set below comes from setParameter.
    EXPECT_TRUE(c.setParamScheme(4));
    EXPECT_EQ(4, Access::curScheme(c));
    EXPECT_EQ(0, c.setParameter(34, 70, true));
    EXPECT_EQ((Sets{{34, 70}}), ispSets());
    EXPECT_EQ(50, cached(34, 4));
}

TEST_F(Schemes, SetParamSchemeOutsideTheCacheIsReportedAndRefused) {
    for (int scheme : {-1, 5}) {
        SCOPED_TRACE(scheme);
        // Removed in each round, so that the report for -1 cannot pass for the one for 5.
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        EXPECT_FALSE(c.setParamScheme(scheme));
        EXPECT_EQ(0, Access::curScheme(c));
        EXPECT_TRUE(ispsim::callLog().empty());
        EXPECT_EQ(0u, Access::flags(c).word() & SensorFlags::busy_mask);
        std::string log = testfs::errorLog();
        EXPECT_NE(std::string::npos, log.find("p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum"));
        EXPECT_NE(std::string::npos, log.find("p_nScheme(" + std::to_string(scheme) + ")"));
    }
}

TEST_F(Schemes, HostSettersWaitWhileAWholeSchemeIsApplied) {
    for (u32 busy : {SensorFlags::resetting_flag, SensorFlags::reloading_flag, SensorFlags::switching_flag}) {
        SCOPED_TRACE(busy);
        // Both are put back in each round, as the previous one ended with scheme 1 and mode 0.
        Access::curScheme(c) = 0;
        Access::paramMode(c) = 1;
        // Different for each flag and never the 50 of row 0, so the switch always has exactly this
        // key to send.
        setCached(34, 60 + static_cast<int>(busy), 1);
        ispsim::clearLog();
        std::atomic<bool> done(false);

        Access::flags(c).set(busy);
        // The lambda uses locals of this round by reference, which holds because the thread is
        // joined before the round ends.
        startBlockedHostCall([&] {
            EXPECT_TRUE(c.setParamScheme(1));
            done = true;
        });
        // The call has already waited at least once, so these checks see it blocked, not merely
        // slow to start.
        EXPECT_FALSE(done);
        EXPECT_EQ(0, Access::curScheme(c));
        EXPECT_TRUE(ispsim::callLog().empty());
        Access::flags(c).clear(busy);
        // Joined before the results are read, since clearing the flag only allows the call to go
        // on.
        joinHostCall();
        EXPECT_EQ(1, Access::curScheme(c));
        EXPECT_EQ((Sets{{34, 60 + static_cast<int>(busy)}}), ispSets());

        Access::flags(c).set(busy);
        startBlockedHostCall([&] { EXPECT_TRUE(c.setParamMode(0)); });
        EXPECT_EQ(1, Access::paramMode(c));
        Access::flags(c).clear(busy);
        joinHostCall();
        EXPECT_EQ(0, Access::paramMode(c));
    }
}

// Unlike a scheme outside the cache, a mode other than 0 or 1 is not refused: 3 is logged, stored
// and read back.
TEST_F(Schemes, InvalidParamModeIsReportedAndStored) {
    EXPECT_TRUE(c.setParamMode(3));
    int mode = -1;
    EXPECT_TRUE(c.getParamMode(mode));
    EXPECT_EQ(3, mode);
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos, log.find("0 == p_nMode || 1 == p_nMode"));
    EXPECT_NE(std::string::npos, log.find("p_nMode(3)"));
}

}  // namespace
