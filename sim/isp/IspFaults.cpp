// IspFaults: failure injection. A test makes a chosen command fail (on one
// option or any, for ever or a number of times) or a chosen call number fail,
// to drive the library's error paths.
#include "IspState.h"

namespace ispsim {

bool injectedFailure(u32 cmd, int opt, int32_t* status) {
    IspState& s = state();
    std::map<unsigned long, int32_t>::iterator at = s.failAt.find(s.count);
    if (at != s.failAt.end()) {
        *status = at->second;
        s.failAt.erase(at);
        return true;
    }
    for (size_t i = 0; i < s.failRules.size(); ++i) {
        FailRule& rule = s.failRules[i];
        if (rule.cmd != cmd || (rule.opt != -1 && rule.opt != opt) || rule.times == 0) continue;
        if (rule.times > 0) --rule.times;
        *status = rule.status;
        return true;
    }
    return false;
}

void failCommand(u32 cmd, int32_t status, int opt, int times) {
    std::lock_guard<std::mutex> lock(stateMutex());
    FailRule rule = {cmd, opt, times, status};
    std::vector<FailRule>& rules = state().failRules;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].cmd == cmd && rules[i].opt == opt) {
            rules[i] = rule;
            return;
        }
    }
    rules.push_back(rule);
}

void failCallNumber(unsigned long n, int32_t status) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (n == 0) return;
    state().failAt[state().count + n] = status;
}

void clearFailures() {
    std::lock_guard<std::mutex> lock(stateMutex());
    state().failRules.clear();
    state().failAt.clear();
}

}  // namespace ispsim
