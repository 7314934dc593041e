// Fuzz target: scheme files. The input holds up to four scheme files (cut at
// separator lines "%%"); they are laid on the sample camera's flash as
// schemes 0 to 3 (a missing one is left to start-up to create), then a
// controller starts, reloads the scheme in force from its file and shuts
// down. Records of any content and files of any length must be handled.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "controller/ISensorController.h"
#include "ispsim.h"

namespace {

const size_t kSchemeFiles = 4;
const char kSchemeFilePattern[] = "/mnt/mtd/code/config_file/sensor%d.cfg";

fuzzdev::QuietVideoModule g_video;
ModuleConfigure g_module;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    fuzzdev::installDevice("camera");
    g_module = fuzzdev::deviceModule();
    // One start-up writes the version file, so later ones keep the files.
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&g_video);
    c.init(g_module);
    c.uinit();
    // The ISP's call log is freed within the input, so that libFuzzer's leak
    // check does not run after every input.
    ispsim::clearLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> files =
        fuzzdev::splitInput(data, size, fuzzdev::kPartSeparator, kSchemeFiles);
    for (size_t s = 0; s < kSchemeFiles; ++s) {
        char name[64];
        snprintf(name, sizeof(name), kSchemeFilePattern, static_cast<int>(s));
        if (s == 0 || !files[s].empty())
            fuzzdev::writeFile(name, files[s]);
        else
            unlink(name);
    }
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&g_video);
    c.init(g_module);
    c.resetToLastParameters();
    c.uinit();
    // The ISP's call log is freed within the input, so that libFuzzer's leak
    // check does not run after every input.
    ispsim::clearLog();
    return 0;
}
