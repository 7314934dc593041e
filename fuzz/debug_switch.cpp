// Fuzz target: the debug switch file. The input is written as
// "/mnt/mtd/sign/Debug.sign"; the switches are read from it and a trace of
// every kind runs (standard output goes to /dev/null, warnings and reports
// to the error log), plus a failed assertion when the file leaves
// assertions non-fatal.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "FuzzDevice.h"
#include "diag/SensorDebug.h"

namespace {
const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzdev::writeFile(kSwitchFile, std::string(reinterpret_cast<const char*>(data), size));
    updateDebugLevel();
    const int level = g_nDebugLevel;
    SNS_WARN("level(%d)\n", level);
    SNS_ERR("level(%d)\n", level);
    SNS_DBG("level(%d)\n", level);
    SNS_DBG_C(0, 37, "level(%d)\n", level);
    SNS_PRINT(0, 32, "level(%d)\n", level);
    SNS_INFO("level(%d)\n", level);
    SNS_INFO_C(0, 35, "level(%d)\n", level);
    // Every trace re-read the same file: the switches are as they were.
    if (g_nDebugLevel != level) abort();
    if (!g_bEnAssert) SNS_ASSERT_MSG(size == static_cast<size_t>(-1), "size(%u)\n", static_cast<unsigned>(size));
    return 0;
}
