// Key names of the tools: numbers and names read back to the library's keys.
#include <gtest/gtest.h>

#include "common/KeyNames.h"

namespace {

// Looks keys up in both directions: keyName turns a number into a name, or "?" when it knows none,
// and parseKeyToken turns typed text into a number.
TEST(KeyNames, TableIsTheLibrarysAndNamesAndNumbersReadBack) {
    ASSERT_EQ(138u, keyTable().size());
    EXPECT_EQ("KEY_BRIGHTNESS", keyName(34));
    EXPECT_EQ("?", keyName(12345));

    struct Case { const char* token; bool ok; u32 key; };
    // Numbers must fit the key type: 4294967296 is 2^32, one too many, and -1 is refused, not
    // wrapped round.
    const Case cases[] = {
        {"34", true, 34},          {"KEY_BRIGHTNESS", true, 34},
        {"key_brightness", true, 34}, {"99999", true, 99999},
        {"KEY_PANO_YAW_4", true, 9402}, {"", false, 0},
        {"KEY_NOPE", false, 0},     {"4294967296", false, 0},
        {"-1", false, 0},
    };
    for (const Case& c : cases) {
        u32 key = 0;
        std::string error;
        EXPECT_EQ(c.ok, parseKeyToken(c.token, key, &error)) << c.token;
        if (c.ok) EXPECT_EQ(c.key, key) << c.token;
        else EXPECT_FALSE(error.empty()) << c.token;
    }
}

}  // namespace
