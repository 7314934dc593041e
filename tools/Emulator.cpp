// torvane emu: a camera on a PC. Picks a sample device, keeps its flash in a
// state folder, enters the filesystem sandbox with the state bound onto the
// device paths, and runs an EmuSession: interactively with a prompt and
// history when standard input is a terminal, else on the lines of --script
// or of standard input.
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <editline/readline.h>

#include "Commands.h"
#include "EmuDevice.h"
#include "EmuHandlers.h"
#include "EmuSession.h"
#include "Recording.h"
#include "hostsim.h"
#include "platform/KyDeviceTime.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace {

const char kStateRoot[] = "torvane-state";
const char kHistory[] = "history";
const int kHistoryLines = 500;

struct EmuOptions {
    std::string device = "camera";
    std::string state;
    std::string script;
    std::string record;
    std::string clock;
    bool fresh = false;
    double speed = 1;
};

int problem(const std::string& text) {
    fprintf(stderr, "torvane emu: %s\n", text.c_str());
    return 1;
}

// The prompt with line editing and history kept in the state folder.
void runInteractive(EmuSession& session, const std::string& history) {
    using_history();
    read_history(history.c_str());
    std::cout << "[emu] type help for the commands, quit to leave\n";
    for (;;) {
        // Switches the sensor threads made while the user was typing.
        session.reportSchemeChanges();
        std::string prompt = session.prompt();
        char* line = readline(prompt.c_str());
        if (line == NULL) {
            std::cout << "\n";
            break;
        }
        std::string text = line;
        free(line);
        if (text.find_first_not_of(" \t") != std::string::npos) add_history(text.c_str());
        if (!session.execute(text)) break;
    }
    stifle_history(kHistoryLines);
    write_history(history.c_str());
}

int runEmu(const EmuOptions& options) {
    int hour = 0, minute = 0, second = 0;
    if (!options.clock.empty() && !parseClockText(options.clock, hour, minute, second))
        return problem("--clock " + options.clock + " is not a time; give e.g. --clock 07:59");
    std::string device, error;
    if (!emudevice::find(options.device, emudevice::executablePath(), device, &error)) return problem(error);
    std::string name = fs::path(device).lexically_normal().filename().string();
    if (name.empty()) name = fs::path(device).lexically_normal().parent_path().filename().string();
    std::string shownState = options.state.empty() ? std::string(kStateRoot) + "/" + name : options.state;
    std::string state = fs::absolute(shownState).lexically_normal().string();

    bool created = false;
    if (!emudevice::prepareState(device, state, options.fresh, &created, &error)) return problem(error);
    // Its real path: the sandbox keeps a folder at its real path, so a path
    // through a link into /tmp is used no further.
    std::error_code code;
    state = fs::canonical(state, code).string();
    if (code) return problem("the state folder " + shownState + ": " + code.message());
    if (!emudevice::check(state, &error)) return problem(error);
    std::vector<int> channels;
    if (!emudevice::channels(state, channels, &error)) return problem(error);

    // The script is read before the sandbox replaces any device path it may lie in.
    std::string script;
    bool fromFile = !options.script.empty() && options.script != "-";
    if (fromFile) {
        std::ifstream in(options.script);
        if (!in) return problem("cannot read the script " + options.script);
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
    }

    // The recording is opened before the sandbox hides any folder it may lie in.
    std::ofstream recordFile;
    if (!options.record.empty()) {
        recordFile.open(options.record, std::ios::trunc);
        if (!recordFile) return problem("cannot write the recording " + options.record);
    }

    sandbox::Options box;
    box.binds = emudevice::binds(state);
    box.keep.push_back(state);   // its isp.conf and history, wherever it lies (/tmp too)
    if (!sandbox::enter(box, &error)) return problem(error);

    std::cout << "[emu] sample device " + name + ", flash in " + shownState +
                     (created ? " (new copy of the sample device)\n" : " (kept from the last run)\n");
    EmuSetup setup;
    setup.name = name;
    setup.channels = channels;
    if (fs::exists(fs::path(state) / "isp.conf")) setup.ispConfig = (fs::path(state) / "isp.conf").string();
    setup.speed = options.speed;
    setup.stepped = !options.record.empty();
    EmuSession session(setup, std::cout);
    if (!options.clock.empty()) hostsim::setDeviceTime(hour, minute, second);
    std::unique_ptr<EmuRecorder> recorder;
    int recorded = 0;
    if (setup.stepped) {
        // A recording holds a fixed device clock (replay sets it again).
        KyTime now = KyDeviceTime::getCurrentTime();
        hostsim::setDeviceTime(now.hour, now.minute, now.second);
        writeRecordingHeader(recordFile, name, channels);
        recorder.reset(new EmuRecorder(session, [&](const RecordedCommand& c) {
            writeRecordedCommand(recordFile, c);
            recorded = c.number;
        }));
        session.setObserver(recorder.get());
        recorder->beginStartUp();
    }
    bool started = session.start();
    if (recorder) recorder->endStartUp();
    if (!started) return 1;

    bool interactive = options.script.empty() && isatty(STDIN_FILENO);
    if (interactive) {
        runInteractive(session, (fs::path(state) / kHistory).string());
    } else if (fromFile) {
        std::istringstream in(script);
        session.run(in, true);
    } else {
        session.run(std::cin, true);
    }
    if (recorder) {
        session.setObserver(NULL);
        writeRecordingEnd(recordFile, recorded);
        if (!recordFile) return problem("the recording " + options.record + " could not be written whole");
        std::cout << "[emu] recorded " << recorded << " commands in " << options.record << "\n";
    }
    session.stop();
    std::cout << std::flush;
    return !interactive && session.errors() > 0 ? 1 : 0;
}

}  // namespace

void addEmuCommand(CLI::App& app) {
    static EmuOptions options;
    CLI::App* emu = app.add_subcommand("emu", "run a sample device on the simulated ISP");
    emu->add_option("--device", options.device,
                    "sample device: camera, lpr, dome, thermal, or a folder")
        ->capture_default_str();
    emu->add_option("--state", options.state,
                    "folder of the device's flash (default torvane-state/<device>)");
    emu->add_flag("--fresh", options.fresh, "start over from a new copy of the sample device");
    emu->add_option("--script", options.script,
                    "run the commands of FILE (- for standard input) instead of the prompt");
    emu->add_option("--clock", options.clock,
                    "start with the device clock standing at HH:MM[:SS] (as the clock command)");
    emu->add_option("--record", options.record,
                    "write the session to FILE for torvane replay; the sensor threads then pass only "
                    "inside wait commands and the device clock stands still");
    emu->add_option("--speed", options.speed,
                    "the sensor threads sleep this many times faster than real time")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    emu->footer("Commands are read from a prompt with history when standard input is a "
                "terminal, else from standard input; type help at the prompt for the list.");
    emu->callback([]() {
        int status = runEmu(options);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
