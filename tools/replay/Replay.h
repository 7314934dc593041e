// Replay: torvane replay, which starts the recorded device afresh, plays a
// recording's commands and world changes back against the current library
// and compares what reaches the ISP and the video module, and what the
// commands report, with what was recorded.
#ifndef TORVANE_TOOLS_REPLAY_REPLAY_H
#define TORVANE_TOOLS_REPLAY_REPLAY_H

#include <ostream>
#include <string>

#include "camera/Recording.h"

enum { kReplayIdentical = 0, kReplayDiffers = 1, kReplayUnreadable = 2 };

struct ReplayOptions {
    std::string file;
    std::string device;   // "" the recording's; else must be the recorded device
    std::string exe;      // the running executable, to find installed devices
};

// Reads the recording and finds its device, starting nothing. 0, or
// kReplayUnreadable with "FILE:LINE: reason" in *error (an unreadable or
// malformed file, a device that is missing or does not match the recording).
int prepareReplay(const ReplayOptions& options, Recording& recording, std::string& deviceFolder,
                  std::string* error);

// Plays a prepared recording inside the sandbox: installs the device's files
// at their device paths, starts it and runs every command, printing the first
// difference of each command and a summary on out. kReplayIdentical or
// kReplayDiffers.
int playRecording(const Recording& recording, const std::string& file, const std::string& deviceFolder,
                  std::ostream& out);

#endif
