// StagedFile: writes a file as a whole without ever leaving it half written.
// The data go to "<name>.tmp" in the same folder (so the factory reset's
// "sensor*" pattern also removes a leftover of a scheme file); commit()
// flushes that file to the device and renames it over the name. Until the
// rename succeeds the old file stays as it was; an uncommitted temporary is
// removed when the object is destroyed. One staged write runs at a time in
// the process (from open to commit or destruction), so writers of the same
// name never share its temporary.
#ifndef TORVANE_STORAGE_STAGEDFILE_H
#define TORVANE_STORAGE_STAGEDFILE_H

#include <string>

#include "platform/KyFile.h"

class StagedFile {
public:
    StagedFile();
    ~StagedFile();

    // Opens the temporary file of path with mode (the KyFile modes); true on
    // success. A stale temporary of the same name is removed first.
    bool open(const char* path, int mode);
    // Count written, as KyFile::write reports it (-1 when not open).
    int write(const void* data, u32 size);
    // Flushes the temporary file to the device, closes it and renames it onto
    // the path; true on success. On failure the temporary is removed.
    bool commit();

private:
    StagedFile(const StagedFile&);
    StagedFile& operator=(const StagedFile&);
    void discard();
    void release();

    KyFile m_objFile;
    std::string m_strPath;
    std::string m_strTempPath;
    bool m_bOpen;
    bool m_bStaging;  // holds the process-wide staging lock
};

#endif
