// Utf8Text: a byte-by-byte check of UTF-8's well-formed sequences.
#include "common/Utf8Text.h"

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[at], 0 when there is none.
size_t sequenceAt(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else return 0;
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

}  // namespace

size_t invalidUtf8At(const std::string& text, size_t from) {
    for (size_t at = from; at < text.size();) {
        const size_t length = sequenceAt(text, at);
        if (length == 0) return at;
        at += length;
    }
    return std::string::npos;
}

std::string utf8Replaced(const std::string& text) {
    size_t bad = invalidUtf8At(text);
    if (bad == std::string::npos) return text;
    std::string out;
    size_t at = 0;
    while (bad != std::string::npos) {
        out.append(text, at, bad - at);
        out += kReplacement;
        at = bad + 1;
        bad = invalidUtf8At(text, at);
    }
    return out.append(text, at, std::string::npos);
}
