// The floor of an operation: recording and replaying its mandated work.
#include "MandatedWork.h"

#include <sys/stat.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include <tinyxml.h>

#include "ispsim.h"
#include "platform/ia_ioctrl.h"

namespace {

const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";

// Runs fn with standard output going to a temporary file; returns what it wrote.
std::string captureStdout(const std::function<void()>& fn) {
    fflush(stdout);
    FILE* capture = tmpfile();
    int saved = dup(STDOUT_FILENO);
    if (capture == NULL || saved < 0) {
        fn();
        if (capture) fclose(capture);
        if (saved >= 0) close(saved);
        return std::string();
    }
    dup2(fileno(capture), STDOUT_FILENO);
    fn();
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
    if (fgets(line, sizeof(line), file)) fgets(line, sizeof(line), file);
    fclose(file);
}

void parseXml(const std::string& text, bool print) {
    TiXmlDocument document;
    document.Parse(text.c_str(), NULL, TIXML_ENCODING_UTF8);
    if (!print) return;
    TiXmlPrinter printer;
    document.Accept(&printer);
    keepValue(printer.Size());
}

void MandatedWork::replay() {
    for (unsigned long i = 0; i < checks; ++i) checkSwitchFile();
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
    ispsim::clearLog();
    work.output = captureStdout([&] {
        countSwitchFileChecks(true);
        op();
        work.checks = switchFileChecks();
        countSwitchFileChecks(false);
    });
    for (const ispsim::Call& call : ispsim::callLog()) {
        IspReplay replay;
        memset(&replay, 0, sizeof(replay));
        replay.channel = call.channel;
        replay.cmd = call.cmd;
        replay.opt = call.opt;
        size_t words = std::min(call.words.size(), sizeof(replay.data) / sizeof(replay.data[0]));
        std::copy(call.words.begin(), call.words.begin() + words, replay.data);
        work.ispCalls.push_back(replay);
    }
    ispsim::clearLog();
    return work;
}
