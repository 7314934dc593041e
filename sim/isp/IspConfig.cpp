// IspConfig: the configuration file of the simulated ISP (the sample devices
// carry one as device/<name>/isp.conf). The format, one statement per line:
//
//   channel N                  following lines apply to channel N (0..7);
//                              before any channel line they apply to 0
//   channel *                  following lines apply to every channel
//   value CMD V                initial value of command CMD
//   dynamic CMD DEF [V1,V2,...] [type=T]
//                              CMD is listed at run time with default DEF,
//                              the permitted values V1, V2, ... (listing
//                              order, at most 64, no blanks) and type T
//                              (default 0); lines add commands to the list
//                              in file order, a repeated CMD replaces its entry
//   dnstate S                  day/night state (the value of command 153)
//   version TEXT...            camera version text: the rest of the line,
//                              without surrounding blanks
//   afstat N                   auto-focus statistic (the value of command 1648)
//
// '#' starts a comment that runs to the end of the line; blank lines are
// ignored. Numbers are decimal or hexadecimal with 0x; CMD and afstat are
// unsigned 32-bit, every other number signed 32-bit. An unknown statement,
// a missing or extra word, or a bad number makes the whole file rejected:
// nothing of it is applied and the error names the line.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "IspState.h"
#include "platform/ia_ioctrl.h"

namespace ispsim {

namespace {

enum StatementKind { ST_VALUE, ST_DYNAMIC, ST_VERSION };

// One statement, for the channels first..last.
struct Statement {
    int first, last;
    StatementKind kind;
    u32 cmd;
    int32_t value;
    DynamicEntry entry;
    std::string text;
};

bool parseNumber(const std::string& token, long long low, long long high, long long* out) {
    size_t pos = 0;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '-' || token[pos] == '+')) negative = token[pos++] == '-';
    int base = 10;
    if (token.compare(pos, 2, "0x") == 0 || token.compare(pos, 2, "0X") == 0) {
        base = 16;
        pos += 2;
    }
    if (pos >= token.size() || token.size() - pos > 16) return false;
    long long value = 0;
    for (; pos < token.size(); ++pos) {
        char c = token[pos];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * base + digit;
    }
    if (negative) value = -value;
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

bool parseSigned(const std::string& token, int32_t* out) {
    long long value;
    if (!parseNumber(token, INT32_MIN, INT32_MAX, &value)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

bool parseUnsigned(const std::string& token, u32* out) {
    long long value;
    if (!parseNumber(token, 0, UINT32_MAX, &value)) return false;
    *out = static_cast<u32>(value);
    return true;
}

bool parseItems(const std::string& token, std::vector<int32_t>* items) {
    std::string rest = token;
    for (;;) {
        size_t comma = rest.find(',');
        int32_t item;
        if (!parseSigned(rest.substr(0, comma), &item)) return false;
        items->push_back(item);
        if (comma == std::string::npos) break;
        rest = rest.substr(comma + 1);
    }
    return items->size() <= IA_DYNAMIC_ITEMS_MAX;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Parses "dynamic" words after the keyword.
bool parseDynamic(const std::vector<std::string>& words, DynamicEntry* entry) {
    if (words.size() < 3 || words.size() > 5) return false;
    entry->type = 0;
    if (!parseUnsigned(words[1], &entry->cmd) || !parseSigned(words[2], &entry->def)) return false;
    size_t next = 3;
    if (next < words.size() && words[next].compare(0, 5, "type=") != 0) {
        if (!parseItems(words[next], &entry->items)) return false;
        ++next;
    }
    if (next < words.size()) {
        if (words[next].compare(0, 5, "type=") != 0) return false;
        if (!parseSigned(words[next].substr(5), &entry->type)) return false;
        ++next;
    }
    return next == words.size();
}

// Parses one line (comment removed) into *statement; *channel follows the
// channel lines. Returns false with the reason in *reason; sets *isStatement
// when the line produced a statement.
bool parseLine(const std::string& line, int* first, int* last, Statement* statement,
               bool* isStatement, std::string* reason) {
    *isStatement = false;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) return true;
    const std::string& keyword = words[0];
    statement->first = *first;
    statement->last = *last;
    if (keyword == "version") {
        statement->kind = ST_VERSION;
        statement->text = trimmed(trimmed(line).substr(keyword.size()));
        *isStatement = true;
        return true;
    }
    if (keyword == "channel") {
        int32_t n;
        if (words.size() != 2) *reason = "channel needs one number or *";
        else if (words[1] == "*") *first = 0, *last = kChannels - 1;
        else if (!parseSigned(words[1], &n) || !validChannel(n)) *reason = "channel must be 0..7 or *";
        else *first = *last = n;
        return reason->empty();
    }
    *isStatement = true;
    if (keyword == "dynamic") {
        statement->kind = ST_DYNAMIC;
        if (!parseDynamic(words, &statement->entry))
            *reason = "expected: dynamic CMD DEFAULT [V1,V2,...] [type=T]";
        return reason->empty();
    }
    statement->kind = ST_VALUE;
    if (keyword == "value") {
        if (words.size() != 3 || !parseUnsigned(words[1], &statement->cmd) ||
            !parseSigned(words[2], &statement->value))
            *reason = "expected: value CMD V";
    } else if (keyword == "dnstate") {
        statement->cmd = IA_CMD_DN_STATE;
        if (words.size() != 2 || !parseSigned(words[1], &statement->value))
            *reason = "expected: dnstate S";
    } else if (keyword == "afstat") {
        statement->cmd = IA_CMD_AF_STATISTIC;
        u32 statistic = 0;
        if (words.size() != 2 || !parseUnsigned(words[1], &statistic))
            *reason = "expected: afstat N";
        statement->value = static_cast<int32_t>(statistic);
    } else {
        *reason = "unknown statement \"" + keyword + "\"";
    }
    return reason->empty();
}

void apply(const Statement& statement) {
    for (int n = statement.first; n <= statement.last; ++n) {
        ChannelState& channel = state().channels[n];
        switch (statement.kind) {
        case ST_VALUE:
            storeValue(channel, statement.cmd, statement.value);
            break;
        case ST_DYNAMIC:
            listDynamic(channel, statement.entry);
            break;
        case ST_VERSION:
            channel.version = statement.text;
            break;
        }
    }
}

}  // namespace

bool loadConfig(const std::string& path, std::string* error) {
    std::ifstream file(path.c_str());
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::vector<Statement> statements;
    int first = 0, last = 0;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        Statement statement;
        bool isStatement;
        std::string reason;
        if (!parseLine(line.substr(0, line.find('#')), &first, &last, &statement, &isStatement,
                       &reason)) {
            if (error) {
                std::ostringstream text;
                text << path << ":" << number << ": " << reason;
                *error = text.str();
            }
            return false;
        }
        if (isStatement) statements.push_back(statement);
    }
    std::lock_guard<std::mutex> lock(stateMutex());
    for (size_t i = 0; i < statements.size(); ++i) apply(statements[i]);
    return true;
}

}  // namespace ispsim
