// StateExplain: torvane scheme-dump --explain, the scheme due on a device
// whose flash is a state folder (or a sample device), and the rule that
// chose it, for every channel. The folder is left untouched: a copy of it is
// started in the sandbox with the sensor threads held, at the clock and
// day/night state given, and explained as the emulator's why does.
#ifndef TORVANE_TOOLS_FILES_STATEEXPLAIN_H
#define TORVANE_TOOLS_FILES_STATEEXPLAIN_H

#include <ostream>
#include <string>

struct StateExplainOptions {
    std::string folder;
    std::string clock;      // HH:MM[:SS]; "" the system clock's time
    std::string dayNight;   // day, night or a state number; "" day
};

// Exit status: 0 explained, 2 the folder or an option cannot be used
// (reason on err, nothing started).
int runStateExplain(const StateExplainOptions& options, std::ostream& out, std::ostream& err);

#endif
