// Host framework stand-in: GThread, KyMutex, and the time controls (device
// clock, sleep scale and counters).
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "hostsim.h"
#include "platform/GThread.h"
#include "platform/KyDeviceTime.h"
#include "platform/KyMutex.h"
#include "platform/TavrelTime.h"

namespace {

// A thread body that counts its calls and notes any call that starts after
// stop() has returned.
struct CountingBody {
    // The counters are atomic because the GThread writes them while the test thread polls and
    // compares them.
    std::atomic<int> starts{0};
    std::atomic<int> calls{0};
    std::atomic<int> stops{0};
    std::atomic<int> callsBeforeStart{0};
    // Set by the test, not by onStop(), once stop() has returned; a call that finds it true has
    // outlived the join.
    std::atomic<bool> stopped{false};
    std::atomic<int> callsAfterStop{0};
    std::string name;

    int onStart() {
        ++starts;
        return 0;
    }
    int body() {
        // onStart() must have finished before the first pass, so a zero here means the start hook
        // ran late or not at all.
        if (starts == 0) ++callsBeforeStart;
        if (stopped) ++callsAfterStop;
        // Only the first pass writes the plain string name, and it does so before raising calls. A
        // test that has seen calls reach 1 can therefore read name without a lock. A restarted
        // thread finds calls above 0 and leaves name alone.
        if (calls == 0) {
            char buffer[32] = {0};
            pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
            name = buffer;
        }
        ++calls;
        sched_yield();
        return 0;
    }
    int onStop() {
        ++stops;
        return 0;
    }
    // Spins without a time limit, so a thread that makes no passes hangs the test here instead of
    // failing it. The count is a total since the body was built, not since the last start.
    void waitForCalls(int count) const {
        while (calls < count) sched_yield();
    }
};

// The two hooks follow the name in the order start, stop. The thread calls into body by pointer,
// so body must outlive it; the caller owns the returned thread.
GThread* makeThread(CountingBody& body, const std::string& name) {
    return new GThread(function<int>(&body, &CountingBody::body), name,
                       function<int>(&body, &CountingBody::onStart),
                       function<int>(&body, &CountingBody::onStop));
}

class HostThreadTest : public DeviceFsTest {};

TEST_F(HostThreadTest, BuiltStoppedThenCallsTheBodyRepeatedlyUntilStop) {
    CountingBody body;
    GThread* thread = makeThread(body, "SensorThread");
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(0, body.calls);
    EXPECT_EQ("SensorThread", thread->getName());

    ASSERT_TRUE(thread->start());
    EXPECT_TRUE(thread->isRunning());
    body.waitForCalls(5);
    EXPECT_TRUE(thread->stop());
    body.stopped = true;
    // Taken after stop() has returned, so it is the final count that the later comparison relies
    // on.
    const int callsAtStop = body.calls;
    EXPECT_FALSE(thread->isRunning());

    // stop() joined the thread: onStop already ran and nothing runs later.
    EXPECT_EQ(1, body.starts);
    EXPECT_EQ(1, body.stops);
    EXPECT_EQ(0, body.callsBeforeStart);
    // Gives a thread that survived stop() many chances to run and raise calls before the count is
    // compared.
    for (int i = 0; i < 1000; ++i) sched_yield();
    EXPECT_EQ(callsAtStop, body.calls);
    EXPECT_EQ(0, body.callsAfterStop);
    EXPECT_EQ("SensorThread", body.name);
    delete thread;
}

TEST_F(HostThreadTest, StartAndStopTwiceAreHarmlessAndTheThreadRestarts) {
    CountingBody body;
    GThread* thread = makeThread(body, "Twice");
    // Stopping a thread that was never started reports success and must not run onStop; the count
    // of 1 below would otherwise be 2.
    EXPECT_TRUE(thread->stop());   // never started
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(thread->start());   // already running: the same thread
    body.waitForCalls(1);
    EXPECT_TRUE(thread->stop());
    EXPECT_TRUE(thread->stop());
    EXPECT_EQ(1, body.starts);
    EXPECT_EQ(1, body.stops);

    const int callsAtStop = body.calls;
    ASSERT_TRUE(thread->start());
    // calls still holds the first run's total, so waiting for 1 would return at once. One more
    // than the old total proves that the restarted thread made a pass.
    body.waitForCalls(callsAtStop + 1);
    EXPECT_TRUE(thread->stop());
    EXPECT_EQ(2, body.starts);
    EXPECT_EQ(2, body.stops);
    delete thread;
}

TEST_F(HostThreadTest, DeletingARunningThreadStopsIt) {
    CountingBody body;
    GThread* thread = makeThread(body, "Deleted");
    ASSERT_TRUE(thread->start());
    body.waitForCalls(1);
    // The destructor has to wait for the thread to end: body.stops is read straight afterwards,
    // and body itself goes away at the end of the test.
    delete thread;
    EXPECT_EQ(1, body.stops);
}

TEST_F(HostThreadTest, LongNamesAreCutToTheKernelLimit) {
    CountingBody body;
    GThread* thread = makeThread(body, "AVeryLongThreadNameIndeed");
    ASSERT_TRUE(thread->start());
    body.waitForCalls(1);
    thread->stop();
    // Linux holds 15 characters and a closing zero for a thread name, and "AVeryLongThread" is
    // exactly 15. The GThread object keeps the full text.
    EXPECT_EQ("AVeryLongThread", body.name);
    EXPECT_EQ("AVeryLongThreadNameIndeed", thread->getName());
    delete thread;
}

TEST_F(HostThreadTest, EmptyFunctionReturnsZero) {
    EXPECT_EQ(0, GThread::emptyFun());
    function<int> empty(&GThread::emptyFun);
    EXPECT_EQ(0, empty());
}

// Two threads add to a plain counter under the mutex; no increment is lost.
struct LockedAdder {
    KyMutex mutex;
    long total = 0;
    std::atomic<int> rounds{0};
    int body() {
        // This check is made outside the lock, so both threads can pass it at 1999 and leave
        // rounds at 2001. The test therefore compares total with rounds and not with 2000.
        if (rounds >= 2000) {
            sched_yield();
            return 0;
        }
        mutex.Lock(__FILE__, __LINE__);
        long seen = total;
        // Yielding between the read and the write invites the other thread in. Without the mutex
        // both could read 7 and both write 8, and one increment would be lost.
        sched_yield();
        total = seen + 1;
        ++rounds;
        mutex.Unlock(__FILE__, __LINE__);
        return 0;
    }
};

TEST_F(HostThreadTest, MutexExcludesTheOtherThread) {
    LockedAdder adder;
    function<int> body(&adder, &LockedAdder::body);
    function<int> none(&GThread::emptyFun);
    // Both threads run the same body on the same adder. They are declared after it, so they are
    // destroyed before it.
    GThread first(body, "AdderA", none, none);
    GThread second(body, "AdderB", none, none);
    first.start();
    second.start();
    while (adder.rounds < 2000) sched_yield();
    first.stop();
    second.stop();
    // Both threads have been stopped by now, and taking the lock once more also shows that neither
    // left it held.
    adder.mutex.Lock(__FILE__, __LINE__);
    EXPECT_EQ(adder.rounds, adder.total);
    adder.mutex.Unlock(__FILE__, __LINE__);
}

#ifndef NDEBUG
TEST(HostMutexDeathTest, DoubleLockByOneThreadIsReportedAndAborts) {
    // The statement runs in a child process, so the abort does not end the test run. The expected
    // text names the place of the second Lock, the one that failed, not that of the holder.
    EXPECT_DEATH(
        {
            KyMutex mutex;
            mutex.Lock("first.cpp", 10);
            mutex.Lock("second.cpp", 20);
        },
        "KyMutex: lock at second.cpp:20 failed");
}

TEST(HostMutexDeathTest, UnlockWithoutLockIsReportedAndAborts) {
#if defined(__SANITIZE_THREAD__)
    // GTEST_SKIP returns from the test, so the death check below is not reached in such a build.
    GTEST_SKIP() << "ThreadSanitizer stops the process at the unlock fault before the mutex reports it";
#endif
    EXPECT_DEATH(
        {
            KyMutex mutex;
            mutex.Unlock("stray.cpp", 7);
        },
        "KyMutex: unlock at stray.cpp:7 failed");
}
#endif

class HostTimeTest : public DeviceFsTest {};

struct Date {
    int year, month, day;
    bool operator==(const Date& o) const { return year == o.year && month == o.month && day == o.day; }
};

Date today() {
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 become 2025 and 1.
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TEST_F(HostTimeTest, FixedDeviceTimeKeepsTodaysDate) {
    hostsim::setDeviceTime(7, 30, 15);
    // The date is sampled on both sides of the two reads because midnight may pass between them;
    // either date is then accepted.
    Date before = today();
    KyTime first = KyDeviceTime::getCurrentTime();
    KyTime second = KyDeviceTime::getCurrentTime();
    Date after = today();

    EXPECT_EQ(7, first.hour);
    EXPECT_EQ(30, first.minute);
    EXPECT_EQ(15, first.second);
    EXPECT_EQ(0, first.millisecond);
    Date shown{first.year, first.month, first.day};
    EXPECT_TRUE(shown == before || shown == after);
    // The second read must show the same time of day: a fixed clock does not run on between reads.
    EXPECT_EQ(first.hour, second.hour);
    EXPECT_EQ(first.minute, second.minute);
    EXPECT_EQ(first.second, second.second);

    hostsim::setDeviceTime(23, 59);
    KyTime changed = KyDeviceTime::getCurrentTime();
    EXPECT_EQ(23, changed.hour);
    EXPECT_EQ(59, changed.minute);
    // Leaving out the seconds argument gives 0, not the 15 set before.
    EXPECT_EQ(0, changed.second);
}

// The device clock follows the system clock (the hour is checked against
// samples taken around the read, so an hour boundary does not matter).
void expectSystemClock() {
    time_t now = time(NULL);
    struct tm before;
    localtime_r(&now, &before);
    KyTime shown = KyDeviceTime::getCurrentTime();
    now = time(NULL);
    struct tm after;
    localtime_r(&now, &after);
    EXPECT_TRUE(shown.hour == before.tm_hour || shown.hour == after.tm_hour);
    EXPECT_TRUE(shown.minute == before.tm_min || shown.minute == after.tm_min);
    EXPECT_TRUE(shown.dayOfWeek == before.tm_wday || shown.dayOfWeek == after.tm_wday);
}

TEST_F(HostTimeTest, SystemClockIsBackAfterUseSystemClockAndReset) {
    expectSystemClock();
    // The fixed time is set before each way back, so that useSystemClock() and reset() are each
    // shown to undo it.
    hostsim::setDeviceTime(3, 4);
    hostsim::useSystemClock();
    expectSystemClock();
    hostsim::setDeviceTime(3, 4);
    hostsim::reset();
    expectSystemClock();
}

TEST_F(HostTimeTest, InstantSleepsAreCountedWithTheirRequestedSpan) {
    // After reset() sleeps are instant: an hour-long wait returns at once.
    EXPECT_EQ(0u, hostsim::sleepCount());
    EXPECT_EQ(0u, hostsim::sleptMicroseconds());
    for (int i = 0; i < 100; ++i) TavrelTime(3600, 0).wait();
    TavrelTime(0, 500000).wait();
    EXPECT_EQ(101u, hostsim::sleepCount());
    // 360000 seconds and a half make 360000500000 microseconds. The ull on the first factor keeps
    // the product out of 32-bit int, where it would overflow.
    EXPECT_EQ(100ull * 3600 * 1000000 + 500000, hostsim::sleptMicroseconds());

    hostsim::reset();
    EXPECT_EQ(0u, hostsim::sleepCount());
    EXPECT_EQ(0u, hostsim::sleptMicroseconds());
}

TEST_F(HostTimeTest, ScaledSleepsCountTheUnscaledSpan) {
    hostsim::setSleepScale(0.000001);   // one second becomes a microsecond
    TavrelTime(2, 0).wait();
    hostsim::setSleepScale(-5);         // negative counts as instant
    TavrelTime(3600, 0).wait();
    TavrelTime(-1, 0).wait();           // a negative span is an empty one
    EXPECT_EQ(3u, hostsim::sleepCount());
    // 2 + 3600 + 0 seconds: the scale changes the real wait but not the counted span, and the
    // empty wait still counts as a sleep.
    EXPECT_EQ(3602ull * 1000000, hostsim::sleptMicroseconds());
}

// A sensor-thread-like body: sleeps a second per pass with instant sleeps.
struct SleepingBody {
    int body() {
        TavrelTime(1, 0).wait();
        return 0;
    }
};

TEST_F(HostTimeTest, CountersCanBeReadWhileAThreadSleeps) {
    SleepingBody sleeper;
    function<int> none(&GThread::emptyFun);
    GThread thread(function<int>(&sleeper, &SleepingBody::body), "Sleeper", none, none);
    thread.start();
    while (hostsim::sleepCount() < 10) hostsim::setDeviceTime(12, 0);
    thread.stop();
    unsigned long long count = hostsim::sleepCount();
    // Each pass adds one sleep and 1000000 microseconds. The totals are compared only after
    // stop(), since a pass in progress between the two reads could make them differ.
    EXPECT_EQ(count * 1000000ull, hostsim::sleptMicroseconds());
}

}  // namespace
