// The load test's host: a process that, like a camera's main application,
// has the ISP control library and the host framework in itself (here the
// stand-ins, linked in whole and exported) and loads the camera build of
// libtorvane with dlopen(RTLD_NOW), finding the controller's operations in
// it by their names.
//
//   torvane-load-host ROOT
//
// ROOT holds only the C library (lib/), the library (lib/libtorvane.so.0),
// this program (bin/) and the sample device files (device/, laid out as on
// the camera). The host enters a private mount namespace, mounts fresh tmpfs
// on ROOT's /mnt/mtd, /hd1 and /tmp, copies the device files there and
// changes its root to ROOT, so the library finds nothing but what ROOT holds.
// Then it runs one controller's whole life and the refused construction.
// Every check that fails prints "FAIL: ..."; exit status 0 when none did.
#include <dlfcn.h>
#include <link.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "controller/ISensorController.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"

namespace fs = std::filesystem;

namespace {

const char kLibrary[] = "/lib/libtorvane.so.0";
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";
const char kErrorLog[] = "/mnt/mtd/log/SensorError.log";
const int kBrightness = 34;    // KEY_BRIGHTNESS
const int kSchemeMode = 8000;  // KEY_SCHEME_MODE; 2 follows the day/night state

int g_nFailures = 0;

void check(bool ok, const std::string& what) {
    printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) ++g_nFailures;
}

// The controller's operations as the host finds them in the library: each
// non-virtual member function is a function of the object's address first.
struct ControllerApi {
    void (*construct)(void*);
    void (*destroy)(void*);
    void (*setChannelID)(void*, int);
    void (*setVideoStreamModule)(void*, const VideoStreamModule*);
    bool (*init)(void*, const ModuleConfigure&);
    void (*uinit)(void*);
    int (*getSensorStatus)(void*);
    int (*setParameters)(void*, const std::string&, bool);
    bool (*getParameter)(void*, int, int&);
    bool (*getParamScheme)(void*, int&);
    int (*flush)(void*);
};

template <typename F>
bool find(void* library, const char* name, F& function) {
    void* address = dlsym(library, name);
    check(address != nullptr, std::string("the library exports ") + name);
    memcpy(&function, &address, sizeof(function));
    return address != nullptr;
}

bool findApi(void* library, ControllerApi& api) {
    bool found = true;
    found &= find(library, "_ZN17ISensorControllerC1Ev", api.construct);
    found &= find(library, "_ZN17ISensorControllerD1Ev", api.destroy);
    found &= find(library, "_ZN17ISensorController12setChannelIDEi", api.setChannelID);
    found &= find(library, "_ZN17ISensorController20setVideoStreamModuleEPK17VideoStreamModule",
                  api.setVideoStreamModule);
    found &= find(library, "_ZN17ISensorController4initERK15ModuleConfigure", api.init);
    found &= find(library, "_ZN17ISensorController5uinitEv", api.uinit);
    found &= find(library, "_ZN17ISensorController15getSensorStatusEv", api.getSensorStatus);
    found &= find(library,
                  "_ZN17ISensorController13setParametersERKNSt7__cxx1112basic_stringIcSt11char_"
                  "traitsIcESaIcEEEb",
                  api.setParameters);
    found &= find(library, "_ZN17ISensorController12getParameterEiRi", api.getParameter);
    found &= find(library, "_ZN17ISensorController14getParamSchemeERi", api.getParamScheme);
    found &= find(library, "_ZN17ISensorController5flushEv", api.flush);
    return found;
}

// The host's video module: answers the stream query, accepts notifications.
class HostVideoModule : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>& streams) override {
        AVStreamParam main;
        main.setFrameRate(25);
        main.setVideoEncoderType(0);
        main.setVideoHeight(1080);
        streams.push_back(main);
        return 0;
    }
    int notifySensorParam(int, int, int) override { return 0; }
};

// The paths of the objects loaded in this process (the main program's is
// empty, the kernel's vDSO has its own name).
std::set<std::string> loadedObjects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (!name.empty() && name.find("linux-vdso") == std::string::npos &&
                name.find("linux-gate") == std::string::npos)
                static_cast<std::set<std::string>*>(data)->insert(name);
            return 0;
        },
        &names);
    return names;
}

// Private mounts, fresh device folders below root, then root as "/".
bool enterRoot(const std::string& root) {
    if (unshare(CLONE_NEWNS) != 0) {
        printf("FAIL: unshare(CLONE_NEWNS): %s (the test needs root)\n", strerror(errno));
        return false;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        printf("FAIL: making the mounts private: %s\n", strerror(errno));
        return false;
    }
    for (const char* folder : {"/mnt/mtd", "/hd1", "/tmp"}) {
        std::string path = root + folder;
        std::error_code ignored;
        fs::create_directories(path, ignored);
        if (mount("tmpfs", path.c_str(), "tmpfs", 0, "mode=0755") != 0) {
            printf("FAIL: tmpfs on %s: %s\n", path.c_str(), strerror(errno));
            return false;
        }
    }
    if (chroot(root.c_str()) != 0 || chdir("/") != 0) {
        printf("FAIL: chroot %s: %s\n", root.c_str(), strerror(errno));
        return false;
    }
    // The device's files from their templates, and the flash's folders of
    // scheme files, logs and switches, which a camera has from the start.
    std::error_code error;
    fs::copy("/device/hd1", "/hd1", fs::copy_options::recursive, error);
    if (!error) fs::copy("/device/mnt/mtd", "/mnt/mtd", fs::copy_options::recursive, error);
    for (const char* folder : {"/mnt/mtd/code/config_file", "/mnt/mtd/log", "/mnt/mtd/sign"})
        if (!error) fs::create_directories(folder, error);
    if (error) {
        printf("FAIL: copying the device files: %s\n", error.message().c_str());
        return false;
    }
    return true;
}

ModuleConfigure readModuleConfigure() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo(kMachineInfo, info);
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(), info.getHardwareCode(),
                                 modules);
    return modules.empty() ? ModuleConfigure() : modules[0];
}

// One controller from construction to destruction.
void wholeLife(const ControllerApi& api) {
    ModuleConfigure configure = readModuleConfigure();
    check(!configure.getDetail().empty(), "the module configuration was read");
    HostVideoModule video;
    alignas(ISensorController) unsigned char storage[sizeof(ISensorController)];
    void* controller = storage;
    api.construct(controller);
    api.setChannelID(controller, 1);
    api.setVideoStreamModule(controller, &video);
    check(api.init(controller, configure), "init");
    check(api.getSensorStatus(controller) == 1, "started (getSensorStatus 1)");

    int value = 0;
    check(api.setParameters(controller, "(34,50)", true) == 0, "set brightness to 50");
    bool read = api.getParameter(controller, kBrightness, value);
    check(read && value == 50, "get brightness: " + std::to_string(value));

    // The day/night scheme mode; the ISP reports night, and one pass of the
    // sensor thread switches to scheme 1.
    int scheme = -1;
    const std::string dayNight = "(" + std::to_string(kSchemeMode) + ",2)";
    check(api.setParameters(controller, dayNight, true) == 0, "scheme mode day/night");
    api.getParamScheme(controller, scheme);
    check(scheme == 0, "scheme 0 in force by day: " + std::to_string(scheme));
    ispsim::setDNState(0, 1);
    hostsim::runPasses(1);
    api.getParamScheme(controller, scheme);
    check(scheme == 1, "the sensor thread switched to scheme 1 at night: " + std::to_string(scheme));

    check(api.flush(controller) == 0, "flush");
    api.uinit(controller);
    check(api.getSensorStatus(controller) == 0, "shut down (getSensorStatus 0)");
    api.destroy(controller);
}

// The framework cannot hold the sensor thread's body: the constructor's
// KyRuntimeError reaches the host, across the library's own runtime, as a
// std::exception with its message.
void refusedConstruction(const ControllerApi& api) {
    hostsim::failNextThreadBody();
    alignas(ISensorController) unsigned char storage[sizeof(ISensorController)];
    std::string what;
    try {
        api.construct(storage);
        api.destroy(storage);
    } catch (const std::exception& e) {
        what = e.what();
    }
    check(what.find("SafePointer Report:") == 0 && what.find("Already destructed 1") != std::string::npos,
          "the constructor's exception caught as std::exception: \"" + what + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: torvane-load-host ROOT\n");
        return 2;
    }
    const std::string root = fs::absolute(argv[1]).lexically_normal().string();
    // Everything loaded so far (the C library) must come from the root.
    for (const std::string& name : loadedObjects())
        check(name.compare(0, root.size() + 1, root + "/") == 0, "loaded from the root: " + name);
    if (!enterRoot(root)) return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);

    hostsim::reset();
    hostsim::setSteppedPasses(true);
    ispsim::reset();

    const std::set<std::string> before = loadedObjects();
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    check(library != nullptr, std::string("dlopen ") + kLibrary + (library ? "" : std::string(": ") + dlerror()));
    if (library == nullptr) return 1;
    std::set<std::string> added = loadedObjects();
    for (const std::string& name : before) added.erase(name);
    check(added == std::set<std::string>{kLibrary},
          "the library brought no other object (" + std::to_string(added.size()) + " loaded)");

    ControllerApi api;
    if (findApi(library, api)) {
        wholeLife(api);
        refusedConstruction(api);
    }
    hostsim::setSteppedPasses(false);
    check(dlclose(library) == 0, "dlclose");
    check(access(kErrorLog, F_OK) != 0, "no assertion report or warning in the error log");
    printf("load host: %d failed\n", g_nFailures);
    return g_nFailures == 0 ? 0 : 1;
}
