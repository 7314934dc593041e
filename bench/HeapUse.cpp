// Heap held by a started controller on the camera sample device, against the
// buffers start-up sizes (key table, scheme cache, scratch lists, style
// text), and the peak during init. The program's own malloc family counts
// the bytes live (malloc_usable_size, so the allocator's rounding counts as
// held). The ISP stand-in's own heap (its value store and call log) is not
// the library's: counting pauses inside ia_ioctrl_v2 and the log calls.
//
//   torvane_heap            (scripts/bench heap)
#include <dlfcn.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "BenchDevice.h"
#include "controller/ISensorController.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "support/ControllerAccess.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long> g_nLive(0);
std::atomic<long> g_nPeak(0);
thread_local int t_nPaused = 0;

void added(void* block) {
    if (block == NULL || t_nPaused) return;
    long live = g_nLive += static_cast<long>(malloc_usable_size(block));
    long peak = g_nPeak.load();
    while (live > peak && !g_nPeak.compare_exchange_weak(peak, live)) {
    }
}

void removed(void* block) {
    if (block == NULL || t_nPaused) return;
    g_nLive -= static_cast<long>(malloc_usable_size(block));
}

struct Paused {
    Paused() { ++t_nPaused; }
    ~Paused() { --t_nPaused; }
};

typedef int32_t (*IspEntry)(int32_t, ia_cmd_e, ia_cmd_opt_e, void*);
IspEntry g_pIsp = NULL;

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    added(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    added(block);
    return block;
}

void* realloc(void* block, size_t size) {
    removed(block);
    void* moved = __libc_realloc(block, size);
    if (moved) added(moved);
    else added(block);  // failed: the old block is still held
    return moved;
}

void free(void* block) {
    removed(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (block == NULL) return 12;  // ENOMEM
    *out = block;
    return 0;
}

// The stand-in's heap is not the library's.
int32_t ia_ioctrl_v2(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
    Paused paused;
    return g_pIsp(channel, cmd, opt, data);
}

}  // extern "C"

int main() {
    g_pIsp = reinterpret_cast<IspEntry>(dlsym(RTLD_NEXT, "ia_ioctrl_v2"));
    if (g_pIsp == NULL) {
        fprintf(stderr, "ia_ioctrl_v2 not found\n");
        return 1;
    }
    std::string error;
    if (!bench::enterSandbox(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bench::installDevice("camera");
    ModuleConfigure module = bench::deviceModule();
    fflush(stdout);
    FILE* report = fdopen(dup(fileno(stdout)), "w");
    if (report == NULL || freopen("/dev/null", "w", stdout) == NULL) return 1;

    // A first start-up lays the scheme files down and warms the process up
    // (locale, TinyXML, the merge lock); the measured one is the usual boot.
    {
        ISensorController warm;
        warm.setChannelID(1);
        warm.init(module);
        warm.uinit();
    }
    {
        Paused paused;
        ispsim::clearLog();
    }

    typedef SensorControllerTestAccess A;
    long nBefore = g_nLive.load();
    ISensorController* controller = new ISensorController;
    controller->setChannelID(1);
    long nConstructed = g_nLive.load();
    g_nPeak = nConstructed;
    controller->init(module);
    long nStarted = g_nLive.load();
    long nPeak = g_nPeak.load();
    hostsim::setSleepScale(1);  // the running thread idles

    const SysConfig& conf = A::sysConf(*controller);
    const unsigned long nRows = conf.nSchemeSum + 1;
    const unsigned long nKeys = A::keyValSum(*controller);
    const unsigned long nTableRows = 150;  // a controller's first start-up
    const unsigned long nKeyTable = nTableRows * sizeof(keycmd);
    const unsigned long nCache = nRows * nKeys * sizeof(KeyVal) + nRows * sizeof(KeyVal*);
    const unsigned long nScratch = nKeys * sizeof(KeyVal) + nTableRows * sizeof(KeyVal);
    const unsigned long nStyle = strlen(conf.szUIStyle) + 1;
    const unsigned long nSum = nKeyTable + nCache + nScratch + nStyle;
    const long nHeld = nStarted - nConstructed;

    fprintf(report, "controller object (host's thread object and fields): %ld bytes\n",
            nConstructed - nBefore);
    fprintf(report, "sized buffers: key table %lu (%lu rows x %u), scheme cache %lu (%lu rows x %lu keys"
            " + row table), scratch lists %lu (%lu + %lu records), style text %lu: sum %lu bytes\n",
            nKeyTable, nTableRows, static_cast<unsigned>(sizeof(keycmd)), nCache, nRows, nKeys,
            nScratch, nKeys, nTableRows, nStyle, nSum);
    fprintf(report, "heap held by the started controller: %ld bytes = %.3f x the sum (target <= 1.25)\n",
            nHeld, static_cast<double>(nHeld) / static_cast<double>(nSum));
    fprintf(report, "peak during init: %ld bytes above the constructed controller = %.2f x the sum\n",
            nPeak - nConstructed, static_cast<double>(nPeak - nConstructed) / static_cast<double>(nSum));

    controller->uinit();
    delete controller;
    long nAfter = g_nLive.load();
    fprintf(report, "after uinit and delete: %ld bytes above the start\n", nAfter - nBefore);
    // A second whole cycle shows whether the remainder is the library's
    // (it would grow again) or the process's one-off (the C library keeps
    // the first thread's stack and its thread-local block for reuse).
    {
        ISensorController again;
        again.setChannelID(1);
        hostsim::setSleepScale(0);
        again.init(module);
        hostsim::setSleepScale(1);
        again.uinit();
    }
    fprintf(report, "a second construct, init, uinit, delete: %ld bytes left\n",
            g_nLive.load() - nAfter);
    fclose(report);
    return 0;
}
