// TraceFile: the reader of the library's trace.
#include "camera/TraceFile.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "diag/TraceItem.h"

namespace {

// Turns a trace's text into records, and finds the start item of one. readTrace works as a small
// state machine: it first requires the version line, then switches between lines outside a record
// and items inside one, until an end line closes the record. Only closed records reach the result,
// which is sorted by starting number as the last step. traceStart leans on the token counts that
// itemParses has enforced, so it expects records that came from readTrace.
const char kVersionWord[] = "torvane-trace";

// Takes a whole token as a decimal number behind an optional prefix: "c12" with prefix "c" gives
// 12, while "c" alone is refused. For "12x" it returns false with value already set to 12, so
// value counts only after true.
bool readNumber(const std::string& text, long& value, const char* prefix = "") {
    size_t skip = std::string(prefix).size();
    if (text.compare(0, skip, prefix) != 0 || text.size() == skip) return false;
    char* end = NULL;
    value = strtol(text.c_str() + skip, &end, 10);
    return *end == '\0';
}

// Items and the least number of tokens each has (its word included); a
// video call that an exception left has no result ("threw").
struct ItemShape {
    const char* word;
    size_t tokens;
};
const ItemShape kItems[] = {
    {"start", 3}, {"file", 3},    {"save", 4},    {"isp", 7},    {"video", 5}, {"streams", 2}, {"clock", 9},
    {"wait", 3},  {"machine", 6}, {"modules", 4}, {"system", 4}, {"assert", 3}, {"result", 1},
};

bool itemParses(const std::vector<std::string>& t) {
    if (t.empty()) return false;
    for (const ItemShape& shape : kItems) {
        if (t[0] != shape.word) continue;
        // The count is a minimum, so extra tokens pass; only isp items must also get through the
        // full item parser.
        if (t.size() < shape.tokens) return false;
        if (t[0] == "isp") {
            traceitem::IspItem item;
            return traceitem::parseIsp(t, 1, item);
        }
        return true;
    }
    return false;
}

}  // namespace

// The result is reset first, so nothing of an earlier read survives. After a failure it still
// holds the records closed before the bad line, not yet sorted; error may be null.
bool readTrace(const std::string& path, TraceFile& trace, std::string* error) {
    trace = TraceFile();
    std::ifstream in(path);
    auto fail = [&](int line, const std::string& reason) {
        if (error) *error = path + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    if (!in) return fail(0, "cannot read the trace");
    std::string line;
    int n = 0;
    bool versionSeen = false;
    bool inRecord = false;
    TraceRecord current;
    std::set<long> numbers;
    while (std::getline(in, line)) {
        ++n;
        // A cut line must not be parsed, because its rest could look valid: "end 12" may be the
        // beginning of "end 123".
        bool whole = !in.eof();   // a last line without its newline was cut
        if (!whole) {
            trace.cut = true;
            break;
        }
        // Skipped lines have already been counted in n, so messages give the file's own line
        // numbers. They may also stand before the version line or inside a record.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> t;
        if (!traceitem::tokenize(line, t)) return fail(n, "cannot read the line: a quoted text is not closed");
        if (!versionSeen) {
            long version = 0;
            if (t.size() != 2 || t[0] != kVersionWord || !readNumber(t[1], version))
                return fail(n, "not a trace: the first line must be \"" + std::string(kVersionWord) + " " +
                                   std::to_string(kTraceVersion) + "\"");
            if (version != kTraceVersion)
                return fail(n, "trace version " + t[1] + " is not known; this torvane reads version " +
                                   std::to_string(kTraceVersion));
            versionSeen = true;
            continue;
        }
        if (!inRecord) {
            if (t.size() == 2 && t[0] == "process" && readNumber(t[1], trace.process)) continue;
            if (t.size() == 2 && t[0] == "dropped" && readNumber(t[1], trace.dropped)) continue;
            long number = 0, controller = 0, thread = 0;
            const bool pass = !t.empty() && t[0] == "pass";
            // The size test comes first and keeps t[1] to t[3] in range. A pass has exactly four
            // tokens; a call needs a fifth, its name, and whatever follows becomes its arguments.
            if (t.size() < (pass ? 4u : 5u) || (t[0] != "call" && !pass) || !readNumber(t[1], number) ||
                !readNumber(t[2], controller, "c") || !readNumber(t[3], thread, "t") || (pass && t.size() != 4))
                return fail(n, "cannot read the line; expected call N cC tT NAME ARGS..., pass N cC tT, process or dropped");
            if (!numbers.insert(number).second) return fail(n, "record " + t[1] + " appears twice");
            current = TraceRecord();
            current.line = n;
            current.pass = pass;
            current.number = number;
            current.controller = static_cast<int>(controller);
            current.thread = static_cast<int>(thread);
            current.head = line;
            if (!pass) {
                current.name = t[4];
                current.args.assign(t.begin() + 5, t.end());
            }
            inRecord = true;
            continue;
        }
        if (t.size() == 2 && t[0] == "end") {
            // Beginnings and ends share one count, so record 7 may end at 8 or later but not at 7.
            if (!readNumber(t[1], current.ended) || current.ended <= current.number)
                return fail(n, "cannot read the end line; expected end N, N after the record's number");
            trace.records.push_back(current);
            trace.lastLine = n;
            inRecord = false;
            continue;
        }
        if (!itemParses(t)) return fail(n, "cannot read the item; expected start, file, save, isp, video, streams, "
                                          "clock, wait, machine, modules, system, assert, result or end N");
        TraceItemLine item;
        item.line = n;
        item.text = line;
        item.tokens = t;
        current.items.push_back(item);
    }
    if (!versionSeen) return fail(n, "empty file: not a trace");
    // Covers a file that stops after a complete line but before the record's end line; the open
    // record is left out.
    if (inRecord) trace.cut = true;
    std::stable_sort(trace.records.begin(), trace.records.end(),
                     [](const TraceRecord& a, const TraceRecord& b) { return a.number < b.number; });
    return true;
}

bool traceStart(const TraceRecord& record, int& channel, bool& video) {
    for (const TraceItemLine& item : record.items) {
        if (item.tokens[0] != "start") continue;
        long ch = 0;
        if (!readNumber(item.tokens[1], ch)) return false;
        channel = static_cast<int>(ch);
        video = item.tokens[2] == "1";
        return true;
    }
    return false;
}
