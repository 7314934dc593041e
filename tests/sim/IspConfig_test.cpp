// The simulated ISP's configuration file: statements, channels, comments and
// the all-or-nothing rejection of a bad file.
#include <string.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

// Writes small configuration texts to one path, loads them with ispsim::loadConfig and checks the
// result mostly through the same ia_ioctrl_v2 calls a client would make. The helpers below each
// fetch one kind of answer and expect status 0. A load changes the simulator's current state, so
// tests that need a clean start between files call reset() themselves.
class IspConfig : public DeviceFsTest {
protected:
    const std::string path = "/tmp/isp.conf";
    void write(const std::string& text) {
        // Opening the stream empties the old file, and its destructor flushes and closes it before
        // the loader reads the path.
        std::ofstream out(path.c_str());
        out << text;
    }
};

int32_t getInt(int channel, u32 cmd) {
    int32_t value = 0;
    EXPECT_EQ(0, ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_GET, &value));
    return value;
}

// Builds the string up to the first zero, so it must not be used on a channel whose version text
// was made unterminated.
std::string versionOf(int channel) {
    char text[IA_CAMERA_VERSION_LEN];
    EXPECT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, text));
    return text;
}

ia_dynamic_params_attr_st rangeOf(int channel, u32 cmd) {
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    EXPECT_EQ(0, ia_ioctrl_v2(channel, cmd, IA_CMD_OPT_GET_PARAM_RNAGE, &attr));
    return attr;
}

std::vector<u32> listOf(int channel) {
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    EXPECT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
    // Trusts cmd_cnt as the length of the array, so it is not fit for a channel whose count was
    // falsified; the fault test reads the struct directly.
    return std::vector<u32>(list.cmd_list, list.cmd_list + list.cmd_cnt);
}

TEST_F(IspConfig, EveryStatementIsApplied) {
    // Lines before the first channel statement go to channel 0. The text also mixes in comments,
    // blank lines, a leading tab, a hexadecimal number and a carriage return, none of which may
    // end up in a value.
    write("# sample camera\n"
          "\n"
          "value 34 50   # brightness\n"
          "dynamic 49 10 1,2,5,10\n"
          "dynamic 0x52 -3 -3,0,3 type=0\n"
          "dynamic 50 7 type=1\n"
          "dnstate 1\n"
          "afstat 4294967295\n"
          "version  CAM V2.1 build 3  \r\n"
          "channel 1\n"
          "\tvalue 34 -60\n"
          "dynamic 49 2 2\n"
          "channel *\n"
          "value 35 7\n");
    // A successful load must leave the caller's error text as it was.
    std::string error = "untouched";
    ASSERT_TRUE(ispsim::loadConfig(path, &error));
    EXPECT_EQ("untouched", error);

    EXPECT_EQ(50, getInt(0, 34));
    EXPECT_EQ(-60, getInt(1, 34));
    EXPECT_EQ(1, getInt(0, IA_CMD_DN_STATE));
    EXPECT_EQ(0, getInt(1, IA_CMD_DN_STATE));
    // The file takes the unsigned maximum 4294967295, and reading the same 32 bits as signed gives
    // -1.
    EXPECT_EQ(-1, getInt(0, IA_CMD_AF_STATISTIC));
    EXPECT_EQ("CAM V2.1 build 3", versionOf(0));
    EXPECT_EQ("", versionOf(1));
    // "channel *" directs the value to each channel, including those not named before.
    for (int channel = 0; channel < ispsim::kChannels; ++channel) EXPECT_EQ(7, getInt(channel, 35));

    // The list keeps the order of the file and is not sorted: 0x52 is 82 and comes before 50.
    EXPECT_EQ((std::vector<u32>{49, 82, 50}), listOf(0));
    EXPECT_EQ((std::vector<u32>{49}), listOf(1));
    EXPECT_TRUE(listOf(2).empty());
    ia_dynamic_params_attr_st attr = rangeOf(0, 82);
    EXPECT_EQ(0, attr.type);
    EXPECT_EQ(-3, attr.def_val);
    ASSERT_EQ(3u, attr.items_cnt);
    EXPECT_EQ(-3, attr.item[0]);
    EXPECT_EQ(3, attr.item[2]);
    attr = rangeOf(0, 50);
    EXPECT_EQ(1, attr.type);
    EXPECT_EQ(7, attr.def_val);
    // Without a list of values the command still has a type and a default, but no items.
    EXPECT_EQ(0u, attr.items_cnt);
    attr = rangeOf(1, 49);
    EXPECT_EQ(2, attr.def_val);
    EXPECT_EQ(1u, attr.items_cnt);
}

TEST_F(IspConfig, FileAppliesOnTopOfTheCurrentState) {
    ispsim::setValue(0, 36, 4);
    ispsim::setDynamic(0, 34, 1, {1});
    write("dynamic 49 10 10\ndynamic 34 2 2,3\n");
    ASSERT_TRUE(ispsim::loadConfig(path));
    EXPECT_EQ(4, getInt(0, 36));
    // 34 was there first and keeps its place although the file names it after 49. Its definition
    // is replaced, not added a second time.
    EXPECT_EQ((std::vector<u32>{34, 49}), listOf(0));
    EXPECT_EQ(2, rangeOf(0, 34).def_val);
}

TEST_F(IspConfig, BadLineRejectsTheWholeFile) {
    // Each entry breaks one rule: a missing, surplus or malformed argument, an unknown or wrongly
    // capitalised word, or a number out of range. For example, 2147483648 is one above the largest
    // signed 32-bit value and 4294967296 one above the largest unsigned one.
    const char* badLines[] = {
        "bogus 1",
        "value 34",
        "value 34 50 1",
        "value x 50",
        "value 34 5x",
        "value -1 5",
        "value 34 2147483648",
        "value 4294967296 1",
        "value 0x 1",
        "channel 8",
        "channel -1",
        "channel",
        "channel 1 2",
        "dynamic 49",
        "dynamic 49 10 1,,2",
        "dynamic 49 10 1,2,",
        "dynamic 49 10 1,2 type=",
        "dynamic 49 10 1,2 type=1 more",
        "dynamic 49 10 1 2",
        "dnstate",
        "dnstate on",
        "afstat -1",
        "Value 34 50",
        "fault",
        "fault bogus",
        "fault listcount",
        "fault listcount -1",
        "fault items 49",
        "fault version-unterminated 1",
        "fault set-offset 34",
        "fault correct 49 x",
        "fail 34",
        "fail 34 -5 -1",
        "fail 34 -5 1 2",
        "slow 34",
        "slow 34 -1",
    };
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        ispsim::reset();
        write(std::string("value 34 50\ndnstate 1\n") + bad + "\nvalue 35 1\n");
        std::string error;
        EXPECT_FALSE(ispsim::loadConfig(path, &error));
        EXPECT_NE(std::string::npos, error.find(path + ":3:")) << error;
        EXPECT_FALSE(ispsim::loadConfig(path));
        int32_t v;
        EXPECT_FALSE(ispsim::getValue(0, 34, v));
        EXPECT_FALSE(ispsim::getValue(0, IA_CMD_DN_STATE, v));
    }
}

TEST_F(IspConfig, TooManyPermittedValuesAreRefused) {
    std::string items = "0";
    // Starts at 1 because the text already holds "0"; the result is 0 to 63, which is 64 values
    // and just permitted. The second file adds a 65th.
    for (int i = 1; i < 64; ++i) items += "," + std::to_string(i);
    write("dynamic 49 0 " + items + "\n");
    ASSERT_TRUE(ispsim::loadConfig(path));
    EXPECT_EQ(64u, rangeOf(0, 49).items_cnt);
    write("dynamic 49 0 " + items + ",64\n");
    std::string error;
    EXPECT_FALSE(ispsim::loadConfig(path, &error));
    EXPECT_NE(std::string::npos, error.find(":1:")) << error;
}

// Each fault line changes the answer it names, on its channel only.
TEST_F(IspConfig, FaultLinesChangeTheirAnswersOnTheirChannel) {
    write("channel 1\nversion V 2\ndynamic 49 2 1,2,3\nvalue 34 50\n"
          "fault listcount 20\nfault items 49 70\nfault version-unterminated\n"
          "fault set-offset 34 3\nfault correct 49 99\n");
    ASSERT_TRUE(ispsim::loadConfig(path));
    // Channel 0 serves as the control: it gets the same calls and must answer normally.
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const bool faulty = channel == 1;
        ia_dynamic_params_cmds_st list;
        memset(&list, 0, sizeof(list));
        ASSERT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list));
        // Channel 1 has a single dynamic command but claims 20. Channel 0 was given none and
        // reports 0.
        EXPECT_EQ(faulty ? 20u : 0u, list.cmd_cnt);
        if (faulty) {
            EXPECT_EQ(70u, rangeOf(channel, 49).items_cnt);
        }
        char text[IA_CAMERA_VERSION_LEN];
        ASSERT_EQ(0, ia_ioctrl_v2(channel, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, text));
        // memchr is bounded by the buffer size, so looking for the missing zero does not run past
        // its end.
        EXPECT_EQ(faulty, memchr(text, 0, sizeof(text)) == NULL);
        int32_t value = 40;
        ASSERT_EQ(0, ia_ioctrl_v2(channel, 34, IA_CMD_OPT_SET, &value));
        // The set is stored with the offset added: 40 + 3 = 43 on channel 1.
        EXPECT_EQ(faulty ? 43 : 40, getInt(channel, 34));
        value = 7;
        ASSERT_EQ(0, ia_ioctrl_v2(channel, 49, IA_CMD_OPT_CORRECT_PARAM, &value));
        // The fault's 99 replaces the corrected value, even though 99 is not one of the permitted
        // 1, 2 and 3.
        EXPECT_EQ(faulty ? 99 : 7, value);
    }
}

TEST_F(IspConfig, FailAndSlowLinesApplyToEveryChannel) {
    // The optional last number of a fail line picks the option and is not a count: the get fails
    // on both channels in turn, while the set passes. Without it, as for 35, the set fails too.
    write("channel 1\nfail 34 -5 1\nfail 35 -6\nslow 36 30\n");
    ASSERT_TRUE(ispsim::loadConfig(path));
    for (int channel : {0, 3}) {
        int32_t value = 1;
        EXPECT_EQ(-5, ia_ioctrl_v2(channel, 34, IA_CMD_OPT_GET, &value));
        EXPECT_EQ(0, ia_ioctrl_v2(channel, 34, IA_CMD_OPT_SET, &value));
        EXPECT_EQ(-6, ia_ioctrl_v2(channel, 35, IA_CMD_OPT_SET, &value));
    }
    // A slow call is no faster than its delay (how much slower is not tested).
    const auto start = std::chrono::steady_clock::now();
    getInt(2, 36);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    ispsim::reset();
    int32_t value = 0;
    EXPECT_EQ(0, ia_ioctrl_v2(0, 34, IA_CMD_OPT_GET, &value));
}

TEST_F(IspConfig, MissingFileIsReported) {
    std::string error;
    EXPECT_FALSE(ispsim::loadConfig("/tmp/no-such.conf", &error));
    EXPECT_NE(std::string::npos, error.find("/tmp/no-such.conf")) << error;
    EXPECT_FALSE(ispsim::loadConfig("/tmp/no-such.conf"));
}

TEST_F(IspConfig, EmptyAndCommentOnlyFilesAreValid) {
    write("");
    EXPECT_TRUE(ispsim::loadConfig(path));
    write("# nothing\n   \n# version here\n");
    EXPECT_TRUE(ispsim::loadConfig(path));
    // The word version inside a comment must not be taken for a statement.
    EXPECT_EQ("", versionOf(0));
}

}  // namespace
