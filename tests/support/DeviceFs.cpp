// Test support for the device filesystem: the clean-device fixture and the
// file helpers.
#include "DeviceFs.h"

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "diag/SensorDebug.h"
#include "hostsim.h"
#include "ispsim.h"
#include "sandbox.h"
#include "storage/SensorFile.h"

namespace fs = std::filesystem;

namespace {

// Brings the device folders, the simulators and the library's global switches to a known state
// before each test, and gives tests helpers for the files in between. Helpers that write or
// install add a test failure when they cannot do their work. Those that read, list or remove
// ignore errors, so a test can ask about a missing file without failing.
const char* const kDebugSwitch = "/mnt/mtd/sign/Debug.sign";
const char* const kErrorLog = "/mnt/mtd/log/SensorError.log";

const char* const kDeviceFolders[] = {
    "/mnt/mtd/code/config_file",
    "/mnt/mtd/code/factory_setting",
    "/mnt/mtd/log",
    "/mnt/mtd/sign",
    "/hd1/moduleConfig/sensorConfig/style",
    "/hd1/moduleConfig/sensorConfig/styleDiversity",
};

void copyTree(const fs::path& from, const fs::path& to) {
    // A sample device may lack one of the two trees; that is not an error.
    if (!fs::exists(from)) return;
    std::error_code error;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) ADD_FAILURE() << "copying " << from << " to " << to << ": " << error.message();
}

}  // namespace

sandbox::Options testSandboxOptions() {
    sandbox::Options options;
    options.keep.push_back(TORVANE_SOURCE_DIR);
    options.keep.push_back(TORVANE_BINARY_DIR);
    return options;
}

void DeviceFsTest::SetUp() {
    // A fatal failure returns from SetUp here, so the cleaning below never runs on the real paths
    // of the machine.
    ASSERT_TRUE(sandbox::active()) << "device tests must run inside the sandbox";
    sandbox::clean();
    for (const char* folder : kDeviceFolders) {
        std::error_code error;
        fs::create_directories(folder, error);
        ASSERT_FALSE(error) << folder << ": " << error.message();
    }
    ispsim::reset();
    hostsim::reset();
    // These globals outlive a test, so a value changed by one would otherwise carry over to the
    // next in the same process.
    g_nDebugLevel = 1;
    g_bEnAssert = false;
    setshowBeawayFalg(true);
}

namespace testfs {

void writeFile(const std::string& path, const std::string& content) {
    std::error_code error;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing before the check pushes out buffered bytes, so a write refused at that point also
    // counts as a failure.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A missing file and an empty one both end as an empty string; exists() tells them apart.
    content << in.rdbuf();
    return content.str();
}

bool exists(const std::string& path) {
    std::error_code error;
    // Looks at the link itself, so a dangling symbolic link still counts as present.
    return fs::exists(fs::symlink_status(path, error));
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

void removeFile(const std::string& path) {
    std::error_code error;
    fs::remove(path, error);
}

void setDebugSwitch(const std::string& content) { writeFile(kDebugSwitch, content); }

void removeDebugSwitch() { removeFile(kDebugSwitch); }

std::string errorLog() { return readFile(kErrorLog); }

void installDevice(const std::string& name) {
    const fs::path device = fs::path(TORVANE_SOURCE_DIR) / "device" / name;
    if (!fs::is_directory(device)) {
        ADD_FAILURE() << "no sample device " << device;
        return;
    }
    copyTree(device / "mnt", "/mnt");
    copyTree(device / "hd1", "/hd1");
    const fs::path config = device / "isp.conf";
    if (fs::exists(config)) {
        std::string error;
        if (!ispsim::loadConfig(config.string(), &error))
            ADD_FAILURE() << "ISP configuration " << config << ": " << error;
    }
}

std::string captureStdout(const std::function<void()>& fn) {
    // Flushes earlier output first, or it would end up in the captured text.
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    try {
        fn();
    } catch (...) {
        // The capture must be ended before rethrowing, because GoogleTest allows only one stdout
        // capture at a time.
        fflush(stdout);
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace testfs
