// Device: finding and checking sample devices, and the state folder.
#include "camera/Device.h"

#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <ini.h>
#include <tinyxml.h>

#include "common/RegularFileRead.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"

namespace fs = std::filesystem;

namespace emudevice {

const char kSchemeFolder[] = "mnt/mtd/code/config_file";
const char kDeviceChoices[] = "camera, lpr, dome, thermal, or a folder (one of the current folder also by its name)";

namespace {

const char kMachineInfo[] = "mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "hd1/moduleConfig/moduleConfig.xml";
const char kSensorConfig[] = "hd1/moduleConfig/sensorConfig";
const char kStyleFolder[] = "hd1/moduleConfig/sensorConfig/style";
const char kIspConfig[] = "isp.conf";
const char kHostConfig[] = "host.ini";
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

std::string at(const std::string& root, const char* file) { return (fs::path(root) / file).string(); }

// A device file the camera reads must be a regular file it can read; one
// that is not there is "missing" when it is required, else passed.
bool readable(const std::string& path, bool required, std::string* error) {
    std::string reason;
    bool missing = false;
    const int fd = openRegularFile(path, &reason, &missing);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (missing && !required) return true;
    return fail(error, path + ": " + (missing ? "missing" : reason));
}

bool checkXml(const std::string& path, std::string* error) {
    TiXmlDocument document;
    if (document.LoadFile(path.c_str())) return true;
    std::ostringstream text;
    text << path << ": line " << document.ErrorRow() << ": " << document.ErrorDesc();
    return fail(error, text.str());
}

bool checkMachine(const std::string& root, MachineInfo& info, std::string* error) {
    std::string path = at(root, kMachineInfo);
    if (!readable(path, true, error)) return false;
    if (!SystemInfoParser::parseMachineInfo(path, info))
        return fail(error, path + ": not a machine information file ([machine] deviceType=N ...)");
    return true;
}

bool checkModules(const std::string& root, const MachineInfo& info, std::string* error) {
    std::string path = at(root, kModuleConfig);
    if (!readable(path, true, error)) return false;
    if (!checkXml(path, error)) return false;
    std::vector<ModuleConfigure> modules;
    if (!ModuleConfigureParser::parse(path, info.getHardwareModel(), info.getHardwareCode(), modules))
        return fail(error, path + ": not a module configuration (<moduleConfig><module id=...>)");
    if (modules.empty())
        return fail(error, path + ": no module for hardware model " + info.getHardwareModel() +
                               ", code " + info.getHardwareCode());
    return true;
}

bool checkSensorConfig(const std::string& root, std::string* error) {
    std::error_code code;
    bool styles = false;
    for (fs::recursive_directory_iterator it(at(root, kSensorConfig), code), end; !code && it != end;
         it.increment(code)) {
        std::error_code entry;
        if (it->is_directory(entry) || it->path().extension() != ".xml") continue;
        if (!readable(it->path().string(), true, error) || !checkXml(it->path().string(), error)) return false;
        if (it->path().parent_path() == fs::path(at(root, kStyleFolder))) styles = true;
    }
    if (!styles) return fail(error, at(root, kStyleFolder) + ": no style document");
    return true;
}

struct HostRead {
    std::vector<int> ids;
    std::string problem;
};

int takeHostField(void* user, const char* section, const char* name, const char* value) {
    HostRead& read = *static_cast<HostRead*>(user);
    if (strcasecmp(section, "host") != 0 || strcasecmp(name, "channels") != 0) return 1;
    read.ids.clear();
    std::string list = value;
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream in(list);
    std::string word;
    while (in >> word) {
        char* end = NULL;
        long id = strtol(word.c_str(), &end, 10);
        if (*end != '\0' || id < 1 || id > 8) {
            read.problem = "channels must be numbers 1 to 8, e.g. channels=1,2";
            return 0;
        }
        read.ids.push_back(static_cast<int>(id));
    }
    if (read.ids.empty()) read.problem = "channels lists no channel";
    return read.ids.empty() ? 0 : 1;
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

bool find(const std::string& device, const std::string& exe, std::string& folder,
          std::string* error) {
    if (device.empty()) return fail(error, "no sample device named: give a sample device's name or a folder");
    // A name without a folder in it is a sample device's name first.
    const bool path = device.find('/') != std::string::npos || device == "." || device == "..";
    std::vector<fs::path> places;
    if (!exe.empty())
        places.push_back(fs::path(exe).parent_path() / TORVANE_DEVICE_FROM_BIN);
    places.push_back(TORVANE_SOURCE_DEVICES);
    std::error_code code;
    if (!path)
        for (const fs::path& place : places)
            if (fs::is_directory(place / device, code)) {
                folder = (place / device).string();
                return true;
            }
    // Else a folder, also one of the current folder named without "./".
    if (fs::is_directory(device, code)) {
        folder = device;
        return true;
    }
    if (fs::exists(device, code)) return fail(error, device + ": not a folder");
    if (path) return fail(error, "no sample device at " + device + ": no such folder");
    std::string names;
    for (const fs::path& place : places)
        for (fs::directory_iterator it(place, code), end; !code && it != end; it.increment(code))
            if (it->is_directory()) names += " " + it->path().filename().string();
    return fail(error, "no sample device or folder \"" + device + "\"; the sample devices are:" +
                           (names.empty() ? " (none found)" : names) +
                           "; a folder is named by its path, e.g. ./" + device + " or /path/to/" + device);
}

bool check(const std::string& root, std::string* error) {
    MachineInfo info;
    if (!checkMachine(root, info, error) || !checkModules(root, info, error) ||
        !checkSensorConfig(root, error))
        return false;
    std::string isp = at(root, kIspConfig);
    if (!readable(isp, false, error) || !readable(at(root, kHostConfig), false, error)) return false;
    if (fs::exists(isp)) {
        std::string problem;
        bool ok = ispsim::loadConfig(isp, &problem);
        ispsim::reset();
        // The ISP stand-in's reason names the file (and the line) itself.
        if (!ok) return fail(error, problem);
    }
    std::vector<int> ids;
    return channels(root, ids, error);
}

bool channels(const std::string& root, std::vector<int>& ids, std::string* error) {
    std::string path = at(root, kHostConfig);
    if (!fs::exists(path)) {
        ids.assign(1, 1);
        return true;
    }
    HostRead read;
    read.ids.assign(1, 1);
    int line = ini_parse(path.c_str(), takeHostField, &read);
    if (line != 0)
        return fail(error, path + (line < 0 ? ": cannot be read"
                                            : ": line " + std::to_string(line) + ": " +
                                                  (read.problem.empty() ? "not INI" : read.problem)));
    ids = read.ids;
    return true;
}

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

std::string executablePath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    return path;
}

std::map<std::string, std::string> binds(const std::string& state) {
    std::map<std::string, std::string> result;
    std::error_code code;
    fs::path mnt = fs::path(state) / "mnt";
    for (fs::directory_iterator it(mnt, code), end; !code && it != end; it.increment(code))
        if (it->is_directory()) result["/mnt/" + it->path().filename().string()] = it->path().string();
    if (fs::is_directory(fs::path(state) / "hd1", code)) result["/hd1"] = (fs::path(state) / "hd1").string();
    return result;
}

}  // namespace emudevice
