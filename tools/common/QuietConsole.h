// QuietConsole: sends the library's console output (assertion reports,
// traces) to /dev/null while it lives, for tools whose own output must stay
// readable.
#ifndef TORVANE_TOOLS_COMMON_QUIETCONSOLE_H
#define TORVANE_TOOLS_COMMON_QUIETCONSOLE_H

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

class QuietConsole {
public:
    explicit QuietConsole(bool quiet) : m_saved{-1, -1} {
        if (!quiet) return;
        fflush(stdout);
        fflush(stderr);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull < 0) return;
        for (int fd = 1; fd <= 2; ++fd) {
            m_saved[fd - 1] = dup(fd);
            dup2(devnull, fd);
        }
        close(devnull);
    }
    ~QuietConsole() {
        fflush(stdout);
        fflush(stderr);
        for (int fd = 1; fd <= 2; ++fd) {
            if (m_saved[fd - 1] < 0) continue;
            dup2(m_saved[fd - 1], fd);
            close(m_saved[fd - 1]);
        }
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    int m_saved[2];
};

#endif
