// QuietStdout: while it lives, the process's standard output (the library's
// console traces among it) goes to /dev/null; a tool that reports on its own
// stream keeps its report readable.
#ifndef TORVANE_TOOLS_COMMON_QUIETSTDOUT_H
#define TORVANE_TOOLS_COMMON_QUIETSTDOUT_H

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

class QuietStdout {
public:
    QuietStdout() : m_nSaved(-1) {
        fflush(stdout);
        m_nSaved = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (m_nSaved >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        if (m_nSaved >= 0) {
            dup2(m_nSaved, STDOUT_FILENO);
            close(m_nSaved);
        }
    }

private:
    QuietStdout(const QuietStdout&);
    QuietStdout& operator=(const QuietStdout&);
    int m_nSaved;
};

#endif
