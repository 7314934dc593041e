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
// Faults, to try a checker of the ISP's answers against:
//   fault listcount N          the command list reports N commands, whatever
//                              it holds (its record has room for 16)
//   fault items CMD N          the range record of CMD reports N items (its
//                              record has room for 64)
//   fault version-unterminated the version text, padded with blanks, fills
//                              all 50 bytes of its answer: no NUL
//   fault set-offset CMD D     a SET of CMD stores the value given plus D
//   fault correct CMD V        a CORRECT of CMD answers V, whatever it was given
//   fail CMD STATUS [OPT]      every call of CMD fails with STATUS (only the
//                              calls with option OPT when given)
//   slow CMD MS                every call of CMD takes MS milliseconds longer
// The fault lines follow the channel lines; fail and slow apply to every
// channel.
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

enum StatementKind { ST_VALUE, ST_DYNAMIC, ST_VERSION, ST_FAULT, ST_FAIL, ST_SLOW };

enum FaultKind { FAULT_LIST_COUNT, FAULT_ITEMS, FAULT_VERSION, FAULT_SET_OFFSET, FAULT_CORRECT };

// The fault lines: name, the numbers after it, and the usage shown on error.
struct FaultSyntax {
    const char* name;
    FaultKind kind;
    unsigned numbers;    // CMD first when 2
    const char* usage;
};
const FaultSyntax kFaults[] = {
    {"listcount", FAULT_LIST_COUNT, 1, "fault listcount N"},
    {"items", FAULT_ITEMS, 2, "fault items CMD N"},
    {"version-unterminated", FAULT_VERSION, 0, "fault version-unterminated"},
    {"set-offset", FAULT_SET_OFFSET, 2, "fault set-offset CMD D"},
    {"correct", FAULT_CORRECT, 2, "fault correct CMD V"},
};

// One statement, for the channels first..last.
struct Statement {
    int first, last;
    StatementKind kind;
    FaultKind fault;
    u32 cmd;
    int32_t value;
    int option;          // fail: -1 for every option
    DynamicEntry entry;
    std::string text;

    Statement() : first(0), last(0), kind(ST_VALUE), fault(FAULT_LIST_COUNT), cmd(0), value(0), option(-1) {}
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

// Parses the words of a "fault" line.
bool parseFault(const std::vector<std::string>& words, Statement* statement, std::string* reason) {
    statement->kind = ST_FAULT;
    const FaultSyntax* syntax = NULL;
    for (size_t i = 0; i < sizeof(kFaults) / sizeof(kFaults[0]); ++i)
        if (words.size() > 1 && words[1] == kFaults[i].name) syntax = &kFaults[i];
    if (syntax == NULL) {
        *reason = "unknown fault; the faults are listcount, items, version-unterminated, "
                  "set-offset, correct";
        return false;
    }
    statement->fault = syntax->kind;
    // The first number is a CMD, or the count N of listcount (kept in cmd).
    bool ok = words.size() == 2 + syntax->numbers;
    if (ok && syntax->numbers >= 1) ok = parseUnsigned(words[2], &statement->cmd);
    if (ok && syntax->numbers == 2) ok = parseSigned(words[3], &statement->value);
    if (!ok) *reason = std::string("expected: ") + syntax->usage;
    return ok;
}

void applyFault(const Statement& statement, ChannelFaults& faults) {
    switch (statement.fault) {
    case FAULT_LIST_COUNT:
        faults.listCountSet = true;
        faults.listCount = statement.cmd;
        break;
    case FAULT_ITEMS:
        faults.itemsCount[statement.cmd] = static_cast<u32>(statement.value);
        break;
    case FAULT_VERSION:
        faults.versionUnterminated = true;
        break;
    case FAULT_SET_OFFSET:
        faults.setOffset[statement.cmd] = statement.value;
        break;
    case FAULT_CORRECT:
        faults.correctAnswer[statement.cmd] = statement.value;
        break;
    }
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
    if (keyword == "fault") return parseFault(words, statement, reason);
    if (keyword == "fail") {
        statement->kind = ST_FAIL;
        statement->option = -1;
        int32_t option = 0;
        if (words.size() < 3 || words.size() > 4 || !parseUnsigned(words[1], &statement->cmd) ||
            !parseSigned(words[2], &statement->value) ||
            (words.size() == 4 && (!parseSigned(words[3], &option) || option < 0)))
            *reason = "expected: fail CMD STATUS [OPT]";
        else if (words.size() == 4)
            statement->option = option;
        return reason->empty();
    }
    if (keyword == "slow") {
        statement->kind = ST_SLOW;
        if (words.size() != 3 || !parseUnsigned(words[1], &statement->cmd) ||
            !parseSigned(words[2], &statement->value) || statement->value < 0)
            *reason = "expected: slow CMD MS";
        return reason->empty();
    }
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
    if (statement.kind == ST_FAIL) {
        FailRule rule = {statement.cmd, statement.option, -1, statement.value, false};
        addFailRule(rule);
        return;
    }
    if (statement.kind == ST_SLOW) {
        state().delays[statement.cmd] = static_cast<unsigned>(statement.value);
        return;
    }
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
        case ST_FAULT:
            applyFault(statement, channel.faults);
            break;
        case ST_FAIL:
        case ST_SLOW:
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
