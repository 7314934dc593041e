// ispsim: control API of the simulated image signal processor that answers
// ia_ioctrl_v2 (libispsim.so). Tests and the emulator steer it through these
// functions and observe it through the call log. Every function is safe to
// call from any thread; all of them share the one lock of the ISP.
//
// What the simulated ISP keeps, for each of the channels 0..7:
//   - one value per command (commands 153, day/night state, and 1648, the
//     auto-focus statistic, are plain values too), or a record of words for
//     the record commands (145, 146, 154: 3 words; 149..152: 4 words);
//   - the run-time listed ("dynamic") commands, in listing order, each with
//     its type, default and permitted values;
//   - an execution status per command (default 0);
//   - the camera version text (command 2496);
//   - the sensor-check register table (command 2816).
//
// Call log: every ia_ioctrl_v2 call is appended as a Call, with the words of
// the data as they stand after the call:
//   value commands, CORRECT_PARAM, GET_EXEC_STATUS   1 word
//   record commands (145, 146, 149..152, 154)       3 or 4 words
//   sensor check (2816)                              4 words (arg[0..2], result)
//   command list (4112)                              17 words (cmd_cnt, cmd_list)
//   GET_PARAM_RNAGE                                  type, def_val, items_cnt,
//                                                    then items_cnt (at most 64) items
//   camera version (2496), null data                no words
// The log keeps the newest kCallLogMax calls. callCount() counts every call
// since reset(), whatever clearLog() did. keepCallLog(false) stops the log
// (a fuzz target, which never reads it, saves the copy of every call's
// words); reset() starts it again.
#ifndef TORVANE_SIM_ISPSIM_H
#define TORVANE_SIM_ISPSIM_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace ispsim {

enum {
    kChannels = 8,
    kCallLogMax = 100000
};

// Statuses of the simulated ISP's own refusals (an injected failure returns
// the status the test chose).
enum {
    STATUS_NULL_DATA = -1,     // data pointer is null
    STATUS_NOT_LISTED = -2,    // range query of a command that is not listed
    STATUS_BAD_OPTION = -3,    // option unknown, or not supported by the command
    STATUS_BAD_CHANNEL = -4    // channel outside 0..7
};

struct Call {
    int channel;
    u32 cmd;
    int opt;
    std::vector<int32_t> words;
    int32_t status;
};

// Back to power-on: no values, no dynamic lists, no failures, empty log and
// call count, day/night state 0, version text empty, registers 0.
void reset();

// Applies a configuration file (format: header of IspConfig.cpp) on top of
// the current state. On an unreadable file or a bad line nothing of the file
// is applied and false is returned with the reason (and line number) in
// *error.
bool loadConfig(const std::string& path, std::string* error = NULL);

// Values. A command never set reads its dynamic default when it is listed,
// else 0; getValue reports false for it.
void setValue(int channel, u32 cmd, int32_t value);
bool getValue(int channel, u32 cmd, int32_t& value);
// The stored words of a command (record or value); empty when never set.
std::vector<int32_t> getRecord(int channel, u32 cmd);

// Dynamic list: lists cmd (or replaces its entry, keeping its place) with
// its default, permitted values (at most 64 kept) and type.
void setDynamic(int channel, u32 cmd, int32_t def, const std::vector<int32_t>& items,
                int32_t type = 0);
void clearDynamic(int channel);

void setDNState(int channel, int32_t state);             // value of command 153
void setVersionText(int channel, const std::string& text);
void setAFStatistic(int channel, u32 value);             // value of command 1648
void setExecStatus(int channel, u32 cmd, int32_t status);

// Failure injection. A failing call returns the chosen status, leaves the
// data untouched and changes nothing. failCommand: calls of cmd on any
// channel (opt -1: any option) fail; times -1 for ever, else only the next
// `times` matching calls. A second rule for the same cmd and opt replaces
// the first. failCallNumber: the n-th call from now (1-based) fails.
void failCommand(u32 cmd, int32_t status, int opt = -1, int times = -1);
// failCommandWritten: the same, but a failing call first writes its data as
// a served one would (and so changes the store as it would): an answer the
// ISP half delivered.
void failCommandWritten(u32 cmd, int32_t status, int opt = -1, int times = -1);
void failCallNumber(unsigned long n, int32_t status);
void clearFailures();

// Slowness: every call of cmd on any channel takes `ms` milliseconds longer
// (0 removes it). The wait happens before the call takes the ISP's lock.
void setCommandDelay(u32 cmd, unsigned ms);

// Answers in place of the store: while set, every call is first offered to
// the responder (outside the ISP's lock); when it returns true it has
// written the data and *status, and the call is logged and counted as
// served, changing nothing of the store. torvane retrace answers the ISP
// calls as a trace says with it. NULL removes it; reset() too.
typedef bool (*Responder)(int channel, u32 cmd, int opt, void* data, int32_t* status);
void setResponder(Responder responder);

std::vector<Call> callLog();
void clearLog();
void keepCallLog(bool keep);
unsigned long callCount();

}  // namespace ispsim

#endif
