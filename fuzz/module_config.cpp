// Fuzz target: the host stand-in's module configuration parser. The input is
// written as the module configuration document and parsed for the sample
// camera's hardware model and code, then for a machine without them.
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "platform/ModuleConfigure.h"

namespace {
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::writeFile(kModuleConfig, std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ModuleConfigure> modules;
    ModuleConfigureParser::parse(kModuleConfig, "TVC-2120", "C2120-IR", modules);
    ModuleConfigureParser::parse(kModuleConfig, "", "", modules);
    return 0;
}
