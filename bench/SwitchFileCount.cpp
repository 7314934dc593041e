// Counts the debug switch file's existence tests: the program's own access()
// takes the place of the C library's for the library's objects linked into
// it, and passes every call on. The floors call it too, so both sides of a
// comparison pay the same.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "MandatedWork.h"

namespace {

const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";
bool g_bCounting = false;
unsigned long g_nChecks = 0;

}  // namespace

extern "C" int access(const char* path, int mode) {
    if (g_bCounting && 0 == strcmp(path, kSwitchFile)) ++g_nChecks;
    return faccessat(AT_FDCWD, path, mode, 0);
}

void countSwitchFileChecks(bool on) {
    if (on) g_nChecks = 0;
    g_bCounting = on;
}

unsigned long switchFileChecks() { return g_nChecks; }
