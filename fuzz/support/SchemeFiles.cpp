// Fuzz support: laying the scheme files of an input (see SchemeFiles.h).
#include "SchemeFiles.h"

#include <stdio.h>
#include <unistd.h>

#include "FuzzDevice.h"

namespace fuzzdev {

namespace {
// Turns one input into scheme files on flash, one per piece. schemeFileLaid holds the rule for
// which pieces get a file, so the writer here and callers checking afterwards agree.
const char kSchemeFilePattern[] = "/mnt/mtd/code/config_file/sensor%d.cfg";
}

std::string schemeFileName(size_t scheme) {
    char name[64];
    snprintf(name, sizeof(name), kSchemeFilePattern, static_cast<int>(scheme));
    return name;
}

bool schemeFileLaid(size_t scheme, const std::string& piece) {
    return scheme == 0 || !piece.empty();
}

std::vector<std::string> laySchemeFiles(const uint8_t* data, size_t size) {
    std::vector<std::string> pieces = splitInput(data, size, kPartSeparator, kSchemeFiles);
    for (size_t s = 0; s < kSchemeFiles; ++s) {
        // Removing the file otherwise matters, as an earlier input may have left one under the
        // same name.
        if (schemeFileLaid(s, pieces[s]))
            writeFile(schemeFileName(s), pieces[s]);
        else
            unlink(schemeFileName(s).c_str());
    }
    return pieces;
}

}  // namespace fuzzdev
