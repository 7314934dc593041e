// Test support: shell command lines run from a test.
#include "Command.h"

#include <stdio.h>
#include <sys/wait.h>

namespace testfs {

// Runs a command line through popen, reading its output to the end before pclose collects the
// status, and quotes text for such a line. The status stays -1 if popen fails or a signal ends the
// shell.
CommandResult runCommand(const std::string& line) {
    CommandResult result = {-1, ""};
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == NULL) return result;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) result.output.append(buffer, n);
    int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // For example, it's becomes 'it'\''s': close, escaped quote, reopen.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace testfs
