// Utf8Text: where a text stops being UTF-8, and the text with each byte
// that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
#ifndef TORVANE_TOOLS_COMMON_UTF8TEXT_H
#define TORVANE_TOOLS_COMMON_UTF8TEXT_H

#include <string>

// The offset of the first byte at or after `from` that is not part of a
// well-formed UTF-8 sequence (overlong forms, surrogates and values above
// U+10FFFF are not); std::string::npos when there is none.
size_t invalidUtf8At(const std::string& text, size_t from = 0);

// The text with each such byte replaced by U+FFFD; the same text when it is
// UTF-8 throughout.
std::string utf8Replaced(const std::string& text);

#endif
