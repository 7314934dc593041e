// IspState: the store of the simulated ISP (values, records, dynamic lists,
// execution statuses, version texts) and the control API over it.
#include "IspState.h"

#include <atomic>

#include "platform/ia_ioctrl.h"

namespace ispsim {

// Never destroyed: a sensor thread may still call the ISP while the process
// runs its exit handlers.
std::mutex& stateMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

IspState& state() {
    // The first use builds the state. The reference is to be used only with stateMutex() held, as
    // this function takes no lock.
    static IspState* instance = new IspState;
    return *instance;
}

bool validChannel(int channel) { return channel >= 0 && channel < kChannels; }

// The pointer leads into the channel's vector, so it holds only until the list is next changed;
// NULL means cmd is not listed.
const DynamicEntry* findDynamic(const ChannelState& channel, u32 cmd) {
    for (size_t i = 0; i < channel.dynamic.size(); ++i)
        if (channel.dynamic[i].cmd == cmd) return &channel.dynamic[i];
    return NULL;
}

void listDynamic(ChannelState& channel, const DynamicEntry& entry) {
    DynamicEntry kept = entry;
    // The cut must come before the entry is stored: doRange copies all kept items into a fixed
    // array without checking their number.
    if (kept.items.size() > IA_DYNAMIC_ITEMS_MAX) kept.items.resize(IA_DYNAMIC_ITEMS_MAX);
    for (size_t i = 0; i < channel.dynamic.size(); ++i) {
        if (channel.dynamic[i].cmd == kept.cmd) {
            // Replacing in place keeps the command's position, which is the order the command list
            // reports.
            channel.dynamic[i] = kept;
            return;
        }
    }
    channel.dynamic.push_back(kept);
}

void storeValue(ChannelState& channel, u32 cmd, int32_t value) {
    // The whole stored vector is replaced, so a record of 3 words set earlier under this cmd
    // shrinks to one word.
    channel.stored[cmd] = std::vector<int32_t>(1, value);
}

int32_t currentValue(const ChannelState& channel, u32 cmd) {
    std::map<u32, std::vector<int32_t> >::const_iterator it = channel.stored.find(cmd);
    // For a command stored as a record this gives its first word.
    if (it != channel.stored.end() && !it->second.empty()) return it->second[0];
    const DynamicEntry* entry = findDynamic(channel, cmd);
    return entry ? entry->def : 0;
}

std::vector<int32_t> currentRecord(const ChannelState& channel, u32 cmd, unsigned words) {
    std::vector<int32_t> record(words, 0);
    std::map<u32, std::vector<int32_t> >::const_iterator it = channel.stored.find(cmd);
    // Copying stops at the shorter of the two lengths. With words 3 and a single stored 7 the
    // result is 7, 0, 0; surplus stored words are dropped.
    if (it != channel.stored.end())
        for (size_t i = 0; i < words && i < it->second.size(); ++i) record[i] = it->second[i];
    return record;
}

namespace {
std::atomic<Responder> g_responder(static_cast<Responder>(NULL));
}

void reset() {
    setResponder(NULL);
    std::lock_guard<std::mutex> lock(stateMutex());
    state() = IspState();
}

void setResponder(Responder responder) { g_responder.store(responder); }

Responder currentResponder() { return g_responder.load(); }

void setValue(int channel, u32 cmd, int32_t value) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (validChannel(channel)) storeValue(state().channels[channel], cmd, value);
}

bool getValue(int channel, u32 cmd, int32_t& value) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (!validChannel(channel)) return false;
    const ChannelState& ch = state().channels[channel];
    std::map<u32, std::vector<int32_t> >::const_iterator it = ch.stored.find(cmd);
    // Unlike currentValue there is no fallback to the dynamic default, so a test can tell a
    // command that was set from one that was not. On false, value is left as it was.
    if (it == ch.stored.end() || it->second.empty()) return false;
    value = it->second[0];
    return true;
}

std::vector<int32_t> getRecord(int channel, u32 cmd) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (!validChannel(channel)) return std::vector<int32_t>();
    const ChannelState& ch = state().channels[channel];
    std::map<u32, std::vector<int32_t> >::const_iterator it = ch.stored.find(cmd);
    return it == ch.stored.end() ? std::vector<int32_t>() : it->second;
}

void setDynamic(int channel, u32 cmd, int32_t def, const std::vector<int32_t>& items,
                int32_t type) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // A channel out of range is ignored without a report, as in the other setters.
    if (!validChannel(channel)) return;
    DynamicEntry entry = {cmd, type, def, items};
    listDynamic(state().channels[channel], entry);
}

void clearDynamic(int channel) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (validChannel(channel)) state().channels[channel].dynamic.clear();
}

// No lock is taken here because setValue takes it; std::mutex is not recursive, so locking twice
// in one thread would hang.
void setDNState(int channel, int32_t stateValue) { setValue(channel, IA_CMD_DN_STATE, stateValue); }

void setAFStatistic(int channel, u32 value) {
    setValue(channel, IA_CMD_AF_STATISTIC, static_cast<int32_t>(value));
}

void setVersionText(int channel, const std::string& text) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // The text is kept at full length; writeVersion cuts it to the size of the answer.
    if (validChannel(channel)) state().channels[channel].version = text;
}

void setExecStatus(int channel, u32 cmd, int32_t status) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (validChannel(channel)) state().channels[channel].execStatus[cmd] = status;
}

}  // namespace ispsim
