// Test support: runs a shell command line from inside the sandbox (where its
// process enters a sandbox of its own when it is one of ours) and collects
// its exit status and what it printed.
#ifndef TORVANE_TESTS_COMMAND_H
#define TORVANE_TESTS_COMMAND_H

#include <string>

namespace testfs {

struct CommandResult {
    int status;           // exit status; -1 when the command did not end normally
    std::string output;   // standard output (and whatever the line redirects to it)
};

// Runs `line` with /bin/sh and waits for it.
CommandResult runCommand(const std::string& line);

// `text` quoted for the shell: in single quotes, each ' written as '\''.
std::string shellQuoted(const std::string& text);

}  // namespace testfs

#endif
