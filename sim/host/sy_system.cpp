// sy_system: runs a command with /bin/sh -c in its own process group and
// kills the whole group when the time-out passes; a time-out of 0 or less
// never expires.
#include "platform/sy_system.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include "hostsim.h"

extern char** environ;

namespace {

const long kPollFirstMicros = 1000;
const long kPollMaxMicros = 50000;

long long monotonicMicros() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

void pause(long micros) {
    struct timespec span;
    span.tv_sec = micros / 1000000;
    span.tv_nsec = (micros % 1000000) * 1000;
    nanosleep(&span, NULL);
}

pid_t spawnShell(const char* command) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with default signal handling, nothing blocked, in a
    // group of its own so that a time-out reaches its children too.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char shell[] = "sh";
    char option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(command), NULL};
    pid_t pid = -1;
    int error = posix_spawn(&pid, "/bin/sh", NULL, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    return error == 0 ? pid : -1;
}

// The exit status, or -1 when the child was killed or could not be waited for.
int statusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

int sy_system(const char* command, int timeoutSeconds) {
    if (command == NULL) return -1;
    int answered = 0;
    hostsim::SystemResponder responder = hostsim::systemResponder();
    if (responder != NULL && responder(command, &answered)) return answered;
    pid_t pid = spawnShell(command);
    if (pid < 0) return -1;

    long long limit = static_cast<long long>(timeoutSeconds) * 1000000LL;
    long long deadline = monotonicMicros() + limit;
    long poll = kPollFirstMicros;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return statusOf(status);
        if (done < 0 && errno != EINTR) return -1;
        if (timeoutSeconds > 0 && monotonicMicros() >= deadline) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        pause(poll);
        if (poll < kPollMaxMicros) poll *= 2;
    }
}
