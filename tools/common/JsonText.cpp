// JsonText: JSON string escaping, of the text made UTF-8 first.
#include "common/JsonText.h"

#include <stdio.h>

#include "common/Utf8Text.h"

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : utf8Replaced(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
