// sandbox: builds the private root. Steps: the bind sources and the kept
// folders resolved to real paths; new mount namespace (plus a user namespace
// with identity uid/gid maps when not root), "/" made recursively private,
// the real /tmp opened, a fresh tmpfs over /tmp to stage the new root in (so
// the real /tmp is never written), the new root bound onto itself (a mount
// point, to become the namespace's root), every top-level entry of "/" recreated
// there (folders bound recursively, symlinks copied), fresh /tmp, /hd1 and
// /mnt/mtd, the binds, the kept folders bound back at their own paths (a
// source in the real /tmp reached through the descriptor opened before the
// staging tmpfs covered it), then the new root made the namespace's root.
#include "sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace sandbox {
namespace {

const char* const kStage = "/tmp";                 // staging tmpfs, over the real /tmp
const char* const kNewRoot = "/tmp/root";          // the private root on it
const char* const kFreshAreas[] = {"/tmp", "/hd1", "/mnt"};
const char* const kFreshMounts[] = {"/tmp", "/hd1", "/mnt/mtd"};
const char* const kCleanRoots[] = {"/mnt/mtd", "/hd1", "/tmp"};
// Paths that the private root replaces as a whole: a folder there cannot be
// kept at its own path (the areas themselves, and the device paths).
const char* const kReplacedWhole[] = {"/tmp", "/mnt"};
const char* const kReplacedTrees[] = {"/hd1", "/mnt/mtd"};

bool g_active = false;

bool fail(std::string* error, const std::string& text) {
    if (error) *error = "sandbox: " + text;
    return false;
}

bool failErrno(std::string* error, const std::string& what) {
    return fail(error, what + ": " + strerror(errno));
}

bool writeProcFile(const char* path, const std::string& content) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = close(fd) == 0 && ok;
    return ok;
}

int threadCount() {
    DIR* dir = opendir("/proc/self/task");
    if (dir == NULL) return 0;
    int count = 0;
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

const char* const kUsernsHint =
    "as an ordinary user the sandbox needs unprivileged user namespaces: enable them with "
    "'sysctl -w kernel.unprivileged_userns_clone=1' (Debian kernels) and "
    "'sysctl -w user.max_user_namespaces=15000' (and, where AppArmor restricts them, "
    "'sysctl -w kernel.apparmor_restrict_unprivileged_userns=0'), or run as root";

// A user namespace in which this process keeps its uid and gid and holds
// the capabilities to mount.
bool enterUserNamespace(std::string* error) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        int saved = errno;
        if (saved == EINVAL && threadCount() > 1)
            return fail(error, "the process already runs threads (a user-mode emulator starts "
                               "its own), so it cannot make a user namespace: enter the sandbox "
                               "before any thread starts, or start the process as root or under "
                               "'unshare --map-root-user'");
        errno = saved;
        return fail(error, std::string("cannot create a user namespace (") + strerror(saved) +
                               "); " + kUsernsHint);
    }
    char map[64];
    snprintf(map, sizeof(map), "%lu %lu 1\n", static_cast<unsigned long>(uid),
             static_cast<unsigned long>(uid));
    if (!writeProcFile("/proc/self/uid_map", map)) return failErrno(error, "writing uid_map");
    if (!writeProcFile("/proc/self/setgroups", "deny\n") && errno != ENOENT)
        return failErrno(error, "writing setgroups");
    snprintf(map, sizeof(map), "%lu %lu 1\n", static_cast<unsigned long>(gid),
             static_cast<unsigned long>(gid));
    if (!writeProcFile("/proc/self/gid_map", map)) return failErrno(error, "writing gid_map");
    return true;
}

// A process that may mount (root, or root of a user namespace made by a
// wrapper such as "unshare --map-root-user") needs only a mount namespace;
// that also works when it already runs threads (an emulator's own ones).
// Otherwise a user namespace gives the capability.
bool enterNamespaces(std::string* error) {
    if (unshare(CLONE_NEWNS) == 0) return true;
    if (errno != EPERM) return failErrno(error, "unshare(CLONE_NEWNS)");
    return enterUserNamespace(error);
}

bool isUnder(const std::string& path, const std::string& area) {
    return path == area || (path.size() > area.size() && path.compare(0, area.size(), area) == 0 &&
                            path[area.size()] == '/');
}

bool inFreshArea(const std::string& path) {
    for (size_t i = 0; i < sizeof(kFreshAreas) / sizeof(kFreshAreas[0]); ++i)
        if (isUnder(path, kFreshAreas[i])) return true;
    return false;
}

bool makeDirs(const std::string& path, std::string* error) {
    std::string::size_type slash = 0;
    while ((slash = path.find('/', slash + 1)) != std::string::npos) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return failErrno(error, "mkdir " + part);
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return failErrno(error, "mkdir " + path);
    return true;
}

bool mountTmpfs(const std::string& target, const char* mode, std::string* error) {
    std::string options = std::string("mode=") + mode;
    if (mount("torvane", target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return failErrno(error, "mounting tmpfs on " + target);
    return true;
}

bool bindInto(const std::string& source, const std::string& target, std::string* error) {
    if (mount(source.c_str(), target.c_str(), NULL, MS_BIND | MS_REC, NULL) != 0)
        return failErrno(error, "binding " + source + " on " + target);
    return true;
}

// Recreates one top-level entry of the real root inside the new root.
bool mirrorEntry(const char* name, std::string* error) {
    std::string source = std::string("/") + name;
    std::string target = std::string(kNewRoot) + "/" + name;
    struct stat info;
    if (lstat(source.c_str(), &info) != 0) return true;   // vanished meanwhile
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> link(PATH_MAX + 1);
        ssize_t length = readlink(source.c_str(), &link[0], PATH_MAX);
        if (length < 0) return failErrno(error, "readlink " + source);
        link[length] = '\0';
        if (symlink(&link[0], target.c_str()) != 0) return failErrno(error, "symlink " + target);
        return true;
    }
    if (S_ISDIR(info.st_mode)) {
        if (mkdir(target.c_str(), 0755) != 0) return failErrno(error, "mkdir " + target);
        return bindInto(source, target, error);
    }
    if (S_ISREG(info.st_mode)) {
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return failErrno(error, "creating " + target);
        close(fd);
        return bindInto(source, target, error);
    }
    return true;   // sockets and devices at the top level are left out
}

bool mirrorRoot(std::string* error) {
    DIR* dir = opendir("/");
    if (dir == NULL) return failErrno(error, "listing /");
    std::vector<std::string> names;
    errno = 0;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || inFreshArea("/" + name)) continue;
        names.push_back(name);
    }
    int saved = errno;
    closedir(dir);
    if (saved != 0) {
        errno = saved;
        return failErrno(error, "listing /");
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (!mirrorEntry(names[i].c_str(), error)) return false;
    return true;
}

// The real /tmp, opened in the new namespace before the staging tmpfs
// covers it, so that folders below it can still be bound from.
class RealTmp {
public:
    RealTmp() : m_fd(-1) {}
    ~RealTmp() {
        if (m_fd >= 0) close(m_fd);
    }
    bool open(std::string* error) {
        m_fd = ::open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
        return m_fd >= 0 || failErrno(error, "opening /tmp");
    }
    // A real path as it is reached once /tmp is covered.
    std::string reach(const std::string& path) const {
        if (m_fd < 0 || !isUnder(path, "/tmp")) return path;
        return "/proc/self/fd/" + std::to_string(m_fd) + path.substr(4);
    }

private:
    RealTmp(const RealTmp&);
    RealTmp& operator=(const RealTmp&);
    int m_fd;
};

bool overlaps(const std::string& a, const std::string& b) { return isUnder(a, b) || isUnder(b, a); }

bool keptCovers(const std::vector<std::string>& kept, const std::string& path) {
    for (size_t i = 0; i < kept.size(); ++i)
        if (isUnder(path, kept[i])) return true;
    return false;
}

// The real path of an existing folder.
bool realFolder(const std::string& path, std::string& real) {
    char resolved[PATH_MAX];
    struct stat info;
    if (realpath(path.c_str(), resolved) == NULL || stat(resolved, &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return false;
    real = resolved;
    return true;
}

// Why the real folder `path` cannot be kept at its own path, or "".
std::string keepProblem(const std::string& path, const Options::Binds& binds) {
    for (size_t i = 0; i < sizeof(kReplacedWhole) / sizeof(kReplacedWhole[0]); ++i)
        if (path == kReplacedWhole[i]) return "is a folder that the sandbox replaces";
    for (size_t i = 0; i < sizeof(kReplacedTrees) / sizeof(kReplacedTrees[0]); ++i)
        if (isUnder(path, kReplacedTrees[i]))
            return std::string("lies at the device path ") + kReplacedTrees[i];
    for (Options::Binds::const_iterator it = binds.begin(); it != binds.end(); ++it)
        if (overlaps(path, it->first)) return "overlaps the device path " + it->first;
    return "";
}

// The folders to bind back at their own paths: the named ones (each must be
// a folder that can be kept) and the working directory and the executable's
// folder (when they can be), outermost only, in path order.
bool keptFolders(const Options& options, const Options::Binds& binds, const std::string& workDir,
                 std::vector<std::string>& kept, std::string* error) {
    std::vector<std::string> wanted;
    for (size_t i = 0; i < options.keep.size(); ++i) {
        std::string real;
        if (!realFolder(options.keep[i], real))
            return fail(error, "folder to keep " + options.keep[i] + " is not a folder");
        std::string problem = keepProblem(real, binds);
        if (!problem.empty()) return fail(error, "folder to keep " + real + " " + problem);
        wanted.push_back(real);
    }
    std::string exeFolder;
    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length > 0) {
        exe[length] = '\0';
        exeFolder = exe;
        exeFolder.erase(exeFolder.rfind('/'));
    }
    const std::string automatic[] = {workDir, exeFolder};
    for (size_t i = 0; i < 2; ++i) {
        std::string real;
        if (!automatic[i].empty() && realFolder(automatic[i], real) && keepProblem(real, binds).empty())
            wanted.push_back(real);
    }
    std::sort(wanted.begin(), wanted.end());
    kept.clear();
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (!inFreshArea(wanted[i])) continue;   // visible anyway
        if (keptCovers(kept, wanted[i])) continue;   // an ancestor sorts first
        kept.push_back(wanted[i]);
    }
    return true;
}

// Checks the bind targets and resolves their sources to real paths.
bool resolveBinds(const Options& options, Options::Binds& binds, std::string* error) {
    for (Options::Binds::const_iterator it = options.binds.begin(); it != options.binds.end();
         ++it) {
        if (it->first.empty() || it->first[0] != '/' || !inFreshArea(it->first) ||
            it->first.find("/..") != std::string::npos || it->first == "/mnt")
            return fail(error, "bind target " + it->first +
                                   " must be a path below /mnt, or /hd1, /tmp or below them");
        std::string real;
        if (!realFolder(it->second, real))
            return fail(error, "bind source " + it->second + " is not a folder");
        binds[it->first] = real;
    }
    return true;
}

bool buildDeviceAreas(const Options::Binds& binds, bool readOnly, const RealTmp& realTmp, std::string* error) {
    const std::string root = kNewRoot;
    if (!makeDirs(root + "/mnt", error)) return false;
    for (size_t i = 0; i < sizeof(kFreshMounts) / sizeof(kFreshMounts[0]); ++i) {
        std::string path = kFreshMounts[i];
        if (!makeDirs(root + path, error)) return false;
        if (binds.count(path)) continue;
        if (!mountTmpfs(root + path, path == "/tmp" ? "1777" : "0755", error)) return false;
    }
    // Binds in path order, so a bind below another lands inside it.
    for (Options::Binds::const_iterator it = binds.begin(); it != binds.end(); ++it) {
        if (!makeDirs(root + it->first, error)) return false;
        if (!bindInto(realTmp.reach(it->second), root + it->first, error)) return false;
        if (readOnly &&
            mount(NULL, (root + it->first).c_str(), NULL, MS_REMOUNT | MS_BIND | MS_RDONLY, NULL) != 0)
            return failErrno(error, "making " + it->first + " read-only");
    }
    return true;
}

// Each kept folder at its own path; the folders leading to it are made in
// the fresh area, never in the real folder (no kept folder lies in another).
bool bindKept(const std::vector<std::string>& kept, const RealTmp& realTmp, std::string* error) {
    for (size_t i = 0; i < kept.size(); ++i) {
        std::string target = std::string(kNewRoot) + kept[i];
        if (!makeDirs(target, error)) return false;
        if (!bindInto(realTmp.reach(kept[i]), target, error)) return false;
    }
    return true;
}


int removeEntry(const char* path, const struct stat*, int type, struct FTW* where) {
    if (where->level == 0) return 0;   // the mount point itself stays
    if (type == FTW_DP || type == FTW_D)
        rmdir(path);
    else
        unlink(path);
    return 0;
}

}  // namespace

bool enter(const Options& options, std::string* error) {
    if (g_active) return true;
    char cwd[PATH_MAX];
    std::string workDir = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    Options::Binds binds;
    std::vector<std::string> kept;
    if (!resolveBinds(options, binds, error)) return false;
    if (!keptFolders(options, binds, workDir, kept, error)) return false;

    if (!enterNamespaces(error)) return false;
    // From here on every mount happens in the private namespace only.
    if (mount(NULL, "/", NULL, MS_REC | MS_PRIVATE, NULL) != 0)
        return failErrno(error, "making / private");
    {
        RealTmp realTmp;
        if (!realTmp.open(error)) return false;
        if (!mountTmpfs(kStage, "0755", error)) return false;
        if (mkdir(kNewRoot, 0755) != 0) return failErrno(error, std::string("mkdir ") + kNewRoot);
        // A mount of its own: it becomes the root of the namespace.
        if (!bindInto(kNewRoot, kNewRoot, error)) return false;
        if (!mirrorRoot(error)) return false;
        if (!buildDeviceAreas(binds, options.readOnlyBinds, realTmp, error)) return false;
        if (!bindKept(kept, realTmp, error)) return false;
    }

    // The new root becomes the namespace's root and the old one is detached
    // (rather than a chroot, in which no user namespace could be made, so a
    // process started inside could not enter a sandbox of its own).
    if (chdir(kNewRoot) != 0) return failErrno(error, std::string("chdir ") + kNewRoot);
    if (syscall(SYS_pivot_root, ".", ".") != 0) return failErrno(error, "pivot_root");
    if (umount2(".", MNT_DETACH) != 0) return failErrno(error, "detaching the old root");
    if ((inFreshArea(workDir) && !keptCovers(kept, workDir)) || chdir(workDir.c_str()) != 0) {
        if (chdir("/") != 0) return failErrno(error, "chdir /");
    }
    g_active = true;
    return true;
}

void clean() {
    if (!g_active) return;
    for (size_t i = 0; i < sizeof(kCleanRoots) / sizeof(kCleanRoots[0]); ++i)
        nftw(kCleanRoots[i], &removeEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

bool active() { return g_active; }

}  // namespace sandbox
