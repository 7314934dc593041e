// KyFile: POSIX file I/O behind a FILE stream. Modes: modeRead reads;
// modeWrite|modeTruncate (0x42) writes a file from scratch; modeAppend writes
// at its end; modeWrite alone reads and writes in place without truncating.
// Every writing mode creates a missing file. Only a regular file is opened,
// without waiting: a FIFO, a folder or a device at the name fails as a
// missing file does (unless a test asks for a plain host's opens,
// hostsim::setPlainFileOpens). Descriptors are close-on-exec, so shell
// commands started meanwhile do not inherit them.
#include "platform/KyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RegularFileOpen.h"

namespace {

const mode_t kCreateMode = 0666;

}  // namespace

KyFile::KyFile() : m_pFile(NULL) {}

KyFile::~KyFile() { close(); }

bool KyFile::open(const char* path, int mode) {
    close();
    if (path == NULL) return false;
    bool reading = (mode & modeRead) != 0;
    int flags = O_CLOEXEC;
    const char* streamMode;
    if (mode & modeTruncate) {
        flags |= (reading ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        streamMode = reading ? "w+b" : "wb";
    } else if (mode & modeAppend) {
        flags |= (reading ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        streamMode = reading ? "a+b" : "ab";
    } else if (mode & modeWrite) {
        // Write alone: read and write in place, keeping what is there.
        flags |= O_RDWR | O_CREAT;
        streamMode = "r+b";
    } else if (reading) {
        flags |= O_RDONLY;
        streamMode = "rb";
    } else {
        return false;
    }

    int fd = hostsim::plainFileOpens() ? ::open(path, flags, kCreateMode)
                                       : hostsim::openRegularFile(path, flags, kCreateMode);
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
