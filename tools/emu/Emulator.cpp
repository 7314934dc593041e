// torvane emu: a camera on a PC. Picks a sample device, keeps its flash in a
// state folder, enters the filesystem sandbox with the state bound onto the
// device paths, and runs an EmuSession: interactively with a prompt and
// history when standard input is a terminal, else on the lines of --script
// or of standard input.
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <editline/readline.h>

#include "common/CommandRegistry.h"
#include "camera/Handlers.h"
#include "camera/Session.h"
#include "camera/Start.h"
#include "camera/Recording.h"
#include "hostsim.h"
#include "platform/KyDeviceTime.h"

namespace fs = std::filesystem;

namespace {

const char kHistory[] = "history";
const int kHistoryLines = 500;

struct EmuOptions : EmuStartOptions {
    std::string script;
    std::string record;
    std::string clock;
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
    EmuStart start;
    std::string error;
    if (!prepareEmuStart(options, start, &error)) return problem(error);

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

    if (!enterEmuSandbox(start, &error)) return problem(error);

    std::cout << emuStartLine(start);
    EmuSetup setup = start.setup;
    setup.stepped = !options.record.empty();
    EmuSession session(setup, std::cout);
    if (!options.clock.empty()) hostsim::setDeviceTime(hour, minute, second);
    std::unique_ptr<EmuRecorder> recorder;
    int recorded = 0;
    if (setup.stepped) {
        // A recording holds a fixed device clock (replay sets it again).
        KyTime now = KyDeviceTime::getCurrentTime();
        hostsim::setDeviceTime(now.hour, now.minute, now.second);
        writeRecordingHeader(recordFile, start.name, setup.channels);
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
        runInteractive(session, (fs::path(start.state) / kHistory).string());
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
    endEmuTrace(start, std::cout);
    std::cout << std::flush;
    return !interactive && session.errors() > 0 ? 1 : 0;
}

}  // namespace

void addEmuCommand(CLI::App& app) {
    static EmuOptions options;
    CLI::App* emu = app.add_subcommand("emu", "run a sample device on the simulated ISP");
    addEmuStartOptions(*emu, options);
    emu->add_option("--script", options.script,
                    "run the commands of FILE (- for standard input) instead of the prompt");
    emu->add_option("--clock", options.clock,
                    "start with the device clock standing at HH:MM[:SS] (as the clock command)");
    emu->add_option("--record", options.record,
                    "write the session to FILE for torvane replay; the sensor threads then pass only "
                    "inside wait commands and the device clock stands still");
    emu->footer("Commands are read from a prompt with history when standard input is a "
                "terminal, else from standard input; type help at the prompt for the list.");
    emu->callback([]() {
        int status = runEmu(options);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
