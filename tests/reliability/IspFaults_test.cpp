// Fault injection at the ISP: the N-th ISP call fails, for every N through a
// whole start-up and through a whole scheme switch. Start-up always
// completes; a failure while a scheme is applied cuts its list at the
// failing key and is reported; the cache and the files stay whole.
#include <tuple>

#include "Reliability.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"
#include "sandbox.h"
#include "storage/SensorFile.h"

namespace {

using namespace reliability;

const int32_t kInjected = -77;

typedef std::tuple<int, u32, int> CallKey;  // channel, command, option

std::vector<CallKey> callKeys(const std::vector<ispsim::Call>& log) {
    std::vector<CallKey> keys;
    for (const ispsim::Call& call : log) keys.push_back(CallKey(call.channel, call.cmd, call.opt));
    return keys;
}

// Only the calls of the first `n` entries.
std::vector<CallKey> head(const std::vector<CallKey>& keys, size_t n) {
    return std::vector<CallKey>(keys.begin(), keys.begin() + std::min(n, keys.size()));
}

// A scheme applied while ISP call n failed: either the list stopped at the
// failing key, with the report (true), or the handler ignored that call and
// the rest went as in the clean run (false).
bool expectCutOrIgnored(const std::vector<CallKey>& clean, const std::vector<ispsim::Call>& log, size_t n) {
    if (log.size() < clean.size()) {
        EXPECT_EQ(n, log.size()) << "calls after the failing key";
        EXPECT_NE(std::string::npos, testfs::errorLog().find("SNS_SUCCESS == setParameters"))
            << "the cut list is not reported";
        return true;
    }
    EXPECT_EQ(clean, callKeys(log));
    return false;
}

class IspFaults : public DeviceFsTest {
protected:
    // A clean device with the camera installed and an empty error log.
    void freshCamera() {
        DeviceFsTest::SetUp();
        testfs::installDevice("camera");
    }
    // Every scheme file holds the cache row of its scheme, whole.
    void expectFilesHoldTheRows(StartedController& s) {
        u32 schemes = Access::sysConf(*s.c).nSchemeSum;
        for (u32 scheme = 0; scheme < schemes; ++scheme) {
            std::vector<KeyVal> row = s.row(scheme);
            EXPECT_EQ(toBytes(row), testfs::readFile(schemeFile(scheme)))
                << "scheme " << scheme;
        }
    }
};

TEST_F(IspFaults, EachCallOfAStartUpFailingLeavesAWorkingController) {
    // The clean start-up: its calls, its rows.
    freshCamera();
    ModuleConfigure module = deviceModule();
    std::vector<CallKey> clean;
    std::vector<std::vector<KeyVal>> cleanRows;
    {
        StartedController s;
        s.start(module);
        clean = callKeys(ispsim::callLog());
        for (u32 r = 0; r <= Access::sysConf(*s.c).nSchemeSum; ++r) cleanRows.push_back(s.row(r));
    }
    ASSERT_FALSE(clean.empty());
    // The scheme applied at start-up follows the value lists' queries.
    size_t firstSet = 0;
    while (firstSet < clean.size() && std::get<2>(clean[firstSet]) != IA_CMD_OPT_SET) ++firstSet;
    ASSERT_LT(firstSet, clean.size());

    size_t cut = 0, carriedOn = 0;
    for (size_t n = 1; n <= clean.size(); ++n) {
        SCOPED_TRACE("ISP call " + std::to_string(n) + " fails");
        freshCamera();
        ispsim::failCallNumber(n, kInjected);
        StartedController s;
        s.start(module);
        ASSERT_EQ(1, s.c->getSensorStatus());
        int scheme = -1;
        s.c->getParamScheme(scheme);
        EXPECT_EQ(0, scheme);
        std::vector<ispsim::Call> log = ispsim::callLog();
        ASSERT_GE(log.size(), n);
        EXPECT_EQ(kInjected, log[n - 1].status);
        EXPECT_EQ(head(clean, n), head(callKeys(log), n)) << "the calls before the failure changed";
        expectFilesHoldTheRows(s);
        u32 version = 0;
        EXPECT_EQ(0, getVersion(&version));
        EXPECT_EQ(8u, version);
        if (n > firstSet) {
            // A failed set while scheme 0 is applied: the same rows, and
            // either the list stops at the failing key (reported) or the
            // handler ignored that call.
            for (u32 r = 0; r < cleanRows.size(); ++r) EXPECT_EQ(toBytes(cleanRows[r]), toBytes(s.row(r))) << "row " << r;
            ++(expectCutOrIgnored(clean, log, n) ? cut : carriedOn);
        }
        s.stop();
    }
    printf("start-up: %zu ISP calls, each failed once: %zu while reading value lists, "
           "%zu while applying scheme 0 (%zu cut the list, %zu ignored by their handler)\n",
           clean.size(), firstSet, clean.size() - firstSet, cut, carriedOn);
}

TEST_F(IspFaults, EachCallOfASchemeSwitchFailingCutsTheListAndReportsIt) {
    freshCamera();
    StartedController s;
    s.start(deviceModule());
    ISensorController& c = *s.c;
    // Scheme 1 differs from scheme 0 in every image key.
    std::vector<KeyVal> row1 = s.row(1);
    for (const KeyVal& kv : row1)
        if (kv.key < 8000) c.setKeyValToCache(1, kv.key, static_cast<u32>(kv.value + 1), false);
    std::vector<std::vector<KeyVal>> rows;
    for (u32 r = 0; r <= Access::sysConf(c).nSchemeSum; ++r) rows.push_back(s.row(r));

    // The clean switch: every key applied, nothing reported.
    testfs::removeFile("/mnt/mtd/log/SensorError.log");
    ispsim::clearLog();
    ASSERT_TRUE(c.setParamScheme(1));
    std::vector<CallKey> clean = callKeys(ispsim::callLog());
    ASSERT_EQ("", testfs::errorLog());
    ASSERT_GT(clean.size(), 20u);
    ASSERT_TRUE(c.setParamScheme(0));

    size_t cut = 0, carriedOn = 0;
    for (size_t n = 1; n <= clean.size(); ++n) {
        SCOPED_TRACE("ISP call " + std::to_string(n) + " of the switch fails");
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        ispsim::clearLog();
        ispsim::failCallNumber(n, kInjected);
        EXPECT_TRUE(c.setParamScheme(1));
        ispsim::clearFailures();
        std::vector<ispsim::Call> log = ispsim::callLog();
        int scheme = -1;
        c.getParamScheme(scheme);
        EXPECT_EQ(1, scheme) << "the new scheme is in force whatever the handlers answered";
        EXPECT_FALSE(Access::flags(c).test(SensorFlags::busy_mask)) << "a busy bit is left set";
        ASSERT_GE(log.size(), n);
        EXPECT_EQ(kInjected, log[n - 1].status);
        EXPECT_EQ(head(clean, n), head(callKeys(log), n));
        ++(expectCutOrIgnored(clean, log, n) ? cut : carriedOn);
        for (u32 r = 0; r < rows.size(); ++r) EXPECT_EQ(toBytes(rows[r]), toBytes(s.row(r))) << "row " << r;
        // Back to scheme 0 in full, so each round starts from the same ISP.
        ASSERT_TRUE(c.setParamScheme(0));
    }
    printf("scheme switch: %zu ISP calls, each failed once: %zu cut the list, %zu ignored by their handler\n",
           clean.size(), cut, carriedOn);
}

}  // namespace
