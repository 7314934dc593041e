// Restore and reset: one key sent again, the focus and exposure modes, the
// reload of the saved scheme (only what the file holds), the daily window
// check, and the factory reset of a started controller.
#include <string.h>

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PreparedController.h"
#include "hostsim.h"
#include "platform/GThread.h"
#include "storage/SensorFile.h"

namespace {

enum {
    KEY_BRIGHTNESS = 34,
    KEY_SATURATION = 2337,
    KEY_CONTRAST = 2353,
    KEY_SHARPNESS = 2321,
    KEY_EXPOSE_MODE = 16,
    KEY_AUTO_FOCUS_MODE = 1536,
    KEY_AUTO_FOCUS_ONCE = 1539,
    KEY_WDR_MODE = 2368
};

const char kScheme1File[] = "/mnt/mtd/code/config_file/sensor1.cfg";

std::string assertReport(const char* condition) {
    return std::string(condition) + "   ~~~Assertion failed.";
}

void writeScheme(const char* name, std::vector<KeyVal> row) {
    keyValToFile(const_cast<char*>(name), row.data(), static_cast<u32>(row.size()));
}

class Restore : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{KEY_BRIGHTNESS, 50}, {KEY_EXPOSE_MODE, 1}, {KEY_AUTO_FOCUS_MODE, 2},
                           {KEY_WDR_MODE, 1}}));
    }
};

TEST_F(Restore, SendsTheCachedValueEvenWhenTheIspHasIt) {
    ispsim::setValue(0, KEY_BRIGHTNESS, 50);
    ispsim::clearLog();
    EXPECT_EQ(0, c.restore(KEY_BRIGHTNESS));
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_BRIGHTNESS, 50}}), ispSets());
    EXPECT_EQ(50, cached(KEY_BRIGHTNESS));
}

// A guard that holds the applied record at 0 must not reach the cache.
TEST_F(Restore, LeavesTheCacheAsItWasWhenAGuardRewritesTheRecord) {
    c.setShowWDRFalg(false);
    EXPECT_EQ(0, c.restore(KEY_WDR_MODE));
    EXPECT_EQ(1, cached(KEY_WDR_MODE));
}

TEST_F(Restore, KeyNotInTheSchemeInForceIsReportedAndRefused) {
    EXPECT_EQ(-1, c.restore(KEY_CONTRAST));
    EXPECT_NE(std::string::npos, testfs::errorLog().find(assertReport("-1 != nPos")));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("restore key(2353) failed! make sure it is sensor ui key \n"));
    Access::curScheme(c) = -1;  // no scheme in force
    EXPECT_EQ(-1, c.restore(KEY_BRIGHTNESS));
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(Restore, HandlerFailureGivesTheNegatedKey) {
    ispsim::failCommand(KEY_BRIGHTNESS, -4);
    EXPECT_EQ(-KEY_BRIGHTNESS, c.restore(KEY_BRIGHTNESS));
}

TEST_F(Restore, AeModeRestoresFocusThenExposure) {
    EXPECT_TRUE(c.restoreAeMode());
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_AUTO_FOCUS_MODE, 2}, {KEY_EXPOSE_MODE, 1}}),
              ispSets());
}

TEST_F(Restore, AeModeStopsAtAFailedFocusRestore) {
    ispsim::failCommand(KEY_AUTO_FOCUS_MODE, -4);
    EXPECT_FALSE(c.restoreAeMode());
    EXPECT_EQ(0u, ispCalls(KEY_EXPOSE_MODE));
}

TEST_F(Restore, AeModeOnARowWithoutFocusModeLeavesTheExposureAlone) {
    prepare(schemeRow({{KEY_EXPOSE_MODE, 1}}));
    EXPECT_FALSE(c.restoreAeMode());
    EXPECT_TRUE(ispsim::callLog().empty());
}

// --- reload of the saved scheme ---

class Reload : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        saved = schemeRow({{KEY_BRIGHTNESS, 50}, {KEY_SATURATION, 128}, {KEY_CONTRAST, 64},
                           {KEY_SHARPNESS, 32}, {KEY_EXPOSE_MODE, 1}});
        prepare(saved, 4, 1);
    }
    // Gives the scratch list stale content that differs from every record,
    // as a text parse or an earlier reload would leave it.
    void staleScratch() {
        KeyVal* tmp = Access::keyValTmp(c);
        for (u32 i = 0; i < Access::keyValSum(c); ++i) tmp[i] = KeyVal{saved[i].key, 999};
    }
    std::vector<KeyVal> saved;
};

TEST_F(Reload, AppliesExactlyTheKeysChangedSinceTheLastSave) {
    writeScheme(kScheme1File, saved);
    EXPECT_EQ(0, c.setParameter(KEY_BRIGHTNESS, 70, true));
    EXPECT_EQ(0, c.setParameter(KEY_CONTRAST, 10, true));
    EXPECT_EQ(0, c.setParameter(KEY_EXPOSE_MODE, 0, true));
    ispsim::clearLog();

    EXPECT_TRUE(c.resetToLastParameters());
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_BRIGHTNESS, 50}, {KEY_CONTRAST, 64}, {KEY_EXPOSE_MODE, 1}}),
              ispSets());
    EXPECT_EQ(50, cached(KEY_BRIGHTNESS, 1));
    EXPECT_EQ(64, cached(KEY_CONTRAST, 1));
    EXPECT_EQ(1, cached(KEY_EXPOSE_MODE, 1));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::reloading_flag));
}

TEST_F(Reload, DoesNotReplayOneShotActions) {
    std::vector<KeyVal> row = saved;
    row.push_back({KEY_AUTO_FOCUS_ONCE, 1});
    prepare(row, 4, 1);
    setCached(KEY_AUTO_FOCUS_ONCE, 0, 1);
    writeScheme(kScheme1File, row);
    EXPECT_TRUE(c.resetToLastParameters());
    EXPECT_EQ(0u, ispCalls(KEY_AUTO_FOCUS_ONCE));
}

TEST_F(Reload, FactoryRowInForceReadsNoFile) {
    Access::curScheme(c) = 4;
    writeScheme("/mnt/mtd/code/config_file/sensor4.cfg", saved);
    staleScratch();
    EXPECT_TRUE(c.resetToLastParameters());
    EXPECT_EQ(999, Access::keyValTmp(c)[0].value);
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(Reload, MissingFileAppliesNothing) {
    staleScratch();
    EXPECT_FALSE(c.resetToLastParameters());
    EXPECT_TRUE(ispsim::callLog().empty());
    EXPECT_EQ(50, cached(KEY_BRIGHTNESS, 1));
    EXPECT_NE(std::string::npos, testfs::errorLog().find(assertReport("file.open(file_name)")));
    EXPECT_FALSE(Access::flags(c).test(SensorFlags::reloading_flag));
}

TEST_F(Reload, ShortFileAppliesOnlyTheRecordsItHolds) {
    // The first six whole records and half of the seventh.
    std::vector<KeyVal> head(saved.begin(), saved.begin() + 7);
    head[5].value = 51;  // brightness
    head[6].value = 129; // saturation, torn off
    writeScheme(kScheme1File, head);
    std::string bytes = testfs::readFile(kScheme1File);
    testfs::writeFile(kScheme1File, bytes.substr(0, 6 * sizeof(KeyVal) + 4));
    staleScratch();

    EXPECT_FALSE(c.resetToLastParameters());
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_BRIGHTNESS, 51}}), ispSets());
    EXPECT_EQ(51, cached(KEY_BRIGHTNESS, 1));
    EXPECT_EQ(128, cached(KEY_SATURATION, 1));
    EXPECT_EQ(64, cached(KEY_CONTRAST, 1));
}

TEST_F(Reload, HandlerFailureStopsTheReload) {
    writeScheme(kScheme1File, saved);
    setCached(KEY_BRIGHTNESS, 70, 1);
    setCached(KEY_CONTRAST, 10, 1);
    ispsim::failCommand(KEY_BRIGHTNESS, -4);
    EXPECT_FALSE(c.resetToLastParameters());
    EXPECT_EQ(0u, ispCalls(KEY_CONTRAST));
    EXPECT_EQ(10, cached(KEY_CONTRAST, 1));
}

// A reload that finds a switch running waits until it is over and only then
// applies the file.
TEST_F(Reload, WaitsForARunningSwitch) {
    writeScheme(kScheme1File, saved);
    setCached(KEY_BRIGHTNESS, 70, 1);
    Access::flags(c).set(SensorFlags::switching_flag);
    unsigned long long sleepsBefore = hostsim::sleepCount();
    bool result = false;
    std::thread reload([&] { result = c.resetToLastParameters(); });
    while (hostsim::sleepCount() == sleepsBefore) std::this_thread::yield();
    EXPECT_EQ(0u, ispCalls(KEY_BRIGHTNESS));
    Access::flags(c).clear(SensorFlags::switching_flag);
    reload.join();
    EXPECT_TRUE(result);
    EXPECT_EQ((std::vector<std::pair<u32, int32_t>>{{KEY_BRIGHTNESS, 50}}), ispSets());
}

// --- daily window check ---

struct WindowCase {
    int startHour, startMin, endHour, endMin;
    int result;
};

TEST_F(Restore, ParamCheckJudgesTheDailyWindow) {
    const WindowCase cases[] = {
        {8, 0, 18, 0, 0},     {18, 0, 8, 0, 507},   {8, 0, 8, 0, 507},  {25, 0, 26, 0, 505},
        {8, 0, 24, 0, 0},     {-1, 0, 8, 0, 505},   {8, 0, 24, 1, 506}, {0, 0, 0, 0, 507},
        {0, 0, 24, 0, 0},     {8, 0, -1, 0, 506},   {23, 59, 24, 0, 0},
        {24, 0, 24, 0, 507},  {7, 130, 9, 0, 0},
    };
    for (const WindowCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.startHour << ":" << k.startMin << " to " << k.endHour << ":"
                                        << k.endMin);
        setCached(8001, k.startHour);
        setCached(8002, k.startMin);
        setCached(8003, k.endHour);
        setCached(8004, k.endMin);
        EXPECT_EQ(k.result, c.paramCheck());
    }
}

TEST_F(Restore, RowTooShortForTheWindowHasNoReadableStart) {
    prepare({{8000, 0}, {8001, 8}, {8002, 0}, {8003, 18}});
    EXPECT_EQ(505, c.paramCheck());
    EXPECT_EQ(505, c.flush());
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor0.cfg"));
}

// --- factory reset of a started controller ---

const char kModuleConfigFile[] = "/hd1/moduleConfig/moduleConfig.xml";

// The dual-sensor thermal camera: its controller drives channel 2 and names
// its scheme files "sensor-thermal%d.cfg".
class FactoryReset : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        testfs::installDevice("thermal");
        std::vector<ModuleConfigure> modules;
        ASSERT_TRUE(ModuleConfigureParser::parse(kModuleConfigFile, "TVT-2610", "T2610-BI", modules));
        ASSERT_FALSE(modules.empty());
        configure = modules[0];
        // Constructed after the device is installed: it reads the machine
        // information at construction.
        c.reset(new ISensorController);
        c->setChannelID(1);
        ASSERT_TRUE(c->init(configure));
    }
    void TearDown() override {
        if (c) c->uinit();
    }
    static std::string thermalFile(int scheme) {
        return "/mnt/mtd/code/config_file/sensor-thermal" + std::to_string(scheme) + ".cfg";
    }
    // The factory row as a scheme file holds it.
    std::string factoryBytes() {
        return std::string(reinterpret_cast<const char*>(Access::fctKeyVal(*c)),
                           Access::keyValSum(*c) * sizeof(KeyVal));
    }

    ModuleConfigure configure;
    std::unique_ptr<ISensorController> c;
};

TEST_F(FactoryReset, RecreatesTheSchemeFilesOfTheChannelFromTheFactoryValues) {
    ASSERT_EQ(2, Access::cameraId(*c));
    // Another channel's file and a file of another configuration folder.
    testfs::writeFile("/mnt/mtd/code/config_file/sensor0.cfg", "other channel");
    testfs::writeFile("/mnt/mtd/code/config_backup/sensor-old.cfg", "backup");
    // A saved change in scheme 2, which is then in force.
    ASSERT_TRUE(c->setParamScheme(2));
    ASSERT_EQ(0, c->setParameter(KEY_BRIGHTNESS, 3, true));
    ASSERT_EQ(0, c->flush());
    ASSERT_NE(factoryBytes(), testfs::readFile(thermalFile(2)));

    EXPECT_TRUE(c->resetParameters());
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_file/sensor0.cfg"));
    EXPECT_FALSE(testfs::exists("/mnt/mtd/code/config_backup/sensor-old.cfg"));
    EXPECT_TRUE(testfs::exists("/mnt/mtd/code/config_file/snsversion.cfg"));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(thermalFile(s));
        EXPECT_EQ(factoryBytes(), testfs::readFile(thermalFile(s)));
    }
    EXPECT_FALSE(testfs::exists(thermalFile(4)));
    int scheme = -1;
    EXPECT_TRUE(c->getParamScheme(scheme));
    EXPECT_EQ(0, scheme);
    EXPECT_EQ(1, c->getSensorStatus());
    EXPECT_FALSE(Access::flags(*c).test(SensorFlags::resetting_flag));
}

// Above debug level 5 the restart takes the module configuration document's
// first module that applies to the machine.
TEST_F(FactoryReset, VerboseResetTakesTheModuleConfigurationDocument) {
    testfs::writeFile(kModuleConfigFile,
                      "<moduleConfig><module id=\"7\" hardwareModel=\"TVT-2610\">"
                      "<parameters>fps=30</parameters><detail>(max_scheme=2)</detail>"
                      "</module></moduleConfig>");
    testfs::setDebugSwitch("6\n");
    EXPECT_TRUE(c->resetParameters());
    testfs::removeDebugSwitch();
    EXPECT_EQ(7, c->getSensorType());
    EXPECT_EQ(2u, Access::sysConf(*c).nSchemeSum);
    EXPECT_TRUE(testfs::exists(thermalFile(1)));
    EXPECT_FALSE(testfs::exists(thermalFile(2)));
}

// The verbose reset reads the machine information afresh: a hardware model
// changed since construction chooses the module of the restart.
TEST_F(FactoryReset, VerboseResetReadsTheMachineInformationAfresh) {
    testfs::writeFile("/mnt/mtd/code/factory_setting/machineinfo.ini",
                      "[machine]\ndeviceType=13\nhardwareModel=TVT-2620\nhardwareCode=T2620-BI\n");
    testfs::writeFile(kModuleConfigFile,
                      "<moduleConfig><module id=\"7\" hardwareModel=\"TVT-2610\">"
                      "<detail>(max_scheme=4)</detail></module>"
                      "<module id=\"9\" hardwareModel=\"TVT-2620\">"
                      "<detail>(max_scheme=3)</detail></module></moduleConfig>");
    testfs::setDebugSwitch("6\n");
    EXPECT_TRUE(c->resetParameters());
    testfs::removeDebugSwitch();
    EXPECT_EQ(9, c->getSensorType());
    EXPECT_EQ(3u, Access::sysConf(*c).nSchemeSum);
}

TEST_F(FactoryReset, VerboseResetKeepsTheConfigurationWhenTheDocumentGivesNone) {
    testfs::writeFile(kModuleConfigFile,
                      "<moduleConfig><module id=\"7\" hardwareModel=\"another model\">"
                      "<detail>(max_scheme=2)</detail></module></moduleConfig>");
    testfs::setDebugSwitch("6\n");
    EXPECT_TRUE(c->resetParameters());
    testfs::removeDebugSwitch();
    EXPECT_EQ(configure.getModuleId(), c->getSensorType());
    EXPECT_STREQ(configure.getDetail().c_str(), Access::sysConf(*c).moduleConfig.szDetail);
    EXPECT_STREQ(configure.getParameters().c_str(), Access::sysConf(*c).moduleConfig.szParameters);
    EXPECT_EQ(4u, Access::sysConf(*c).nSchemeSum);
    EXPECT_NE(std::string::npos, testfs::errorLog().find("gives no module configuration"));
}

// The restart asks the video module for its streams while the reset holds
// the controller's mutex; the module may read the sensor type from there (an
// accessor takes no lock) and sees the configuration's module id.
TEST_F(FactoryReset, VideoModuleReadsTheSensorTypeFromTheRestartsCallback) {
    struct TypeReadingModule : RecordingVideoModule {
        int getAVStreamParams(std::vector<AVStreamParam>& out) override {
            types.push_back(controller->getSensorType());
            return RecordingVideoModule::getAVStreamParams(out);
        }
        ISensorController* controller = nullptr;
        std::vector<int> types;
    } module;
    module.controller = c.get();
    c->setVideoStreamModule(&module);
    EXPECT_TRUE(c->resetParameters());
    EXPECT_EQ(std::vector<int>{configure.getModuleId()}, module.types);
    EXPECT_EQ(configure.getModuleId(), c->getSensorType());
    c->uinit();
    c->setVideoStreamModule(nullptr);
}

// The reset waits while a switch runs. The sensor thread is stopped first, so
// the only waits are the reset's own.
TEST_F(FactoryReset, WaitsForARunningSwitch) {
    ASSERT_TRUE(Access::thread(*c)->stop());
    Access::flags(*c).set(SensorFlags::switching_flag);
    unsigned long long sleepsBefore = hostsim::sleepCount();
    std::thread reset([&] { c->resetParameters(); });
    while (hostsim::sleepCount() == sleepsBefore) std::this_thread::yield();
    EXPECT_FALSE(Access::flags(*c).test(SensorFlags::resetting_flag));
    EXPECT_TRUE(testfs::exists(thermalFile(0)));
    testfs::removeFile(thermalFile(0));
    Access::flags(*c).clear(SensorFlags::switching_flag);
    reset.join();
    EXPECT_TRUE(testfs::exists(thermalFile(0)));
    EXPECT_EQ(1, c->getSensorStatus());
}

}  // namespace
