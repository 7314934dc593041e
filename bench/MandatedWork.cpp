// The floor of an operation: recording and replaying its mandated work.
#include "MandatedWork.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include <tinyxml.h>

#include "ispsim.h"
#include "platform/KyMutex.h"
#include "platform/ia_ioctrl.h"

namespace {

const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";

// Runs fn with standard output going to a temporary file; returns what it wrote.
std::string captureStdout(const std::function<void()>& fn) {
    // Text already buffered must leave first, or it would land in the capture file once the
    // descriptor is switched.
    fflush(stdout);
    FILE* capture = tmpfile();
    int saved = dup(STDOUT_FILENO);
    // Without a temporary file or a saved descriptor fn still runs, uncaptured, and the caller
    // gets an empty text.
    if (capture == NULL || saved < 0) {
        fn();
        if (capture) fclose(capture);
        if (saved >= 0) close(saved);
        return std::string();
    }
    dup2(fileno(capture), STDOUT_FILENO);
    fn();
    // What fn printed may still sit in the stdio buffer; it has to reach the capture file before
    // descriptor 1 is switched back.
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

void checkSwitchFile() {
    struct stat info;
    if (stat(kSwitchFile, &info) != 0) return;
    FILE* file = fopen(kSwitchFile, "r");
    if (file == NULL) return;
    char line[64];
    // The second line is read only if the first read succeeded; both are discarded, as only the
    // work of reading matters.
    if (fgets(line, sizeof(line), file)) fgets(line, sizeof(line), file);
    fclose(file);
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
    // The longest number, "-2147483648", and the longest pair.
    const size_t kNumberMax = 11;
    // Two numbers of 11 characters, two brackets and a comma: 25 bytes.
    const size_t kPairMax = 2 * kNumberMax + 3;
    char buffer[1024];
    char* p = buffer;
    for (size_t i = 0; i < count; ++i) {
        // Emptying the buffer when fewer than 25 bytes remain means to_chars cannot run out of
        // room, so its error code needs no test. With 1000 bytes used, 24 are left and the text
        // moves out first.
        if (static_cast<size_t>(buffer + sizeof(buffer) - p) < kPairMax) {
            text.append(buffer, static_cast<size_t>(p - buffer));
            p = buffer;
        }
        *p++ = '(';
        p = std::to_chars(p, p + kNumberMax, static_cast<int32_t>(records[i].key)).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + kNumberMax, records[i].value).ptr;
        *p++ = ')';
    }
    text.append(buffer, static_cast<size_t>(p - buffer));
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

void MandatedWork::replay() {
    for (unsigned long i = 0; i < checks; ++i) checkSwitchFile();
    // The work is replayed in groups, not interleaved as the operation did it; only the amounts
    // and the order of the ISP calls are kept.
    for (IspReplay& call : ispCalls)
        ia_ioctrl_v2(call.channel, static_cast<ia_cmd_e>(call.cmd),
                     static_cast<ia_cmd_opt_e>(call.opt), call.data);
    if (!output.empty()) fwrite(output.data(), 1, output.size(), stdout);
}

std::string MandatedWork::summary() const {
    return "checks=" + std::to_string(checks) + " isp=" + std::to_string(ispCalls.size()) +
           " out=" + std::to_string(output.size()) + "B";
}

MandatedWork recordMandatedWork(const std::function<void()>& op) {
    MandatedWork work;
    // Drops calls logged earlier, such as those of a case's setUp, so that the log read below
    // holds op's alone.
    ispsim::clearLog();
    work.output = captureStdout([&] {
        // Counting is on only around op, and the count is read before it goes off.
        countSwitchFileChecks(true);
        op();
        work.checks = switchFileChecks();
        countSwitchFileChecks(false);
    });
    for (const ispsim::Call& call : ispsim::callLog()) {
        IspReplay replay;
        // Words the log does not supply are replayed as 0.
        memset(&replay, 0, sizeof(replay));
        replay.channel = call.channel;
        replay.cmd = call.cmd;
        replay.opt = call.opt;
        // Copies at most the 80 words data can hold: a 69-word call is kept whole with 11 zeros
        // after it, a longer one is cut.
        size_t words = std::min(call.words.size(), sizeof(replay.data) / sizeof(replay.data[0]));
        std::copy(call.words.begin(), call.words.begin() + words, replay.data);
        work.ispCalls.push_back(replay);
    }
    ispsim::clearLog();
    return work;
}
