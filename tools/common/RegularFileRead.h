// RegularFileRead: a device file read by the commands through one
// descriptor, opened only when its name holds a regular file. The open
// never waits (a FIFO with no writer would block it for good) and the type
// is checked on the opened file itself as well, so a FIFO, a socket, a
// device or a folder at the name is refused with the reason, never waited on.
#ifndef TORVANE_TOOLS_COMMON_REGULARFILEREAD_H
#define TORVANE_TOOLS_COMMON_REGULARFILEREAD_H

#include <string>

// The reason given for a name that does not hold a regular file.
extern const char kNotRegularFile[];

// A descriptor open for reading on the regular file at path (through a link
// too); -1 with the reason in *reason ("not a regular file", or the system's
// reason for the failed open, e.g. "Permission denied"). *missing, when
// given, tells whether nothing at all is at the name.
int openRegularFile(const std::string& path, std::string* reason, bool* missing = NULL);

// The whole of the regular file at path; false with the reason in *error.
bool readRegularFile(const std::string& path, std::string& text, std::string* error);

#endif
