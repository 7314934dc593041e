// IspCallLog: the ordered log of ia_ioctrl_v2 calls that tests read back.
#include "IspState.h"

namespace ispsim {

// Takes no lock itself, unlike the functions below, so the caller must already hold stateMutex().
void appendCall(const Call& call) {
    std::deque<Call>& log = state().log;
    log.push_back(call);
    while (log.size() > kCallLogMax) log.pop_front();
}

// Returns a copy made under the lock, so later calls cannot change it.
std::vector<Call> callLog() {
    std::lock_guard<std::mutex> lock(stateMutex());
    return std::vector<Call>(state().log.begin(), state().log.end());
}

void clearLog() {
    std::lock_guard<std::mutex> lock(stateMutex());
    state().log.clear();
}

void keepCallLog(bool keep) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // Calls already logged stay until clearLog().
    state().logging = keep;
}

// Reads a separate counter, which neither clearLog() nor the trimming in appendCall() lowers.
unsigned long callCount() {
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().count;
}

}  // namespace ispsim
