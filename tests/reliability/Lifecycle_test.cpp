// Lifecycle leaks: many cycles of init/uinit and of the factory reset leave
// the process with the open descriptors and threads it had before, and (in
// the AddressSanitizer build) no leaked block.
#include <dirent.h>

#include "Reliability.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using namespace reliability;

// Entries of a /proc folder, without "." and "..".
int entries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int n = 0;
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// Without the descriptor of the listing itself.
int openDescriptors() { return entries("/proc/self/fd") - 1; }
int threads() { return entries("/proc/self/task"); }

// The thread count once it reaches `expected`, or after 10 s the count as it
// stands. A joined thread can stay listed a moment longer: under qemu-arm the
// join returns when the emulated thread ends, before its host thread exits.
int threadsSettledAt(int expected) {
    for (int i = 0; i < 10000 && threads() != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return threads();
}

// The thread count once it has not changed for 100 ms (at most 10 s).
int steadyThreads() {
    int last = threads();
    for (int still = 0, i = 0; still < 100 && i < 10000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int now = threads();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

// Leaked blocks so far (AddressSanitizer build); 0 elsewhere.
int leakCheck() {
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check();
#else
    return 0;
#endif
}

class Lifecycle : public DeviceFsTest {};

TEST_F(Lifecycle, InitUinitAndFactoryResetCyclesLeaveNothingBehind) {
    const long cycles = budget("TORVANE_LIFECYCLE_CYCLES", 100, 100, 100, 100);
    testfs::installDevice("camera");
    ModuleConfigure module = deviceModule();
    RecordingVideoModule video;
    std::unique_ptr<ISensorController> c(new ISensorController);
    c->setChannelID(1);
    c->setVideoStreamModule(&video);
    // One cycle first, so one-time allocations of the libraries are made (and
    // ThreadSanitizer starts its own thread with the first one created).
    ASSERT_TRUE(c->init(module));
    c->uinit();
    ASSERT_EQ(0, leakCheck());
    const int fds = openDescriptors(), tasks = steadyThreads();
    ASSERT_GT(fds, 0);
    ASSERT_GT(tasks, 0);

    for (long i = 0; i < cycles; ++i) {
        ASSERT_TRUE(c->init(module));
        ASSERT_EQ(1, c->getSensorStatus());
        ASSERT_EQ(tasks + 1, threadsSettledAt(tasks + 1)) << "cycle " << i << ": one sensor thread";
        c->uinit();
        ASSERT_EQ(0, c->getSensorStatus());
        ASSERT_EQ(fds, openDescriptors()) << "after init/uinit cycle " << i;
        ASSERT_EQ(tasks, threadsSettledAt(tasks)) << "after init/uinit cycle " << i;
    }
    EXPECT_EQ(0, leakCheck()) << "blocks leaked by " << cycles << " init/uinit cycles";

    ASSERT_TRUE(c->init(module));
    for (long i = 0; i < cycles; ++i) {
        ASSERT_TRUE(c->resetParameters()) << "reset " << i;
        ASSERT_EQ(1, c->getSensorStatus());
        ASSERT_EQ(fds, openDescriptors()) << "after factory reset " << i;
        ASSERT_EQ(tasks + 1, threadsSettledAt(tasks + 1)) << "after factory reset " << i;
    }
    c->uinit();
    c.reset();
    EXPECT_EQ(fds, openDescriptors());
    EXPECT_EQ(tasks, threadsSettledAt(tasks));
    EXPECT_EQ(0, leakCheck()) << "blocks leaked by " << cycles << " factory resets";
    printf("lifecycle: %ld init/uinit cycles and %ld factory resets; %d descriptors and %d threads before "
           "and after\n", cycles, cycles, fds, tasks);
}

}  // namespace
