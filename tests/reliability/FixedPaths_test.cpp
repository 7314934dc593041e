// Fixed paths: the style merge's scratch file, the debug switch file and the
// error log have names anyone on the device can plant something at. With a
// link (to a file, to a FIFO, dangling), a FIFO or a folder at any of them,
// a start-up with traces and assertion reports writes nothing through the
// link, never hangs (a watchdog fails the test) and the controller goes on.
#include <sys/stat.h>
#include <unistd.h>

#include "Reliability.h"

namespace {

using namespace reliability;

const char kVictim[] = "/hd1/victim.txt";
const char kFifo[] = "/hd1/planted.fifo";
const char* const kPaths[] = {"/tmp/merge_style.xml", "/mnt/mtd/sign/Debug.sign", "/mnt/mtd/log/SensorError.log"};

struct Plant {
    const char* name;
    void (*at)(const char* path);
};

const Plant kPlants[] = {
    {"LinkToAFile", [](const char* path) { ASSERT_EQ(0, symlink(kVictim, path)); }},
    {"LinkToAFifo", [](const char* path) {
         ASSERT_EQ(0, mkfifo(kFifo, 0666));
         ASSERT_EQ(0, symlink(kFifo, path));
     }},
    {"Fifo", [](const char* path) { ASSERT_EQ(0, mkfifo(path, 0666)); }},
    {"DanglingLink", [](const char* path) { ASSERT_EQ(0, symlink("/hd1/nothing/here", path)); }},
    {"Folder", [](const char* path) { ASSERT_EQ(0, mkdir(path, 0755)); }},
};

class FixedPaths : public DeviceFsTest, public ::testing::WithParamInterface<std::tuple<const char*, Plant>> {};

TEST_P(FixedPaths, NothingGoesThroughAndNothingHangs) {
    const char* path = std::get<0>(GetParam());
    testfs::installDevice("camera");
    testfs::writeFile(kVictim, "precious");
    testfs::removeFile(path);
    std::get<1>(GetParam()).at(path);

    std::atomic<long> progress(0);
    Watchdog watchdog(progress, 60);
    StartedController s;
    s.start(deviceModule());
    ++progress;
    ISensorController& c = *s.c;
    EXPECT_EQ(1, c.getSensorStatus());
    // An assertion report (error log), traces (switch file), a merge again
    // through a factory reset (scratch file).
    EXPECT_FALSE(c.setParamScheme(99));
    EXPECT_TRUE(c.resetParameters());
    ++progress;
    EXPECT_FALSE(c.getUIStyleFile().empty());
    EXPECT_EQ(0, c.setParameter(34, 51, true));
    EXPECT_EQ(0, c.flush());
    s.stop();

    EXPECT_EQ("precious", testfs::readFile(kVictim)) << "written through the link at " << path;
    struct stat info;
    if (lstat(kFifo, &info) == 0) {
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
    if (std::string(path) == "/mnt/mtd/log/SensorError.log" && std::string(std::get<1>(GetParam()).name) != "Folder") {
        // The log goes on in a file of its own.
        ASSERT_EQ(0, lstat(path, &info));
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_NE(std::string::npos, testfs::errorLog().find("~~~Assertion failed."));
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, FixedPaths, ::testing::Combine(::testing::ValuesIn(kPaths), ::testing::ValuesIn(kPlants)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, Plant>>& info) {
                             std::string name = std::get<1>(info.param).name;
                             std::string path = std::get<0>(info.param);
                             for (char ch : path.substr(path.rfind('/') + 1))
                                 if (isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

}  // namespace
