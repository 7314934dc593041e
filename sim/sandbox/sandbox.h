// sandbox: a private filesystem view for tests and the emulator. The process
// enters its own mount namespace (with a user namespace when it is not root)
// and a private root in which the device paths /mnt/mtd and /hd1 and the
// scratch folder /tmp are fresh tmpfs mounts (or binds of host folders) while
// the rest of the machine is visible at its usual paths. Folders of the
// machine that the process works in (its working directory, its own folder,
// the folders it is told to keep) stay reachable at their own paths even when
// they lie in /tmp or /mnt: they are bound back there, inside the fresh
// areas. Nothing outside the sandbox is created, changed or removed. Child
// processes share it.
#ifndef TORVANE_SANDBOX_SANDBOX_H
#define TORVANE_SANDBOX_SANDBOX_H

#include <map>
#include <string>
#include <vector>

namespace sandbox {

struct Options {
    // Device path inside the sandbox (such as "/mnt/mtd" or "/hd1"; any path
    // below /mnt, /hd1 or /tmp) -> host folder bound there instead of a
    // fresh tmpfs, e.g. to keep a device's flash in a state folder.
    typedef std::map<std::string, std::string> Binds;
    Binds binds;
    // Host folders that must stay reachable at their own paths (a state
    // folder, the source and build folders). One below /tmp or /mnt is bound
    // at its own path inside the fresh area; one elsewhere is visible
    // anyway. A folder at a device path (/hd1, /mnt/mtd, or /tmp and /mnt
    // themselves) cannot be kept, and enter() refuses it. The working
    // directory and the folder of the running executable are kept the same
    // way without being named (when they can be).
    std::vector<std::string> keep;
    // The bound folders are read-only inside: nothing run there can change
    // them (for tools that must only read a device's files).
    bool readOnlyBinds = false;
};

// Enters the sandbox. Must run before any thread starts. On failure returns
// false with the reason in *error (when error is not NULL) and leaves the
// process outside, unchanged where possible. The working directory is kept
// when its path is reachable inside, else it becomes "/".
bool enter(const Options& options, std::string* error);

// Removes everything below /mnt/mtd, /hd1 and /tmp, leaving the mounts
// themselves (a folder bound on one of them is emptied as well). Never
// follows symlinks and never descends into a mount below them, so a kept
// folder bound inside /tmp keeps its contents. Does nothing outside the
// sandbox.
void clean();

// True once enter() succeeded in this process (or in a parent before fork).
bool active();

}  // namespace sandbox

#endif
