// The hooks of FileCallHooks.h: definitions of fsync, close, open and open64
// that record and steer the calls, then pass them on to the next definition
// (the sanitizers' or the C library's).
//
// open and open64 are both defined, each under its own name: the 64-bit
// offset switch would turn the declaration of open into one of open64.
#undef _FILE_OFFSET_BITS
#include "FileCallHooks.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

namespace {

typedef int (*FdCall)(int);
typedef int (*OpenCall)(const char*, int, ...);

template <typename T>
T next(const char* name) {
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

struct Hooks {
    std::mutex mutex;
    std::vector<std::string> synced;
    std::function<void(const std::string&)> observer;
    std::set<std::pair<filecalls::Call, std::string>> failing;
    std::string growPath;
    std::string growBytes;
    std::string beforeOpenPath;
    std::function<void()> beforeOpen;
};

Hooks& hooks() {
    static Hooks* h = new Hooks;
    return *h;
}

// Off until the first reset(): until then every call passes straight on,
// taking no lock (a child forked while another thread held it would wait on
// it for ever).
std::atomic<bool> g_active(false);

std::string pathOf(int fd) {
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool failing(filecalls::Call call, const std::string& path) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    return hooks().failing.count(std::make_pair(call, path)) != 0;
}

void grow(const char* path, OpenCall realOpen) {
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        if (path == NULL || hooks().growPath != path) return;
        bytes = hooks().growBytes;
    }
    int fd = realOpen(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    if (write(fd, bytes.data(), bytes.size()) < 0) perror("growing file");
    next<FdCall>("close")(fd);
}

// The one-shot hook of path, taken off before it runs.
void runBeforeOpen(const char* path) {
    std::function<void()> fn;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        if (path == NULL || !hooks().beforeOpen || hooks().beforeOpenPath != path) return;
        fn.swap(hooks().beforeOpen);
    }
    fn();
}

int openWith(OpenCall realOpen, const char* path, int flags, va_list args) {
    // A mode follows only where the open may create a file (O_TMPFILE holds
    // O_DIRECTORY's bit, which alone takes none).
    bool bMode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    mode_t mode = bMode ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if (g_active) {
        runBeforeOpen(path);
        grow(path, realOpen);
    }
    return realOpen(path, flags, mode);
}

}  // namespace

extern "C" int fsync(int fd) {
    static FdCall realFsync = next<FdCall>("fsync");
    if (!g_active) return realFsync(fd);
    std::string path = pathOf(fd);
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        hooks().synced.push_back(path);
        observer = hooks().observer;
    }
    if (observer) observer(path);
    if (failing(filecalls::kFsync, path)) {
        errno = EIO;
        return -1;
    }
    return realFsync(fd);
}

extern "C" int close(int fd) {
    static FdCall realClose = next<FdCall>("close");
    if (!g_active) return realClose(fd);
    bool fail = false;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        fail = !hooks().failing.empty();
    }
    if (fail) fail = failing(filecalls::kClose, pathOf(fd));
    int result = realClose(fd);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return result;
}

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    static OpenCall realOpen = next<OpenCall>("open");
    int fd = openWith(realOpen, path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    static OpenCall realOpen = next<OpenCall>("open64");
    int fd = openWith(realOpen, path, flags, args);
    va_end(args);
    return fd;
}

namespace filecalls {

void reset() {
    g_active = true;
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().synced.clear();
    hooks().observer = nullptr;
    hooks().failing.clear();
    hooks().growPath.clear();
    hooks().growBytes.clear();
    hooks().beforeOpenPath.clear();
    hooks().beforeOpen = nullptr;
}

std::vector<std::string> synced() {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    return hooks().synced;
}

void onSync(const std::function<void(const std::string&)>& observer) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().observer = observer;
}

void failOn(Call call, const std::string& path) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().failing.insert(std::make_pair(call, path));
}

void growOnOpen(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().growPath = path;
    hooks().growBytes = bytes;
}

void beforeNextOpen(const std::string& path, const std::function<void()>& fn) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().beforeOpenPath = path;
    hooks().beforeOpen = fn;
}

}  // namespace filecalls
