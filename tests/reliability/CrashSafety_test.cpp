// Crash safety of saves: a child process saving scheme files (through flush)
// and the version file over and over is killed with SIGKILL at random points;
// every file must then hold, byte for byte, one whole content the child could
// have written, never an empty, short or mixed one. And a full device during
// flush keeps the saved scheme and reports the failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "Reliability.h"
#include "storage/SensorFile.h"

namespace {

using namespace reliability;

// Generation g of the content: the daily window (so flush accepts the row),
// the generation itself, then records derived from it; 25 to 41 records, so
// neighbouring generations differ in length too.
const u32 kWindowRecords = 5;
const u32 kMaxRecords = 41;

u32 recordCount(u32 g) { return 25 + g % 17; }

std::vector<KeyVal> content(u32 g) {
    std::vector<KeyVal> row = {{8000, 0}, {8001, 0}, {8002, 0}, {8003, 23}, {8004, 59}, {9000, int32_t(g)}};
    for (u32 j = row.size(); j < recordCount(g); ++j)
        row.push_back(KeyVal{9000 + j, int32_t(g * 2654435761u + j)});
    return row;
}

u32 versionOf(u32 g) { return g * 7 + 3; }

// The scheme in force while generation g is saved: even ones go to scheme 0.
int schemeOf(u32 g) { return g % 2; }

// One save of generation g: the row in the scheme's cache row, flush, then
// the version file.
void save(ISensorController& c, u32 g) {
    std::vector<KeyVal> row = content(g);
    int scheme = schemeOf(g);
    memcpy(Access::cache(c)[scheme], row.data(), row.size() * sizeof(KeyVal));
    Access::keyValSum(c) = static_cast<u32>(row.size());
    Access::curScheme(c) = scheme;
    c.flush();
    setVersion(versionOf(g));
}

// Empty when the scheme file holds a whole content of its scheme, else what
// is wrong with it.
std::string judgeScheme(int scheme) {
    std::string bytes = testfs::readFile(schemeFile(scheme));
    if (bytes.size() < (kWindowRecords + 1) * sizeof(KeyVal))
        return "holds only " + std::to_string(bytes.size()) + " bytes";
    u32 g = static_cast<u32>(toRow(bytes)[kWindowRecords].value);
    std::vector<KeyVal> expected = content(g);
    if (schemeOf(g) != scheme) return "holds generation " + std::to_string(g) + " of the other scheme";
    if (bytes != toBytes(expected.data(), expected.size()))
        return "is not generation " + std::to_string(g) + " whole (" + std::to_string(bytes.size()) + " bytes)";
    return "";
}

std::string judgeVersion() {
    std::string bytes = testfs::readFile(kVersionFile);
    if (bytes.size() != sizeof(u32)) return "holds " + std::to_string(bytes.size()) + " bytes";
    u32 v = 0;
    memcpy(&v, bytes.data(), sizeof(v));
    if (v < 3 || (v - 3) % 7 != 0) return "holds " + std::to_string(v);
    return "";
}

class CrashSafety : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        std::vector<KeyVal> widest(kMaxRecords, KeyVal{0, 0});
        prepareController(c, widest, 4, 0);
    }
    void TearDown() override { releasePrepared(c); }

    ISensorController c;
};

// Starts a child that saves generations from `first` on until it is killed
// and reports on `ready` once its first save is complete.
pid_t startSaver(ISensorController& c, u32 first, int ready) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (u32 g = first;; ++g) {
        save(c, g);
        if (g == first) {
            char byte = 1;
            if (write(ready, &byte, 1) != 1) _exit(3);
        }
        // Bounded even if the parent never kills: it would have failed anyway.
        if (g - first > 10000000u) _exit(2);
    }
}

TEST_F(CrashSafety, KilledSavesLeaveEveryFileWholeOldOrNew) {
    const long kills = budget("TORVANE_CRASH_KILLS", 5000, 2000, 1000, 1000);
    const unsigned seed = reliability::seed("TORVANE_CRASH_SEED");
    std::mt19937 random(seed);
    printf("crash safety: %ld kills, seed %u (TORVANE_CRASH_SEED=%u reruns it)\n", kills, seed, seed);

    save(c, 0);
    save(c, 1);
    // Random kill delays over about three saves.
    auto begin = std::chrono::steady_clock::now();
    for (u32 g = 2; g < 52; ++g) save(c, g);
    long saveMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - begin).count() / 50;
    std::uniform_int_distribution<long> delay(0, 3 * (saveMicros > 0 ? saveMicros : 1));

    u32 next = 1000;
    long leftovers = 0;
    for (long k = 0; k < kills; ++k) {
        int pipefd[2];
        ASSERT_EQ(0, pipe(pipefd));
        pid_t pid = startSaver(c, next, pipefd[1]);
        ASSERT_GT(pid, 0);
        close(pipefd[1]);
        char byte = 0;
        ASSERT_EQ(1, read(pipefd[0], &byte, 1)) << "the saver ended before its first save";
        close(pipefd[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(0, kill(pid, SIGKILL));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended by itself";

        for (int scheme = 0; scheme < 2; ++scheme) {
            std::string fault = judgeScheme(scheme);
            ASSERT_EQ("", fault) << schemeFile(scheme) << " after kill " << k << " (seed " << seed << ")";
        }
        ASSERT_EQ("", judgeVersion()) << kVersionFile << " after kill " << k << " (seed " << seed << ")";
        for (const std::string& path : {schemeFile(0), schemeFile(1), std::string(kVersionFile)})
            if (testfs::exists(path + ".tmp")) ++leftovers;
        next += 100000;
    }
    printf("crash safety: %ld kills survived, %ld save temporaries left behind\n", kills, leftovers);

    // A leftover temporary goes with the next save of its file.
    save(c, next);
    save(c, next + 1);
    for (const std::string& path : {schemeFile(0), schemeFile(1), std::string(kVersionFile)})
        EXPECT_FALSE(testfs::exists(path + ".tmp")) << path;
}

// Two controllers starting at once both write the version file: the file is
// always whole (4 bytes) for a reader, and neither write is refused.
TEST_F(CrashSafety, ConcurrentVersionWritesNeverExposeAPartialFile) {
    const long rounds = 1000;
    ASSERT_EQ(0, setVersion(8));
    testfs::removeFile("/mnt/mtd/log/SensorError.log");
    std::atomic<bool> stop(false);
    std::atomic<long> torn(0), failed(0);
    std::thread reader([&] {
        while (!stop) {
            std::string bytes = testfs::readFile(kVersionFile);
            if (bytes.size() != sizeof(u32)) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (u32 v : {8u, 9u}) {
        writers.emplace_back([&, v] {
            for (long i = 0; i < rounds; ++i)
                if (setVersion(v) != 0) ++failed;
        });
    }
    for (std::thread& t : writers) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(0, torn.load()) << "reads of a version file that was not 4 bytes";
    EXPECT_EQ(0, failed.load()) << "version writes refused";
    EXPECT_EQ("", testfs::errorLog());
}

// The scheme folder on a device with no room left while a started camera
// saves its scheme: the saved file stays as it was and the failure is in the
// error log; once room is made, the same flush stores the change.
class FullDeviceFlush : public DeviceFsTest {
protected:
    void TearDown() override {
        started.stop();
        if (mounted) umount("/mnt/mtd/code/config_file");
    }
    bool mounted = false;
    StartedController started;
};

TEST_F(FullDeviceFlush, KeepsTheSavedSchemeAndReportsTheFailure) {
    testfs::installDevice("camera");
    ASSERT_EQ(0, mount("tmpfs", "/mnt/mtd/code/config_file", "tmpfs", 0, "size=32k"));
    mounted = true;
    started.start(deviceModule());
    ISensorController& c = *started.c;
    const std::string saved = testfs::readFile(schemeFile(0));
    ASSERT_FALSE(saved.empty());

    const std::string filler = "/mnt/mtd/code/config_file/filler";
    FILE* f = fopen(filler.c_str(), "w");
    ASSERT_NE(nullptr, f);
    char block[512] = {0};
    while (fwrite(block, 1, sizeof(block), f) == sizeof(block) && fflush(f) == 0) {
    }
    fclose(f);

    const u32 brightness = 34;
    u32 before = 0;
    ASSERT_NE(-1, c.getKeyValFromCache(0, brightness, before));
    ASSERT_EQ(0, c.setParameter(brightness, int(before) + 1, true));
    testfs::removeFile("/mnt/mtd/log/SensorError.log");
    c.flush();
    EXPECT_EQ(saved, testfs::readFile(schemeFile(0)));
    EXPECT_FALSE(testfs::exists(schemeFile(0) + ".tmp"));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed.")) << "failure not reported";

    testfs::removeFile(filler);
    EXPECT_EQ(0, c.flush());
    std::vector<KeyVal> stored = toRow(testfs::readFile(schemeFile(0)));
    EXPECT_EQ(started.row(0).size(), stored.size());
    for (const KeyVal& kv : stored) {
        if (kv.key == brightness) {
            EXPECT_EQ(int(before) + 1, kv.value);
        }
    }
}

}  // namespace
