// Fuzz target: scheme files on the whole start-up path. The input holds up
// to four scheme files (cut at separator lines "%%"); they are laid on the
// sample camera's flash as schemes 0 to 3 (a missing one is left to start-up
// to create), then a controller starts (style merge, factory set, scheme
// files, its own first pass, the sensor thread), the thread makes one pass,
// the scheme in force is reloaded from its file and the controller shuts
// down. Records of any content and files of any length must be handled.
//
// The sandbox, the device files and the style documents are set up once per
// process; only the scheme files change per input. After each input the ISP
// goes back to power-on, so the next one meets it as a boot does: an input
// does not depend on the ones before it, and the values it left in the ISP
// are freed within it (memory kept past an input makes libFuzzer run that
// input a second time to look for a leak). The sensor thread runs
// stepped passes: with the stand-in's instant sleeps it would otherwise pass
// without pause beside the input, a number of times that depends on timing,
// which costs a core and makes an input's coverage vary from run to run.
// scheme_reload feeds the same inputs to the file reader and the reload
// alone, many times faster.
#include <stdint.h>

#include "FuzzDevice.h"
#include "SchemeFiles.h"
#include "controller/ISensorController.h"
#include "hostsim.h"

namespace {

fuzzdev::QuietVideoModule g_video;
ModuleConfigure g_module;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    fuzzdev::installDevice("camera");
    g_module = fuzzdev::deviceModule();
    hostsim::setSteppedPasses(true);
    // One start-up writes the version file, so later ones keep the files.
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&g_video);
    c.init(g_module);
    c.uinit();
    fuzzdev::powerOnIsp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::laySchemeFiles(data, size);
    ISensorController c;
    c.setChannelID(1);
    c.setVideoStreamModule(&g_video);
    c.init(g_module);
    hostsim::runPasses(1);
    c.resetToLastParameters();
    c.uinit();
    fuzzdev::powerOnIsp();
    return 0;
}
