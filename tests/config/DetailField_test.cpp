// Detail field look-up: plain-text name search, "=" and ")" delimiting, the
// cut of long values, and the two result forms.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "config/StyleMerge.h"

namespace {

struct FieldCase {
    const char* detail;
    const char* name;
    int result;
    const char* text;   // value as the text form gives it
    u32 number;         // value as the number form gives it
};

const FieldCase kFieldCases[] = {
    {"(max_scheme=4)(isInfrared=0)", "max_scheme", 0, "4", 4},
    {"(max_scheme=4)(isInfrared=0)", "isInfrared", 0, "0", 0},
    {"(max_scheme=4)(isInfrared=0)", "lens", -1, "", 77},
    // A name that is the tail of a longer field name is found inside it.
    {"(thermal_lens=fixed)(lens=motor)", "lens", 0, "fixed", 0},
    // Leading blanks and a sign are allowed; conversion stops at a non-digit.
    {"(max_scheme= -6x)", "max_scheme", 0, " -6x", static_cast<u32>(-6)},
    {"(max_scheme=)", "max_scheme", 0, "", 0},
    {"(max_scheme 4)", "max_scheme", -1, "", 77},
    {"(max_scheme=4", "max_scheme", -1, "", 77},
    // Values longer than nine characters are cut to nine.
    {"(serial=12345678901234)", "serial", 0, "123456789", 123456789},
    {"", "max_scheme", -1, "", 77},
};

TEST(DetailField, TableOfCases) {
    for (const FieldCase& c : kFieldCases) {
        SCOPED_TRACE(std::string(c.detail) + " / " + c.name);
        char text[DETAIL_VALUE_LEN + 4];
        memset(text, '#', sizeof(text));
        memset(text, 0, DETAIL_VALUE_LEN);
        EXPECT_EQ(c.result, getDetailFieldToStr(c.detail, c.name, text));
        EXPECT_EQ(std::string(c.text), std::string(text));
        // The caller's buffer is never written beyond its ten characters.
        EXPECT_EQ(std::string(4, '#'), std::string(text + DETAIL_VALUE_LEN, 4));

        u32 number = 77;
        EXPECT_EQ(c.result, getDetailFieldTou32(c.detail, c.name, &number));
        EXPECT_EQ(c.number, number);
    }
}

TEST(DetailField, TextFormAddsNoTerminator) {
    char text[DETAIL_VALUE_LEN];
    memset(text, 'z', sizeof(text));
    EXPECT_EQ(0, getDetailFieldToStr("(isInfrared=1)", "isInfrared", text));
    EXPECT_EQ('1', text[0]);
    EXPECT_EQ('z', text[1]);
}

}  // namespace
