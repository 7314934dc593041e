// Retrace: torvane retrace, which starts the controllers of a trace made on a
// camera (diag/Trace.h) in the sandbox, answers the ISP, the clock, the video
// module and the stored files as the trace says, makes the host's calls and
// the sensor thread's passes of the trace in order, and compares the
// library's own trace of the retrace with it, record by record.
#ifndef TORVANE_TOOLS_RETRACE_RETRACE_H
#define TORVANE_TOOLS_RETRACE_RETRACE_H

#include <functional>
#include <ostream>
#include <string>

#include "camera/TraceFile.h"

enum { kRetraceIdentical = 0, kRetraceDiffers = 1, kRetraceUnusable = 2 };

struct RetraceOptions {
    std::string file;
    std::string library;   // "" the library the command runs with
    int channel = 0;       // 0 every controller
    bool json = false;
};

// Reads the trace and picks its controllers, starting nothing. 0, or
// kRetraceUnusable with "FILE:LINE: reason" in *error.
int prepareRetrace(const RetraceOptions& options, TraceFile& trace, std::string* error);

class ISensorController;

// Called just before each record is retraced, with the controller it goes to
// (torvane why --trace explains the switches with it).
typedef std::function<void(const TraceRecord&, ISensorController&)> RetraceObserver;

// Inside the sandbox: retraces a prepared trace, printing the first
// difference of each record and a summary (or one JSON document) on out.
// kRetraceIdentical or kRetraceDiffers.
int runRetrace(const RetraceOptions& options, const TraceFile& trace, std::ostream& out,
               const RetraceObserver& observer = RetraceObserver());

// Reads and prepares a trace, enters the sandbox (with --library, runs the
// command again with that build first): 0, or kRetraceUnusable with the
// reason in *error.
int startRetrace(const RetraceOptions& options, TraceFile& trace, std::string* error);

#endif
