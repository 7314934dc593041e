// KyFile: the host framework's POSIX file. Closed by close() or destruction.
#ifndef TORVANE_PLATFORM_KYFILE_H
#define TORVANE_PLATFORM_KYFILE_H

#include <stdio.h>

#include <string>

#include "platform/types.h"

class KyFile {
public:
    enum {
        modeRead = 0x01,
        modeWrite = 0x02,
        modeAppend = 0x04,
        modeTruncate = 0x40
    };

    KyFile();
    ~KyFile();

    bool open(const char* path, int mode = modeRead);
    // Counts done; -1 when the file is not open.
    int read(void* buffer, u32 size);
    int write(const void* buffer, u32 size);
    // Length in bytes; -1 when the file is not open.
    INT64 getLength();
    FILE* getFileHandle() const { return m_pFile; }
    // Flushes the stream and asks the device to store the data; true on success.
    bool sync();
    void close();

    // The next line of the stream without its line end; empty when none.
    static std::string ReadOneLine(FILE* stream);

private:
    KyFile(const KyFile&);
    KyFile& operator=(const KyFile&);
    FILE* m_pFile;
};

#endif
