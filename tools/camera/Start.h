// EmuStart: the start-up steps that every front end of the emulated camera
// shares (the prompt of torvane emu, the page of torvane web): find the
// sample device, prepare and check its state folder, read its channels, and
// enter the filesystem sandbox with the state bound onto the device paths.
#ifndef TORVANE_TOOLS_CAMERA_START_H
#define TORVANE_TOOLS_CAMERA_START_H

#include <iosfwd>
#include <string>

#include "camera/Session.h"

namespace CLI {
class App;
}

struct EmuStartOptions {
    std::string device = "camera";   // a sample device's name or a folder
    std::string state;               // "" : torvane-state/<device>
    bool fresh = false;              // start over from a new copy
    double speed = 1;                // EmuSetup::speed
    std::string trace;               // --trace: the folder the controllers trace into; "" none
};

struct EmuStart {
    std::string device;       // the sample device's folder
    std::string name;         // its name, e.g. "camera"
    std::string state;        // the state folder, absolute
    std::string shownState;   // the state folder as the user named it
    bool created = false;     // the state folder is a new copy
    EmuSetup setup;           // the session's setup for this device
    std::string trace;        // the trace folder, absolute; "" none
};

// The options --device, --state, --fresh, --speed and --trace on a subcommand.
void addEmuStartOptions(CLI::App& command, EmuStartOptions& options);

// Finds the device and prepares its state folder (outside the sandbox).
// False with the reason in *error.
bool prepareEmuStart(const EmuStartOptions& options, EmuStart& start, std::string* error);

// Enters the sandbox with the state folder (and the trace folder) bound
// onto the device paths, and with --trace puts the trace switch file into
// the emulated camera; call it before any thread starts. False with the
// reason in *error.
bool enterEmuSandbox(const EmuStart& start, std::string* error);

// At the end of a session with --trace: removes the switch file again and
// says where the trace is.
void endEmuTrace(const EmuStart& start, std::ostream& out);

// Enters the sandbox, unless the process is inside already, with device
// folder `folder` kept reachable at its real path (/tmp too), for the tools
// that start a fresh copy of it. False with the reason in *error.
bool enterSandboxKeeping(const std::string& folder, std::string* error);

// Inside the sandbox: copies device folder `folder` onto the device paths
// and fills the setup of a session on it whose sensor threads never sleep
// and pass only when granted (replay, the state explanation). False with the
// reason in *error.
bool installSteppedDevice(const std::string& folder, const std::string& name, const std::vector<int>& channels,
                          EmuSetup& setup, std::string* error);

// "[emu] sample device camera, flash in ... (kept from the last run)".
std::string emuStartLine(const EmuStart& start);

#endif
