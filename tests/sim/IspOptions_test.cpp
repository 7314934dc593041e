// The simulated ISP's answers to each option: values, records, ranges,
// correction, execution status, the command list and the special commands.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

// Works on the simulated ISP from two sides: the ispsim functions prepare or inspect its state
// directly, while the isp() helper sends the same commands through ia_ioctrl_v2. A test usually
// writes on one side and checks on the other, with a second channel or command as a control that
// must stay unaffected. Buffers are often filled with a marker value first, so a call that writes
// nothing, or too much, can be told from a correct answer. The expected zeros and misses hold only
// if the simulator starts each test empty.
class IspOptions : public DeviceFsTest {};

// Takes the option as a plain int so tests can loop over options and pass numbers that the enum
// does not name. The data pointer is untyped, so the caller must supply a buffer that fits the
// record of cmd.
int32_t isp(int channel, u32 cmd, int opt, void* data) {
    return ia_ioctrl_v2(channel, cmd, static_cast<ia_cmd_opt_e>(opt), data);
}

// The odd start value makes a get that reports success without writing show up as a wrong number
// instead of a believable 0.
int32_t getInt(int channel, u32 cmd) {
    int32_t value = 0x5a5a5a5a;
    EXPECT_EQ(0, isp(channel, cmd, IA_CMD_OPT_GET, &value));
    return value;
}

// Hands the status back unchecked, because callers use it for listed commands and for ones that
// must fail.
ia_dynamic_params_attr_st rangeOf(int channel, u32 cmd, int32_t* status) {
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    *status = isp(channel, cmd, IA_CMD_OPT_GET_PARAM_RNAGE, &attr);
    return attr;
}

TEST_F(IspOptions, ValuesAreKeptPerChannelAndCommand) {
    int32_t v = 50;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_SET, &v));
    v = -7;
    EXPECT_EQ(0, isp(1, 34, IA_CMD_OPT_SET, &v));
    v = 3;
    EXPECT_EQ(0, isp(0, 35, IA_CMD_OPT_SET, &v));
    EXPECT_EQ(50, getInt(0, 34));
    EXPECT_EQ(-7, getInt(1, 34));
    EXPECT_EQ(3, getInt(0, 35));
    EXPECT_EQ(0, getInt(2, 34));

    int32_t stored = 0;
    // The bool tells a stored value from one never set, which getInt() cannot: it reads 0 for
    // channel 2 either way.
    EXPECT_TRUE(ispsim::getValue(1, 34, stored));
    EXPECT_EQ(-7, stored);
    EXPECT_FALSE(ispsim::getValue(2, 34, stored));
    // A miss must not touch the out argument, so the -7 from the previous lookup is still there.
    EXPECT_EQ(-7, stored);
    // A plain value is a record of one word, and a command never set has an empty record, not a
    // zero.
    EXPECT_EQ(std::vector<int32_t>{50}, ispsim::getRecord(0, 34));
    EXPECT_TRUE(ispsim::getRecord(0, 36).empty());

    // Channel 7 is the last valid one; the refused calls below include channel 8.
    ispsim::setValue(7, 34, 99);
    EXPECT_EQ(99, getInt(7, 34));
}

TEST_F(IspOptions, UnsetCommandReadsItsDynamicDefaultOrZero) {
    // The arguments are channel, command, default and permitted values. An optional fifth is the
    // type, which is 0 when left out.
    ispsim::setDynamic(0, 49, 10, {1, 2, 5, 10});
    EXPECT_EQ(10, getInt(0, 49));
    EXPECT_EQ(0, getInt(1, 49));
    int32_t stored;
    // Reading the default must not store it: the get above answered 10, yet nothing counts as set.
    EXPECT_FALSE(ispsim::getValue(0, 49, stored));
    ispsim::setValue(0, 49, 2);
    EXPECT_EQ(2, getInt(0, 49));
}

TEST_F(IspOptions, RefusedCallsLeaveDataUntouched) {
    struct Case {
        int channel;
        int opt;
        int32_t status;
    } cases[] = {
        {-1, IA_CMD_OPT_SET, ispsim::STATUS_BAD_CHANNEL},
        {8, IA_CMD_OPT_GET, ispsim::STATUS_BAD_CHANNEL},
        {0, 5, ispsim::STATUS_BAD_OPTION},
        {0, -1, ispsim::STATUS_BAD_OPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " opt " << c.opt);
        // The 77 serves both directions: a refused get must not overwrite it, and a refused set
        // must not store it, which the lookup after the loop checks for channel 0.
        int32_t v = 77;
        EXPECT_EQ(c.status, isp(c.channel, 34, c.opt, &v));
        EXPECT_EQ(77, v);
    }
    int32_t stored;
    EXPECT_FALSE(ispsim::getValue(0, 34, stored));
    // The command list is read only.
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    // IA_CMD_OPT_SET is valid for other commands, but here it gets the same status as an unknown
    // option number.
    EXPECT_EQ(ispsim::STATUS_BAD_OPTION, isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_SET, &list));
}

TEST_F(IspOptions, NullDataFailsForEveryOption) {
    // Listing command 49 gives the range and correction options something to answer, so the null
    // pointer is the only reason left to fail. Command 145 repeats the check for a record command.
    ispsim::setDynamic(0, 49, 10, {10});
    for (int opt = IA_CMD_OPT_SET; opt <= IA_CMD_OPT_GET_EXEC_STATUS; ++opt) {
        SCOPED_TRACE(opt);
        EXPECT_EQ(ispsim::STATUS_NULL_DATA, isp(0, 49, opt, NULL));
        EXPECT_EQ(ispsim::STATUS_NULL_DATA, isp(0, 145, opt, NULL));
    }
}

// Record commands carry their whole record; a get writes exactly the record.
TEST_F(IspOptions, RecordsAreStoredAndReadBackWhole) {
    struct Case {
        u32 cmd;
        size_t words;
    } cases[] = {{145, 3}, {146, 3}, {154, 3}, {149, 4}, {150, 4}, {151, 4}, {152, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        // Six words are two more than the longest record, so an overlong write would change a 9.
        // For command 145, words 0 to 2 become 0 and words 3 to 5 stay 9.
        int32_t unset[6] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(0, isp(0, c.cmd, IA_CMD_OPT_GET, unset));
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(i < c.words ? 0 : 9, unset[i]) << i;

        std::vector<int32_t> record;
        // The words are derived from the command, so no two commands share one: 145 stores 1450,
        // 1451, 1452 and 146 starts at 1460. A mix-up between records would show.
        for (size_t i = 0; i < c.words; ++i) record.push_back(static_cast<int32_t>(c.cmd * 10 + i));
        EXPECT_EQ(0, isp(0, c.cmd, IA_CMD_OPT_SET, record.data()));
        EXPECT_EQ(record, ispsim::getRecord(0, c.cmd));

        int32_t back[6] = {-1, -1, -1, -1, -1, -1};
        EXPECT_EQ(0, isp(0, c.cmd, IA_CMD_OPT_GET, back));
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(i < c.words ? record[i] : -1, back[i]) << i;
    }
    // Sends the same four words through the struct, on channel 3. Channel 0 still holds 1490 to
    // 1493 from the loop, so the two records must differ.
    dn_time_st time = {19, 0, 6, 30};
    EXPECT_EQ(0, isp(3, 149, IA_CMD_OPT_SET, &time));
    EXPECT_EQ((std::vector<int32_t>{19, 0, 6, 30}), ispsim::getRecord(3, 149));
    EXPECT_TRUE(ispsim::getRecord(0, 149) != ispsim::getRecord(3, 149));
}

TEST_F(IspOptions, RangeOfAListedCommandFillsTheRecord) {
    ispsim::setDynamic(1, 49, 10, {1, 2, 5, 10});
    // Type 1 with no values: the range call still succeeds and gives the default, with a count of
    // 0.
    ispsim::setDynamic(1, 82, 3, {}, 1);
    int32_t status;
    ia_dynamic_params_attr_st attr = rangeOf(1, 49, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0, attr.type);
    EXPECT_EQ(10, attr.def_val);
    ASSERT_EQ(4u, attr.items_cnt);
    EXPECT_EQ(1, attr.item[0]);
    EXPECT_EQ(2, attr.item[1]);
    EXPECT_EQ(5, attr.item[2]);
    EXPECT_EQ(10, attr.item[3]);

    attr = rangeOf(1, 82, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(1, attr.type);
    EXPECT_EQ(3, attr.def_val);
    EXPECT_EQ(0u, attr.items_cnt);

    // The record has room for 64 items, so 70 values are cut to the first 64 and the last one kept
    // is number 63.
    std::vector<int32_t> many(70);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i);
    ispsim::setDynamic(1, 50, 0, many);
    attr = rangeOf(1, 50, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(64u, attr.items_cnt);
    EXPECT_EQ(63, attr.item[63]);
}

TEST_F(IspOptions, RangeOfAnUnlistedCommandFailsAndLeavesTheRecord) {
    ispsim::setDynamic(0, 49, 10, {1, 2});
    ia_dynamic_params_attr_st attr;
    // A non-zero fill lets the final memcmp catch a failed call that merely clears the record. The
    // two calls miss in different ways: command 50 is listed nowhere, command 49 only on channel
    // 0.
    memset(&attr, 0xab, sizeof(attr));
    ia_dynamic_params_attr_st before = attr;
    EXPECT_NE(0, isp(0, 50, IA_CMD_OPT_GET_PARAM_RNAGE, &attr));
    EXPECT_NE(0, isp(1, 49, IA_CMD_OPT_GET_PARAM_RNAGE, &attr));
    EXPECT_EQ(0, memcmp(&before, &attr, sizeof(attr)));
}

TEST_F(IspOptions, CorrectionReplacesOnlyValuesAListedTypeZeroCommandRefuses) {
    ispsim::setDynamic(0, 49, 10, {1, 2, 5, 10});
    ispsim::setDynamic(0, 50, 7, {1, 2}, 1);
    ispsim::setDynamic(0, 51, 4, {});
    struct Case {
        u32 cmd;
        int32_t in, out;
    } cases[] = {
        {49, 5, 5},     // permitted
        {49, 3, 10},    // refused: the default
        {49, -1, 10},
        {50, 3, 3},     // type 1 carries no list
        {51, 0, 4},     // empty list: nothing is permitted
        {34, 999, 999}, // not listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cmd << " " << c.in);
        int32_t v = c.in;
        // Correction works in place and returns 0 whether or not it changed the value, so only v
        // shows the outcome.
        EXPECT_EQ(0, isp(0, c.cmd, IA_CMD_OPT_CORRECT_PARAM, &v));
        EXPECT_EQ(c.out, v);
    }
    // On channel 0 this 3 became 10, but command 49 is not listed on channel 1, so the value
    // passes unchanged.
    int32_t v = 3;
    EXPECT_EQ(0, isp(1, 49, IA_CMD_OPT_CORRECT_PARAM, &v));
    EXPECT_EQ(3, v);
    int32_t stored;
    // Correction rewrites only the caller's value and stores nothing.
    EXPECT_FALSE(ispsim::getValue(0, 49, stored));
}

TEST_F(IspOptions, ExecStatusDefaultsToZeroAndIsSettable) {
    // Starts away from 0 so that the default status has to be written by the call.
    int32_t v = 55;
    EXPECT_EQ(0, isp(0, 1539, IA_CMD_OPT_GET_EXEC_STATUS, &v));
    EXPECT_EQ(0, v);
    ispsim::setExecStatus(0, 1539, 2);
    ispsim::setExecStatus(1, 1539, 3);
    EXPECT_EQ(0, isp(0, 1539, IA_CMD_OPT_GET_EXEC_STATUS, &v));
    EXPECT_EQ(2, v);
    EXPECT_EQ(0, isp(1, 1539, IA_CMD_OPT_GET_EXEC_STATUS, &v));
    EXPECT_EQ(3, v);
    EXPECT_EQ(0, isp(0, 1540, IA_CMD_OPT_GET_EXEC_STATUS, &v));
    EXPECT_EQ(0, v);
}

TEST_F(IspOptions, CommandListFollowsListingOrderUpToSixteen) {
    // Lists 18 commands, 100 to 117, where the record holds 16; 116 and 117 must be left out.
    for (u32 cmd = 100; cmd < 118; ++cmd) ispsim::setDynamic(2, cmd, 0, {0});
    ispsim::setDynamic(2, 100, 5, {5});   // replaced, keeps its place
    ia_dynamic_params_cmds_st list;
    memset(&list, 0xff, sizeof(list));
    EXPECT_EQ(0, isp(2, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    ASSERT_EQ(16u, list.cmd_cnt);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(100 + i, list.cmd_list[i]);

    // 49 is listed before 34 to show that the order is that of listing, not of command number.
    ispsim::setDynamic(0, 49, 10, {10});
    ispsim::setDynamic(0, 34, 50, {50});
    // Filled again so that the zeros expected in slots 2 to 15 must come from this call.
    memset(&list, 0xff, sizeof(list));
    EXPECT_EQ(0, isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    ASSERT_EQ(2u, list.cmd_cnt);
    EXPECT_EQ(49u, list.cmd_list[0]);
    EXPECT_EQ(34u, list.cmd_list[1]);
    for (u32 i = 2; i < 16; ++i) EXPECT_EQ(0u, list.cmd_list[i]);

    ispsim::clearDynamic(0);
    EXPECT_EQ(0, isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    EXPECT_EQ(0u, list.cmd_cnt);
    int32_t status;
    rangeOf(0, 49, &status);
    EXPECT_NE(0, status);
}

TEST_F(IspOptions, DayNightStateAndAfStatistic) {
    EXPECT_EQ(0, getInt(0, IA_CMD_DN_STATE));
    ispsim::setDNState(0, 1);
    ispsim::setDNState(4, 2);
    EXPECT_EQ(1, getInt(0, IA_CMD_DN_STATE));
    EXPECT_EQ(2, getInt(4, IA_CMD_DN_STATE));

    // The value is above the signed 32-bit range, so it shows that all 32 bits come through
    // unchanged.
    ispsim::setAFStatistic(1, 0xfffffff0u);
    uint32_t statistic = 0;
    EXPECT_EQ(0, isp(1, IA_CMD_AF_STATISTIC, IA_CMD_OPT_GET, &statistic));
    EXPECT_EQ(0xfffffff0u, statistic);
    EXPECT_EQ(0, getInt(0, IA_CMD_AF_STATISTIC));
}

TEST_F(IspOptions, VersionTextIsCutToFortyNineCharactersInFiftyBytes) {
    struct Case {
        std::string text, expect;
    } cases[] = {
        {"", ""},
        {"V1.2.3 build 7", "V1.2.3 build 7"},
        {std::string(49, 'a'), std::string(49, 'a')},
        {std::string(60, 'b'), std::string(49, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ispsim::setVersionText(0, c.text);
        // The four extra bytes are a guard: they must still be 'x' after the get, which may write
        // only the 50 bytes of the record.
        char buffer[IA_CAMERA_VERSION_LEN + 4];
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(0, isp(0, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, buffer));
        EXPECT_EQ(c.expect, std::string(buffer));
        // The unused rest of the 50 bytes must be NUL, not just the terminator. An empty text
        // clears all 50; a 49-character text leaves only index 49.
        for (size_t i = c.expect.size(); i < IA_CAMERA_VERSION_LEN; ++i) EXPECT_EQ('\0', buffer[i]) << i;
        EXPECT_EQ(std::string(4, 'x'), std::string(buffer + IA_CAMERA_VERSION_LEN, 4));
    }
    char set[IA_CAMERA_VERSION_LEN];
    memset(set, 'c', sizeof(set));   // no NUL: at most 49 characters are taken
    EXPECT_EQ(0, isp(1, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_SET, set));
    char back[IA_CAMERA_VERSION_LEN];
    EXPECT_EQ(0, isp(1, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, back));
    EXPECT_EQ(std::string(49, 'c'), std::string(back));
}

TEST_F(IspOptions, SensorCheckWritesAndReadsRegisters) {
    // arg[0] is the register, arg[1] is 1 to write or 2 to read, and arg[2] is the value to write.
    // A read answers in result and leaves arg as it was.
    sensor_check_st check = {{5, 1, 9}, 0};
    EXPECT_EQ(0, isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, &check));
    sensor_check_st read = {{5, 2, 0}, -1};
    EXPECT_EQ(0, isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &read));
    EXPECT_EQ(9, read.result);
    EXPECT_EQ(5, read.arg[0]);
    EXPECT_EQ(2, read.arg[1]);
    EXPECT_EQ(0, read.arg[2]);

    // A register never written reads 0, and the -1 put there first proves that result was filled
    // in. The same holds below for register 5 on channel 1, since registers are kept per channel.
    sensor_check_st other = {{6, 2, 0}, -1};
    EXPECT_EQ(0, isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &other));
    EXPECT_EQ(0, other.result);
    read.result = -1;
    EXPECT_EQ(0, isp(1, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &read));
    EXPECT_EQ(0, read.result);
}

TEST_F(IspOptions, ResetForgetsEverything) {
    ispsim::setValue(0, 34, 50);
    ispsim::setDynamic(0, 49, 10, {10});
    ispsim::setDNState(0, 1);
    ispsim::setVersionText(0, "v1");
    ispsim::setExecStatus(0, 34, 4);
    sensor_check_st check = {{5, 1, 9}, 0};
    isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_SET, &check);
    ispsim::reset();
    // Checked straight after the reset, before the gets below go through ia_ioctrl_v2 again.
    EXPECT_EQ(0u, ispsim::callCount());
    EXPECT_TRUE(ispsim::callLog().empty());

    EXPECT_EQ(0, getInt(0, 34));
    EXPECT_EQ(0, getInt(0, 49));
    EXPECT_EQ(0, getInt(0, IA_CMD_DN_STATE));
    char text[IA_CAMERA_VERSION_LEN];
    EXPECT_EQ(0, isp(0, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, text));
    EXPECT_STREQ("", text);
    int32_t v = 1;
    EXPECT_EQ(0, isp(0, 34, IA_CMD_OPT_GET_EXEC_STATUS, &v));
    EXPECT_EQ(0, v);
    // Turns the earlier write of 9 into a read of the same register 5.
    check.arg[1] = 2;
    isp(0, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, &check);
    EXPECT_EQ(0, check.result);
    ia_dynamic_params_cmds_st list;
    isp(0, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list);
    EXPECT_EQ(0u, list.cmd_cnt);
}

}  // namespace
