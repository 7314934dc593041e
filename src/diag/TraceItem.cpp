// TraceItem: quoting, tokens and the ISP item shared by traces and recordings.
#include "diag/TraceItem.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/ia_ioctrl.h"

namespace traceitem {

namespace {

const char* const kOptionWords[] = {"set", "get", "range", "correct", "status"};
const int kOptionWordCount = sizeof(kOptionWords) / sizeof(kOptionWords[0]);

// The commands whose data is a record of several words, and their sizes.
struct RecordShape {
    u32 cmd;
    unsigned words;
};
const RecordShape kRecordShapes[] = {
    {145, 3}, {146, 3}, {154, 3}, {149, 4}, {150, 4}, {151, 4}, {152, 4},
    {IA_CMD_SENSOR_CHECK, 4}, {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, 1 + IA_DYNAMIC_CMDS_MAX},
};
const unsigned kVersionBytes = IA_CAMERA_VERSION_LEN;

bool readLong(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = NULL;
    value = strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// The bytes of the data of a set or get of cmd.
unsigned setGetBytes(u32 cmd) {
    if (cmd == IA_CMD_CAMERA_VERSION) return kVersionBytes;
    for (size_t i = 0; i < sizeof(kRecordShapes) / sizeof(kRecordShapes[0]); ++i)
        if (kRecordShapes[i].cmd == cmd) return kRecordShapes[i].words * 4;
    return 4;
}

void readBytes(const void* data, unsigned bytes, std::vector<int32_t>& words) {
    for (unsigned at = 0; at < bytes; at += 4) {
        int32_t word = 0;
        memcpy(&word, static_cast<const char*>(data) + at, bytes - at < 4 ? bytes - at : 4);
        words.push_back(word);
    }
}

void writeBytes(void* data, unsigned bytes, const std::vector<int32_t>& words) {
    for (unsigned at = 0, i = 0; at < bytes && i < words.size(); at += 4, ++i)
        memcpy(static_cast<char*>(data) + at, &words[i], bytes - at < 4 ? bytes - at : 4);
}

}  // namespace

namespace {

bool plain(unsigned char c) { return c >= 0x20 && c <= 0x7e && c != '\\' && c != '"'; }

}  // namespace

void appendNumber(std::string& out, long long n) {
    char digits[24];
    size_t at = sizeof(digits);
    unsigned long long u = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        digits[--at] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0) digits[--at] = '-';
    out.append(digits + at, sizeof(digits) - at);
}

std::string quote(const char* data, size_t size) {
    std::string out;
    out.reserve(size + 2);
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        // A run of bytes that need no escape goes in at once.
        size_t run = i;
        while (run < size && plain(static_cast<unsigned char>(data[run]))) ++run;
        if (run > i) {
            out.append(data + i, run - i);
            i = run;
            if (i == size) break;
        }
        unsigned char c = static_cast<unsigned char>(data[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c > 0x7e) {
                char hex[5];
                snprintf(hex, sizeof(hex), "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

bool tokenize(const std::string& line, std::vector<std::string>& tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::string token;
        while (i < line.size() && line[i] != ' ') {
            if (line[i] != '"') {
                token += line[i++];
                continue;
            }
            ++i;
            for (;;) {
                if (i >= line.size()) return false;
                char c = line[i++];
                if (c == '"') break;
                if (c != '\\') {
                    token += c;
                    continue;
                }
                if (i >= line.size()) return false;
                char e = line[i++];
                if (e == 'n') token += '\n';
                else if (e == 'r') token += '\r';
                else if (e == 't') token += '\t';
                else if (e == '\\' || e == '"') token += e;
                else if (e == 'x' && i + 2 <= line.size() && isxdigit(static_cast<unsigned char>(line[i])) &&
                         isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                    token += static_cast<char>(strtol(line.substr(i, 2).c_str(), NULL, 16));
                    i += 2;
                } else {
                    return false;
                }
            }
        }
        tokens.push_back(token);
    }
    return true;
}

std::string optionWord(int opt) {
    if (opt >= 0 && opt < kOptionWordCount) return kOptionWords[opt];
    return numberText(opt);
}

bool parseOption(const std::string& word, int& opt) {
    for (int o = 0; o < kOptionWordCount; ++o)
        if (word == kOptionWords[o]) {
            opt = o;
            return true;
        }
    long n = 0;
    if (!readLong(word, n)) return false;
    opt = static_cast<int>(n);
    return true;
}

std::vector<int32_t> ispWords(u32 cmd, int opt, const void* data) {
    std::vector<int32_t> words;
    if (data == NULL) return words;
    switch (opt) {
    case IA_CMD_OPT_SET:
    case IA_CMD_OPT_GET:
        readBytes(data, setGetBytes(cmd), words);
        break;
    case IA_CMD_OPT_GET_PARAM_RNAGE: {
        ia_dynamic_params_attr_st attr;
        memcpy(&attr, data, sizeof(attr));
        words.push_back(attr.type);
        words.push_back(attr.def_val);
        words.push_back(static_cast<int32_t>(attr.items_cnt));
        const u32 itemsMax = IA_DYNAMIC_ITEMS_MAX;
        u32 items = attr.items_cnt < itemsMax ? attr.items_cnt : itemsMax;
        words.insert(words.end(), attr.item, attr.item + items);
        break;
    }
    case IA_CMD_OPT_CORRECT_PARAM:
    case IA_CMD_OPT_GET_EXEC_STATUS:
        readBytes(data, 4, words);
        break;
    default:
        break;
    }
    return words;
}

void storeIspWords(u32 cmd, int opt, void* data, const std::vector<int32_t>& words) {
    if (data == NULL) return;
    switch (opt) {
    case IA_CMD_OPT_SET:
    case IA_CMD_OPT_GET:
        writeBytes(data, setGetBytes(cmd), words);
        break;
    case IA_CMD_OPT_GET_PARAM_RNAGE: {
        if (words.size() < 3) return;
        ia_dynamic_params_attr_st attr;
        memcpy(&attr, data, sizeof(attr));
        attr.type = words[0];
        attr.def_val = words[1];
        attr.items_cnt = static_cast<u32>(words[2]);
        for (size_t i = 3; i < words.size() && i - 3 < static_cast<size_t>(IA_DYNAMIC_ITEMS_MAX); ++i) attr.item[i - 3] = words[i];
        memcpy(data, &attr, sizeof(attr));
        break;
    }
    case IA_CMD_OPT_CORRECT_PARAM:
    case IA_CMD_OPT_GET_EXEC_STATUS:
        writeBytes(data, 4, words);
        break;
    default:
        break;
    }
}

std::string joinWords(const std::vector<int32_t>& words) {
    if (words.empty()) return "-";
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) text += ',';
        appendNumber(text, words[i]);
    }
    return text;
}

bool splitWords(const std::string& text, std::vector<int32_t>& words) {
    words.clear();
    if (text == "-") return true;
    size_t from = 0;
    for (;;) {
        size_t comma = text.find(',', from);
        long n = 0;
        if (!readLong(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), n))
            return false;
        words.push_back(static_cast<int32_t>(n));
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

std::string ispText(const IspItem& item) {
    std::string text = "ch";
    appendNumber(text, item.channel);
    text += ' ';
    appendNumber(text, item.cmd);
    text += ' ';
    text += optionWord(item.opt);
    text += ' ';
    if (item.hasBefore) text += joinWords(item.before) + " : ";
    text += joinWords(item.after);
    text += " -> ";
    appendNumber(text, item.status);
    return text;
}

bool parseIsp(const std::vector<std::string>& t, size_t first, IspItem& item) {
    size_t n = t.size() - first;
    if (n != 6 && n != 8) return false;
    item.hasBefore = n == 8;
    long channel = 0, cmd = 0, status = 0;
    const std::string& arrow = t[t.size() - 2];
    if (t[first].compare(0, 2, "ch") != 0 || !readLong(t[first].substr(2), channel) ||
        !readLong(t[first + 1], cmd) || !parseOption(t[first + 2], item.opt) || arrow != "->" ||
        !readLong(t.back(), status))
        return false;
    if (item.hasBefore && (t[first + 4] != ":" || !splitWords(t[first + 3], item.before))) return false;
    if (!splitWords(t[first + (item.hasBefore ? 5 : 3)], item.after)) return false;
    item.channel = static_cast<int>(channel);
    item.cmd = static_cast<u32>(cmd);
    item.status = static_cast<int32_t>(status);
    return true;
}

}  // namespace traceitem
