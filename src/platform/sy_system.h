// sy_system: runs a shell command with a time-out.
#ifndef TORVANE_PLATFORM_SY_SYSTEM_H
#define TORVANE_PLATFORM_SY_SYSTEM_H

// Runs command with /bin/sh -c; kills it after timeoutSeconds. Returns the
// command's exit status, or -1 when it could not run or was killed.
int sy_system(const char* command, int timeoutSeconds);

#endif
