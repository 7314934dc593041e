// Device: finding and checking sample devices (the state folder is
// StateFolder.cpp's). Through the C library's calls alone (common/Paths):
// the camera's probe links this file.
#include "camera/Device.h"

#include <limits.h>
#include <strings.h>
#include <unistd.h>

#include <sstream>

#include <ini.h>
#include <tinyxml.h>

#include "common/Paths.h"
#include "common/RegularFileRead.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"

namespace emudevice {

const char kSchemeFolder[] = "mnt/mtd/code/config_file";
const char kIspConfig[] = "isp.conf";
const char kHostConfig[] = "host.ini";
const char kDeviceChoices[] = "camera, lpr, dome, thermal, or a folder (one of the current folder also by its name)";

namespace {

const char kMachineInfo[] = "mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "hd1/moduleConfig/moduleConfig.xml";
const char kSensorConfig[] = "hd1/moduleConfig/sensorConfig";
const char kStyleFolder[] = "hd1/moduleConfig/sensorConfig/style";

// Returns false so that a caller can report and leave in one statement; error may be null when the
// reason is not wanted.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::string at(const std::string& root, const char* file) { return paths::join(root, file); }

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

// Whether a file's name ends in ".xml" after a stem ("a.xml", not ".xml").
bool isXmlName(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    return dot != std::string::npos && dot != 0 && name.compare(dot, std::string::npos, ".xml") == 0;
}

// The walk of checkSensorConfig below `folder`: each XML document that is
// not a folder read and checked, in the order the system lists them, each
// folder (not a link to one) entered after its own name. A folder that
// cannot be read ends the walk (*ended), as it stops the iteration of a
// folder tree. *styles tells whether a document of the style folder was seen.
bool checkXmlTree(const std::string& folder, const std::string& styleFolder, bool* styles, bool* ended,
                  std::string* error) {
    std::vector<std::string> names;
    const bool whole = paths::list(folder, names);
    for (const std::string& name : names) {
        const std::string path = paths::join(folder, name);
        if (!paths::isFolder(path) && isXmlName(name)) {
            if (!readable(path, true, error) || !checkXml(path, error)) return false;
            if (folder == styleFolder) *styles = true;
        }
        if (paths::isRealFolder(path) && !checkXmlTree(path, styleFolder, styles, ended, error)) return false;
        if (*ended) return true;
    }
    if (!whole) *ended = true;
    return true;
}

bool checkSensorConfig(const std::string& root, std::string* error) {
    bool styles = false, ended = false;
    const std::string styleFolder = at(root, kStyleFolder);
    if (!checkXmlTree(at(root, kSensorConfig), styleFolder, &styles, &ended, error)) return false;
    if (!styles) return fail(error, styleFolder + ": no style document");
    return true;
}

// What takeHostField() gathers; ini_parse() hands it through as a plain pointer. The problem text
// explains a refused line and stays empty for a plain syntax error.
struct HostRead {
    std::vector<int> ids;
    std::string problem;
};

// Called by ini_parse() for each name and value. Returning 1 accepts the line, so other sections
// and names pass unread; returning 0 makes ini_parse() report the line as an error.
int takeHostField(void* user, const char* section, const char* name, const char* value) {
    HostRead& read = *static_cast<HostRead*>(user);
    if (strcasecmp(section, "host") != 0 || strcasecmp(name, "channels") != 0) return 1;
    // Drops the default channel that channels() put in, or the list of an earlier channels line.
    read.ids.clear();
    std::string list = value;
    // Commas become spaces so that the stream splits the list: 1,2 and 1, 2 both give channels 1
    // and 2.
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream in(list);
    std::string word;
    while (in >> word) {
        char* end = NULL;
        long id = strtol(word.c_str(), &end, 10);
        // Refuses 2x, where the conversion stops at the x, and 0 or 9, which are out of range.
        if (*end != '\0' || id < 1 || id > 8) {
            read.problem = "channels must be numbers 1 to 8, e.g. channels=1,2";
            return 0;
        }
        read.ids.push_back(static_cast<int>(id));
    }
    if (read.ids.empty()) read.problem = "channels lists no channel";
    return read.ids.empty() ? 0 : 1;
}

}  // namespace

bool find(const std::string& device, const std::string& exe, std::string& folder,
          std::string* error) {
    if (device.empty()) return fail(error, "no sample device named: give a sample device's name or a folder");
    // A name without a folder in it is a sample device's name first.
    const bool path = device.find('/') != std::string::npos || device == "." || device == "..";
    std::vector<std::string> places;
    if (!exe.empty())
        places.push_back(paths::join(paths::parent(exe), TORVANE_DEVICE_FROM_BIN));
    places.push_back(TORVANE_SOURCE_DEVICES);
    if (!path)
        for (const std::string& place : places)
            if (paths::isFolder(paths::join(place, device))) {
                folder = paths::join(place, device);
                return true;
            }
    // Else a folder, also one of the current folder named without "./".
    if (paths::isFolder(device)) {
        folder = device;
        return true;
    }
    if (paths::exists(device)) return fail(error, device + ": not a folder");
    if (path) return fail(error, "no sample device at " + device + ": no such folder");
    std::string names;
    for (const std::string& place : places) {
        std::vector<std::string> entries;
        paths::list(place, entries);
        for (const std::string& entry : entries)
            if (paths::isFolder(paths::join(place, entry))) names += " " + entry;
    }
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
    if (paths::exists(isp)) {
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
    if (!paths::exists(path)) {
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

std::string executablePath() {
    char path[PATH_MAX];
    // readlink() adds no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    return path;
}

std::map<std::string, std::string> binds(const std::string& state) {
    std::map<std::string, std::string> result;
    const std::string mnt = paths::join(state, "mnt");
    std::vector<std::string> names;
    paths::list(mnt, names);
    for (const std::string& name : names)
        if (paths::isFolder(paths::join(mnt, name))) result["/mnt/" + name] = paths::join(mnt, name);
    const std::string hd1 = paths::join(state, "hd1");
    if (paths::isFolder(hd1)) result["/hd1"] = hd1;
    return result;
}

}  // namespace emudevice
