// KyLogger: appends one line per record to its file, creating the folder if
// needed. A record that would take the file past the size limit first
// rotates it: path.(n-2) becomes path.(n-1), ..., path becomes path.1, so
// that n files are kept in all.
#include "platform/KyLogger.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace {

const mode_t kLogFileMode = 0644;
const mode_t kLogFolderMode = 0755;

// Every logger of the process shares one lock: many short-lived loggers write
// the same file, and a rotation must not interleave with an append.
std::mutex& logMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), kLogFolderMode);
}

std::string numbered(const std::string& path, int number) {
    char suffix[16];
    snprintf(suffix, sizeof(suffix), ".%d", number);
    return path + suffix;
}

void rotate(const std::string& path, int fileCount) {
    if (fileCount <= 1) {
        unlink(path.c_str());
        return;
    }
    unlink(numbered(path, fileCount - 1).c_str());
    for (int number = fileCount - 2; number >= 1; --number)
        rename(numbered(path, number).c_str(), numbered(path, number + 1).c_str());
    rename(path.c_str(), numbered(path, 1).c_str());
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

KyLogger::KyLogger() : m_nSizeLimit(0), m_nFileCount(0) {}

KyLogger::~KyLogger() {}

bool KyLogger::init(const std::string& path, int sizeLimit, int fileCount) {
    if (path.empty() || sizeLimit <= 0 || fileCount < 1) return false;
    m_strPath = path;
    m_nSizeLimit = sizeLimit;
    m_nFileCount = fileCount;
    return true;
}

bool KyLogger::writeLog(const std::string& tag, const std::string& text) {
    if (m_strPath.empty()) return false;
    std::string record = tag.empty() ? text : tag + " " + text;
    if (record.empty() || record[record.size() - 1] != '\n') record += '\n';

    std::lock_guard<std::mutex> lock(logMutex());
    struct stat info;
    if (stat(m_strPath.c_str(), &info) == 0 && info.st_size > 0 &&
        info.st_size + static_cast<off_t>(record.size()) > m_nSizeLimit)
        rotate(m_strPath, m_nFileCount);
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = open(m_strPath.c_str(), flags, kLogFileMode);
    // The folders are made only when they are missing: a record is one
    // open, not a mkdir per folder level first.
    if (fd < 0 && errno == ENOENT) {
        makeFolders(m_strPath);
        fd = open(m_strPath.c_str(), flags, kLogFileMode);
    }
    if (fd < 0) return false;
    bool written = writeAll(fd, record);
    return close(fd) == 0 && written;
}
