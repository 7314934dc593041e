// TraceFile: reading the trace the library writes on a camera (its format is
// documented in diag/Trace.h), with the item reader the recordings use
// (diag/TraceItem.h). torvane retrace and torvane why --trace read it.
#ifndef TORVANE_TOOLS_CAMERA_TRACEFILE_H
#define TORVANE_TOOLS_CAMERA_TRACEFILE_H

#include <string>
#include <vector>

enum { kTraceVersion = 1 };

struct TraceItemLine {
    int line = 0;
    std::string text;                  // as written
    std::vector<std::string> tokens;   // text tokens unescaped
};

struct TraceRecord {
    int line = 0;                 // of its first line
    bool pass = false;            // a pass of the sensor thread, else a host call
    long number = 0;              // when it began
    long ended = 0;               // when it ended, on the same count
    int controller = 0;
    int thread = 0;
    std::string name;             // the operation (calls)
    std::vector<std::string> args;   // its arguments' tokens (calls)
    std::string head;             // the first line as written
    std::vector<TraceItemLine> items;
};

struct TraceFile {
    long process = 0;
    long dropped = 0;             // passes dropped for the cap
    bool cut = false;             // ends inside a record (read up to the last whole one)
    int lastLine = 0;             // of the last whole record
    std::vector<TraceRecord> records;   // in the order they began
};

// Reads a trace. False with "FILE:LINE: reason" in *error for an unreadable
// file, another version or a line that does not parse; a file that stops
// inside a record reads up to its last whole record (cut).
bool readTrace(const std::string& path, TraceFile& trace, std::string* error);

// The start item of a record, if it has one: channel and video module.
bool traceStart(const TraceRecord& record, int& channel, bool& video);

#endif
