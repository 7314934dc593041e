/// @file
/// Trace: the record of what a camera's controllers did, written by the
/// library itself so that it can be retraced on a PC (torvane retrace).
///
/// Switch: the file "/mnt/mtd/sign/Trace.sign", read when a controller
/// starts (init). Its first line names the folder (default
/// "/tmp/torvane-trace"), its second the size cap in KiB (default 1024).
/// While it exists every controller started afterwards traces; without it a
/// start-up stops its controller's tracing. The hooks then cost one test of
/// a word that is false.
///
/// The file: "<folder>/torvane-<pid>.trace", mode 0600, in a folder that is
/// created (0700) when missing and refused when it is a link. A disk that is
/// full or fails stops the trace (the file is cut back to its last whole
/// record) with one assertion report; the controller goes on. The cap is
/// never exceeded: when a record would pass it, the oldest passes of the
/// sensor thread that changed nothing are dropped first, then the oldest
/// passes, and the file is rewritten as a whole (a new file renamed over it);
/// start-up and host calls are always kept, and when only they are left the
/// trace stops. Each record is written with one write, so a power cut leaves
/// a file that reads up to its last whole record.
///
/// Format, version 1: line-oriented text, tokens as in diag/TraceItem.h.
/// @verbatim
///   torvane-trace 1                       version line, always the first
///   # ...                                 comments
///   process PID                           the host process
///   dropped N                             N passes dropped for the cap
///   then one record per host call or sensor-thread pass, written when it
///   ends; its first line and its end line are numbered by one counter, so
///   records of two threads that overlapped can be told (a pass counts as
///   begun when its sleep ended):
///   call N cC tT NAME ARGS...             host call N into controller C on
///                                         thread T (both numbered from 1 in
///                                         order of appearance; a controller
///                                         object, from its first start-up to
///                                         its destruction), its arguments
///   pass N cC tT                          a pass of C's sensor thread (one
///                                         that met no boundary after its
///                                         sleep is left out)
///   the items of a record, in order:
///   start CH VIDEO                        (init) the channel the host gave
///                                         the controller, 1 when a video
///                                         module is set
///   file "PATH" "BYTES"|-                 a stored file read (- missing);
///                                         once a record while it is unchanged
///   save "PATH" "BYTES" ok|failed         a stored file written
///   isp chC CMD OPT BEFORE : AFTER -> S   an ISP call
///   video CH KEY VALUE -> RET             a notification of the video module
///   video CH KEY VALUE threw              one the video module left by an
///                                         exception (it goes on to the host)
///   streams RET N RATE,ENCODER,HEIGHT...  the video module's streams
///   streams threw                         a stream query left by an exception
///   clock Y M D WEEKDAY H M S MS          the device clock read
///   wait S US                             a sleep of the sensor thread (ended)
///   machine TYPE "MODEL" "CODE" -> OK     the machine information parsed
///                                         (its file is a file item before)
///   modules N ID "PARAMS" "DETAIL"... -> OK  the module configuration parsed
///   system "COMMAND" -> RET               a shell command
///   assert "CONDITION" FILE:LINE          an assertion report
///   result RET ARGS...                    (calls) the result and every
///                                         argument after the call
///   end N                                 closes the record
/// @endverbatim
#ifndef TORVANE_DIAG_TRACE_H
#define TORVANE_DIAG_TRACE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/KyDeviceTime.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/VideoStreamModule.h"
#include "platform/ia_ioctrl.h"

namespace sensortrace {

/// True while some controller of the process traces: the hooks' one test
/// (a constant false in a build without the trace, TORVANE_NO_TRACE).
extern bool g_bOn;
#ifdef TORVANE_NO_TRACE
inline bool on() { return false; }
#else
inline bool on() { return __atomic_load_n(&g_bOn, __ATOMIC_RELAXED); }
#endif

/// At a controller's start-up: reads the switch file and makes the
/// controller trace (opening the process's trace when needed) or not.
void startController(const void* controller, int channel, bool hasVideo);

/// The channel the host gave a controller (kept for its start item; a
/// controller may drive another channel than the one it was given).
void channelGiven(const void* controller, int channel);

/// When a controller is destroyed: a controller made later, even at its
/// address, is another one.
void controllerGone(const void* controller);

/// True when this thread is in a record of the trace (its items belong
/// there).
bool inRecord();

enum RecordKind { RECORD_CALL, RECORD_PASS };

/// A host call or a pass: opens the record when the controller traces and
/// the thread is in no record yet; the record ends with the object. A
/// call's arguments are given before it runs, its result and arguments
/// after.
class Record {
public:
    Record(const void* controller, RecordKind kind, const char* name);
    ~Record();
    bool open() const { return m_bOpen; }
    void arguments(const std::string& text);
    void result(const std::string& text);

private:
    Record(const Record&);
    Record& operator=(const Record&);
    bool m_bOpen;
};

/// True when a host call into controller starts a record now.
bool callStarts(const void* controller);

/// Items, added to the thread's record (nothing outside one).
void item(const std::string& text, bool changes);
void fileRead(const char* path, int fd);
void fileSaved(const std::string& path, const std::string& bytes, bool ok);
int ispCall(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data);
void videoNotified(int channel, int key, int value, int result);
void streams(int result, const std::vector<AVStreamParam>& list);
// A call of the video module that an exception left: the notification of
// key (streamQuery false) or the stream query.
void videoThrew(bool streamQuery, int channel, int key, int value);
void clock(const KyTime& now);
void wait(long seconds, long microseconds);
void machine(const char* path, const MachineInfo& info, bool ok);
void modules(const char* path, const std::vector<ModuleConfigure>& list, bool ok);
void shell(const char* command, int result);
void assertion(const char* condition, const char* file, int line);

}  // namespace sensortrace

/// The library's path to the ISP: ia_ioctrl_v2, recorded while the thread
/// is in a record.
inline int32_t sensorIspCall(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
    if (__builtin_expect(!sensortrace::on(), 1)) return (ia_ioctrl_v2)(channel, cmd, opt, data);
    return sensortrace::ispCall(channel, cmd, opt, data);
}
/// Every source of the library that includes this header calls the ISP
/// through the hook above under the ISP's own name, so the call sites (and
/// the assertions that quote them) read as the ISP's interface.
#define ia_ioctrl_v2(channel, cmd, opt, data) sensorIspCall(channel, cmd, opt, data)

/// The two hooks that run while no controller traces yet: the start-up's
/// reading of the switch file and the host's channel of a controller.
#ifdef TORVANE_NO_TRACE
#define SNS_TRACE_START(controller, channel, video) ((void)0)
#define SNS_TRACE_CHANNEL(controller, channel) ((void)0)
#else
#define SNS_TRACE_START(controller, channel, video) sensortrace::startController(controller, channel, video)
#define SNS_TRACE_CHANNEL(controller, channel) sensortrace::channelGiven(controller, channel)
#endif

/// A boundary hook: SNS_TRACE(clock(now)) records the item when tracing is
/// on (and the thread is in a record); otherwise it costs one test.
#define SNS_TRACE(hook)                       \
    do {                                      \
        if (__builtin_expect(sensortrace::on(), 0)) sensortrace::hook; \
    } while (0)

#endif
