// ia_ioctrl_v2: the entry point of the simulated ISP. Each call is served
// from the store under the ISP's lock, unless an injected failure makes it
// fail, and is appended to the call log with the data's words after it.
#include <string.h>

#include <chrono>
#include <thread>

#include "IspCommands.h"
#include "IspState.h"
#include "platform/ia_ioctrl.h"

namespace ispsim {

namespace {

int32_t readWord(const void* data, unsigned index) {
    int32_t word;
    // memcpy lets the caller's buffer have any alignment and any declared type.
    memcpy(&word, static_cast<const char*>(data) + index * sizeof(int32_t), sizeof(word));
    return word;
}

void writeWord(void* data, unsigned index, int32_t word) {
    memcpy(static_cast<char*>(data) + index * sizeof(int32_t), &word, sizeof(word));
}

std::vector<int32_t> readWords(const void* data, unsigned count) {
    std::vector<int32_t> words(count);
    for (unsigned i = 0; i < count; ++i) words[i] = readWord(data, i);
    return words;
}

// The words of the data that the call log keeps for this option and command.
std::vector<int32_t> loggedWords(const CommandShape& shape, int opt, const void* data) {
    if (data == NULL) return std::vector<int32_t>();
    switch (opt) {
    case IA_CMD_OPT_SET:
    case IA_CMD_OPT_GET:
        return readWords(data, shape.words);
    case IA_CMD_OPT_GET_PARAM_RNAGE: {
        ia_dynamic_params_attr_st attr;
        memcpy(&attr, data, sizeof(attr));
        std::vector<int32_t> words;
        words.push_back(attr.type);
        words.push_back(attr.def_val);
        words.push_back(static_cast<int32_t>(attr.items_cnt));
        const u32 itemsMax = IA_DYNAMIC_ITEMS_MAX;
        // The reported count may come from the itemsCount fault and exceed the array, so only the
        // copy is limited. If the maximum is 64 and the count 100, the log shows 100 followed by
        // 64 items.
        u32 items = attr.items_cnt < itemsMax ? attr.items_cnt : itemsMax;
        words.insert(words.end(), attr.item, attr.item + items);
        return words;
    }
    case IA_CMD_OPT_CORRECT_PARAM:
    case IA_CMD_OPT_GET_EXEC_STATUS:
        return readWords(data, 1);
    default:
        return std::vector<int32_t>();
    }
}

// Runs only after serve has checked channel and data. Statuses other than success leave the store
// unchanged.
int32_t doSet(ChannelState& channel, const CommandShape& shape, const void* data) {
    switch (shape.kind) {
    case CMD_VALUE:
        storeValue(channel, shape.cmd, readWord(data, 0));
        return SNS_SUCCESS;
    case CMD_RECORD:
        channel.stored[shape.cmd] = readWords(data, shape.words);
        return SNS_SUCCESS;
    case CMD_VERSION: {
        const char* text = static_cast<const char*>(data);
        // strnlen bounds the read when the caller's text has no NUL within the field.
        channel.version.assign(text, strnlen(text, IA_CAMERA_VERSION_LEN - 1));
        return SNS_SUCCESS;
    }
    case CMD_SENSOR_CHECK: {
        sensor_check_st check;
        memcpy(&check, data, sizeof(check));
        // arg[0] selects the register and arg[2] is the value stored; doGet looks it up by the
        // same arg[0].
        channel.registers[check.arg[0]] = check.arg[2];
        return SNS_SUCCESS;
    }
    case CMD_LIST:
        // The command list can be read but not set, so it falls out to the bad-option status.
        break;
    }
    return STATUS_BAD_OPTION;
}

void writeCommandList(const ChannelState& channel, void* data) {
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    for (size_t i = 0; i < channel.dynamic.size() && i < IA_DYNAMIC_CMDS_MAX; ++i)
        list.cmd_list[list.cmd_cnt++] = channel.dynamic[i].cmd;
    // Only the count is falsified, after the entries are filled. With 2 commands listed and
    // listCount 40, the answer claims 40 while the slots after the second stay 0.
    if (channel.faults.listCountSet) list.cmd_cnt = channel.faults.listCount;
    memcpy(data, &list, sizeof(list));
}

// The text and a NUL; with the unterminated-version fault the text, padded
// with blanks, fills every byte.
void writeVersion(const ChannelState& channel, void* data) {
    char text[IA_CAMERA_VERSION_LEN];
    const bool unterminated = channel.faults.versionUnterminated;
    memset(text, unterminated ? ' ' : 0, sizeof(text));
    // string::copy adds no NUL; the terminator comes from the zero fill above and the one byte
    // left free. In the fault case no byte is left free.
    channel.version.copy(text, unterminated ? IA_CAMERA_VERSION_LEN : IA_CAMERA_VERSION_LEN - 1);
    memcpy(data, text, sizeof(text));
}

int32_t doGet(const ChannelState& channel, const CommandShape& shape, void* data) {
    switch (shape.kind) {
    case CMD_VALUE:
        writeWord(data, 0, currentValue(channel, shape.cmd));
        break;
    case CMD_RECORD: {
        std::vector<int32_t> record = currentRecord(channel, shape.cmd, shape.words);
        for (unsigned i = 0; i < shape.words; ++i) writeWord(data, i, record[i]);
        break;
    }
    case CMD_LIST:
        writeCommandList(channel, data);
        break;
    case CMD_VERSION:
        writeVersion(channel, data);
        break;
    case CMD_SENSOR_CHECK: {
        sensor_check_st check;
        // The caller's struct is input as well as output: arg[0] names the register to read. Only
        // result changes, and a register never set reads 0.
        memcpy(&check, data, sizeof(check));
        std::map<int32_t, int32_t>::const_iterator it = channel.registers.find(check.arg[0]);
        check.result = it == channel.registers.end() ? 0 : it->second;
        memcpy(data, &check, sizeof(check));
        break;
    }
    }
    return SNS_SUCCESS;
}

int32_t doRange(const ChannelState& channel, u32 cmd, void* data) {
    const DynamicEntry* entry = findDynamic(channel, cmd);
    if (entry == NULL) return STATUS_NOT_LISTED;
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    attr.type = entry->type;
    attr.def_val = entry->def;
    attr.items_cnt = static_cast<uint32_t>(entry->items.size());
    std::map<u32, u32>::const_iterator count = channel.faults.itemsCount.find(cmd);
    // The fault replaces the count but not the items, so the record may claim more or fewer than
    // the loop below writes.
    if (count != channel.faults.itemsCount.end()) attr.items_cnt = count->second;
    // This relies on listDynamic having capped the items at IA_DYNAMIC_ITEMS_MAX.
    for (size_t i = 0; i < entry->items.size(); ++i) attr.item[i] = entry->items[i];
    memcpy(data, &attr, sizeof(attr));
    return SNS_SUCCESS;
}

// A listed command of type 0 accepts only its permitted values; anything else
// becomes its default.
int32_t doCorrect(const ChannelState& channel, u32 cmd, void* data) {
    const DynamicEntry* entry = findDynamic(channel, cmd);
    // An unlisted command, or one of another type, keeps its value and still reports success.
    if (entry == NULL || entry->type != 0) return SNS_SUCCESS;
    int32_t value = readWord(data, 0);
    for (size_t i = 0; i < entry->items.size(); ++i)
        if (entry->items[i] == value) return SNS_SUCCESS;
    // With items 0, 1, 2 and default 1, a value of 7 becomes 1 while 2 is left alone. An entry
    // with no items turns every value into the default.
    writeWord(data, 0, entry->def);
    return SNS_SUCCESS;
}

int32_t doExecStatus(const ChannelState& channel, u32 cmd, void* data) {
    std::map<u32, int32_t>::const_iterator it = channel.execStatus.find(cmd);
    writeWord(data, 0, it == channel.execStatus.end() ? 0 : it->second);
    return SNS_SUCCESS;
}

int32_t serve(int32_t channelNo, const CommandShape& shape, int opt, void* data) {
    // The channel is checked first, so a call with both a bad channel and null data gets
    // STATUS_BAD_CHANNEL. The array access below depends on this check.
    if (!validChannel(channelNo)) return STATUS_BAD_CHANNEL;
    if (data == NULL) return STATUS_NULL_DATA;
    ChannelState& channel = state().channels[channelNo];
    const ChannelFaults& faults = channel.faults;
    // The two configured faults are handled before the normal dispatch because they replace it.
    // The offset applies to value commands only, not to records.
    if (opt == IA_CMD_OPT_SET && shape.kind == CMD_VALUE && faults.setOffset.count(shape.cmd)) {
        const uint32_t offset = static_cast<uint32_t>(faults.setOffset.find(shape.cmd)->second);
        // The sum is made in unsigned arithmetic, where overflow wraps instead of being undefined:
        // 2147483647 with offset 1 is stored as -2147483648.
        storeValue(channel, shape.cmd, static_cast<int32_t>(static_cast<uint32_t>(readWord(data, 0)) + offset));
        return SNS_SUCCESS;
    }
    // This answer is given even when the command is not listed, since doCorrect is bypassed.
    if (opt == IA_CMD_OPT_CORRECT_PARAM && faults.correctAnswer.count(shape.cmd)) {
        writeWord(data, 0, faults.correctAnswer.find(shape.cmd)->second);
        return SNS_SUCCESS;
    }
    switch (opt) {
    case IA_CMD_OPT_SET:
        return doSet(channel, shape, data);
    case IA_CMD_OPT_GET:
        return doGet(channel, shape, data);
    case IA_CMD_OPT_GET_PARAM_RNAGE:
        return doRange(channel, shape.cmd, data);
    case IA_CMD_OPT_CORRECT_PARAM:
        return doCorrect(channel, shape.cmd, data);
    case IA_CMD_OPT_GET_EXEC_STATUS:
        return doExecStatus(channel, shape.cmd, data);
    default:
        return STATUS_BAD_OPTION;
    }
}

}  // namespace

}  // namespace ispsim

extern "C" int32_t ia_ioctrl_v2(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
    using namespace ispsim;
    unsigned delay = commandDelay(cmd);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    int option = static_cast<int>(opt);
    int32_t status;
    Responder responder = currentResponder();
    bool answered = responder != NULL && responder(channel, cmd, option, data, &status);
    std::lock_guard<std::mutex> lock(stateMutex());
    ++state().count;
    CommandShape shape = commandShape(cmd);
    bool written = false;
    if (answered) {}
    else if (!injectedFailure(cmd, option, &status, &written)) status = serve(channel, shape, option, data);
    else if (written) serve(channel, shape, option, data);
    if (state().logging) {
        Call call = {channel, cmd, option, loggedWords(shape, option, data), status};
        appendCall(call);
    }
    return status;
}
