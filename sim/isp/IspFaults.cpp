// IspFaults: failure injection. A test makes a chosen command fail (on one
// option or any, for ever or a number of times) or a chosen call number fail,
// to drive the library's error paths, or makes a command slow.
#include "IspState.h"

namespace ispsim {

bool injectedFailure(u32 cmd, int opt, int32_t* status, bool* written) {
    *written = false;
    IspState& s = state();
    // The match is on the absolute call number, so the caller must have raised count for this call
    // already. This entry is tried before the rules, and a call it fails uses up none of their
    // times.
    std::map<unsigned long, int32_t>::iterator at = s.failAt.find(s.count);
    if (at != s.failAt.end()) {
        *status = at->second;
        s.failAt.erase(at);
        return true;
    }
    // The first matching rule wins, so an earlier rule for any option hides a later one for a
    // single option.
    for (size_t i = 0; i < s.failRules.size(); ++i) {
        FailRule& rule = s.failRules[i];
        if (rule.cmd != cmd || (rule.opt != -1 && rule.opt != opt) || rule.times == 0) continue;
        // With times 2, two matching calls fail and leave 0, after which the line above skips the
        // rule; -1 is never lowered.
        if (rule.times > 0) --rule.times;
        *status = rule.status;
        *written = rule.written;
        return true;
    }
    return false;
}

void addFailRule(const FailRule& rule) {
    std::vector<FailRule>& rules = state().failRules;
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].cmd == rule.cmd && rules[i].opt == rule.opt) {
            // Overwriting in place keeps the rule's rank in the search and revives one that had
            // run down to 0.
            rules[i] = rule;
            return;
        }
    }
    rules.push_back(rule);
}

void failCommand(u32 cmd, int32_t status, int opt, int times) {
    std::lock_guard<std::mutex> lock(stateMutex());
    FailRule rule = {cmd, opt, times, status, false};
    addFailRule(rule);
}

void failCommandWritten(u32 cmd, int32_t status, int opt, int times) {
    std::lock_guard<std::mutex> lock(stateMutex());
    FailRule rule = {cmd, opt, times, status, true};
    addFailRule(rule);
}

void failCallNumber(unsigned long n, int32_t status) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (n == 0) return;
    // With count at 5, n = 1 gives key 6, the number the next call takes. An n of 0 would name a
    // call already counted.
    state().failAt[state().count + n] = status;
}

void setCommandDelay(u32 cmd, unsigned ms) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (ms == 0) state().delays.erase(cmd);
    else state().delays[cmd] = ms;
}

unsigned commandDelay(u32 cmd) {
    std::lock_guard<std::mutex> lock(stateMutex());
    std::map<u32, unsigned>::const_iterator it = state().delays.find(cmd);
    return it == state().delays.end() ? 0 : it->second;
}

void clearFailures() {
    std::lock_guard<std::mutex> lock(stateMutex());
    // Delays are kept; setting 0 or reset() removes them.
    state().failRules.clear();
    state().failAt.clear();
}

}  // namespace ispsim
