// Fuzz target: the pair-text reader. Any text is read into a small bounded
// list and an unbounded one; the bounded reader never writes past its
// capacity (ASan's redzones catch it), and what was read survives a round
// trip through the writer unchanged.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "FuzzDevice.h"
#include "keyval/SensorKeyVal.h"

namespace {
const u32 kSmallCapacity = 4;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzdev::enterDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    // Exactly kSmallCapacity records on the heap: one more is an overflow.
    KeyVal* small = static_cast<KeyVal*>(malloc(kSmallCapacity * sizeof(KeyVal)));
    u32 count = 0;
    u32 refused = keyval_str2st_bounded(text, small, kSmallCapacity, &count);
    if (count > kSmallCapacity) abort();

    // The unbounded reader stores one record per group, at most one per "(".
    std::vector<KeyVal> all(size / 2 + 1);
    u32 total = 0;
    keyval_str2st(text, all.data(), &total);
    if (total > all.size() || total != count + refused) abort();
    if (count && memcmp(small, all.data(), count * sizeof(KeyVal)) != 0) abort();

    // Writing the records and reading them back gives the same records.
    std::string written;
    keyval_st2str(written, all.data(), total);
    std::vector<KeyVal> again(total + 1);
    u32 reread = 0;
    keyval_str2st(written, again.data(), &reread);
    if (reread != total || (total && memcmp(again.data(), all.data(), total * sizeof(KeyVal)) != 0))
        abort();
    free(small);
    return 0;
}
