// IspState: the internal state of the simulated ISP and the operations on it
// that the entry point, the configuration parser and the control API share.
// Everything here is used with stateMutex() held, unless it says otherwise.
#ifndef TORVANE_SIM_ISPSTATE_H
#define TORVANE_SIM_ISPSTATE_H

#include <stdint.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ispsim.h"

namespace ispsim {

// One run-time listed command.
struct DynamicEntry {
    u32 cmd;
    int32_t type;
    int32_t def;
    std::vector<int32_t> items;
};

// Faults of a channel's answers, set by the configuration's fault lines.
struct ChannelFaults {
    bool listCountSet;                  // the command list reports listCount commands
    u32 listCount;
    std::map<u32, u32> itemsCount;      // the range record of cmd reports this many items
    bool versionUnterminated;           // the version text fills all its bytes, no NUL
    std::map<u32, int32_t> setOffset;   // a SET of cmd stores the value plus this
    std::map<u32, int32_t> correctAnswer;   // a CORRECT of cmd answers this value

    ChannelFaults() : listCountSet(false), listCount(0), versionUnterminated(false) {}
};

struct ChannelState {
    std::map<u32, std::vector<int32_t> > stored;   // values and records that were set
    std::vector<DynamicEntry> dynamic;             // in listing order
    std::map<u32, int32_t> execStatus;
    std::map<int32_t, int32_t> registers;          // sensor check table
    std::string version;
    ChannelFaults faults;
};

struct FailRule {
    u32 cmd;
    int opt;      // -1: any option
    int times;    // -1: for ever
    int32_t status;
    bool written;  // the call writes its data as a served one, then fails
};

struct IspState {
    ChannelState channels[kChannels];
    std::vector<FailRule> failRules;
    std::map<unsigned long, int32_t> failAt;   // call number -> status
    std::map<u32, unsigned> delays;            // cmd -> milliseconds each call takes more
    std::deque<Call> log;
    bool logging;                              // calls are appended to log
    unsigned long count;                       // calls since reset

    IspState() : logging(true), count(0) {}
};

std::mutex& stateMutex();
IspState& state();

bool validChannel(int channel);

// --- store (IspState.cpp) ---
void storeValue(ChannelState& channel, u32 cmd, int32_t value);
const DynamicEntry* findDynamic(const ChannelState& channel, u32 cmd);
void listDynamic(ChannelState& channel, const DynamicEntry& entry);
// The value a get of cmd reads: the stored one, else the dynamic default, else 0.
int32_t currentValue(const ChannelState& channel, u32 cmd);
// The words of a record command for a get: the stored ones padded with 0.
std::vector<int32_t> currentRecord(const ChannelState& channel, u32 cmd, unsigned words);

// --- failures (IspFaults.cpp) ---
// Decides whether call number state().count, of cmd with opt, fails; consumes
// the rule that makes it fail. True with the status in *status when it does,
// and *written when the call writes its data all the same.
bool injectedFailure(u32 cmd, int opt, int32_t* status, bool* written);
// Adds the rule, replacing one for the same cmd and opt.
void addFailRule(const FailRule& rule);
// The extra milliseconds a call of cmd takes; takes the lock itself.
unsigned commandDelay(u32 cmd);

// The responder of setResponder; NULL none.
Responder currentResponder();

// --- call log (IspCallLog.cpp) ---
void appendCall(const Call& call);

}  // namespace ispsim

#endif
