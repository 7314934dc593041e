// The load test's host, built as a camera's main application is: the C++
// runtime shared (libstdc++.so.6 and libgcc_s.so.1 of the root), the ISP
// control library and the host framework in the executable itself (here the
// stand-ins, linked in whole and exported), its own global operator new and
// delete, and libtorvane loaded with dlopen(RTLD_NOW), its operations found
// by their names.
//
//   torvane-load-host ROOT
//
// ROOT holds the C library and the C++ runtime (lib/), the library
// (lib/libtorvane.so.0), this program (bin/) and the sample device files
// (device/, laid out as on the camera). The host enters a private mount
// namespace, mounts fresh tmpfs on ROOT's /mnt/mtd, /hd1 and /tmp, copies the
// device files there and changes its root to ROOT, so the library finds
// nothing but what ROOT holds. Then it runs:
//   - one controller's whole life (channel 1), the sensor thread's scheme
//     switch included;
//   - an exception thrown by its video module inside init, through the
//     library's frames, caught here (channel 2);
//   - two controllers (channels 1 and 2) driven at once from two threads;
//   - the constructor's exception caught as std::exception.
// Every block that operator delete gets must be one that this host's
// operator new made (a mark before each block); the library's strings and
// vectors come from it and go back to it. Every check that fails prints
// "FAIL: ..."; a foreign block aborts at once. Exit status 0 when none did.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "controller/ISensorController.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"

// The host's allocator: each block carries a mark and its size ahead of it;
// a block without the mark was not made here and is refused.
namespace {
const unsigned kMark = 0x7A11B10Cu;
struct alignas(16) BlockHead {
    unsigned mark;
    size_t size;
};
std::atomic<unsigned long> g_nHostBlocks(0);

void* hostAllocate(size_t size) {
    BlockHead* head = static_cast<BlockHead*>(malloc(sizeof(BlockHead) + size));
    if (head == nullptr) return nullptr;
    head->mark = kMark;
    head->size = size;
    ++g_nHostBlocks;
    return head + 1;
}

void hostFree(void* block) {
    if (block == nullptr) return;
    BlockHead* head = static_cast<BlockHead*>(block) - 1;
    if (head->mark != kMark) {
        static const char message[] = "FAIL: operator delete got a block the host's operator new did not make\n";
        ssize_t ignored = write(1, message, sizeof(message) - 1);
        (void)ignored;
        abort();
    }
    head->mark = 0;
    free(head);
}
}  // namespace

void* operator new(size_t size) {
    void* block = hostAllocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return hostAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return hostAllocate(size); }
void operator delete(void* block) noexcept { hostFree(block); }
void operator delete[](void* block) noexcept { hostFree(block); }
void operator delete(void* block, size_t) noexcept { hostFree(block); }
void operator delete[](void* block, size_t) noexcept { hostFree(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { hostFree(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { hostFree(block); }

namespace {

const char kLibrary[] = "/lib/libtorvane.so.0";
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";
const char kErrorLog[] = "/mnt/mtd/log/SensorError.log";
const char kVideoFault[] = "the video module cannot list its streams";
const int kBrightness = 34;    // KEY_BRIGHTNESS
const int kSchemeMode = 8000;  // KEY_SCHEME_MODE; 2 follows the day/night state

std::atomic<int> g_nFailures(0);

void check(bool ok, const std::string& what) {
    printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    if (!ok) ++g_nFailures;
}

// The mangled names of the operations that take a std::string, in the
// string ABI this host is built with (the gcc4 kit's is the old one).
#if _GLIBCXX_USE_CXX11_ABI
#define TORVANE_STRING "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
#else
#define TORVANE_STRING "Ss"
#endif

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
    bool (*getAllParameters)(void*, std::string&);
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
    found &= find(library, "_ZN17ISensorController13setParametersERK" TORVANE_STRING "b", api.setParameters);
    found &= find(library, "_ZN17ISensorController12getParameterEiRi", api.getParameter);
    found &= find(library, "_ZN17ISensorController16getAllParametersER" TORVANE_STRING, api.getAllParameters);
    found &= find(library, "_ZN17ISensorController14getParamSchemeERi", api.getParamScheme);
    found &= find(library, "_ZN17ISensorController5flushEv", api.flush);
    return found;
}

// The host's video module: answers the stream query (or throws, as a
// module whose own call fails may), accepts notifications.
class HostVideoModule : public VideoStreamModule {
public:
    explicit HostVideoModule(bool fails = false) : m_bFails(fails) {}
    int getAVStreamParams(std::vector<AVStreamParam>& streams) override {
        if (m_bFails) throw std::runtime_error(kVideoFault);
        AVStreamParam main;
        main.setFrameRate(25);
        main.setVideoEncoderType(0);
        main.setVideoHeight(1080);
        streams.push_back(main);
        return 0;
    }
    int notifySensorParam(int, int, int) override { return 0; }

private:
    bool m_bFails;
};

// A controller in storage of its own, by the library's operations.
class Controller {
public:
    Controller(const ControllerApi& api, int channel, const VideoStreamModule& video) : m_api(api) {
        m_api.construct(m_storage);
        m_api.setChannelID(m_storage, channel);
        m_api.setVideoStreamModule(m_storage, &video);
    }
    ~Controller() { m_api.destroy(m_storage); }
    void* self() { return m_storage; }

private:
    const ControllerApi& m_api;
    alignas(ISensorController) unsigned char m_storage[sizeof(ISensorController)];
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

// Copies the tree from to the folder to (which exists).
bool copyTree(const std::string& from, const std::string& to) {
    DIR* folder = opendir(from.c_str());
    if (folder == nullptr) return false;
    bool ok = true;
    while (struct dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string source = from + "/" + name, target = to + "/" + name;
        struct stat info;
        if (stat(source.c_str(), &info) != 0) {
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = (mkdir(target.c_str(), 0755) == 0 || errno == EEXIST) && copyTree(source, target) && ok;
        } else {
            int in = open(source.c_str(), O_RDONLY);
            int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            char buffer[8192];
            ssize_t count = 0;
            while (in >= 0 && out >= 0 && (count = read(in, buffer, sizeof(buffer))) > 0)
                if (write(out, buffer, count) != count) count = -1, ok = false;
            ok = ok && in >= 0 && out >= 0 && count == 0;
            if (in >= 0) close(in);
            if (out >= 0) close(out);
        }
    }
    closedir(folder);
    return ok;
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
    for (const char* folder : {"/mnt", "/mnt/mtd", "/hd1", "/tmp"}) {
        std::string path = root + folder;
        mkdir(path.c_str(), 0755);
        if (strcmp(folder, "/mnt") != 0 && mount("tmpfs", path.c_str(), "tmpfs", 0, "mode=0755") != 0) {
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
    bool ok = copyTree("/device/hd1", "/hd1") && copyTree("/device/mnt/mtd", "/mnt/mtd");
    for (const char* folder : {"/mnt/mtd/code", "/mnt/mtd/code/config_file", "/mnt/mtd/log", "/mnt/mtd/sign"})
        ok = ok && (mkdir(folder, 0755) == 0 || errno == EEXIST);
    if (!ok) printf("FAIL: copying the device files: %s\n", strerror(errno));
    return ok;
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
void wholeLife(const ControllerApi& api, const ModuleConfigure& configure) {
    HostVideoModule video;
    Controller controller(api, 1, video);
    void* self = controller.self();
    check(api.init(self, configure), "init");
    check(api.getSensorStatus(self) == 1, "started (getSensorStatus 1)");

    int value = 0;
    unsigned long blocks = g_nHostBlocks;
    check(api.setParameters(self, "(34,50)", true) == 0, "set brightness to 50");
    bool read = api.getParameter(self, kBrightness, value);
    check(read && value == 50, "get brightness: " + std::to_string(value));
    std::string all = "the host's text, longer than a short string's room";
    check(api.getAllParameters(self, all) && all.find("(34,50)") != std::string::npos,
          "getAllParameters fills the host's string (" + std::to_string(all.size()) + " bytes)");
    check(g_nHostBlocks > blocks, "the library's blocks come from the host's operator new (" +
                                      std::to_string(g_nHostBlocks - blocks) + ")");

    // The day/night scheme mode; the ISP reports night, and one pass of the
    // sensor thread switches to scheme 1.
    int scheme = -1;
    const std::string dayNight = "(" + std::to_string(kSchemeMode) + ",2)";
    check(api.setParameters(self, dayNight, true) == 0, "scheme mode day/night");
    api.getParamScheme(self, scheme);
    check(scheme == 0, "scheme 0 in force by day: " + std::to_string(scheme));
    ispsim::setDNState(0, 1);
    hostsim::runPasses(1);
    api.getParamScheme(self, scheme);
    check(scheme == 1, "the sensor thread switched to scheme 1 at night: " + std::to_string(scheme));
    ispsim::setDNState(0, 0);

    check(api.flush(self) == 0, "flush");
    api.uinit(self);
    check(api.getSensorStatus(self) == 0, "shut down (getSensorStatus 0)");
}

// The video module throws inside init: the exception passes the library's
// frames and reaches the host with its own type and message.
void videoModuleThrows(const ControllerApi& api, const ModuleConfigure& configure) {
    HostVideoModule video(true);
    Controller controller(api, 2, video);
    std::string what;
    try {
        api.init(controller.self(), configure);
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    check(what == kVideoFault, "the video module's exception caught by the host: \"" + what + "\"");
    api.uinit(controller.self());
}

// Two controllers, one per channel, each driven from a thread of its own.
void twoChannels(const ControllerApi& api, const ModuleConfigure& configure) {
    HostVideoModule video;
    Controller first(api, 1, video), second(api, 2, video);
    check(api.init(first.self(), configure) && api.init(second.self(), configure), "init of channels 1 and 2");
    auto drive = [&api](Controller* controller, int base) {
        for (int round = 0; round < 40; ++round) {
            int wanted = base + round % 10, value = -1;
            std::string change = "(34," + std::to_string(wanted) + ")";
            if (api.setParameters(controller->self(), change, true) != 0 ||
                !api.getParameter(controller->self(), kBrightness, value) || value != wanted) {
                check(false, "channel brightness " + std::to_string(value) + ", set " + std::to_string(wanted));
                return;
            }
        }
    };
    std::thread one(drive, &first, 10), two(drive, &second, 60);
    one.join();
    two.join();
    int value1 = -1, value2 = -1;
    api.getParameter(first.self(), kBrightness, value1);
    api.getParameter(second.self(), kBrightness, value2);
    check(value1 == 19 && value2 == 69, "two threads drove channels 1 and 2: brightness " +
                                            std::to_string(value1) + " and " + std::to_string(value2));
    api.uinit(first.self());
    api.uinit(second.self());
}

// The framework cannot hold the sensor thread's body: the constructor's
// KyRuntimeError reaches the host as a std::exception with its message.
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
    char* resolved = realpath(argv[1], nullptr);
    if (resolved == nullptr) {
        fprintf(stderr, "torvane-load-host: no folder %s\n", argv[1]);
        return 2;
    }
    const std::string root = resolved;
    free(resolved);
    // Everything loaded so far (the C library, the C++ runtime) must come
    // from the root.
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
        const ModuleConfigure configure = readModuleConfigure();
        check(!configure.getDetail().empty(), "the module configuration was read");
        wholeLife(api, configure);
        videoModuleThrows(api, configure);
        twoChannels(api, configure);
        refusedConstruction(api);
    }
    hostsim::setSteppedPasses(false);
    check(dlclose(library) == 0, "dlclose");
    check(access(kErrorLog, F_OK) != 0, "no assertion report or warning in the error log");
    printf("load host: %d failed\n", g_nFailures.load());
    return g_nFailures == 0 ? 0 : 1;
}
