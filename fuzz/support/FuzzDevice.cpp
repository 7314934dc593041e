// Fuzz support: sandbox entry, the sample device, file helpers and the input
// splitter shared by the fuzz targets.
#include "FuzzDevice.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "hostsim.h"
#include "platform/MachineInfo.h"
#include "ispsim.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace fuzzdev {

// Sets up process-wide device state and lays files for the targets. enterDevice comes first,
// because installDevice copies onto the absolute paths /mnt and /hd1. installDevice records the
// ISP configuration path that powerOnIsp loads again after each reset, and deviceModule reads
// documents from the copied folders. writeFile reports failure to its caller, whereas a failed
// sandbox entry, installation or configuration load ends the process.
const char kPartSeparator[] = "\n%%\n";

namespace {

// The ISP configuration of the installed device.
std::string g_strIspConfig;

bool loadIspConfig(std::string* reason) { return ispsim::loadConfig(g_strIspConfig, reason); }

}  // namespace

void enterDevice() {
    std::string error;
    sandbox::Options options;
    options.keep.push_back(TORVANE_SOURCE_DIR);   // the sample devices, wherever the checkout lies
    if (!sandbox::enter(options, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        exit(1);
    }
    // Text still buffered goes to the old standard output; flushed after dup2 it would land in
    // /dev/null.
    fflush(stdout);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ispsim::reset();
    // No target reads the ISP's call log: not keeping it saves a copy of
    // every call and keeps the log's memory from growing within an input
    // (which would make libFuzzer run its leak check after that input).
    ispsim::keepCallLog(false);
    hostsim::reset();
}

void installDevice(const std::string& name) {
    const fs::path device = fs::path(TORVANE_SOURCE_DIR) / "device" / name;
    std::error_code error;
    fs::copy(device / "mnt", "/mnt",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    // A successful copy clears the error code, so running this one regardless could hide a failure
    // under /mnt.
    if (!error)
        fs::copy(device / "hd1", "/hd1",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    std::string reason;
    g_strIspConfig = (device / "isp.conf").string();
    if (error || !loadIspConfig(&reason)) {
        fprintf(stderr, "sample device %s: %s%s\n", device.c_str(), error.message().c_str(),
                reason.c_str());
        exit(1);
    }
}

void powerOnIsp() {
    ispsim::reset();
    ispsim::keepCallLog(false);
    std::string reason;
    if (!loadIspConfig(&reason)) {
        fprintf(stderr, "ISP configuration %s: %s\n", g_strIspConfig.c_str(), reason.c_str());
        exit(1);
    }
}

ModuleConfigure deviceModule() {
    MachineInfo machine;
    std::vector<ModuleConfigure> modules;
    // The order matters: the machine record must be filled before its hardware model and code
    // select the modules.
    if (!SystemInfoParser::parseMachineInfo("/mnt/mtd/code/factory_setting/machineinfo.ini",
                                            machine) ||
        !ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml",
                                      machine.getHardwareModel(), machine.getHardwareCode(),
                                      modules) ||
        modules.empty()) {
        fprintf(stderr, "the installed device has no module configuration\n");
        exit(1);
    }
    return modules[0];
}

bool writeFile(const std::string& path, const std::string& content) {
    std::error_code error;
    // The error is not checked here, since a missing folder makes the fopen below fail.
    fs::create_directories(fs::path(path).parent_path(), error);
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL) return false;
    bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes
    // buffered data, so its failure counts as a failed write.
    return fclose(file) == 0 && written;
}

std::vector<std::string> splitInput(const uint8_t* data, size_t size,
                                    const std::string& separator, size_t parts) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    size_t begin = 0;
    // Stops one piece short, leaving the last for the rest. With three parts, "a\n%%\nb" is cut at
    // 1 and begin moves to 5, giving "a", "b" and an empty piece.
    while (pieces.size() + 1 < parts) {
        size_t at = text.find(separator, begin);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(begin, at - begin));
        // The separator's closing newline is consumed, so it cannot also open the next separator.
        begin = at + separator.size();
    }
    pieces.push_back(text.substr(begin));
    pieces.resize(parts);
    return pieces;
}

int QuietVideoModule::getAVStreamParams(std::vector<AVStreamParam>& streams) {
    AVStreamParam stream;
    stream.setFrameRate(25);
    stream.setVideoEncoderType(0);
    stream.setVideoHeight(1080);
    streams.assign(1, stream);
    return 0;
}

int QuietVideoModule::notifySensorParam(int, int, int) { return 0; }

}  // namespace fuzzdev
