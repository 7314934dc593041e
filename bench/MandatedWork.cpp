// The floor of an operation: recording and replaying its mandated work.
#include "MandatedWork.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include <tinyxml.h>

#include "controller/keycmd.h"
#include "ispsim.h"
#include "platform/KyMutex.h"
#include "platform/ia_ioctrl.h"

namespace {

// Records what an operation does and repeats just that as its floor. recordMandatedWork runs the
// operation once with standard output captured and turns the ISP log, emptied beforehand, into
// calls that replay issues again. The number of switch-file checks is counted live or looked up by
// case name in the map here, which then has to be filled before recording. The other helpers do
// the look-ups, text and XML work a floor adds.
std::map<std::string, unsigned long>& checkCounts() {
    static std::map<std::string, unsigned long> counts;
    return counts;
}

// The floor's own copy of the key-command table, taken once.
const std::vector<keycmd>& keyCmdTable() {
    static std::vector<keycmd> table;
    if (table.empty()) {
        table.resize(copyKeyCmdTable(NULL, 0));
        copyKeyCmdTable(table.data(), static_cast<u32>(table.size()));
    }
    return table;
}

// Runs fn with standard output going to a temporary file; returns what it wrote.
std::string captureStdout(const std::function<void()>& fn) {
    // Earlier buffered text must leave before the descriptor is switched, or it would be taken for
    // output of fn.
    fflush(stdout);
    FILE* capture = tmpfile();
    int saved = dup(STDOUT_FILENO);
    if (capture == NULL || saved < 0) {
        // Without a capture fn still runs, so its ISP calls are logged as usual, but the text
        // returned is empty.
        fn();
        if (capture) fclose(capture);
        if (saved >= 0) close(saved);
        return std::string();
    }
    dup2(fileno(capture), STDOUT_FILENO);
    fn();
    // Flushed while the descriptor still points at the temporary file; after the restore the
    // buffered tail would go to the real output.
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string text;
    rewind(capture);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), capture)) > 0) text.append(buffer, n);
    fclose(capture);
    return text;
}

}  // namespace

void setSwitchFileCheckCounts(const std::map<std::string, unsigned long>& counts) {
    checkCounts() = counts;
}

const char kFloorScratchFile[] = "/tmp/bench_floor_merge.xml";

void writeWholeFile(const char* path, const std::string& data) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    keepValue(static_cast<size_t>(write(fd, data.data(), data.size())));
    close(fd);
}

void lockOnce() {
    static KyMutex mutex;
    mutex.Lock(__FILE__, __LINE__);
    mutex.Unlock(__FILE__, __LINE__);
}

void appendPairText(std::string& text, const KeyVal* records, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The longest pair, (-2147483648,-2147483648), is 25 characters plus the terminator, so it
        // fits. A key above 2147483647 prints as negative: 4294967295 gives -1, which readPairText
        // casts back.
        char pair[32];
        int n = snprintf(pair, sizeof(pair), "(%d,%d)", static_cast<int32_t>(records[i].key),
                         records[i].value);
        text.append(pair, static_cast<size_t>(n));
    }
}

// For "(3,5)(4,-1)" the first round takes positions 0 to 4 and goes on from 5, giving two records.
// Reading ends early at an opening bracket that has no closing one, or once max records are
// filled.
size_t readPairText(const std::string& text, KeyVal* records, size_t max) {
    int key = 0;
    int value = 0;
    size_t count = 0;
    size_t pos = 0;
    while (pos < text.size() && count < max) {
        size_t open = text.find('(', pos);
        if (open == std::string::npos || open + 1 == text.size()) break;
        size_t close = text.find(')', open + 1);
        if (close == std::string::npos) break;
        std::string piece = text.substr(open, close - open + 1);
        sscanf(piece.c_str(), "(%d,%d)", &key, &value);
        records[count].key = static_cast<u32>(key);
        records[count].value = value;
        ++count;
        pos = close + 1;
    }
    return count;
}

int findInRow(const KeyVal* row, size_t count, u32 key) {
    for (size_t i = 0; i < count; ++i)
        if (row[i].key == key) return static_cast<int>(i);
    return -1;
}

int findKeyCmd(u32 key) {
    const std::vector<keycmd>& table = keyCmdTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].key != key) continue;
        keycmd row;
        row.key = table[i].key;
        row.ia_cmd = table[i].ia_cmd;
        row.handler = table[i].handler;
        strcpy(row.key_name, table[i].key_name);
        strcpy(row.handler_name, table[i].handler_name);
        // Handing out the row's address makes the compiler assume the copy is read, so the stores
        // above are kept.
        keepValue(reinterpret_cast<size_t>(&row));
        return static_cast<int>(i);
    }
    return -1;
}

void lookUpKeyCmd(u32 key) {
    const bool beforeTable = key == 10 || key == 11 || (key >= 8000 && key <= 8004);
    if (!beforeTable) keepValue(static_cast<size_t>(findKeyCmd(key)));
}

// The row is searched twice, for the comparison and for the store, even when the value is
// unchanged. With a row holding (5,1) and the entry (5,2) the value becomes 2; a key missing from
// the row changes nothing.
void applyKeyLookups(KeyVal* row, size_t count, const KeyVal& entry) {
    int cached = findInRow(row, count, entry.key);
    keepValue(cached >= 0 && row[cached].value == entry.value);
    lookUpKeyCmd(entry.key);
    int index = findInRow(row, count, entry.key);
    if (index >= 0) row[index].value = entry.value;
}

void parseXml(const std::string& text, bool print, std::string* printed) {
    TiXmlDocument document;
    document.Parse(text.c_str(), NULL, TIXML_ENCODING_UTF8);
    if (!print) return;
    TiXmlPrinter printer;
    document.Accept(&printer);
    keepValue(printer.Size());
    if (printed) printed->assign(printer.CStr(), printer.Size());
}

bool expectSameText(const std::string& caseName, const char* what, const std::string& floorText,
                    const std::string& opText) {
    if (floorText == opText) return true;
    fprintf(stderr, "%s: the floor's %s (%zu bytes) differs from the operation's (%zu bytes)\n",
            caseName.c_str(), what, floorText.size(), opText.size());
    return false;
}

void MandatedWork::replay() {
    for (unsigned long i = 0; i < checks; ++i) checkSwitchFile();
    // Each call gets the recorded buffer itself, so whatever the callee writes there is still
    // present at the next replay.
    for (IspReplay& call : ispCalls)
        ia_ioctrl_v2(call.channel, static_cast<ia_cmd_e>(call.cmd),
                     static_cast<ia_cmd_opt_e>(call.opt), call.data);
    if (!output.empty()) fwrite(output.data(), 1, output.size(), stdout);
}

std::string MandatedWork::summary() const {
    return "checks=" + std::to_string(checks) + " isp=" + std::to_string(ispCalls.size()) +
           " out=" + std::to_string(output.size()) + "B";
}

MandatedWork recordMandatedWork(const std::string& name, const std::function<void()>& op) {
    MandatedWork work;
    ispsim::clearLog();
    const bool counting = countSwitchFileChecks != NULL && switchFileChecks != NULL;
    work.output = captureStdout([&] {
        // Counting spans only op, so the file work of the capture stays out of the total.
        if (counting) countSwitchFileChecks(true);
        op();
        if (counting) {
            work.checks = switchFileChecks();
            countSwitchFileChecks(false);
        }
    });
    if (!counting) {
        std::map<std::string, unsigned long>::const_iterator it = checkCounts().find(name);
        if (it == checkCounts().end()) {
            fprintf(stderr, "no switch-file check count for %s: run torvane_bench_checks first\n",
                    name.c_str());
            // A count of zero would make the floor too cheap and the ratio too high, so the
            // program stops instead.
            exit(1);
        }
        work.checks = it->second;
    }
    for (const ispsim::Call& call : ispsim::callLog()) {
        IspReplay replay;
        memset(&replay, 0, sizeof(replay));
        replay.channel = call.channel;
        replay.cmd = call.cmd;
        replay.opt = call.opt;
        // Longer records are cut to the 80 words of data; after a 3-word call, words 3 to 79 stay
        // zero from the memset.
        size_t words = std::min(call.words.size(), sizeof(replay.data) / sizeof(replay.data[0]));
        std::copy(call.words.begin(), call.words.begin() + words, replay.data);
        work.ispCalls.push_back(replay);
    }
    ispsim::clearLog();
    return work;
}
