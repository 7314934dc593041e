// Fuzz target: scheme files read and reloaded on a started controller. The
// input is that of scheme_file (up to four scheme files cut at separator
// lines "%%", laid as schemes 0 to 3). One controller of the sample camera is
// prepared once (no sensor thread). As in start-up, the row of each laid file
// is read from it over the factory set, and must then hold the file's whole
// records followed by the factory values; then scheme 0, in force as in the
// fixed mode, is reloaded from its file (resetToLastParameters). The rows go
// back to the factory set before the next input. scheme_file keeps the whole
// start-up path for the same inputs.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "PreparedController.h"
#include "SchemeFiles.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"

namespace {
typedef SensorControllerTestAccess Access;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::preparedCamera();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> files = fuzzdev::laySchemeFiles(data, size);
    fuzzdev::PreparedController& prepared = fuzzdev::preparedCamera();
    ISensorController& c = prepared.get();
    const std::vector<KeyVal>& factory = prepared.factoryRow();
    const size_t records = factory.size();
    for (size_t s = 0; s < fuzzdev::kSchemeFiles; ++s) {
        if (!fuzzdev::schemeFileLaid(s, files[s])) continue;
        std::string name = fuzzdev::schemeFileName(s);
        KeyVal* row = Access::cache(c)[s];
        keyValFromFile(&name[0], row, static_cast<u32>(records));
        size_t stored = files[s].size() / sizeof(KeyVal);
        if (stored > records) stored = records;
        if (memcmp(row, files[s].data(), stored * sizeof(KeyVal)) != 0) abort();
        if (memcmp(row + stored, factory.data() + stored,
                   (records - stored) * sizeof(KeyVal)) != 0)
            abort();
    }
    c.resetToLastParameters();
    prepared.restoreFactoryRows();
    return 0;
}
