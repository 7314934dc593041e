// The stand-in's opens of files: only a regular file (through a link too) is
// opened, and the open never waits, so a FIFO, a folder or a device at a name
// fails as a missing file does, for reading and for writing.
#ifndef TORVANE_HOSTSIM_REGULARFILEOPEN_H
#define TORVANE_HOSTSIM_REGULARFILEOPEN_H

#include <stdio.h>
#include <sys/types.h>

namespace hostsim {

// open(path, flags, mode) of a regular file, in blocking mode once open; -1
// for anything else.
int openRegularFile(const char* path, int flags, mode_t mode);
// A read stream on the regular file path; NULL for anything else.
FILE* openRegularStream(const char* path);
// Whether KyFile opens as a plain host does (setPlainFileOpens).
bool plainFileOpens();

}  // namespace hostsim

#endif
