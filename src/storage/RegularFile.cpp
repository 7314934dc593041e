// RegularFile: reading a regular file without ever waiting on its open.
#include "storage/RegularFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diag/Trace.h"

// -1 marks "not open", since 0 is a valid descriptor.
RegularFile::RegularFile() : m_nFd(-1) {}

RegularFile::~RegularFile() { close(); }

bool RegularFile::open(const char* path) {
    close();
    if (path == NULL) return false;
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    SNS_TRACE(fileRead(path, fd));
    if (fd < 0) return false;
    m_nFd = fd;
    return true;
}

INT64 RegularFile::getLength() const {
    struct stat info;
    if (m_nFd < 0 || fstat(m_nFd, &info) != 0) return -1;
    return static_cast<INT64>(info.st_size);
}

int RegularFile::read(void* buffer, u32 size) {
    if (m_nFd < 0) return -1;
    // The count is returned as an int: a request for 3000000000 bytes is cut to 2147483647.
    if (size > static_cast<u32>(INT_MAX)) size = static_cast<u32>(INT_MAX);
    char* pNext = static_cast<char*>(buffer);
    u32 nDone = 0;
    while (nDone < size) {
        ssize_t n = ::read(m_nFd, pNext + nDone, size - nDone);
        if (n < 0 && errno == EINTR) continue;
        // End of file (0) and an error both stop here, so an error on the first read returns 0,
        // not -1.
        if (n <= 0) break;
        nDone += static_cast<u32>(n);
    }
    return static_cast<int>(nDone);
}

void RegularFile::close() {
    if (m_nFd < 0) return;
    ::close(m_nFd);
    // Without this reset the destructor would close the same number again, perhaps another file's
    // by then.
    m_nFd = -1;
}
