// Counts the debug switch file's existence tests: the program's own stat()
// takes the place of the C library's for the library's objects linked into
// it, and passes every call on. Linked only into torvane_bench_checks, whose
// counts the measuring program reads, so no measured call goes through it.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MandatedWork.h"

namespace {

bool g_bCounting = false;
unsigned long g_nChecks = 0;

}  // namespace

extern "C" int stat(const char* path, struct stat* info) {
    if (g_bCounting && 0 == strcmp(path, kSwitchFile)) ++g_nChecks;
    return fstatat(AT_FDCWD, path, info, 0);
}

void countSwitchFileChecks(bool on) {
    if (on) g_nChecks = 0;
    g_bCounting = on;
}

unsigned long switchFileChecks() { return g_nChecks; }
