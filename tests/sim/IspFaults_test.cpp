// Failure injection in the simulated ISP: a chosen command, option or call
// number fails with a chosen status and leaves everything untouched.
#include <vector>

#include <gtest/gtest.h>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

// Arms failure rules in ispsim, makes calls through ia_ioctrl_v2 and checks the status, the
// caller's data, the stored values and the log. A rule is tied either to a command, optionally
// narrowed by option and number of calls, or to the position of a coming call. Rules must be armed
// before the calls they are meant to hit, and clearFailures() or reset() removes them.
class IspFaults : public DeviceFsTest {};

int32_t isp(int channel, u32 cmd, int opt, void* data) {
    return ia_ioctrl_v2(channel, cmd, static_cast<ia_cmd_opt_e>(opt), data);
}

// Works on its own copy of value, so whatever a call writes back is lost. Tests that look at the
// data use isp() directly.
int32_t setInt(int channel, u32 cmd, int32_t value) {
    return isp(channel, cmd, IA_CMD_OPT_SET, &value);
}

TEST_F(IspFaults, FailingCommandLeavesDataAndStoreUntouched) {
    ispsim::setValue(0, 34, 50);
    ispsim::failCommand(34, -9);
    EXPECT_EQ(-9, setInt(0, 34, 60));
    // A rule names no channel, so channel 3 fails like channel 0.
    EXPECT_EQ(-9, setInt(3, 34, 60));
    int32_t v = 77;
    EXPECT_EQ(-9, isp(0, 34, IA_CMD_OPT_GET, &v));
    EXPECT_EQ(77, v);
    EXPECT_EQ(-9, isp(0, 34, IA_CMD_OPT_CORRECT_PARAM, &v));
    EXPECT_EQ(77, v);
    EXPECT_EQ(0, setInt(0, 35, 1));   // other commands still work

    int32_t stored;
    ASSERT_TRUE(ispsim::getValue(0, 34, stored));
    EXPECT_EQ(50, stored);
    // Nothing had been stored for channel 3, and the failed set must not create an entry.
    EXPECT_FALSE(ispsim::getValue(3, 34, stored));

    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ(-9, log[0].status);
    EXPECT_EQ(std::vector<int32_t>{60}, log[0].words);
    // A failed get is logged with the words the caller passed in, here 77, not with the stored 50.
    EXPECT_EQ(std::vector<int32_t>{77}, log[2].words);
    EXPECT_EQ(0, log[4].status);
}

// A half-delivered answer: the call writes its data as a served one, then
// reports the failure.
TEST_F(IspFaults, WrittenFailureWritesTheDataAndReportsTheStatus) {
    ispsim::setValue(0, 34, 50);
    ispsim::failCommandWritten(34, -9, IA_CMD_OPT_GET, 1);
    int32_t v = 77;
    EXPECT_EQ(-9, isp(0, 34, IA_CMD_OPT_GET, &v));
    EXPECT_EQ(50, v);
    v = 77;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET, &v));  // only the next call
    EXPECT_EQ(50, v);
}

TEST_F(IspFaults, FailureCanBeLimitedToOneOption) {
    ispsim::failCommand(34, 5, IA_CMD_OPT_GET);
    EXPECT_EQ(0, setInt(0, 34, 60));
    int32_t v = 0;
    EXPECT_EQ(5, isp(0, 34, IA_CMD_OPT_GET, &v));
    EXPECT_EQ(0, v);
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET_EXEC_STATUS, &v));
}

TEST_F(IspFaults, FailureCanBeLimitedToTheNextCalls) {
    // -1 stands for any option and 2 is the number of calls to fail. The call to 35 in between
    // does not use one up, so both failures fall on 34.
    ispsim::failCommand(34, -3, -1, 2);
    EXPECT_EQ(-3, setInt(0, 34, 1));
    EXPECT_EQ(0, setInt(0, 35, 1));
    EXPECT_EQ(-3, setInt(0, 34, 2));
    EXPECT_EQ(0, setInt(0, 34, 3));
    EXPECT_EQ(0, setInt(0, 34, 4));
}

TEST_F(IspFaults, NewRuleForTheSameCommandAndOptionReplacesTheOld) {
    ispsim::failCommand(34, -3);
    ispsim::failCommand(34, -4, -1, 1);
    EXPECT_EQ(-4, setInt(0, 34, 1));
    // The newer rule is used up after one call. A 0 here shows that the older -3 was replaced and
    // does not come back.
    EXPECT_EQ(0, setInt(0, 34, 2));
    // Rules for different options of one command coexist.
    ispsim::failCommand(36, -5, IA_CMD_OPT_SET);
    ispsim::failCommand(36, -6, IA_CMD_OPT_GET);
    int32_t v = 0;
    EXPECT_EQ(-5, setInt(0, 36, 1));
    EXPECT_EQ(-6, isp(0, 36, IA_CMD_OPT_GET, &v));
}

TEST_F(IspFaults, NthCallFromNowFails) {
    const unsigned long numbers[] = {1, 3};
    for (unsigned long n : numbers) {
        SCOPED_TRACE(n);
        ispsim::reset();
        setInt(0, 34, 0);   // calls before the rule do not count
        // The count starts at the next call. Each call below uses its own command, 34 + i, so for
        // n = 3 only command 37 fails and is left without a stored value.
        ispsim::failCallNumber(n, -7);
        for (unsigned long i = 1; i <= 5; ++i)
            EXPECT_EQ(i == n ? -7 : 0, setInt(0, 34 + i, static_cast<int32_t>(i))) << i;
        int32_t stored;
        EXPECT_FALSE(ispsim::getValue(0, 34 + n, stored));
    }
}

TEST_F(IspFaults, SeveralCallNumbersAndRulesCombine) {
    ispsim::failCallNumber(2, -1);
    ispsim::failCallNumber(4, -2);
    ispsim::failCommand(40, -8, -1, 1);
    EXPECT_EQ(0, setInt(0, 34, 1));
    EXPECT_EQ(-1, setInt(0, 40, 1));   // the call number wins; the rule stays armed
    // This is the third call. The rule for 40 was not spent on the second call, so its single
    // failure falls here, and the fifth call succeeds.
    EXPECT_EQ(-8, setInt(0, 40, 1));
    EXPECT_EQ(-2, setInt(0, 34, 1));
    EXPECT_EQ(0, setInt(0, 40, 1));
}

TEST_F(IspFaults, ClearFailuresAndResetDisarmEverything) {
    ispsim::failCommand(34, -3);
    ispsim::failCallNumber(1, -1);
    ispsim::clearFailures();
    EXPECT_EQ(0, setInt(0, 34, 1));
    // Two calls are needed: a call number still armed would take the first and could hide a
    // command rule, which would then show up in the second.
    EXPECT_EQ(0, setInt(0, 34, 1));

    ispsim::failCommand(34, -3);
    ispsim::failCallNumber(1, -1);
    ispsim::reset();
    EXPECT_EQ(0, setInt(0, 34, 1));
    EXPECT_EQ(0, setInt(0, 34, 1));
}

}  // namespace
