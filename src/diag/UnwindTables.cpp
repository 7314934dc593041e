// Unwind tables: makes the library's own unwinder ready at load time.
//
// The camera build links its own copy of the C++ runtime and of libgcc's
// unwinder. That unwinder fills its table of register sizes the first time
// it starts a walk of the stack itself. An exception that the host framework
// throws from a call of the library (the sensor thread's body refused in the
// constructor) is raised by the host's unwinder, and when it passes the
// library's frames their clean-ups run with the library's unwinder, which
// would find the table empty and abort the process. One walk of a single
// frame when the library is loaded fills it. Where the library shares the
// process's unwinder (libgcc_s), the walk is merely done once more.
#include <unwind.h>

#include <stddef.h>

namespace {

_Unwind_Reason_Code stopAtFirstFrame(struct _Unwind_Context*, void*) { return _URC_END_OF_STACK; }

struct UnwindTables {
    UnwindTables() { _Unwind_Backtrace(&stopAtFirstFrame, NULL); }
};

const UnwindTables g_objUnwindTables;

}  // namespace
