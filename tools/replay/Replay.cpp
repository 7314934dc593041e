// torvane replay: a recording played back on a fresh copy of its device,
// with the first difference of each command shown in context.
#include "replay/Replay.h"

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"
#include "camera/Device.h"
#include "camera/Start.h"
#include "camera/Session.h"
#include "common/QuietStdout.h"
#include "hostsim.h"
#include "ispsim.h"

namespace fs = std::filesystem;

namespace {

// A trailing slash leaves the last path component empty, so the parent's name is taken:
// "devices/cam/" has an empty filename and the parent "devices/cam", which gives "cam". Without
// the slash the filename is "cam" at once.
std::string folderName(const std::string& folder) {
    fs::path path = fs::path(folder).lexically_normal();
    std::string name = path.filename().string();
    return name.empty() ? path.parent_path().filename().string() : name;
}

void setClock(const std::string& clock) {
    int h = 0, m = 0, s = 0;
    // All three numbers must be read: "12:05:09" sets 12, 5 and 9, while a text such as "12:05"
    // leaves the device clock as it was.
    if (sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s) == 3) hostsim::setDeviceTime(h, m, s);
}

// The world as the command found it: the selected channel and each
// channel's day/night state.
void setWorld(EmuSession& session, const RecordedCommand& c) {
    setClock(c.clock);
    std::vector<EmuSession::Channel>& channels = session.channels();
    // States and channels are paired by position, up to the shorter of the two lists. A channel
    // with a negative ispChannel has no ISP state to set and is passed over, but still uses up its
    // position.
    for (size_t i = 0; i < channels.size() && i < c.dnStates.size(); ++i)
        if (channels[i].ispChannel >= 0) ispsim::setDNState(channels[i].ispChannel, c.dnStates[i]);
    if (!channels.empty()) session.selectChannel(c.channel);
}

// The first difference of a command, in context; false when identical.
bool reportDifference(const std::string& file, const RecordedCommand& expected, const RecordedCommand& actual,
                      std::ostream& out) {
    const std::vector<std::string>& e = expected.events;
    const std::vector<std::string>& a = actual.events;
    size_t i = 0;
    while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
    // Both lists must end together. With A, B, C expected and A, B made, i stops at 2: the report
    // shows B as the line before, C as expected and "(nothing more)" as actual.
    if (i == e.size() && i == a.size()) return false;
    out << file << ":" << expected.line << ": command " << expected.number << " (ch " << expected.channel
        << ", clock " << expected.clock << "): " << expected.text << "\n";
    // A difference in the very first event has nothing before it to show.
    if (i > 0) out << "  after:    " << e[i - 1] << "\n";
    out << "  expected: " << (i < e.size() ? e[i] : "(nothing more)") << "\n";
    out << "  actual:   " << (i < a.size() ? a[i] : "(nothing more)") << "\n";
    return true;
}

}  // namespace

int prepareReplay(const ReplayOptions& options, Recording& recording, std::string& deviceFolder,
                  std::string* error) {
    if (!readRecording(options.file, recording, error)) return kReplayUnreadable;
    // Errors about the device point at the recording line that names it; a channel mismatch points
    // at the channels' own line instead.
    std::string at = options.file + ":" + std::to_string(recording.deviceLine) + ": ";
    // Only the folder's name is compared, so a copy of the device kept elsewhere is accepted as
    // long as its folder has the recorded name.
    if (!options.device.empty() && folderName(options.device) != recording.device) {
        if (error) *error = at + "recorded on device " + recording.device + ", not " + folderName(options.device);
        return kReplayUnreadable;
    }
    std::string reason;
    const std::string device = options.device.empty() ? recording.device : options.device;
    if (!emudevice::find(device, options.exe, deviceFolder, &reason) || !emudevice::check(deviceFolder, &reason)) {
        if (error) *error = at + reason;
        return kReplayUnreadable;
    }
    std::vector<int> channels;
    if (!emudevice::channels(deviceFolder, channels, &reason)) {
        if (error) *error = at + reason;
        return kReplayUnreadable;
    }
    // The order counts as well as the ids, because setWorld gives the recorded day/night states to
    // the channels by position.
    if (channels != recording.channels) {
        std::string have;
        for (int ch : channels) have += (have.empty() ? "" : ",") + std::to_string(ch);
        if (error)
            *error = options.file + ":" + std::to_string(recording.channelsLine) + ": the device " + deviceFolder +
                     " has channels " + have + ", not the recorded ones";
        return kReplayUnreadable;
    }
    return 0;
}

int playRecording(const Recording& recording, const std::string& file, const std::string& deviceFolder,
                  std::ostream& out) {
    std::string error;
    EmuSetup setup;
    // A failed installation is told on out and returned as a difference; kReplayUnreadable is left
    // to prepareReplay, which looks at the recording before anything starts.
    if (!installSteppedDevice(deviceFolder, recording.device, recording.channels, setup, &error)) {
        out << file << ": " << error << "\n";
        return kReplayDiffers;
    }
    std::ostringstream transcript;   // the session's own lines are compared, not shown
    EmuSession session(setup, transcript);
    std::vector<RecordedCommand> actual;
    // The recorder hands over each finished command, and the order of arrival is what ties
    // actual[i] to recording.commands[i]. The start-up, bracketed by beginStartUp and endStartUp,
    // takes index 0.
    EmuRecorder recorder(session, [&actual](const RecordedCommand& c) { actual.push_back(c); });
    session.setObserver(&recorder);

    int differing = 0;
    // The recording must hold at least its start-up entry, which is always the first.
    const RecordedCommand& startUp = recording.commands[0];
    // Set before the start, so the library starts at the recorded time of day. The later commands
    // get theirs from setWorld.
    setClock(startUp.clock);
    recorder.beginStartUp();
    bool started = session.start();
    recorder.endStartUp();
    for (size_t i = 0; i < recording.commands.size(); ++i) {
        const RecordedCommand& c = recording.commands[i];
        // Entry 0 was already carried out by session.start, so it is only compared.
        if (i > 0) {
            setWorld(session, c);
            if (!session.execute(c.text)) break;   // a recorded quit ends the session
        }
        // A command for which the recorder delivered nothing gets an entry without events. This
        // keeps the two lists in step, and it differs only if the recording has events for that
        // command.
        if (actual.size() <= i) {
            RecordedCommand none = c;
            none.events.clear();
            actual.push_back(none);
        }
        // At most one is added per command, however many of its events differ, so the summary
        // counts commands and not lines.
        if (reportDifference(file, c, actual[i], out)) ++differing;
    }
    (void)started;
    // Detached before the stop, so that what the shut-down does is not handed to the recorder as
    // part of a command.
    session.setObserver(NULL);
    session.stop();
    // This setting belongs to hostsim and outlives the session, so it is put back here, once the
    // session has stopped.
    hostsim::setSteppedPasses(false);
    size_t count = recording.commands.size();
    // With 10 entries of which 2 were reported, this says 10 commands, 8 identical, 2 differ.
    out << "replay of " << file << " on " << recording.device << ": " << count << " commands (the start-up included), "
        << (count - static_cast<size_t>(differing)) << " identical, " << differing << " differ\n";
    return differing == 0 ? kReplayIdentical : kReplayDiffers;
}

void addReplayCommand(CLI::App& app) {
    // Static for the same reason as any CLI11 target: parsing writes to it after this function has
    // returned.
    static ReplayOptions options;
    CLI::App* sub = app.add_subcommand("replay", "play a recording of torvane emu --record back and compare");
    sub->add_option("FILE", options.file, "the recording")->required();
    sub->add_option("--device", options.device,
                    std::string("the device to replay on (") + emudevice::kDeviceChoices + "); default the recorded one");
    sub->footer(
        "Starts the recorded device afresh in the sandbox (nothing outside it is touched),\n"
        "sets the device clock, the day/night state and the channel each command found,\n"
        "runs the commands, and compares the ISP calls, video notifications and printed\n"
        "lines of each with the recording. The sensor threads pass only inside wait\n"
        "commands, as while recording. Prints the first difference of each command and\n"
        "a summary. Exit status: 0 identical, 1 any difference, 2 the file cannot be\n"
        "read or does not match the device (file and line named).");
    sub->callback([]() {
        options.exe = emudevice::executablePath();
        Recording recording;
        std::string folder, error;
        int status = prepareReplay(options, recording, folder, &error);
        // The sandbox is entered only for a recording that passed every check, and the device
        // folder found is handed over so that it can still be read inside.
        if (status == 0 && !enterSandboxKeeping(folder, &error)) status = kReplayUnreadable;
        if (status != 0) {
            std::cerr << "torvane replay: " << error << "\n";
            throw CLI::RuntimeError(status);
        }
        // The library's own console output is kept off the report.
        std::ostringstream report;
        {
            QuietStdout quiet;
            status = playRecording(recording, options.file, folder, report);
        }
        // Printed after quiet has gone out of scope; inside that block the report would be held
        // back along with the library's output.
        std::cout << report.str() << std::flush;
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
