// Fuzz target: scheme files on the whole start-up path. The input holds up
// to four scheme files (cut at separator lines "%%"); they are laid on the
// sample camera's flash as schemes 0 to 3 (a missing one is left to start-up
// to create), then a controller starts, reloads the scheme in force from its
// file and shuts down. Records of any content and files of any length must
// be handled. Each input costs a whole start-up (style merge, factory set,
// sensor thread); scheme_reload feeds the same inputs to the file reader and
// the reload alone, many times faster.
#include <stdint.h>

#include "FuzzDevice.h"
#include "SchemeFiles.h"
#include "controller/ISensorController.h"

namespace {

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::laySchemeFiles(data, size);
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&g_video);
    c.init(g_module);
    c.resetToLastParameters();
    c.uinit();
    return 0;
}
