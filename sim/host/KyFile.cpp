// KyFile: POSIX file I/O behind a FILE stream. Writing modes create a missing
// file; modeTruncate empties it, modeAppend writes at its end.
#include "platform/KyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const mode_t kCreateMode = 0666;

}  // namespace

KyFile::KyFile() : m_pFile(NULL) {}

KyFile::~KyFile() { close(); }

bool KyFile::open(const char* path, int mode) {
    close();
    if (path == NULL) return false;
    bool reading = (mode & modeRead) != 0;
    bool appending = (mode & modeAppend) != 0;
    bool writing = (mode & modeWrite) != 0 || appending;
    if (!reading && !writing) return false;

    int flags = O_CLOEXEC;
    const char* streamMode = "r";
    if (reading && writing) {
        flags |= O_RDWR;
        streamMode = appending ? "a+" : "r+";
    } else if (writing) {
        flags |= O_WRONLY;
        streamMode = appending ? "a" : "w";
    } else {
        flags |= O_RDONLY;
    }
    if (writing) flags |= O_CREAT;
    if (writing && (mode & modeTruncate) != 0) flags |= O_TRUNC;
    if (appending) flags |= O_APPEND;

    int fd = ::open(path, flags, kCreateMode);
    if (fd < 0) return false;
    m_pFile = fdopen(fd, streamMode);
    if (m_pFile == NULL) {
        ::close(fd);
        return false;
    }
    return true;
}

int KyFile::read(void* buffer, u32 size) {
    if (m_pFile == NULL) return -1;
    return static_cast<int>(fread(buffer, 1, size, m_pFile));
}

int KyFile::write(const void* buffer, u32 size) {
    if (m_pFile == NULL) return -1;
    return static_cast<int>(fwrite(buffer, 1, size, m_pFile));
}

INT64 KyFile::getLength() {
    if (m_pFile == NULL) return -1;
    fflush(m_pFile);
    struct stat info;
    if (fstat(fileno(m_pFile), &info) != 0) return -1;
    return static_cast<INT64>(info.st_size);
}

bool KyFile::sync() {
    if (m_pFile == NULL) return false;
    return fflush(m_pFile) == 0 && fsync(fileno(m_pFile)) == 0;
}

void KyFile::close() {
    if (m_pFile == NULL) return;
    fclose(m_pFile);
    m_pFile = NULL;
}

// A "\r\n" line end is removed whole.
std::string KyFile::ReadOneLine(FILE* stream) {
    std::string line;
    if (stream == NULL) return line;
    int c;
    while ((c = getc(stream)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    return line;
}
