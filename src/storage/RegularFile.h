// RegularFile: a file opened for reading only when its name holds a regular
// file. The open never waits (a FIFO with no writer would block it for good)
// and the type is checked on the opened file itself, so nothing put at the
// name between a check and the open is read: a FIFO, a folder or a device
// fails to open, as a missing file does.
#ifndef TORVANE_STORAGE_REGULARFILE_H
#define TORVANE_STORAGE_REGULARFILE_H

#include "platform/types.h"

class RegularFile {
public:
    RegularFile();
    ~RegularFile();

    // True when path holds a regular file (through a link too) that could be
    // opened for reading.
    bool open(const char* path);
    // Length in bytes; -1 when not open.
    INT64 getLength() const;
    // Reads up to size bytes, less only at the end of the file or on an
    // error: the count read, -1 when not open.
    int read(void* buffer, u32 size);
    void close();

private:
    RegularFile(const RegularFile&);
    RegularFile& operator=(const RegularFile&);
    int m_nFd;
};

#endif
