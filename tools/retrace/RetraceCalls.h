// RetraceCalls: the host calls a trace can hold, by name: each rebuilds the
// call's arguments from the trace's tokens (in the library's own token forms,
// diag/TraceCall.h) and makes the call.
#ifndef TORVANE_TOOLS_RETRACE_RETRACECALLS_H
#define TORVANE_TOOLS_RETRACE_RETRACECALLS_H

#include <string>
#include <vector>

class ISensorController;

// Makes the call `name` on controller with the traced arguments; with a null
// controller only reads them. False with the reason in *error when the name
// is not a host call or the arguments do not read as its parameters
// (nothing is called then).
bool makeTracedCall(ISensorController* controller, const std::string& name, const std::vector<std::string>& args,
                    std::string* error);

#endif
