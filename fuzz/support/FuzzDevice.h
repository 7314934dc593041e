// Fuzz support: the sandboxed device every fuzz target runs on. A target
// calls enterDevice() from LLVMFuzzerInitialize (before any thread starts):
// the process enters the filesystem sandbox, its standard output goes to
// /dev/null (the library's traces would flood the fuzzer's report), and the
// ISP and host stand-ins start from power-on with instant sleeps (the ISP
// keeps no call log).
#ifndef TORVANE_FUZZ_FUZZDEVICE_H
#define TORVANE_FUZZ_FUZZDEVICE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/ModuleConfigure.h"
#include "platform/VideoStreamModule.h"

namespace fuzzdev {

// Enters the sandbox and silences standard output; exits the process with a
// message on standard error when the sandbox cannot be entered.
void enterDevice();

// Copies the sample device <name> of the source tree onto /mnt and /hd1 and
// loads its ISP configuration; exits the process when the device is missing.
void installDevice(const std::string& name);

// The ISP back at power-on with the installed device's configuration (and no
// call log), so that an input meets the ISP as a boot does, whatever the
// inputs before it set: the input alone decides what it does, and values an
// earlier input left behind are neither carried over nor counted as memory
// the input kept.
void powerOnIsp();

// The first module of the installed device's module configuration document
// for its machine (exits the process when there is none).
ModuleConfigure deviceModule();

// Writes content as the whole file (parent folders created); false on failure.
bool writeFile(const std::string& path, const std::string& content);

// The input cut at every occurrence of separator, at most `parts` pieces (the
// last one keeps the rest, separators included); missing pieces are empty.
std::vector<std::string> splitInput(const uint8_t* data, size_t size,
                                    const std::string& separator, size_t parts);

// Separator line of the targets whose input holds several documents.
extern const char kPartSeparator[];

// A video module that accepts every notification and has one ordinary
// stream (25 frames per second, 1080 lines).
class QuietVideoModule : public VideoStreamModule {
public:
    int getAVStreamParams(std::vector<AVStreamParam>& streams);
    int notifySensorParam(int channel, int key, int value);
};

}  // namespace fuzzdev

#endif
