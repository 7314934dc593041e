/// @file
/// TraceItem: the items that the library's trace and the emulator's
/// recordings have in common, written and read by one set of functions (the
/// library writes traces with them; tools/camera reads traces and recordings
/// with them). Plain functions over texts, no state.
///
/// Tokens: an item is a line of tokens separated by single spaces. A text
/// token is quoted, "...", with \\ \" \n \r \t and \xNN (any other byte
/// outside printable ASCII) escaped, so it never holds a space-free break,
/// a newline or a lone quote; every other token is a bare word.
///
/// ISP item: "chC CMD OPT [BEFORE :] AFTER -> STATUS": ISP channel, command,
/// option word (set, get, range, correct, status, or the number), the data
/// words before the call (traces only) and after it, comma-separated, "-"
/// for none, and the status. The words of each command's data:
///   value commands, correct, status          1 word
///   records 145, 146, 154 / 149..152         3 / 4 words
///   sensor check (2816)                      4 words
///   command list (4112)                      17 words
///   range                                    type, default, count, items
///   camera version (2496)                    13 words of its 50 bytes
#ifndef TORVANE_DIAG_TRACEITEM_H
#define TORVANE_DIAG_TRACEITEM_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace traceitem {

/// The switch file: present at a controller's start-up, it makes that
/// controller trace (first line the folder, second the cap in KiB). The
/// library reads it; the tools write it into the emulated camera.
const char kTraceSwitchFile[] = "/mnt/mtd/sign/Trace.sign";

/// Appends n in decimal (the trace writes many numbers; this is its one
/// conversion).
void appendNumber(std::string& out, long long n);
inline std::string numberText(long long n) {
    std::string text;
    appendNumber(text, n);
    return text;
}

/// A quoted text token of size bytes.
std::string quote(const char* data, size_t size);
inline std::string quote(const std::string& text) { return quote(text.data(), text.size()); }

/// Splits a line into tokens; quoted tokens are unescaped (and keep no
/// quotes). False on an unterminated quote or a bad escape.
bool tokenize(const std::string& line, std::vector<std::string>& tokens);

/// The option's word ("set", "get", "range", "correct", "status") or its number.
std::string optionWord(int opt);
/// The option of a word or number; false for anything else.
bool parseOption(const std::string& word, int& opt);

/// The words of an ISP call's data for cmd and opt (none for null data).
std::vector<int32_t> ispWords(u32 cmd, int opt, const void* data);
/// Writes words back into an ISP call's data, the inverse of ispWords.
void storeIspWords(u32 cmd, int opt, void* data, const std::vector<int32_t>& words);

/// "W,W,W", or "-" for none.
std::string joinWords(const std::vector<int32_t>& words);
/// The inverse of joinWords; false on anything else.
bool splitWords(const std::string& text, std::vector<int32_t>& words);

struct IspItem {
    int channel;
    u32 cmd;
    int opt;
    bool hasBefore;
    std::vector<int32_t> before;
    std::vector<int32_t> after;
    int32_t status;
};

/// The ISP item's text (without the leading "isp ").
std::string ispText(const IspItem& item);
/// Reads an ISP item from its tokens (without "isp"); false on anything else.
bool parseIsp(const std::vector<std::string>& tokens, size_t first, IspItem& item);

}  // namespace traceitem

#endif
