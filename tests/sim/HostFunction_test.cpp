// Host framework: the callable holder function<int> and the reference-counted
// SafePointer behind it, with their failure reports.
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "diag/KyRuntimeError.h"
#include "platform/SafePointer.h"
#include "platform/function.h"

namespace {

struct Counter {
    int calls = 0;
    int next() { return ++calls; }
};

int fortyTwo() { return 42; }

// Counts its destructions, to show the holder deletes the object once.
struct Tracked {
    explicit Tracked(int* deaths) : m_pDeaths(deaths) {}
    ~Tracked() { ++*m_pDeaths; }
    int* m_pDeaths;
};

// Runs fn, which must throw KyRuntimeError; returns its text and what was
// printed.
template <typename Fn>
void expectReport(Fn fn, const std::string& expected) {
    std::string message;
    std::string printed = testfs::captureStdout([&] {
        try {
            fn();
            ADD_FAILURE() << "no exception";
        } catch (const KyRuntimeError& error) {
            message = error.what();
        }
    });
    EXPECT_EQ(expected, message);
    EXPECT_EQ(expected + "\n", printed);
}

TEST(HostFunctionTest, CallsAFreeOrAMemberFunction) {
    function<int> free(&fortyTwo);
    EXPECT_EQ(42, free());

    Counter counter;
    function<int> member(&counter, &Counter::next);
    function<int> copy = member;   // copies share the one callable
    EXPECT_EQ(1, member());
    EXPECT_EQ(2, copy());
    function<int> assigned(&fortyTwo);
    assigned = copy;
    EXPECT_EQ(3, assigned());
    EXPECT_EQ(3, counter.calls);
}

TEST(HostFunctionTest, MemberFunctionOfANullObjectIsReported) {
    const std::string expected = std::string("SafePointer Report:") +
                                 typeid(CallableBase<int>).name() +
                                 " Construct from NULL <T>pointer";
    Counter* none = NULL;
    expectReport([&] { function<int> holder(none, &Counter::next); }, expected);
}

TEST(HostFunctionTest, SafePointerFromANullObjectIsReported) {
    const std::string expected = std::string("SafePointer Report:") + typeid(Tracked).name() +
                                 " Construct from NULL original pointer";
    expectReport([] { SafePointer<Tracked> holder(NULL); }, expected);
}

TEST(HostFunctionTest, SafePointerDeletesTheObjectWithItsLastHolder) {
    int deaths = 0;
    {
        SafePointer<Tracked> first(new Tracked(&deaths));
        {
            SafePointer<Tracked> second(first);
            SafePointer<Tracked> third(new Tracked(&deaths));
            third = second;   // the object third held goes now
            EXPECT_EQ(1, deaths);
            EXPECT_EQ(first.get(), third.get());
            third = third;
        }
        EXPECT_EQ(1, deaths);
        EXPECT_EQ(&deaths, first->m_pDeaths);
    }
    EXPECT_EQ(2, deaths);
}

}  // namespace
