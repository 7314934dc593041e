// SchemeDump: torvane scheme-dump, the decoding of scheme files (raw arrays
// of 8-byte key/value records) into a table or the pair text, with the
// faults a controller would trip over flagged.
#ifndef TORVANE_TOOLS_FILES_SCHEMEDUMP_H
#define TORVANE_TOOLS_FILES_SCHEMEDUMP_H

#include <ostream>
#include <string>
#include <vector>

#include "keyval/KeyVal.h"

struct SchemeDumpOptions {
    std::vector<std::string> files;
    bool pairs = false;   // the pair text "(34,50)(...)" instead of the table
};

// Decodes every file in turn: the table or pair text on out, one line per
// flag on err ("<file>: error: ..."): a size that is not a multiple of 8 (the
// whole records are decoded, the tail is shown), keys not in the key table,
// and a daily window that flush would refuse. Exit status: 0 clean, 1 flags,
// 2 a file could not be read (the others are still decoded).
int runSchemeDump(const SchemeDumpOptions& options, std::ostream& out, std::ostream& err);

// A scheme file's bytes as whole records and the tail that is left over.
struct SchemeRecords {
    std::vector<KeyVal> records;
    std::string tail;
};

// The whole file; false with errno set when it cannot be opened or read.
bool readSchemeBytes(const std::string& path, std::string& bytes);
SchemeRecords decodeScheme(const std::string& bytes);

// The faults scheme-dump flags in a decoded file, one message each (without
// the "<file>: error: " before it).
std::vector<std::string> schemeFaults(const SchemeRecords& scheme);

#endif
