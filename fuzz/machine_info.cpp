// Fuzz target: the host stand-in's machine information parser. The input is
// written as the machine information file and parsed; whatever it holds, the
// parser returns with a record.
#include <stdint.h>

#include <string>

#include "FuzzDevice.h"
#include "platform/MachineInfo.h"

namespace {
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::writeFile(kMachineInfo, std::string(reinterpret_cast<const char*>(data), size));
    MachineInfo info;
    SystemInfoParser::parseMachineInfo(kMachineInfo, info);
    return 0;
}
