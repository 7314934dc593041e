// The simulated ISP's call log: every call in order, with the data's words
// after the call and the status returned; and its call counter.
#include <string.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

// Sends calls through ia_ioctrl_v2 and then compares ispsim's log and counter with what was sent.
// A log entry holds the channel, command, option, status and a copy of the data words, while the
// counter runs separately and goes on when the log is stopped, cleared or full. Tests set up the
// simulated state first, make their calls, and read the log last; reset() empties both log and
// counter.
class IspCallLog : public DeviceFsTest {};

// Takes the option as a plain int and casts it, and hands back the raw status so that refused
// calls can be tested as well.
int32_t isp(int channel, u32 cmd, int opt, void* data) {
    return ia_ioctrl_v2(channel, cmd, static_cast<ia_cmd_opt_e>(opt), data);
}

typedef std::vector<int32_t> Words;

TEST_F(IspCallLog, EveryCallIsLoggedInOrderWithItsStatus) {
    int32_t v = 50;
    isp(1, 34, IA_CMD_OPT_SET, &v);
    // Cleared so that the 50 logged for the next call can only have come from the get. It also
    // shows that the first entry holds a copy, since that entry must still read 50.
    v = 0;
    isp(1, 34, IA_CMD_OPT_GET, &v);
    isp(0, 35, IA_CMD_OPT_GET, NULL);
    // Channel 9 is out of range: the call is refused, yet it is logged and counted like the
    // others.
    isp(9, 36, IA_CMD_OPT_SET, &v);

    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(4u, log.size());
    EXPECT_EQ(1, log[0].channel);
    EXPECT_EQ(34u, log[0].cmd);
    EXPECT_EQ(IA_CMD_OPT_SET, log[0].opt);
    EXPECT_EQ(Words{50}, log[0].words);
    EXPECT_EQ(0, log[0].status);
    EXPECT_EQ(IA_CMD_OPT_GET, log[1].opt);
    EXPECT_EQ(Words{50}, log[1].words);   // the value the get wrote
    EXPECT_EQ(35u, log[2].cmd);
    EXPECT_TRUE(log[2].words.empty());
    EXPECT_EQ(ispsim::STATUS_NULL_DATA, log[2].status);
    EXPECT_EQ(9, log[3].channel);
    EXPECT_EQ(ispsim::STATUS_BAD_CHANNEL, log[3].status);
    EXPECT_EQ(4u, ispsim::callCount());
}

TEST_F(IspCallLog, AStoppedLogKeepsWhatItHeldAndCountsOnUntilReset) {
    int32_t v = 50;
    isp(1, 34, IA_CMD_OPT_SET, &v);
    ispsim::keepCallLog(false);
    v = 60;
    isp(1, 35, IA_CMD_OPT_SET, &v);
    isp(1, 35, IA_CMD_OPT_GET, &v);
    ASSERT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(34u, ispsim::callLog()[0].cmd);
    EXPECT_EQ(3u, ispsim::callCount());
    EXPECT_EQ(60, v);   // the calls themselves are served as before

    // reset() also turns logging back on, which the single new entry for command 36 proves.
    ispsim::reset();
    isp(1, 36, IA_CMD_OPT_GET, &v);
    ASSERT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(36u, ispsim::callLog()[0].cmd);
}

TEST_F(IspCallLog, LoggedWordsFollowTheDataOfEachCommand) {
    ispsim::setDynamic(0, 49, 10, {1, 2, 5, 10});
    ispsim::setDynamic(0, 50, 3, {3});
    ispsim::setVersionText(0, "v1");

    dn_thr_st thr = {10, 20, 3};
    isp(0, 145, IA_CMD_OPT_SET, &thr);
    dn_time_st time = {19, 0, 6, 30};
    isp(0, 152, IA_CMD_OPT_SET, &time);
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list);
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    isp(0, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &attr);
    // 4 is not among the permitted 1, 2, 5 and 10. The call turns it into 10, the default, and the
    // log shows that corrected value.
    int32_t v = 4;
    isp(0, 49, IA_CMD_OPT_CORRECT_PARAM, &v);
    isp(0, 49, IA_CMD_OPT_GET_EXEC_STATUS, &v);
    char text[IA_CAMERA_VERSION_LEN];
    isp(0, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, text);
    sensor_check_st check = {{5, 1, 9}, 0};
    isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, &check);

    // The list is logged as its count followed by the command slots, 17 words in all, with the
    // unused slots still zero from the memset.
    Words listWords(17, 0);
    listWords[0] = 2;
    listWords[1] = 49;
    listWords[2] = 50;
    // One entry per call above, in the same order. The range reply reads type 0, default 10, 4
    // items and then the items; the version text is logged with no words.
    const Words expected[] = {
        {10, 20, 3},
        {19, 0, 6, 30},
        listWords,
        {0, 10, 4, 1, 2, 5, 10},
        {10},
        {0},
        {},
        {5, 1, 9, 0},
    };
    std::vector<ispsim::Call> log = ispsim::callLog();
    // The sizes must match before the loop, which indexes expected by the log's length.
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), log.size());
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(expected[i], log[i].words) << "call " << i << " cmd " << log[i].cmd;
        EXPECT_EQ(0, log[i].status) << i;
    }
}

TEST_F(IspCallLog, ClearLogKeepsTheCountResetClearsBoth) {
    int32_t v = 0;
    for (int i = 0; i < 3; ++i) isp(0, 34, IA_CMD_OPT_GET, &v);
    ispsim::clearLog();
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(3u, ispsim::callCount());
    isp(0, 34, IA_CMD_OPT_GET, &v);
    EXPECT_EQ(1u, ispsim::callLog().size());
    EXPECT_EQ(4u, ispsim::callCount());
    ispsim::reset();
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(0u, ispsim::callCount());
}

TEST_F(IspCallLog, LogKeepsTheNewestCalls) {
    const int32_t extra = 5;
    // Each call carries its own number as data, so the words show which calls were kept.
    for (int32_t i = 0; i < ispsim::kCallLogMax + extra; ++i) isp(0, 34, IA_CMD_OPT_SET, &i);
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(static_cast<size_t>(ispsim::kCallLogMax), log.size());
    // With 5 calls too many, numbers 0 to 4 are dropped and number 5 is the oldest left.
    EXPECT_EQ(Words{extra}, log.front().words);
    EXPECT_EQ(Words{ispsim::kCallLogMax + extra - 1}, log.back().words);
    EXPECT_EQ(static_cast<unsigned long>(ispsim::kCallLogMax + extra), ispsim::callCount());
}

// Threads on different channels: no call is lost and each channel's calls
// keep their order.
TEST_F(IspCallLog, ConcurrentCallersLoseNothing) {
    const int threads = 8;
    const int32_t calls = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it while earlier workers still run. Each
        // worker has a channel to itself.
        workers.push_back(std::thread([t, calls] {
            for (int32_t i = 0; i < calls; ++i) {
                int32_t v = i;
                ia_ioctrl_v2(t, 34, IA_CMD_OPT_SET, &v);
            }
        }));
    }
    for (std::thread& w : workers) w.join();

    EXPECT_EQ(static_cast<unsigned long>(threads * calls), ispsim::callCount());
    // Holds the value expected next from each channel. Each worker sends 0, 1, 2 and so on, so a
    // lost, repeated or swapped call breaks the match. The channels may interleave freely.
    std::vector<int32_t> next(threads, 0);
    for (const ispsim::Call& call : ispsim::callLog()) {
        ASSERT_EQ(Words{next[call.channel]}, call.words);
        ++next[call.channel];
    }
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(calls, next[t]);
        int32_t v;
        ASSERT_TRUE(ispsim::getValue(t, 34, v));
        // The last write of a channel must win, so 499 is what remains stored.
        EXPECT_EQ(calls - 1, v);
    }
}

}  // namespace

namespace {

// The responder (torvane retrace's): a call it answers gets its data and
// status, is logged and counted, and leaves the store as it was; a call it
// declines is served; reset() withdraws it.
TEST_F(IspCallLog, AResponderAnswersInPlaceOfTheStore) {
    int32_t v = 50;
    isp(0, 34, IA_CMD_OPT_SET, &v);
    ispsim::setResponder([](int, u32 cmd, int opt, void* data, int32_t* status) {
        if (cmd != 34 || opt != IA_CMD_OPT_GET) return false;
        int32_t answer = 77;
        memcpy(data, &answer, sizeof(answer));
        *status = -9;
        return true;
    });
    v = 0;
    EXPECT_EQ(-9, isp(0, 34, IA_CMD_OPT_GET, &v));
    EXPECT_EQ(77, v);
    int32_t other = 0;
    EXPECT_EQ(0, isp(0, 35, IA_CMD_OPT_GET, &other));
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ(Words({77}), log[1].words);
    EXPECT_EQ(-9, log[1].status);
    int32_t stored = 0;
    ASSERT_TRUE(ispsim::getValue(0, 34, stored));
    EXPECT_EQ(50, stored);
    ispsim::reset();
    isp(0, 34, IA_CMD_OPT_SET, &stored);
    v = 0;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, &v));
    EXPECT_EQ(50, v);
}

}  // namespace
