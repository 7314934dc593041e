// The benchmarks' device: the sandbox, the sample device laid down as the
// tests do it, the debug switch file, and the library's key table.
#ifndef TORVANE_BENCH_BENCHDEVICE_H
#define TORVANE_BENCH_BENCHDEVICE_H

#include <string>
#include <vector>

#include "keyval/KeyVal.h"
#include "platform/ModuleConfigure.h"

namespace bench {

// Enters the filesystem sandbox; must come before any thread starts.
bool enterSandbox(std::string* error);

// A clean device (stand-ins reset, library switches at their defaults) with
// the sample device `name` installed (see testfs::installDevice).
void installDevice(const std::string& name);

// The debug switch file: absent, or present with level 1 (assertions not
// fatal).
void setSwitchFile(bool present);

// The installed device's module configuration, as the host reads it.
ModuleConfigure deviceModule();

// The 138 keys of the key-command table in table order, every value 0.
std::vector<KeyVal> keyTableRow();

}  // namespace bench

#endif
