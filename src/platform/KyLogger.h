// KyLogger: the host framework's log file writer. Records are appended to the
// file; past the size limit the file is rotated, keeping a number of files.
#ifndef TORVANE_PLATFORM_KYLOGGER_H
#define TORVANE_PLATFORM_KYLOGGER_H

#include <string>

class KyLogger {
public:
    KyLogger();
    ~KyLogger();
    // sizeLimit in bytes; fileCount files are kept (path, path.1, ...).
    bool init(const std::string& path, int sizeLimit, int fileCount);
    // One record: a line "tag text" (the text keeps its own line end).
    bool writeLog(const std::string& tag, const std::string& text);

private:
    std::string m_strPath;
    int m_nSizeLimit;
    int m_nFileCount;
};

#endif
