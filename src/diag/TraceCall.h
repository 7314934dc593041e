/// @file
/// TraceCall: the hook of a host call. SNS_TRACE_CALL(op, args...) as the
/// first line of a public operation: when the controller traces and the
/// thread is in no record yet, the operation is called again from inside a
/// record (the nested call skips the hook), and the record gets the
/// arguments before, the result and the arguments after. Otherwise the hook
/// costs one test. Calls the library makes to its own operations are part
/// of the record they happen in.
#ifndef TORVANE_DIAG_TRACECALL_H
#define TORVANE_DIAG_TRACECALL_H

#include <string>
#include <vector>

#include "diag/Trace.h"
#include "diag/TraceItem.h"
#include "keyval/KeyVal.h"
#include "platform/ModuleConfigure.h"
#include "platform/SensorZoomFocusParam.h"

namespace sensortrace {

// One argument or result as a token.
std::string token(int value);
std::string token(unsigned value);
std::string token(bool value);
std::string token(const std::string& text);
std::string token(const std::vector<std::string>& texts);
std::string token(const KeyVal& entry);
std::string token(const SensorZoomFocusParam& param);
std::string token(const ModuleConfigure& configure);
template <class T>
std::string token(const T* pointer) {
    return pointer ? "ptr" : "null";
}

inline std::string tokens() { return std::string(); }
template <class T, class... Rest>
std::string tokens(const T& first, const Rest&... rest) {
    return " " + token(first) + tokens(rest...);
}

template <class C, class R, class... P, class... A>
R tracedCall(C* self, RecordKind kind, const char* name, R (C::*fn)(P...), A&... args) {
    Record record(self, kind, name);
    record.arguments(tokens(args...));
    R ret = (self->*fn)(args...);
    record.result(tokens(ret, args...));
    return ret;
}

template <class C, class... P, class... A>
void tracedCall(C* self, RecordKind kind, const char* name, void (C::*fn)(P...), A&... args) {
    Record record(self, kind, name);
    record.arguments(tokens(args...));
    (self->*fn)(args...);
    record.result(tokens(args...));
}

// An ISP entry point: the data as the words of cmd and dir.
template <class C>
int tracedCall(C* self, RecordKind kind, const char* name, int (C::*fn)(u32, u32, void*), u32& cmd, u32& dir,
               void*& data) {
    Record record(self, kind, name);
    record.arguments(tokens(cmd, dir) + " " + traceitem::joinWords(traceitem::ispWords(cmd, dir, data)));
    int ret = (self->*fn)(cmd, dir, data);
    record.result(tokens(ret, cmd, dir) + " " + traceitem::joinWords(traceitem::ispWords(cmd, dir, data)));
    return ret;
}

// A list of entries: each entry.
std::string listToken(const KeyVal* list, u32 count);
template <class C>
int tracedCall(C* self, RecordKind kind, const char* name, int (C::*fn)(KeyVal*, u32, bool), KeyVal*& list,
               u32& count, bool& incremental) {
    Record record(self, kind, name);
    record.arguments(" " + listToken(list, count) + tokens(count, incremental));
    int ret = (self->*fn)(list, count, incremental);
    record.result(tokens(ret) + " " + listToken(list, count) + tokens(count, incremental));
    return ret;
}

}  // namespace sensortrace

#define SNS_TRACE_CALL_KIND_(kind, op, ...)                                                 \
    do {                                                                                     \
        if (__builtin_expect(sensortrace::on(), 0) && sensortrace::callStarts(this))                              \
            return sensortrace::tracedCall(this, kind, #op, __VA_ARGS__);                    \
    } while (0)
/// The hook of a host call of op with its parameters; SNS_TRACE_CALL0 for an
/// op without parameters.
#define SNS_TRACE_CALL(op, ...) SNS_TRACE_CALL_KIND_(sensortrace::RECORD_CALL, op, &ISensorController::op, __VA_ARGS__)
#define SNS_TRACE_CALL0(op) SNS_TRACE_CALL_KIND_(sensortrace::RECORD_CALL, op, &ISensorController::op)
/// The same for an overloaded op: its member type given.
#define SNS_TRACE_CALL_AS(op, type, ...) \
    SNS_TRACE_CALL_KIND_(sensortrace::RECORD_CALL, op, static_cast<type>(&ISensorController::op), __VA_ARGS__)
/// The hook of a pass of the sensor thread.
#define SNS_TRACE_PASS(op) SNS_TRACE_CALL_KIND_(sensortrace::RECORD_PASS, op, &ISensorController::op)

#endif
