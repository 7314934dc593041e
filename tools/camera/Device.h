// Device: the sample devices and the emulator's state folder on the PC.
//
// A sample device is a folder (device/<name>/ in the source tree, or
// share/torvane/device/<name>/ beside an installed command) holding the
// device's files at their device paths below mnt/ and hd1/, the ISP
// stand-in's configuration isp.conf and, optionally, host.ini, the host's
// side of the device:
//   [host]
//   channels=1,2      ; the channels the host starts, in order (default 1)
//
// The state folder is a working copy of a sample device made on first use;
// the emulator binds its mnt/<folder> trees onto /mnt/<folder> and its hd1
// tree onto /hd1, so the camera's flash (scheme files, version file, error
// log, debug switch file) persists there from one run to the next. A file
// named ".torvane-state" marks it; the prompt's history is kept in it too.
//
// Device.cpp finds and checks the devices, StateFolder.cpp makes the state
// folder and the copies.
#ifndef TORVANE_TOOLS_CAMERA_DEVICE_H
#define TORVANE_TOOLS_CAMERA_DEVICE_H

#include <map>
#include <string>
#include <vector>

namespace emudevice {

// The folder of the controllers' scheme files and version file, below a
// device tree's root (the library's "/mnt/mtd/code/config_file").
extern const char kSchemeFolder[];

// A device tree's files beside mnt/ and hd1/: the ISP stand-in's
// configuration and the host's side.
extern const char kIspConfig[];
extern const char kHostConfig[];

// What --device takes, for the commands' help.
extern const char kDeviceChoices[];

// The folder of the sample device `device`: the name of a sample device
// found beside the executable `exe` (installed) or in the source tree, else
// a path to a folder (a folder of the current folder also by its name alone,
// "foxnum" for ./foxnum). False with the reason, and how to name a folder,
// in *error.
bool find(const std::string& device, const std::string& exe, std::string& folder,
          std::string* error);

// Checks the files of a device tree below root (a sample device or a state
// folder): the machine information, the module configuration (with a module
// for this machine), every XML document of the sensor configuration, the
// ISP configuration and host.ini. False with the file at fault in *error.
bool check(const std::string& root, std::string* error);

// The channels host.ini lists (1 when there is no host.ini).
bool channels(const std::string& root, std::vector<int>& ids, std::string* error);

// Makes `state` a copy of the sample device when it does not exist yet, or
// afresh when fresh is set (only a folder marked as a state folder is ever
// removed). *created tells whether a copy was made.
bool prepareState(const std::string& device, const std::string& state, bool fresh, bool* created,
                  std::string* error);

// Inside the sandbox: a fresh copy of the device tree `root` (a sample device
// or a state folder, left untouched), made as a state folder is in a scratch
// folder of the sandbox's /tmp, with its files at their device paths in
// place of whatever was there. False with the reason in *error.
bool installCopy(const std::string& root, std::string* error);

// The running executable's path ("" when unknown), to find installed devices.
std::string executablePath();

// Device path -> folder of the state (or of any device tree) to bind there:
// each folder of its mnt/ and its hd1/ when it has one.
std::map<std::string, std::string> binds(const std::string& state);

}  // namespace emudevice

#endif
