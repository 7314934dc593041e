// Fuzz target: the style merge. The input holds a module detail text, a
// style document and a diversity document, cut at separator lines "%%"; the
// documents are merged by the rules that match the detail text, and the
// merged text is merged again with an empty rule document.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "support/GuardedText.h"
#include "config/StyleMerge.h"

namespace {
const size_t kParts = 3;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzzdev::splitInput(data, size, fuzzdev::kPartSeparator, kParts);
    ModuleConfig config;
    memset(&config, 0, sizeof(config));
    strncpy(config.szDetail, parts[0].c_str(), sizeof(config.szDetail) - 1);

    // The style as start-up holds it: a heap text the merge replaces. The
    // diversity text ends at a guard page, so that a parser reading past it
    // faults.
    char* style = strdup(parts[1].c_str());
    GuardedText diversity(parts[2]);
    mergeStyle(&config, &style, diversity.get());
    if (style == NULL) abort();

    // The merged text is what the next start-up's merge would read. (Its
    // text need not come out the same: TinyXML prints a malformed UTF-8
    // sequence as text it reads back otherwise.)
    char none[] = "";
    mergeStyle(&config, &style, none);
    if (style == NULL) abort();
    free(style);
    return 0;
}
