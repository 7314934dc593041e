// JSON strings are valid whatever the bytes: escapes for the quote, the
// backslash and control characters, U+FFFD for each byte outside UTF-8's
// well-formed sequences, every well-formed sequence kept.
#include <string>

#include <gtest/gtest.h>

#include "common/JsonText.h"
#include "common/Utf8Text.h"

namespace {

struct Case {
    const char* what;
    std::string text;
    size_t invalidAt;        // invalidUtf8At(text)
    std::string json;        // jsonText(text)
};

TEST(JsonText, EveryTextGivesValidJson) {
    const size_t none = std::string::npos;
    const Case cases[] = {
        {"plain", "Helligkeit", none, "\"Helligkeit\""},
        {"escapes", "a\"b\\c\nd\x01", none, "\"a\\\"b\\\\c\\u000ad\\u0001\""},
        {"two, three and four bytes", "\xC3\xA4 \xE2\x86\x92 \xF0\x9F\x98\x80", none,
         "\"\xC3\xA4 \xE2\x86\x92 \xF0\x9F\x98\x80\""},
        {"Latin-1 umlaut", "Helligkeit \xE4nderung", 11, "\"Helligkeit \xEF\xBF\xBDnderung\""},
        {"Latin-1 at the end", "Gr\xFC\xDF", 2, "\"Gr\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"lone continuation byte", "a\x80z", 1, "\"a\xEF\xBF\xBDz\""},
        {"sequence cut at the end", "a\xE2\x86", 1, "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong slash", "\xC0\xAF", 0, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong three bytes", "\xE0\x80\xAF", 0, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", 0, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"byte 0xFF", "x\xFF", 1, "\"x\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.invalidAt, invalidUtf8At(c.text));
        EXPECT_EQ(c.json, jsonText(c.text));
        // What replaces the bad bytes is UTF-8 itself.
        EXPECT_EQ(none, invalidUtf8At(utf8Replaced(c.text)));
    }
    // The search goes on after the first bad byte.
    EXPECT_EQ(4u, invalidUtf8At("a\xE4" "bc\xC3\xFC", 2));
}

}  // namespace
