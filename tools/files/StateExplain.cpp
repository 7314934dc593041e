// StateExplain: a state folder's copy started in the sandbox and explained.
#include "files/StateExplain.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "camera/Device.h"
#include "camera/Start.h"
#include "camera/Handlers.h"
#include "camera/Session.h"
#include "common/QuietStdout.h"
#include "camera/SchemeExplain.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/KyDeviceTime.h"

namespace fs = std::filesystem;

namespace {

enum { kExitUnusable = 2 };

// Prints the reason and hands back the status, so that each failing check can report and return in
// one statement.
int unusable(std::ostream& err, const std::string& text) {
    err << "torvane scheme-dump --explain: " << text << "\n";
    return kExitUnusable;
}

}  // namespace

// The options are checked first, then the folder, and only then is the sandbox entered, so a
// mistyped option costs no device start.
int runStateExplain(const StateExplainOptions& options, std::ostream& out, std::ostream& err) {
    int hour = 0, minute = 0, second = 0;
    if (options.clock.empty()) {
        KyTime now = KyDeviceTime::getCurrentTime();
        hour = now.hour;
        minute = now.minute;
        second = now.second;
    } else if (!parseClockText(options.clock, hour, minute, second)) {
        return unusable(err, "--clock " + options.clock + " is not a time; give e.g. --clock 07:59");
    }
    // 0 stands for day and 1 for night; a number from 0 to 255 is passed on as it is.
    int state = 0;
    if (options.dayNight == "night") state = 1;
    else if (!options.dayNight.empty() && options.dayNight != "day") {
        char* end = NULL;
        long n = strtol(options.dayNight.c_str(), &end, 10);
        // Text left after the number is refused: "1x" stops at the x, and "dusk" stops at its
        // first character.
        if (*end != '\0' || n < 0 || n > 255)
            return unusable(err, "--daynight " + options.dayNight + " is not day, night or a state number");
        state = static_cast<int>(n);
    }
    std::string error;
    std::vector<int> channels;
    if (!emudevice::check(options.folder, &error) || !emudevice::channels(options.folder, channels, &error))
        return unusable(err, error);
    // Made absolute before the sandbox is entered, so that the path no longer depends on the
    // current directory.
    std::string folder = fs::absolute(options.folder).lexically_normal().string();
    EmuSetup setup;
    if (!enterSandboxKeeping(folder, &error) ||
        !installSteppedDevice(folder, fs::path(folder).filename().string(), channels, setup, &error))
        return unusable(err, error);
    // The session's own output is kept back and shown only when the device fails to start.
    std::ostringstream transcript;
    std::string text;
    bool started = false;
    {
        // Standard output is silenced until this scope ends, which is why the explanations are
        // gathered in text and written to out afterwards.
        QuietStdout quiet;
        // Set before the session starts, so that the start already runs at the requested time.
        hostsim::setDeviceTime(hour, minute, second);
        EmuSession session(setup, transcript);
        started = session.start();
        for (EmuSession::Channel& ch : session.channels()) {
            // The state is set before the channel's scheme is explained. A channel with a negative
            // ISP channel uses ISP channel 0.
            ispsim::setDNState(ch.ispChannel < 0 ? 0 : ch.ispChannel, state);
            // emuWorld is given the session as a whole, so the channel must be selected before it
            // is called.
            session.selectChannel(ch.id);
            SchemeExplanation e = explainScheme(*ch.controller, emuWorld(session));
            text += "[ch" + std::to_string(ch.id) + "]\n" + e.text();
        }
        session.stop();
        hostsim::setSteppedPasses(false);
    }
    if (!started) return unusable(err, "the device in " + options.folder + " does not start:\n" + transcript.str());
    out << text;
    return 0;
}
