// Host framework stand-in: stepped passes. A GThread then calls its body
// only when a pass is granted, runPasses returns once each thread has made
// its passes, threads take their turns in start order, and a parked thread
// stops without a grant.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "hostsim.h"
#include "platform/GThread.h"

namespace {

// Bodies that append their name to a shared trace on every call.
struct Trace {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(name);
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

struct Body {
    Trace* trace;
    std::string name;
    int run() {
        trace->add(name);
        return 0;
    }
};

GThread* makeThread(Body& body) {
    return new GThread(function<int>(&body, &Body::run), body.name, function<int>(&GThread::emptyFun),
                       function<int>(&GThread::emptyFun));
}

class HostPassGateTest : public DeviceFsTest {
protected:
    void TearDown() override { hostsim::setSteppedPasses(false); }
};

TEST_F(HostPassGateTest, ABodyRunsOnlyTheGrantedPasses) {
    hostsim::setSteppedPasses(true);
    Trace trace;
    Body body = {&trace, "a"};
    GThread* thread = makeThread(body);
    ASSERT_TRUE(thread->start());
    EXPECT_TRUE(trace.take().empty());
    struct Case {
        int grant;
        size_t total;
    };
    const Case cases[] = {{3, 3}, {1, 4}, {0, 4}, {2, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(1, hostsim::runPasses(c.grant));
        EXPECT_EQ(c.total, trace.take().size()) << "after a grant of " << c.grant;
    }
    EXPECT_TRUE(thread->stop());   // parked at the gate: stops without a grant
    EXPECT_EQ(6u, trace.take().size());
    delete thread;
}

TEST_F(HostPassGateTest, ThreadsTakeTheirTurnsInStartOrder) {
    hostsim::setSteppedPasses(true);
    Trace trace;
    Body first = {&trace, "first"}, second = {&trace, "second"};
    GThread* b = makeThread(second);
    GThread* a = makeThread(first);
    ASSERT_TRUE(b->start());
    ASSERT_TRUE(a->start());
    EXPECT_EQ(2, hostsim::runPasses(2));
    std::vector<std::string> expected = {"second", "first", "second", "first"};
    EXPECT_EQ(expected, trace.take());
    // A stopped thread leaves the gate; the other goes on alone.
    b->stop();
    EXPECT_EQ(1, hostsim::runPasses(1));
    expected.push_back("first");
    EXPECT_EQ(expected, trace.take());
    a->stop();
    EXPECT_EQ(0, hostsim::runPasses(1));
    delete a;
    delete b;
}

TEST_F(HostPassGateTest, SteppingOffLetsTheThreadRunFreely) {
    hostsim::setSteppedPasses(true);
    Trace trace;
    Body body = {&trace, "a"};
    GThread* thread = makeThread(body);
    ASSERT_TRUE(thread->start());
    hostsim::setSteppedPasses(false);
    while (trace.take().size() < 10) {
    }
    thread->stop();
    delete thread;
}

}  // namespace
