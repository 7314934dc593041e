// FileWatch: inotify on the folders of the watched files, and the quiet
// time that joins a burst of writes into one change.
#include "web/FileWatch.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

namespace {

// A change is acted on once the files have been quiet this long, or at the
// latest after kLongest of writes that go on and on.
const int kQuietMs = 300;
const std::chrono::milliseconds kLongest(3000);

const uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                         IN_MOVED_TO | IN_ATTRIB;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

FileWatch::FileWatch() : m_nInotify(-1), m_nWake{-1, -1} {}

FileWatch::~FileWatch() { stop(); }

bool FileWatch::watch(const std::vector<std::string>& files, std::string* error) {
    for (const std::string& file : files) {
        const std::string folder = folderOf(file);
        int wd = inotify_add_watch(m_nInotify, folder.c_str(), kEvents);
        if (wd < 0) {
            if (error) *error = "cannot watch " + folder + ": " + strerror(errno);
            return false;
        }
        m_names[wd].insert(nameOf(file));
    }
    return true;
}

bool FileWatch::start(const std::vector<std::string>& files, Handler handler, std::string* error) {
    m_nInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nInotify < 0 || pipe2(m_nWake, O_CLOEXEC) != 0) {
        *error = std::string("cannot watch the device files: ") + strerror(errno);
        stop();
        return false;
    }
    if (!watch(files, error)) {
        stop();
        return false;
    }
    m_handler = handler;
    m_thread = std::thread([this] { run(); });
    return true;
}

void FileWatch::stop() {
    if (m_nWake[1] >= 0) {
        char wake = 0;
        ssize_t n = write(m_nWake[1], &wake, 1);
        (void)n;
    }
    if (m_thread.joinable()) m_thread.join();
    for (int* fd : {&m_nInotify, &m_nWake[0], &m_nWake[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    m_names.clear();
}

bool FileWatch::relevant(int wd, const std::string& name) const {
    auto it = m_names.find(wd);
    return it != m_names.end() && (name.empty() || it->second.count(name) > 0);
}

void FileWatch::run() {
    alignas(inotify_event) char buffer[16 * 1024];
    bool changed = false;
    std::chrono::steady_clock::time_point first;
    for (;;) {
        pollfd fds[2] = {{m_nWake[0], POLLIN, 0}, {m_nInotify, POLLIN, 0}};
        int ready = poll(fds, 2, changed ? kQuietMs : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[0].revents != 0) return;
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(m_nInotify, buffer, sizeof(buffer));
            for (ssize_t at = 0; n > 0 && at < n;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
                std::string name = event->len > 0 ? event->name : "";
                // A lost event (the queue overflowed) may have been one of ours.
                if ((event->mask & IN_Q_OVERFLOW) || relevant(event->wd, name)) {
                    if (!changed) first = std::chrono::steady_clock::now();
                    changed = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (!changed || std::chrono::steady_clock::now() - first < kLongest) continue;
        }
        if (!changed) continue;
        changed = false;
        std::vector<std::string> files = m_handler();
        watch(files, NULL);   // a folder that cannot be watched keeps its old watch, if any
    }
}
