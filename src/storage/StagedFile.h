// StagedFile: writes a file as a whole without ever leaving it half written.
// The data go to "<name>.tmp" in the same folder (so the factory reset's
// "sensor*" pattern also removes a leftover of a scheme file), created
// afresh, so nothing is ever written through whatever stood at that name.
// commit() flushes and closes that file, renames it over the name and
// flushes the folder, so that the rename itself survives a power cut. Until
// the rename succeeds the old file stays as it was; an uncommitted temporary
// is removed when the object is destroyed. One staged write runs at a time
// in the process (from open to commit or destruction), so writers of the
// same name never share its temporary.
#ifndef TORVANE_STORAGE_STAGEDFILE_H
#define TORVANE_STORAGE_STAGEDFILE_H

#include <string>

#include "platform/KyFile.h"

class StagedFile {
public:
    StagedFile();
    ~StagedFile();

    // Creates the temporary file of path for a file written from scratch
    // (mode KyFile::modeWrite | KyFile::modeTruncate, the only mode staged);
    // true on success. A stale temporary of the same name is removed first.
    bool open(const char* path, int mode);
    // Writes size bytes: the count written, less than size when the device
    // refused the rest (-1 when not open).
    int write(const void* data, u32 size);
    // Flushes the temporary file to the device, closes it, renames it onto
    // the path and flushes the folder; true when all of that succeeded.
    // Before the rename a failure removes the temporary and the old file
    // stays; a folder that cannot be flushed after it leaves the new file in
    // place, but a power cut could still bring the old one back.
    bool commit();

private:
    StagedFile(const StagedFile&);
    StagedFile& operator=(const StagedFile&);
    bool store();
    void discard();
    void release();

    int m_nFd;
    std::string m_strPath;
    std::string m_strTempPath;
    bool m_bStaging;  // holds the process-wide staging lock
    std::string m_strTraced;  // what was written, while the thread traces
};

#endif
