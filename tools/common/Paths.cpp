// Paths: path arithmetic on the text, look-ups through stat and readdir.
#include "common/Paths.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paths {

std::string join(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    if (folder.empty() || folder[folder.size() - 1] == '/') return folder + name;
    return folder + "/" + name;
}

std::string parent(const std::string& path) {
    const std::string::size_type last = path.rfind('/');
    if (last == std::string::npos) return "";
    // Separators alone: the root, its own parent.
    if (path.find_first_not_of('/') == std::string::npos) return path;
    std::string::size_type end = last;
    while (end > 0 && path[end - 1] == '/') --end;
    // Only the root is left above the name.
    return end == 0 ? path.substr(0, 1) : path.substr(0, end);
}

std::string absoluteNormal(const std::string& path) {
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof(here)) == NULL) return path;
        absolute = join(here, path);
    }
    std::vector<std::string> names;
    std::string last;
    for (std::string::size_type start = 1; start <= absolute.size();) {
        std::string::size_type end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        last = absolute.substr(start, end - start);
        if (last == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!last.empty() && last != ".") {
            names.push_back(last);
        }
        start = end + 1;
    }
    std::string normal = "/";
    for (std::vector<std::string>::size_type i = 0; i < names.size(); ++i)
        normal += (i == 0 ? "" : "/") + names[i];
    if (!names.empty() && (last.empty() || last == "." || last == "..")) normal += "/";
    return normal;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool list(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == NULL) return false;
    errno = 0;
    while (const struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
        errno = 0;
    }
    const bool whole = errno == 0;
    closedir(dir);
    return whole;
}

}  // namespace paths
