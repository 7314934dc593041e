/// @file
/// Diagnostics: the debug switch file, console traces of six kinds, the error
/// log and assertions. Every trace re-reads "/mnt/mtd/sign/Debug.sign" first,
/// so an operator's change of the file takes effect at the very next trace.
///
/// @verbatim
///   kind               tag               printed when   error log
///   assertion report   [sensor assert]   level >= 0     yes
///   warning            [sensor warn]     level > 3      yes
///   error              [sensor err]      level > 5      no
///   debug              [sensor dbg]      level > 5      no
///   plain print        (no header)       level > 5      no
///   info               [sensor info]     level > 6      no
/// @endverbatim
///
/// Locking: none; the two switches are read and written as single atomic
/// words, and each error-log record uses a logger of its own.
#ifndef TORVANE_DIAG_SENSORDEBUG_H
#define TORVANE_DIAG_SENSORDEBUG_H

#include "diag/export.h"

/// Process-wide switches, re-read from the switch file before every trace.
extern "C" TORVANE_API int g_nDebugLevel;   ///< 1 until the file says otherwise
extern "C" TORVANE_API bool g_bEnAssert;    ///< a failed assertion stops the process

/// Re-reads the debug switch file into g_nDebugLevel and g_bEnAssert.
extern "C" TORVANE_API void updateDebugLevel();
/// @cond internal
// The library's own tracing, not part of the host interface.
/// g_nDebugLevel as it stands; safe while another thread re-reads the file.
inline int debugLevel() { return __atomic_load_n(&g_nDebugLevel, __ATOMIC_RELAXED); }

enum SensorTraceKind {
    SNS_TRACE_ASSERT,
    SNS_TRACE_WARN,
    SNS_TRACE_ERR,
    SNS_TRACE_DBG,
    SNS_TRACE_PRINT,
    SNS_TRACE_INFO
};

/// One trace: colour prefix, header (all kinds but the plain print), message,
/// colour reset; warnings also go to the error log.
void sensorTrace(SensorTraceKind kind, int attr, int colour, const char* file,
                 const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 7, 8)));

/// The lowest debug level at which each kind prints, indexed by
/// SensorTraceKind.
static const int kSensorTraceMinLevel[] = {0, 4, 6, 6, 6, 7};

/// The two halves of sensorTrace: whether a trace of kind prints now (the
/// switch file re-read first), and the printing of one that does.
inline bool sensorTraceOn(SensorTraceKind kind) {
    updateDebugLevel();
    return debugLevel() >= kSensorTraceMinLevel[kind];
}
void sensorTracePrint(SensorTraceKind kind, int attr, int colour, const char* file,
                      const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 7, 8)));

/// A failed assertion: two red blocks (header with the condition, then the
/// detail line, which may be empty), their error-log records, and the stop
/// through __assert_fail when the switch file enables it.
void sensorAssertFail(const char* condition, const char* file, const char* func,
                      const char* signature, int line, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));

/// One error-log report: a fresh logger on "/mnt/mtd/log/SensorError.log".
void sensorErrorLog(const char* tag, const char* text);

// The switch file is re-read before every trace; the message's arguments
// are evaluated and formatted only when the trace prints.
#define SNS_TRACE_(kind, attr, colour, ...)                                              \
    do {                                                                               \
        if (sensorTraceOn(kind))                                                       \
            sensorTracePrint(kind, attr, colour, __FILE__, __FUNCTION__, __LINE__, __VA_ARGS__); \
    } while (0)

#define SNS_WARN(...) SNS_TRACE_(SNS_TRACE_WARN, 0, 0, __VA_ARGS__)
#define SNS_ERR(...) SNS_TRACE_(SNS_TRACE_ERR, 0, 0, __VA_ARGS__)
#define SNS_DBG(...) SNS_TRACE_(SNS_TRACE_DBG, 0, 0, __VA_ARGS__)
#define SNS_DBG_C(attr, colour, ...) SNS_TRACE_(SNS_TRACE_DBG, attr, colour, __VA_ARGS__)
#define SNS_PRINT(attr, colour, ...) SNS_TRACE_(SNS_TRACE_PRINT, attr, colour, __VA_ARGS__)
#define SNS_INFO(...) SNS_TRACE_(SNS_TRACE_INFO, 0, 0, __VA_ARGS__)
#define SNS_INFO_C(attr, colour, ...) SNS_TRACE_(SNS_TRACE_INFO, attr, colour, __VA_ARGS__)

/// SNS_ASSERT(cond): the condition's source text is the report's text, so
/// write the condition exactly as it should read in the report.
/// SNS_ASSERT_MSG(cond, fmt, ...) adds the detail line.
#define SNS_ASSERT(cond)                                                        \
    do {                                                                        \
        bool bRet = (cond);                                                     \
        if (!bRet)                                                              \
            sensorAssertFail(#cond, __FILE__, __FUNCTION__, __PRETTY_FUNCTION__, \
                             __LINE__, "%s", "");                               \
    } while (0)

#define SNS_ASSERT_MSG(cond, ...)                                               \
    do {                                                                        \
        bool bRet = (cond);                                                     \
        if (!bRet)                                                              \
            sensorAssertFail(#cond, __FILE__, __FUNCTION__, __PRETTY_FUNCTION__, \
                             __LINE__, __VA_ARGS__);                            \
    } while (0)

/// @endcond

#endif
