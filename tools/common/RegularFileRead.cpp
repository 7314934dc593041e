// RegularFileRead: the open without waiting, checked on the descriptor.
#include "common/RegularFileRead.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

const char kNotRegularFile[] = "not a regular file";

namespace {

int refuse(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return -1;
}

}  // namespace

int openRegularFile(const std::string& path, std::string* reason, bool* missing) {
    if (missing) *missing = false;
    struct stat st;
    // Checked by name first, so a socket or a device is named as not a
    // regular file rather than by the reason its open fails with.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(reason, kNotRegularFile);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return refuse(reason, strerror(errno));
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(reason, kNotRegularFile);
    }
    return fd;
}

bool readRegularFile(const std::string& path, std::string& text, std::string* error) {
    text.clear();
    const int fd = openRegularFile(path, error);
    if (fd < 0) return false;
    char buffer[16 * 1024];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
    const int readError = n < 0 ? errno : 0;
    close(fd);
    if (readError == 0) return true;
    if (error) *error = strerror(readError);
    return false;
}
