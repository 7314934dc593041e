// The items traces and recordings share: a quoted text reads back as the
// bytes it holds, whatever they are; an ISP item reads back as written, with
// or without the words before the call; data words go to and from every
// layout the ISP knows; a line that does not parse is refused.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diag/TraceItem.h"
#include "platform/ia_ioctrl.h"

namespace {

TEST(TraceItem, QuotedTextsReadBackAsTheirBytes) {
    // The text with a zero byte is built with an explicit length of 8; from the bare literal it
    // would end at "nul".
    const std::string cases[] = {
        "", "plain", "two words", std::string("nul\0byte", 8), "quote \" and \\ back", "line\nbreak\r\ttab",
        "\x01\x7f\x80\xff", "<?xml version=\"1.0\"?>\n<style a=\"b c\"/>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        const std::string line = "file " + traceitem::quote("/mnt/mtd/a b") + " " + traceitem::quote(bytes);
        // Line breaks inside a text must be escaped, since an item has to fit on one line.
        EXPECT_EQ(std::string::npos, line.find('\n'));
        std::vector<std::string> tokens;
        ASSERT_TRUE(traceitem::tokenize(line, tokens));
        // Blanks inside quotes don't split: the word "file" and the two quoted texts make exactly
        // three tokens.
        ASSERT_EQ(3u, tokens.size());
        EXPECT_EQ("/mnt/mtd/a b", tokens[1]);
        EXPECT_EQ(bytes, tokens[2]);
    }
    std::vector<std::string> tokens;
    // In turn: no closing quote, an unknown escape, a hex escape with one digit instead of two,
    // and a backslash with nothing after it.
    for (const char* bad : {"file \"open", "file \"bad \\q escape\"", "file \"cut \\x4\"", "file \"ends \\"})
        EXPECT_FALSE(traceitem::tokenize(bad, tokens)) << bad;
}

TEST(TraceItem, IspItemsReadBackAsWritten) {
    // With the flag set, the words before the call are written ahead of the colon and those after
    // it behind; without it there is a single list, shown as "-" when empty. The third item uses
    // option 9, which is neither get nor set, and has a negative word.
    traceitem::IspItem traced = {0, 145, IA_CMD_OPT_SET, true, {30, 70, 0}, {30, 70, 0}, 0};
    traceitem::IspItem recorded = {3, 2496, IA_CMD_OPT_GET, false, {}, {}, -4};
    traceitem::IspItem numbered = {1, 34, 9, true, {}, {-5}, 2};
    EXPECT_EQ("ch0 145 set 30,70,0 : 30,70,0 -> 0", traceitem::ispText(traced));
    EXPECT_EQ("ch3 2496 get - -> -4", traceitem::ispText(recorded));
    for (const traceitem::IspItem& item : {traced, recorded, numbered}) {
        std::vector<std::string> tokens;
        ASSERT_TRUE(traceitem::tokenize("isp " + traceitem::ispText(item), tokens));
        traceitem::IspItem back;
        // Parsing starts at token 1 because token 0 is the leading "isp".
        ASSERT_TRUE(traceitem::parseIsp(tokens, 1, back)) << traceitem::ispText(item);
        EXPECT_EQ(traceitem::ispText(item), traceitem::ispText(back));
    }
    // Each line spoils one part: the result, the channel prefix, the option, a data word, the
    // separator or the arrow.
    for (const char* bad : {"isp ch0 34 set 1 ->", "isp c0 34 set 1 -> 0", "isp ch0 34 put 1 -> 0",
                            "isp ch0 34 set 1,x -> 0", "isp ch0 34 set 1 ; 1 -> 0", "isp ch0 34 set 1 => 0"}) {
        std::vector<std::string> tokens;
        traceitem::IspItem item;
        // Either step may refuse the line; it is wrong only if both accept it.
        EXPECT_FALSE(traceitem::tokenize(bad, tokens) && traceitem::parseIsp(tokens, 1, item)) << bad;
    }
}

TEST(TraceItem, DataWordsGoToAndFromEveryLayout) {
    struct Case {
        u32 cmd;
        int opt;
        // The expected number of 32-bit words; an option the layout doesn't know, such as 9, gives
        // none.
        size_t words;
    };
    const Case cases[] = {
        {34, IA_CMD_OPT_SET, 1},  {145, IA_CMD_OPT_GET, 3}, {149, IA_CMD_OPT_SET, 4},
        {IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, 4}, {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, 17},
        {IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, 13}, {34, IA_CMD_OPT_CORRECT_PARAM, 1},
        {34, IA_CMD_OPT_GET_EXEC_STATUS, 1}, {34, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        unsigned char data[512];
        // The bytes run 1, 8, 15 and so on, repeating only after 256, so a word taken from a wrong
        // nearby offset would differ.
        for (size_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
        std::vector<int32_t> words = traceitem::ispWords(c.cmd, c.opt, data);
        ASSERT_EQ(c.words, words.size());
        unsigned char copy[512];
        // Zeroed first, so a word that storeIspWords leaves out can't match by chance.
        memset(copy, 0, sizeof(copy));
        traceitem::storeIspWords(c.cmd, c.opt, copy, words);
        EXPECT_EQ(words, traceitem::ispWords(c.cmd, c.opt, copy));
    }
    // The camera version is 50 bytes: nothing beyond them is read or written.
    unsigned char version[64];
    memset(version, 0xee, sizeof(version));
    // Thirteen words are 52 bytes, two more than the version holds, so the last word may be stored
    // only in part. The 0xee fill shows where writing stopped.
    traceitem::storeIspWords(IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, version, std::vector<int32_t>(13, 0));
    EXPECT_EQ(0xee, version[IA_CAMERA_VERSION_LEN]);
    EXPECT_EQ(0, version[IA_CAMERA_VERSION_LEN - 1]);
    // A range: type, default, count, then the items.
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    // Type 0, default 9 and count 3, followed by the items 1, 2 and 3; reading back returns just
    // these six words, not the rest of the item array.
    traceitem::storeIspWords(49, IA_CMD_OPT_GET_PARAM_RNAGE, &attr, {0, 9, 3, 1, 2, 3});
    EXPECT_EQ(9, attr.def_val);
    EXPECT_EQ(3u, attr.items_cnt);
    EXPECT_EQ(3, attr.item[2]);
    EXPECT_EQ(std::vector<int32_t>({0, 9, 3, 1, 2, 3}), traceitem::ispWords(49, IA_CMD_OPT_GET_PARAM_RNAGE, &attr));
}

}  // namespace
