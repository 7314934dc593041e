// The state folder of the emulator: made from a sample device, kept from one
// run to the next, removed only when marked; and the fresh copy of a device
// tree at its device paths in the sandbox. The PC's alone: the camera's probe
// never makes one (tools/probe/CameraProbe.cmake links Device.cpp only).
#include "camera/Device.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/RegularFileRead.h"

namespace fs = std::filesystem;

namespace emudevice {

namespace {

const char kStateMark[] = ".torvane-state";
// Folders of the camera's flash that a new state folder gets even when the
// sample device has no file in them.
const char* const kFlashFolders[] = {kSchemeFolder, "mnt/mtd/log", "mnt/mtd/sign"};
// What a state folder holds besides its mark and the history.
const char* const kDeviceEntries[] = {"mnt", "hd1", kIspConfig, kHostConfig};

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool isStateFolder(const std::string& folder) { return fs::exists(fs::path(folder) / kStateMark); }

// Copies the regular file `from` to `to` with its permissions, read through
// one descriptor (readRegularFile). The reason names the file.
bool copyFile(const fs::path& from, const fs::path& to, std::string* error) {
    const std::string cannot = "cannot copy " + from.string() + ": ";
    std::string text, reason;
    if (!readRegularFile(from.string(), text, &reason)) return fail(error, cannot + reason);
    std::ofstream out(to.string(), std::ios::binary);
    out << text;
    out.close();
    if (!out) return fail(error, cannot + "cannot write " + to.string());
    std::error_code code;
    const fs::perms perms = fs::status(from, code).permissions();
    if (!code) fs::permissions(to, perms & fs::perms::mask, code);
    return true;
}

// Folders deeper than this below a device tree's entry are taken for a loop
// of links (a device tree is a few folders deep).
const int kDeepestFolder = 32;

// Copies the file or folder `from` to `to`: folders and regular files, a
// link followed. Anything else stops the copy, named with the reason.
bool copyTree(const fs::path& from, const fs::path& to, std::string* error, int depth = 0) {
    std::error_code code;
    if (!fs::is_directory(from, code)) return copyFile(from, to, error);
    if (depth > kDeepestFolder)
        return fail(error, "cannot copy " + from.string() + ": folders too deep (a loop of links?)");
    fs::create_directories(to, code);
    if (code) return fail(error, "cannot create " + to.string() + ": " + code.message());
    for (fs::directory_iterator it(from, code), end; !code && it != end; it.increment(code))
        if (!copyTree(it->path(), to / it->path().filename(), error, depth + 1)) return false;
    if (code) return fail(error, "cannot read " + from.string() + ": " + code.message());
    return true;
}

// The copy of a sample device that makes `state` (a new folder) a state folder.
bool copyState(const std::string& device, const std::string& state, std::string* error) {
    std::error_code code;
    fs::create_directories(state, code);
    if (code) return fail(error, "cannot create " + state + ": " + code.message());
    for (const char* entry : kDeviceEntries) {
        fs::path from = fs::path(device) / entry;
        if (fs::exists(from) && !copyTree(from, fs::path(state) / entry, error)) return false;
    }
    for (const char* folder : kFlashFolders) fs::create_directories(fs::path(state) / folder, code);
    std::ofstream mark((fs::path(state) / kStateMark).string());
    mark << "state folder of torvane emu, copied from " << fs::absolute(device).string() << "\n";
    mark.close();
    if (!mark) return fail(error, "cannot write in " + state);
    return true;
}

}  // namespace

bool prepareState(const std::string& device, const std::string& state, bool fresh, bool* created,
                  std::string* error) {
    *created = false;
    std::error_code code;
    const bool existed = fs::exists(state);
    if (existed) {
        if (!isStateFolder(state) && !fs::is_empty(state, code))
            return fail(error, state + " is not a state folder of torvane emu (it has no " +
                                   kStateMark + "); give another --state");
        if (!fresh && isStateFolder(state)) return true;
    }
    if (!check(device, error)) return false;
    if (existed) {
        fs::remove_all(state, code);
        if (code) return fail(error, "cannot remove " + state + ": " + code.message());
    }
    // The outermost folder the copy makes (the state folder, or a parent
    // of it that is not there either).
    fs::path made = fs::absolute(state, code).lexically_normal();
    while (!existed && made.has_relative_path() && !fs::exists(made.parent_path(), code)) made = made.parent_path();
    if (!copyState(device, state, error)) {
        // Nothing half made is left: an empty folder given stays an empty
        // folder, a folder made for it goes, and the next run starts as
        // this one did.
        fs::remove_all(existed ? fs::path(state) : made, code);
        if (existed) fs::create_directory(state, code);
        return false;
    }
    *created = true;
    return true;
}

bool installCopy(const std::string& root, std::string* error) {
    const std::string scratch = "/tmp/torvane-device";
    bool created = false;
    if (!prepareState(root, scratch, true, &created, error)) return false;
    std::error_code code;
    for (const auto& bind : binds(scratch)) {
        for (fs::directory_iterator it(bind.first, code), end; !code && it != end; it.increment(code))
            fs::remove_all(it->path(), code);
        fs::copy(bind.second, bind.first, fs::copy_options::recursive | fs::copy_options::overwrite_existing, code);
        if (code) return fail(error, "cannot copy " + bind.second + " to " + bind.first + ": " + code.message());
    }
    return true;
}

}  // namespace emudevice
