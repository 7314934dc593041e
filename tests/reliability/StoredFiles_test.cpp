// Names of the files the library reads and writes, taken by a FIFO (with no
// writer, so a blocking open would wait for ever) or a folder: start-up, a
// factory reset that reads the module configuration again, and the saves
// never hang (a watchdog fails the test), each such name reads as a missing
// file does, with the same report, and nothing is ever written through it. A
// save puts a regular file in the place of a FIFO; a folder makes it fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Reliability.h"
#include "storage/SensorFile.h"

namespace {

using namespace reliability;

const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";

enum Written { kNever, kBySchemeSave, kByStartUp };

struct StoredName {
    const char* name;
    const char* path;
    // The report a missing or unreadable file at the name gives: in the
    // error log after start-up, or after the factory reset.
    const char* startUpReport;
    const char* resetReport;
    Written written;
};

const StoredName kNames[] = {
    {"SchemeFile", "/mnt/mtd/code/config_file/sensor1.cfg",
     "file_name(/mnt/mtd/code/config_file/sensor1.cfg)\n", nullptr, kBySchemeSave},
    // A missing version file is not reported: start-up removes the scheme
    // files and writes it afresh.
    {"VersionFile", kVersionFile, nullptr, nullptr, kByStartUp},
    {"MachineInfo", kMachineInfo, "SystemInfoParser::parseMachineInfo(", nullptr, kNever},
    {"ModuleConfig", kModuleConfig, nullptr, "/hd1/moduleConfig/moduleConfig.xml gives no module configuration",
     kNever},
    {"Style", "/hd1/moduleConfig/sensorConfig/style/Style.xml",
     "file_name(/hd1/moduleConfig/sensorConfig/style/Style.xml)", nullptr, kNever},
    {"Diversity", "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml",
     "file_name(/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml)", nullptr, kNever},
};

enum Plant { kFifo, kFolder };

bool isFifo(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

bool isFolder(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegular(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISREG(info.st_mode);
}

class StoredFiles : public DeviceFsTest, public ::testing::WithParamInterface<std::tuple<StoredName, Plant>> {
protected:
    void TearDown() override {
        if (m_peer >= 0) close(m_peer);
    }
    // The reading end of a planted FIFO, held open without blocking: a
    // write through the name would not wait, it would arrive here.
    int m_peer = -1;
};

TEST_P(StoredFiles, ReadLikeAMissingFileAndNeverWrittenThrough) {
    const StoredName& stored = std::get<0>(GetParam());
    const Plant plant = std::get<1>(GetParam());
    testfs::installDevice("camera");
    const ModuleConfigure module = deviceModule();
    {
        StartedController first;
        first.start(module);
    }
    testfs::removeFile(stored.path);
    if (plant == kFifo) {
        ASSERT_EQ(0, mkfifo(stored.path, 0666));
        m_peer = open(stored.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_LE(0, m_peer);
    } else {
        ASSERT_EQ(0, mkdir(stored.path, 0755));
    }
    testfs::removeFile("/mnt/mtd/log/SensorError.log");

    std::atomic<long> progress(0);
    Watchdog watchdog(progress, 60);
    StartedController s;
    s.start(module);
    ++progress;
    ISensorController& c = *s.c;
    EXPECT_EQ(1, c.getSensorStatus());
    if (stored.startUpReport) {
        EXPECT_NE(std::string::npos, testfs::errorLog().find(stored.startUpReport)) << testfs::errorLog();
    }

    // The host's own reads through the framework fail as for a missing file.
    MachineInfo info;
    EXPECT_EQ(stored.path != std::string(kMachineInfo), SystemInfoParser::parseMachineInfo(kMachineInfo, info));
    std::vector<ModuleConfigure> modules;
    EXPECT_EQ(stored.path != std::string(kModuleConfig),
              ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(), info.getHardwareCode(), modules));
    ++progress;

    const bool fifo = plant == kFifo;
    switch (stored.written) {
    case kBySchemeSave:
        EXPECT_TRUE(c.setParamScheme(1));
        EXPECT_EQ(0, c.setParameter(34, 51, true));
        EXPECT_EQ(fifo ? 0 : SENSOR_SAVE_FAILED, c.flush());
        if (fifo) {
            EXPECT_TRUE(isRegular(stored.path));
            EXPECT_EQ(toBytes(s.row(1)), testfs::readFile(stored.path));
        }
        break;
    case kByStartUp:
        if (fifo) {
            EXPECT_TRUE(isRegular(stored.path));
            u32 version = 0;
            EXPECT_EQ(0, getVersion(&version));
            EXPECT_EQ(8u, version);
        } else {
            EXPECT_NE(std::string::npos, testfs::errorLog().find("SNS_SUCCESS == setVersion(m_nVersion)"));
        }
        break;
    case kNever:
        EXPECT_TRUE(fifo ? isFifo(stored.path) : isFolder(stored.path));
        break;
    }
    if (!fifo) {
        EXPECT_TRUE(isFolder(stored.path));
    }
    ++progress;

    // A factory reset reads the module configuration too when tracing.
    testfs::setDebugSwitch("6\n");
    bool reset = false;
    testfs::captureStdout([&] { reset = c.resetParameters(); });
    testfs::removeDebugSwitch();
    EXPECT_TRUE(reset);
    ++progress;
    EXPECT_EQ(1, c.getSensorStatus());
    if (stored.resetReport) {
        EXPECT_NE(std::string::npos, testfs::errorLog().find(stored.resetReport)) << testfs::errorLog();
    }
    s.stop();

    if (fifo) {
        char byte = 0;
        EXPECT_GE(0, read(m_peer, &byte, 1)) << "written through the FIFO at " << stored.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, StoredFiles, ::testing::Combine(::testing::ValuesIn(kNames), ::testing::Values(kFifo, kFolder)),
                         [](const ::testing::TestParamInfo<std::tuple<StoredName, Plant>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == kFifo ? "Fifo" : "Folder");
                         });

}  // namespace
