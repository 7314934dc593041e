// VariantStart: the variant's process (a fresh device copy in its own
// sandbox, started as the emulator starts it) and the pool of such
// processes that the style matrix runs.
#include "files/VariantStart.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "camera/Device.h"
#include "camera/Session.h"
#include "camera/Start.h"
#include "common/QuietConsole.h"
#include "config/sensor.h"
#include "files/DiversityFields.h"
#include "files/StyleCheck.h"
#include "hostsim.h"

namespace fs = std::filesystem;

namespace {

// Starts a device with one detail text in a process of its own, and runs many such processes side
// by side. runVariants forks the tool through startChild, gathers both output streams with poll,
// and lets finish turn an ended process into an outcome. In the child, runVariant prepares the
// sandbox, runs the session and prints the result with writeVariant; readVariant parses that text
// back in the parent. Writer and reader share one text form and have to change together.
enum { kExitUnusable = 2, kExitNotRun = 127 };

const char kFormat[] = "torvane-variant 1";
const char kVariantOption[] = "--variant";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The style is written with its byte count in front, because it may hold line breaks or lines that
// look like the form's own. A style of 4 bytes is written as "style 4", the 4 bytes, and a line
// break. The last line "end" tells a complete answer from one cut short.
void writeVariant(std::ostream& out, const std::vector<VariantChannel>& channels) {
    out << kFormat << '\n';
    for (const VariantChannel& ch : channels) {
        out << "channel " << ch.channel << ' ' << ch.camera << ' ' << ch.diversity << '\n';
        for (const RuleFiring& rule : ch.rules) out << "rule " << rule.fires << ' ' << rule.line << ' ' << rule.name << '\n';
        out << "style " << ch.style.size() << '\n' << ch.style << '\n';
    }
    out << "end\n";
}

std::string trimmed(const std::string& text) {
    size_t end = text.find_last_not_of(" \t\r\n");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// One variant's process and what it wrote so far.
struct Child {
    size_t index = 0;
    pid_t pid = -1;
    // -1 marks a closed stream; the process is taken as finished once both are -1.
    int fds[2] = {-1, -1};           // its standard output and error
    std::string texts[2];
};

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool startChild(const std::string& tool, const std::string& folder, const std::string& detail, Child& child,
                std::string* error) {
    int out[2], err[2];
    // Close-on-exec keeps these pipe ends out of the other variants' processes. A write end
    // inherited by one of those would hold back the end of file here until that process ended too.
    if (pipe2(out, O_CLOEXEC) != 0) return (*error = std::string("pipe: ") + strerror(errno)), false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return (*error = std::string("pipe: ") + strerror(errno)), false;
    }
    const std::vector<std::string> args = {tool, "style-matrix", "--device", folder, kVariantOption, detail};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged and alive until execv.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(NULL);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        // dup2 clears close-on-exec on the copy, so standard output and error survive execv while
        // the original ends close.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        execv(tool.c_str(), argv.data());
        // Reached only when execv fails. The text goes down the error pipe, and finish makes it
        // the outcome's error.
        const std::string reason = "cannot run " + tool + ": " + strerror(errno) + "\n";
        ssize_t ignored = write(STDERR_FILENO, reason.data(), reason.size());
        (void)ignored;
        // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would
        // run and flush a second time.
        _exit(kExitNotRun);
    }
    // The parent has to drop its own write ends, or its reads would never reach end of file.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return (*error = std::string("fork: ") + strerror(errno)), false;
    }
    child.pid = pid;
    child.fds[0] = out[0];
    child.fds[1] = err[0];
    return true;
}

VariantOutcome finish(Child& child) {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated; the status is needed below and the
    // process must be reaped.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    VariantOutcome outcome;
    // Success takes all three: a normal exit, status 0 and output that parses up to its "end"
    // line.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && readVariant(child.texts[0], outcome)) return outcome;
    // A failed readVariant may have filled in some channels already; they are dropped so a failed
    // outcome carries only its error.
    outcome = VariantOutcome();
    outcome.error = trimmed(child.texts[1]);
    // The reason alone: the command's own lines start with the prefix.
    const size_t prefix = strlen(kStyleMatrixPrefix);
    if (outcome.error.compare(0, prefix, kStyleMatrixPrefix) == 0) outcome.error.erase(0, prefix);
    // A process that ended without a word on standard error still gets a reason, since fillMatrix
    // shows the error as the column's text.
    if (outcome.error.empty())
        outcome.error = WIFEXITED(status) ? "the variant's process ended with status " + std::to_string(WEXITSTATUS(status))
                                          : "the variant's process was killed by signal " + std::to_string(WTERMSIG(status));
    return outcome;
}

}  // namespace

const char kStyleMatrixPrefix[] = "torvane style-matrix: ";

int runVariant(const std::string& folder, const std::string& detail, std::ostream& out, std::ostream& err) {
    auto unusable = [&err](const std::string& text) {
        err << kStyleMatrixPrefix << text << '\n';
        return static_cast<int>(kExitUnusable);
    };
    std::string error;
    std::vector<int> ids;
    if (!emudevice::check(folder, &error) || !emudevice::channels(folder, ids, &error)) return unusable(error);
    const std::string root = fs::absolute(folder).lexically_normal().string();
    EmuSetup setup;
    if (!enterSandboxKeeping(root, &error) ||
        !installSteppedDevice(root, fs::path(root).filename().string(), ids, setup, &error))
        return unusable(error);
    const MachineInfo info = emuMachineInfo();
    // The detail text goes in after the device copy is installed and before the session starts, so
    // the start-up finds it in place.
    if (!writeModuleDetail(kModuleConfigFile, info.getHardwareModel(), info.getHardwareCode(), detail, &error))
        return unusable(error);

    std::ostringstream transcript;
    std::vector<VariantChannel> channels;
    bool started = false;
    {
        // The block ends the session and the QuietConsole before anything is written to out or
        // err.
        QuietConsole quiet(true);
        EmuSession session(setup, transcript);
        started = session.start();
        for (EmuSession::Channel& ch : session.channels()) {
            // A session that did not start adds no channels, but it is still stopped below before
            // the failure is reported.
            if (!started || !ch.controller) break;
            VariantChannel variant;
            variant.channel = ch.id;
            variant.camera = ch.camera();
            variant.style = ch.controller->getUIStyleFile();
            const char* style = NULL;
            const char* diversity = NULL;
            getStyleDocuments(variant.camera, info.getDeviceType(), &style, &diversity);
            variant.diversity = diversity;
            channels.push_back(variant);
        }
        session.stop();
        hostsim::setSteppedPasses(false);
        // After the session: the probe merges write the merge's scratch file.
        for (VariantChannel& variant : channels) variant.rules = firedRules(readAll(variant.diversity), detail);
    }
    if (!started) return unusable("the device in " + folder + " does not start with detail text " + detail + ": " +
                                  trimmed(transcript.str()));
    writeVariant(out, channels);
    return 0;
}

// The outcome is reset only after the first line matches, and ok is set only at "end". On false it
// may hold a partial result, which the caller has to discard.
bool readVariant(const std::string& text, VariantOutcome& outcome) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFormat) return false;
    outcome = VariantOutcome();
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "end") {
            outcome.ok = true;
            return true;
        }
        if (word == "channel") {
            VariantChannel ch;
            if (!(words >> ch.channel >> ch.camera >> ch.diversity)) return false;
            outcome.channels.push_back(ch);
        } else if (word == "rule" && !outcome.channels.empty()) {
            RuleFiring rule;
            if (!(words >> rule.fires >> rule.line >> rule.name)) return false;
            outcome.channels.back().rules.push_back(rule);
        } else if (word == "style" && !outcome.channels.empty()) {
            size_t size = 0;
            if (!(words >> size)) return false;
            std::string& style = outcome.channels.back().style;
            style.resize(size);
            // The line with the size is already consumed, so the stream stands at the first byte
            // of the style. Fewer bytes than announced, or no line break after them, means the
            // text is not in this form.
            if (!in.read(&style[0], static_cast<std::streamsize>(size)) || in.get() != '\n') return false;
        } else {
            return false;
        }
    }
    // The text ran out before "end", as when the process died while writing.
    return false;
}

std::vector<VariantOutcome> runVariants(const std::string& tool, const std::string& folder,
                                        const std::vector<std::string>& details, int jobs,
                                        const std::function<void(size_t, size_t)>& progress) {
    std::vector<VariantOutcome> outcomes(details.size());
    std::vector<Child> running;
    size_t next = 0, done = 0;
    // With a limit below 1 no process would ever start and the outer loop would not end.
    if (jobs < 1) jobs = 1;
    while (done < details.size()) {
        while (next < details.size() && running.size() < static_cast<size_t>(jobs)) {
            Child child;
            child.index = next;
            std::string error;
            if (startChild(tool, folder, details[next], child, &error)) {
                running.push_back(child);
            } else {
                // A variant that could not be started counts as done at once; otherwise done would
                // never reach the total.
                outcomes[next].error = error;
                ++done;
                if (progress) progress(done, details.size());
            }
            ++next;
        }
        // Nothing runs here only when the remaining starts all failed, and then done equals the
        // total and the loop ends. poll with no descriptors and no timeout would wait forever.
        if (running.empty()) continue;
        std::vector<pollfd> polled;
        for (const Child& child : running)
            for (int fd : child.fds)
                if (fd >= 0) polled.push_back({fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < running.size();) {
            Child& child = running[i];
            for (int s = 0; s < 2; ++s) {
                if (child.fds[s] < 0) continue;
                // Asks again for each stream without waiting, so the read below does not block on
                // a quiet process while others have output.
                pollfd probe = {child.fds[s], POLLIN, 0};
                if (poll(&probe, 1, 0) <= 0) continue;
                char buffer[65536];
                ssize_t n = read(child.fds[s], buffer, sizeof(buffer));
                if (n > 0) child.texts[s].append(buffer, static_cast<size_t>(n));
                else if (n == 0 || errno != EINTR) closeFd(child.fds[s]);
            }
            if (child.fds[0] < 0 && child.fds[1] < 0) {
                // Processes end in any order; the index puts each outcome at the place of its
                // detail text.
                outcomes[child.index] = finish(child);
                ++done;
                if (progress) progress(done, details.size());
                // The next process moves into slot i, so i is not advanced here.
                running.erase(running.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    return outcomes;
}
