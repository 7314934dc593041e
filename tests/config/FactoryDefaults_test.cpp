// Factory defaults: the walk order of the qualifying elements, the adjusted
// style as their source, and the capacity of the caller's array.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config/FactoryDefaults.h"
#include "ispsim.h"
#include "support/DeviceFs.h"

namespace {

// Key and value in the order of the list, so one comparison checks content, order and count.
typedef std::vector<std::pair<u32, int>> Pairs;

class FactoryDefaults : public DeviceFsTest {
protected:
    // The factory set of the style for camera 1, with a large array.
    Pairs factory(const std::string& style, bool showWdr = false) {
        // getFctData takes a writable, terminated text, hence the copy with its own end mark.
        std::vector<char> text(style.begin(), style.end());
        text.push_back('\0');
        KeyVal list[200];
        // A starting count that is not zero shows that getFctData sets the count itself and does
        // not append to it.
        u32 count = 12345;
        EXPECT_EQ(SNS_SUCCESS, getFctData(1, text.data(), list, &count, showWdr, 200));
        Pairs out;
        // The second bound keeps the reads inside the array should the count come back too large.
        for (u32 i = 0; i < count && i < 200; ++i) out.push_back({list[i].key, list[i].value});
        return out;
    }
};

struct WalkCase {
    const char* what;
    const char* style;
    Pairs expected;
};

const WalkCase kWalkCases[] = {
    {"document order", "<s><tab key=\"i\"><p id=\"34\" value=\"50\"/><p id=\"35\" value=\"1\"/></tab></s>",
     {{34, 50}, {35, 1}}},
    {"an element before its children",
     "<s><p id=\"1\" value=\"2\"><p id=\"3\" value=\"4\"/></p><p id=\"5\" value=\"6\"/></s>",
     {{1, 2}, {3, 4}, {5, 6}}},
    {"id or value alone yields nothing, children still visited",
     "<s><p id=\"1\"><p id=\"3\" value=\"4\"/></p><p value=\"2\"><p id=\"5\" value=\"6\"/></p></s>",
     {{3, 4}, {5, 6}}},
    {"the root qualifies too", "<s id=\"7\" value=\"8\"><p id=\"9\" value=\"-1\"/></s>", {{7, 8}, {9, -1}}},
    {"numbers read as atoi does", "<s><p id=\"abc\" value=\"12x\"/><p id=\" 34\" value=\"\"/></s>",
     {{0, 12}, {34, 0}}},
    {"combo items do not qualify",
     "<s><p id=\"144\" value=\"2\"><item index=\"0\"/><item index=\"2\"/></p></s>", {{144, 2}}},
    {"empty style", "", {}},
};

TEST_F(FactoryDefaults, WalkOrder) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, factory(c.style));
    }
}

// Key 2305 is listed with its ISP default 1, not the style's 5. Key 34 has no record and keeps 50.
TEST_F(FactoryDefaults, ProcessorDefaultsAreTheFactoryValues) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    EXPECT_EQ((Pairs{{34, 50}, {2305, 1}}),
              factory("<s><p id=\"34\" value=\"50\"/><p id=\"2305\" value=\"5\"/></s>"));
}

// With showWdr set, the adjustment removes element 10 before the walk, so it yields no pair.
TEST_F(FactoryDefaults, WdrPlaceholderCountsOnlyWhileWdrIsHidden) {
    const char style[] = "<s><p id=\"34\" value=\"50\"/><p id=\"10\" value=\"0\"/></s>";
    EXPECT_EQ((Pairs{{34, 50}, {10, 0}}), factory(style, false));
    EXPECT_EQ((Pairs{{34, 50}}), factory(style, true));
}

// The array has four entries but the call is told two. The 99s behind them reveal a write past the
// given capacity.
TEST_F(FactoryDefaults, EntriesBeyondTheCapacityAreNeverWritten) {
    char style[] = "<s><p id=\"1\" value=\"1\"/><p id=\"2\" value=\"2\"/><p id=\"3\" value=\"3\"/>"
                   "<p id=\"4\" value=\"4\"/></s>";
    KeyVal list[4] = {{0, 0}, {0, 0}, {99, 99}, {99, 99}};
    u32 count = 0;
    EXPECT_EQ(SNS_SUCCESS, getFctData(1, style, list, &count, false, 2));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(2u, list[1].key);
    EXPECT_EQ(99u, list[2].key);
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("SNS_SUCCESS == style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum, "
                       "p_nKeyValCapacity)   ~~~Assertion failed."));
    // The logged count is the number of entries stored, not the four that qualify.
    EXPECT_NE(std::string::npos, log.find("p_pnKeyValNum(2)"));
}

// The keys run from 100 to 249. The 138 entries stored end with key 100 + 137 = 237, and the array
// is larger than that so an extra write would land in a readable 7777.
TEST_F(FactoryDefaults, FormWithoutCapacityHoldsOneEntryPerKeyOfTheTable) {
    std::string style = "<s>";
    for (int i = 0; i < 150; ++i) style += "<p id=\"" + std::to_string(100 + i) + "\" value=\"1\"/>";
    style += "</s>";
    std::vector<KeyVal> list(150, KeyVal{7777, 7777});
    u32 count = 0;
    getFctData(1, &style[0], list.data(), &count, false);
    EXPECT_EQ(138u, count);
    EXPECT_EQ(237u, list[137].key);
    EXPECT_EQ(7777u, list[138].key);
}

// The count is both input and output: starting at 2, the new entry goes to index 2 and the count
// becomes 3. The caller has to set it first.
TEST_F(FactoryDefaults, Style2KeyValAppendsAfterTheGivenCount) {
    TiXmlDocument doc;
    doc.Parse("<s><p id=\"5\" value=\"6\"/></s>");
    KeyVal list[3] = {{1, 1}, {2, 2}, {0, 0}};
    u32 count = 2;
    EXPECT_EQ(0, style2KeyVal(doc.RootElement(), list, &count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(5u, list[2].key);
    EXPECT_EQ(6, list[2].value);
    // All three places are taken, so the entry is refused with -1 and the count stays. A null
    // element adds nothing and counts as success, even with a full array.
    EXPECT_EQ(-1, style2KeyVal(doc.RootElement(), list, &count, 3));
    EXPECT_EQ(3u, count);
    EXPECT_EQ(0, style2KeyVal(nullptr, list, &count, 3));
}

}  // namespace
