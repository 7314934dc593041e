// Opens of regular files only, checked on the opened file itself.
#include "RegularFileOpen.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hostsim.h"

namespace {

int g_nPlainFileOpens = 0;

}  // namespace

namespace hostsim {

void setPlainFileOpens(bool on) { __atomic_store_n(&g_nPlainFileOpens, on ? 1 : 0, __ATOMIC_RELEASE); }

bool plainFileOpens() { return __atomic_load_n(&g_nPlainFileOpens, __ATOMIC_ACQUIRE) != 0; }

int openRegularFile(const char* path, int flags, mode_t mode) {
    // Not waiting is asked of the open only: a FIFO would block it until a
    // peer opens the other end. A writing open truncates only what it may:
    // a folder refuses, a FIFO or device has nothing to lose.
    int fd = open(path, flags | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE* openRegularStream(const char* path) {
    int fd = openRegularFile(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return NULL;
    FILE* stream = fdopen(fd, "rb");
    if (stream == NULL) close(fd);
    return stream;
}

}  // namespace hostsim
