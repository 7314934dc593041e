// CommandTable: the emulator's command table (one row per command: name,
// group, arguments, one-line summary, example, handler) and the texts the
// commands share.
#ifndef TORVANE_TOOLS_CAMERA_COMMANDTABLE_H
#define TORVANE_TOOLS_CAMERA_COMMANDTABLE_H

#include <string>
#include <vector>

#include "camera/VideoModule.h"
#include "keyval/KeyVal.h"
#include "platform/types.h"

class EmuSession;

typedef std::vector<std::string> EmuArgs;

struct EmuCommand {
    const char* name;
    const char* group;
    const char* usage;     // the arguments, "" for none
    const char* summary;
    const char* example;
    int minArgs;
    int maxArgs;           // -1: any number
    bool needsController;  // refused while no controller runs
    void (*run)(EmuSession& session, const EmuArgs& args);
};

// The row named name, or NULL.
const EmuCommand* findEmuCommand(const std::string& name);

// The records of a pair text, read by the library's own reader.
std::vector<KeyVal> readPairs(const std::string& text);
// "KEY_BRIGHTNESS (34)", or "key 12345" for a key outside the table.
std::string describeKey(u32 key);
// "video module told: KEY_MIRROR (2384) = 1 (channel 1)".
std::string describeNotification(const EmuVideoModule::Notification& note);

#endif
