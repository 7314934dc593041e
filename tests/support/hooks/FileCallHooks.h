// Hooks on the C library's file calls, for the tests of saves and reads:
// which files and folders were flushed to the device, a chosen call made to
// fail, a file that grows each time it is opened, and a change at a name
// just before it is opened. A test executable
// linked with them (torvane_filecalls) defines fsync, close and open itself,
// passing every call on to the C library, so the hooks see the calls of the
// library and of the stand-ins alike; other executables are untouched. The
// calls pass straight on until the first reset(), which starts the records;
// every hook is off until set and after each reset().
#ifndef TORVANE_TESTS_FILECALLHOOKS_H
#define TORVANE_TESTS_FILECALLHOOKS_H

#include <functional>
#include <string>
#include <vector>

namespace filecalls {

// Records started afresh, hooks off.
void reset();

// The paths flushed by fsync since reset(), in order (a folder's path for a
// folder).
std::vector<std::string> synced();
// Called with the path before each fsync is passed on.
void onSync(const std::function<void(const std::string&)>& observer);

enum Call { kFsync, kClose };
// Every `call` on a descriptor of path fails with EIO from now on (a close
// still closes the descriptor).
void failOn(Call call, const std::string& path);

// Each open of path by name first appends bytes to the file.
void growOnOpen(const std::string& path, const std::string& bytes);

// The next open of path by name first calls fn (once: an open that fn makes
// passes straight on), e.g. to put something else at the name between a
// check of it and its open.
void beforeNextOpen(const std::string& path, const std::function<void()>& fn);

}  // namespace filecalls

#endif
