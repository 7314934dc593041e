// Paths: the path arithmetic and the look-ups of folders that the commands
// need, through the C library's calls alone (stat, opendir and readdir,
// getcwd). The camera's probe links this code, and the C++ runtime's file
// system library and error codes lie above the oldest runtime it runs with;
// the results are those of std::filesystem's forms named beside each.
#ifndef TORVANE_TOOLS_COMMON_PATHS_H
#define TORVANE_TOOLS_COMMON_PATHS_H

#include <string>
#include <vector>

namespace paths {

// `name` below `folder` (path / name): name itself when it is absolute,
// else name after folder and a separator, none added after an empty folder
// or one that ends in '/'.
std::string join(const std::string& folder, const std::string& name);

// The path without its last name (path::parent_path): "/usr/bin" of
// "/usr/bin/torvane", "/" of "/torvane", "" of "torvane".
std::string parent(const std::string& path);

// The path made absolute against the current folder (absolute) and
// normalised (lexically_normal): one separator between names, no "." and
// no name followed by "..", a separator at the end when the path ended in
// one, ".", or "..". A relative path stays as it is when the current folder
// cannot be told.
std::string absoluteNormal(const std::string& path);

// Whether something is at path (through a link). A name that cannot be
// looked at (no search permission on a folder above it) counts as there, so
// that opening it tells why it cannot be read.
bool exists(const std::string& path);

// Whether a folder is at path (through a link); false when none can be seen.
bool isFolder(const std::string& path);

// Whether path names a folder itself, not a link to one (what a walk of a
// tree descends into).
bool isRealFolder(const std::string& path);

// The names in `folder`, in the order the system gives them, without "."
// and "..". False when the folder cannot be read to its end (names then
// holds those read before).
bool list(const std::string& folder, std::vector<std::string>& names);

}  // namespace paths

#endif
