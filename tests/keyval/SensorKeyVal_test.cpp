// Pair text and value correction: the reading rules of the pair text, its
// writing, the bounded reader, and the correction's ISP calls and reports.
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ispsim.h"
#include "keyval/SensorKeyVal.h"
#include "platform/ia_ioctrl.h"
#include "support/DeviceFs.h"

namespace {

// Rows are compared in this form because standard pairs and vectors bring their own ==, so a
// single EXPECT_EQ checks count, order and content together.
typedef std::vector<std::pair<u32, int32_t>> Pairs;

Pairs pairsOf(const KeyVal* records, u32 count) {
    Pairs out;
    for (u32 i = 0; i < count; ++i) out.push_back({records[i].key, records[i].value});
    return out;
}

Pairs read(const std::string& text) {
    // A group takes up at least its "(" and ")", so the text length bounds the number of records;
    // the extra one keeps the buffer from being empty for "". The count starts at a junk value, so
    // a reader that added to it instead of setting it would be noticed.
    std::vector<KeyVal> records(text.size() + 1);
    u32 count = 12345;
    keyval_str2st(text, records.data(), &count);
    return pairsOf(records.data(), count);
}

class SensorKeyVal : public DeviceFsTest {};

TEST_F(SensorKeyVal, ReadingRules) {
    struct Case {
        const char* text;
        Pairs pairs;
    };
    // A field that cannot be read does not drop its group. It keeps the value of the previous
    // group, or zero in the first one: "(1,2)(3)" reads key 3 and leaves the 2 in place, while "(5
    // ,7)" stops at the blank after 5 and has only zero to fall back on.
    const Case cases[] = {
        {"", {}},
        {"no groups", {}},
        {"(1,2)(3,4)", {{1, 2}, {3, 4}}},
        {"(1,2), (3,4)", {{1, 2}, {3, 4}}},
        {"x(1,2)y(3,4)z", {{1, 2}, {3, 4}}},
        {"(1,2)(3)", {{1, 2}, {3, 2}}},              // value not read: carried over
        {"(a,b)", {{0, 0}}},                         // first group: zeros
        {"(1,2)(a,b)", {{1, 2}, {1, 2}}},            // both carried over
        {"( 5, -7)", {{5, static_cast<int32_t>(-7)}}},
        {"(5 ,7)", {{5, 0}}},                        // blank before the comma
        {"(+5,+6)", {{5, 6}}},
        {"(5,6 junk)", {{5, 6}}},
        {"(- 5,6)", {{0, 0}}},                       // sign without a digit
        {"(1,2)(", {{1, 2}}},                        // "(" as the last character
        {"(1,2)(3,4", {{1, 2}}},                     // unclosed group dropped
        {")(1,2)", {{1, 2}}},                        // stray ")" skipped
        {"((1,2)", {{0, 0}}},                        // second "(" does not fit the format
        {"(-1,3)", {{0xFFFFFFFFu, 3}}},
        {"(2147483647,-2147483648)", {{2147483647u, INT32_MIN}}},
    };
    for (const Case& k : cases) EXPECT_EQ(k.pairs, read(k.text)) << k.text;
}

TEST_F(SensorKeyVal, NumbersBeyond32BitsReadAsTheNearestLimit) {
    struct Case {
        const char* text;
        Pairs pairs;
    };
    // Limits are those of the signed type, for keys too: 4294967295 becomes 2147483647 and does
    // not wrap, so key 0xFFFFFFFF has to be written as -1. The last row shows that the value
    // decides and not the number of digits, since leading zeros must not trigger the limit.
    const Case cases[] = {
        {"(2147483648,-2147483649)", {{2147483647u, INT32_MIN}}},
        {"(99999999999999999999999,-99999999999999999999999)", {{2147483647u, INT32_MIN}}},
        {"(4294967295,1)", {{2147483647u, 1}}},
        {"(00000000000000000000042,-0000000000000000000001)", {{42, -1}}},
    };
    for (const Case& k : cases) EXPECT_EQ(k.pairs, read(k.text)) << k.text;
}

TEST_F(SensorKeyVal, ReadingSetsTheCountFromZero) {
    KeyVal record;
    u32 count = 99;
    keyval_str2st("nothing", &record, &count);
    EXPECT_EQ(0u, count);
}

TEST_F(SensorKeyVal, WritingAppendsSignedGroups) {
    // The third record lies beyond the count of 2 passed first, so it must not show up in the
    // text; it is written separately below.
    KeyVal records[] = {{5, -1}, {0, 0}, {0xFFFFFFFFu, INT32_MIN}};
    std::string text = "kept";
    keyval_st2str(text, records, 2);
    EXPECT_EQ("kept(5,-1)(0,0)", text);
    EXPECT_EQ((Pairs{{5, -1}, {0, 0}}), read("(5,-1)(0,0)"));

    std::string longest;
    keyval_st2str(longest, records + 2, 1);
    EXPECT_EQ("(-1,-2147483648)", longest);
    // Keys are written as signed numbers, so 0x80000000 gives the longest key. Both numbers then
    // take 11 characters, and with two brackets and a comma the group has 25, the most a group can
    // need.
    KeyVal widest = {0x80000000u, INT32_MIN};
    longest.clear();
    keyval_st2str(longest, &widest, 1);
    EXPECT_EQ("(-2147483648,-2147483648)", longest);
    EXPECT_EQ(25u, longest.size());
}

// Every digit count and sign, as "%d" writes them, in a row long enough to
// be written in several pieces.
TEST_F(SensorKeyVal, WritingMatchesPrintfAtEveryWidth) {
    // Each power of ten with its two neighbours crosses a change in digit count, such as 99, 100,
    // 101. The powers up to 1000000000 give 6 records each, 60 in all, and those of 10000000000
    // are skipped as too wide for 32 bits.
    std::vector<KeyVal> row;
    for (int64_t power = 1; power <= 10000000000LL; power *= 10) {
        for (int64_t n : {power - 1, power, power + 1}) {
            for (int64_t value : {n, -n}) {
                if (value > INT32_MAX || value < INT32_MIN) continue;
                row.push_back({static_cast<u32>(value), static_cast<int32_t>(value)});
            }
        }
    }
    // The minimum is added by hand because the loop does not reach it. The filling that follows
    // repeats the first 60 records until there are 200.
    row.push_back({0x80000000u, INT32_MIN});
    while (row.size() < 200) row.push_back(row[row.size() % 60]);
    std::string expected;
    for (const KeyVal& record : row) {
        // The widest group is 25 characters plus the terminator, so 32 bytes never cut the
        // expected text.
        char group[32];
        snprintf(group, sizeof(group), "(%d,%d)", static_cast<int>(record.key), record.value);
        expected += group;
    }
    std::string text = "kept";
    keyval_st2str(text, row.data(), static_cast<u32>(row.size()));
    // Guards the test itself: with a much shorter row the comparison below could pass without the
    // text being long enough to matter.
    EXPECT_GT(expected.size(), 2048u);
    EXPECT_EQ("kept" + expected, text);
}

TEST_F(SensorKeyVal, BoundedReadingRefusesGroupsBeyondTheCapacity) {
    // The third record is a sentinel just past the capacity of 2. Four groups are offered, so two
    // are stored, two are counted as refused, and the 7 must survive.
    KeyVal records[3] = {{0, 0}, {0, 0}, {7, 7}};
    u32 count = 0;
    EXPECT_EQ(2u, keyval_str2st_bounded("(1,2)(3,4)(5,6)(8,9)", records, 2, &count));
    EXPECT_EQ(2u, count);
    EXPECT_EQ((Pairs{{1, 2}, {3, 4}}), pairsOf(records, count));
    EXPECT_EQ(7u, records[2].key);  // never written
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos, log.find("0 == nRefused   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos, log.find("2 pairs beyond the capacity of 2 refused"));
}

TEST_F(SensorKeyVal, BoundedReadingWithinTheCapacityIsSilent) {
    KeyVal records[2];
    u32 count = 0;
    EXPECT_EQ(0u, keyval_str2st_bounded("(1,2)(3,4)", records, 2, &count));
    EXPECT_EQ(2u, count);
    // With a capacity of zero the record pointer may be null, as long as the text holds no group.
    EXPECT_EQ(0u, keyval_str2st_bounded("", nullptr, 0, &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ("", testfs::errorLog());
}

// The correction: calls in the ISP's order, reports for what is missing.
class KeyValCorrect : public DeviceFsTest {
protected:
    // The ISP's calls as (command, option).
    std::vector<std::pair<u32, int>> calls() {
        // The channel is checked here for every logged call, so the tests need to compare only
        // command and option; they all work on channel 1.
        std::vector<std::pair<u32, int>> out;
        for (const ispsim::Call& call : ispsim::callLog()) {
            EXPECT_EQ(1, call.channel);
            out.push_back({call.cmd, call.opt});
        }
        return out;
    }
    static std::pair<u32, int> listQuery() {
        return {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET};
    }
    static std::pair<u32, int> correction(u32 cmd) { return {cmd, IA_CMD_OPT_CORRECT_PARAM}; }
};

TEST_F(KeyValCorrect, CorrectsInTheIspsOrder) {
    ispsim::setDynamic(1, 2353, 50, {50, 60});
    ispsim::setDynamic(1, 34, 10, {10, 20});
    // The corrections follow the ISP's list, 2353 before 34, and not the row. 34 keeps its 20,
    // 2353 goes from 99 to 50, and 2337 is not listed and so gets no call. Of the two records with
    // key 2353 just the first is corrected; the second keeps 98.
    KeyVal row[] = {{34, 20}, {2337, 5}, {2353, 99}, {2353, 98}};
    EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, row, 4));
    EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery(), correction(2353), correction(34)}),
              calls());
    EXPECT_EQ((Pairs{{34, 20}, {2337, 5}, {2353, 50}, {2353, 98}}), pairsOf(row, 4));
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(KeyValCorrect, NoListedCommandsLeaveTheRowAlone) {
    KeyVal row[] = {{34, 20}};
    // Tracing is switched on so that the empty output means something: without listed commands not
    // even the "before correct" line may appear.
    testfs::setDebugSwitch("6\n");
    std::string out = testfs::captureStdout([&] { EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, row, 1)); });
    EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery()}), calls());
    EXPECT_EQ("", out);
    EXPECT_EQ(20, row[0].value);
}

TEST_F(KeyValCorrect, TracesBeforeWithHeaderAndAfterWithout) {
    ispsim::setDynamic(1, 34, 10, {10});
    KeyVal row[] = {{34, 20}};
    testfs::setDebugSwitch("6\n");
    std::string out = testfs::captureStdout([&] { keyval_correct(1, row, 1); });
    size_t header = out.find("[sensor dbg] file:SensorKeyVal.cpp fun:keyval_correct line:");
    size_t before = out.find("before correct: (34,20)\n");
    size_t after = out.find("\033[0m\033[0mafter correct: (34,10)\n");
    // These must stop the test, because npos is the largest size_t and a missing text would
    // otherwise pass the order checks below.
    ASSERT_NE(std::string::npos, header);
    ASSERT_NE(std::string::npos, before);
    ASSERT_NE(std::string::npos, after);
    EXPECT_LT(header, before);
    EXPECT_LT(before, after);
    EXPECT_EQ(std::string::npos, out.find("[sensor", before));
}

TEST_F(KeyValCorrect, ListedCommandMissingFromTheRowIsReportedAndSkipped) {
    ispsim::setDynamic(1, 12, 0, {0});
    ispsim::setDynamic(1, 34, 10, {10});
    KeyVal row[] = {{34, 20}};
    EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, row, 1));
    EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery(), correction(34)}), calls());
    EXPECT_EQ(10, row[0].value);
    EXPECT_NE(std::string::npos, testfs::errorLog().find("-1 != index   ~~~Assertion failed."));
}

TEST_F(KeyValCorrect, EmptyRowReportsEveryListedCommand) {
    ispsim::setDynamic(1, 12, 0, {0});
    ispsim::setDynamic(1, 34, 10, {10});
    // The record does hold the listed key 34, but the count passed is 0. A lookup that ignored the
    // count would find it and change the 20.
    KeyVal unused = {34, 20};
    EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, &unused, 0));
    EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery()}), calls());
    std::string log = testfs::errorLog();
    size_t first = log.find("-1 != index");
    // Fatal on purpose: npos + 1 wraps to 0, so the second search would start over from the
    // beginning.
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, log.find("-1 != index", first + 1));
    EXPECT_EQ(20, unused.value);
}

// A list whose read failed names no command, also where the ISP wrote it
// before it failed (a half-delivered list).
TEST_F(KeyValCorrect, FailedListQueryIsReportedAndCorrectsNothing) {
    for (bool written : {false, true}) {
        SCOPED_TRACE(written ? "list written" : "list untouched");
        // Each round needs a fresh set-up, since the expected call list holds exactly one query
        // and the error log must show this round's report.
        DeviceFsTest::SetUp();
        ispsim::setDynamic(1, 34, 10, {10});
        if (written) ispsim::failCommandWritten(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, -1);
        else ispsim::failCommand(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, -1);
        KeyVal row[] = {{34, 20}};
        EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, row, 1));
        EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery()}), calls());
        EXPECT_EQ(20, row[0].value);
        // The report quotes the failed expression as it stands in the source, so renaming a
        // variable or reformatting that call changes the text expected here.
        EXPECT_NE(std::string::npos,
                  testfs::errorLog().find(
                      "SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "
                      "IA_CMD_OPT_GET, (void*)(&dnaCmdList))   ~~~Assertion failed."));
    }
}

TEST_F(KeyValCorrect, FailedCorrectionIsReportedAndTheNextCommandHandled) {
    ispsim::setDynamic(1, 34, 10, {10});
    ispsim::setDynamic(1, 2337, 1, {1});
    // The failure is limited to the correction option of command 34. Its value stays 20, and 2337
    // still goes from 5 to 1, so one failure does not end the loop; the return value remains
    // SNS_SUCCESS.
    ispsim::failCommand(34, -1, IA_CMD_OPT_CORRECT_PARAM);
    KeyVal row[] = {{34, 20}, {2337, 5}};
    EXPECT_EQ(SNS_SUCCESS, keyval_correct(1, row, 2));
    EXPECT_EQ((std::vector<std::pair<u32, int>>{listQuery(), correction(34), correction(2337)}),
              calls());
    EXPECT_EQ((Pairs{{34, 20}, {2337, 1}}), pairsOf(row, 2));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find(
                  "SNS_SUCCESS == ia_ioctrl_v2(p_nChannel_id, (ia_cmd_e)p_pKeyval[index].key, "
                  "IA_CMD_OPT_CORRECT_PARAM, &p_pKeyval[index].value)   ~~~Assertion failed."));
}

TEST_F(KeyValCorrect, NullRowIsRefusedWithoutIspCall) {
    // Unlike an empty row, a null one is an error to the caller and is refused before the list
    // query, even though the count says 3.
    EXPECT_EQ(-1, keyval_correct(1, nullptr, 3));
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_NE(std::string::npos, testfs::errorLog().find("NULL != p_pKeyval   ~~~Assertion failed."));
}

}  // namespace
