// JsonText: a text as a JSON string, for the commands that write JSON by
// hand (the probe's report, the style matrix).
#ifndef TORVANE_TOOLS_COMMON_JSONTEXT_H
#define TORVANE_TOOLS_COMMON_JSONTEXT_H

#include <string>

// The text in double quotes, with '"', '\' and control characters escaped,
// and each byte that is not part of a UTF-8 sequence written as U+FFFD, so
// the result is always valid JSON (Utf8Text.h).
std::string jsonText(const std::string& text);

#endif
