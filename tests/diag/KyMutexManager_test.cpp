// KyMutexManager: the scoped guard locks on construction with the caller's
// location, unlocks at the end of the scope with its own.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "diag/KyMutexManager.h"

namespace {

TEST(KyMutexManager, GuardsACounterAcrossThreads) {
    KyMutex mutex;
    long counter = 0;
    const int threads = 6;
    const int rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(std::thread([&mutex, &counter] {
            for (int i = 0; i < rounds; ++i) {
                SNS_LOCK(mutex);
                ++counter;
            }
        }));
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(static_cast<long>(threads) * rounds, counter);
}

TEST(KyMutexManager, ReleasesAtTheEndOfTheScope) {
    KyMutex mutex;
    { KyMutexManager guard(&mutex, "caller.cpp", 12); }
    // Another thread can take it at once.
    std::thread other([&mutex] {
        mutex.Lock("other.cpp", 1);
        mutex.Unlock("other.cpp", 2);
    });
    other.join();
    SNS_LOCK(mutex);
}

#ifndef NDEBUG
// The host's mutex checks its use in debug builds and names the location it
// was given, which shows what the guard passes.
TEST(KyMutexManagerDeath, LockCarriesTheCallersLocation) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            KyMutex mutex;
            KyMutexManager first(&mutex, "caller.cpp", 12);
            KyMutexManager second(&mutex, "again.cpp", 34);
        },
        "lock at again.cpp:34");
}

TEST(KyMutexManagerDeath, UnlockCarriesTheGuardsOwnLocation) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer stops the process at the unlock fault before the mutex reports it";
#endif
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            KyMutex mutex;
            KyMutexManager guard(&mutex, "caller.cpp", 12);
            mutex.Unlock("test", 1);
        },
        "unlock at KyMutexManager.h:74");
}
#endif

}  // namespace
