// EmuStart: the device, state folder and sandbox steps before a session.
#include "camera/Start.h"

#include <filesystem>
#include <fstream>

#include <CLI/CLI.hpp>

#include "camera/Device.h"
#include "diag/TraceItem.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace {

// Relative, so the default state folder lies under the directory the command is run from: for a
// device named camera it is torvane-state/camera.
const char kStateRoot[] = "torvane-state";

// The trace folder of --trace, outside the sandbox: made when missing, its
// absolute path in absolute. False with the reason in *error (a link, or
// not a folder).
bool prepareTraceFolder(const std::string& folder, std::string& absolute, std::string* error) {
    std::error_code code;
    fs::path path = fs::absolute(folder, code).lexically_normal();
    if (fs::is_symlink(fs::symlink_status(path, code))) {
        *error = "the trace folder " + folder + " is a link; name the folder itself";
        return false;
    }
    // The error code is not read here: the folder test that follows covers both a path that could
    // not be made and one that exists as something else.
    fs::create_directories(path, code);
    if (!fs::is_directory(path, code)) {
        *error = "the trace folder " + folder + " is not a folder that can be made";
        return false;
    }
    absolute = path.string();
    // Normalizing keeps a final slash, so "/data/t/" becomes "/data/t"; the size test leaves the
    // root "/" whole.
    if (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    return true;
}

}  // namespace

void addEmuStartOptions(CLI::App& command, EmuStartOptions& options) {
    command.add_option("--device", options.device,
                       std::string("sample device: ") + emudevice::kDeviceChoices)
        ->capture_default_str();
    command.add_option("--state", options.state,
                       "folder of the device's flash (default torvane-state/<device>)");
    command.add_flag("--fresh", options.fresh, "start over from a new copy of the sample device");
    // The check refuses 0, the speed installSteppedDevice sets for sessions whose threads do not
    // sleep.
    command.add_option("--speed", options.speed,
                       "the sensor threads sleep this many times faster than real time")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    command.add_option("--trace", options.trace,
                       "put the trace switch file into the emulated camera for this run: its controllers "
                       "trace into folder DIR as on a camera (torvane retrace retraces the trace)");
}

bool prepareEmuStart(const EmuStartOptions& options, EmuStart& start, std::string* error) {
    if (!emudevice::find(options.device, emudevice::executablePath(), start.device, error)) return false;
    fs::path device = fs::path(start.device).lexically_normal();
    start.name = device.filename().string();
    // A folder given with a final slash has an empty file name: "samples/camera/" gives "", and
    // its parent path "samples/camera" then gives "camera".
    if (start.name.empty()) start.name = device.parent_path().filename().string();
    start.shownState =
        options.state.empty() ? std::string(kStateRoot) + "/" + start.name : options.state;
    start.state = fs::absolute(start.shownState).lexically_normal().string();
    if (!emudevice::prepareState(start.device, start.state, options.fresh, &start.created, error))
        return false;
    // Its real path: the sandbox keeps a folder at its real path, so a path
    // through a link into /tmp is used no further.
    std::error_code code;
    // Needs an existing folder, so it comes after prepareState. On failure the result is empty,
    // which is why the message names shownState.
    start.state = fs::canonical(start.state, code).string();
    if (code) {
        *error = "the state folder " + start.shownState + ": " + code.message();
        return false;
    }
    // The state folder is checked too, because prepareState accepts a marked folder from an
    // earlier run without checking its contents.
    if (!emudevice::check(start.state, error)) return false;
    start.setup = EmuSetup();
    if (!emudevice::channels(start.state, start.setup.channels, error)) return false;
    start.setup.name = start.name;
    fs::path isp = fs::path(start.state) / "isp.conf";
    if (fs::exists(isp)) start.setup.ispConfig = isp.string();
    start.setup.speed = options.speed;
    // The trace folder comes last, so a start that failed earlier has not made one.
    return options.trace.empty() || prepareTraceFolder(options.trace, start.trace, error);
}


bool enterEmuSandbox(const EmuStart& start, std::string* error) {
    sandbox::Options box;
    box.binds = emudevice::binds(start.state);
    box.keep.push_back(start.state);   // its isp.conf and history, wherever it lies (/tmp too)
    if (!start.trace.empty()) box.keep.push_back(start.trace);
    // The switch file is written only after this call, so that its device path is resolved inside
    // the sandbox.
    if (!sandbox::enter(box, error)) return false;
    if (start.trace.empty()) return true;
    std::error_code code;
    fs::create_directories(fs::path(traceitem::kTraceSwitchFile).parent_path(), code);
    std::ofstream out(traceitem::kTraceSwitchFile, std::ios::trunc);
    out << start.trace << "\n";
    if (!out) *error = std::string("cannot write the trace switch ") + traceitem::kTraceSwitchFile;
    return static_cast<bool>(out);
}

void endEmuTrace(const EmuStart& start, std::ostream& out) {
    // Without a trace folder enterEmuSandbox wrote no switch file, so there is nothing to remove
    // or report.
    if (start.trace.empty()) return;
    std::error_code code;
    fs::remove(traceitem::kTraceSwitchFile, code);
    out << "[emu] traced into " << start.trace << " (torvane retrace FILE retraces it)\n";
}

bool enterSandboxKeeping(const std::string& folder, std::string* error) {
    // Once inside, folder is not looked at: whoever entered the sandbox must already have kept it
    // reachable.
    if (sandbox::active()) return true;
    sandbox::Options box;
    std::error_code code;
    fs::path real = fs::canonical(folder, code);
    // A folder that cannot be resolved is kept under its absolute path as given.
    box.keep.push_back(code ? fs::absolute(folder).lexically_normal().string() : real.string());
    return sandbox::enter(box, error);
}

bool installSteppedDevice(const std::string& folder, const std::string& name, const std::vector<int>& channels,
                          EmuSetup& setup, std::string* error) {
    // Call this inside the sandbox only: installCopy empties each bound device path before it
    // copies. On failure setup is left as it was.
    if (!emudevice::installCopy(folder, error)) return false;
    setup = EmuSetup();
    setup.name = name;
    setup.channels = channels;
    // Taken from folder itself, not from the installed copy, so folder must stay reachable while
    // the session can power on.
    fs::path isp = fs::path(folder) / "isp.conf";
    if (fs::exists(isp)) setup.ispConfig = isp.string();
    setup.speed = 0;
    setup.stepped = true;
    return true;
}

std::string emuStartLine(const EmuStart& start) {
    // The text ends with its own newline, so the caller adds none.
    return "[emu] sample device " + start.name + ", flash in " + start.shownState +
           (start.created ? " (new copy of the sample device)\n" : " (kept from the last run)\n");
}
