// Start-up and shut-down on the sample devices: scheme files created from the
// factory set (the number-plate night scheme, thermal names on channel 2),
// the version check, existing and short files, the stored scheme mode, the
// stream checks of the WDR and beaway offers, uinit and a second init.
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "RecordingVideoModule.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/GThread.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"

namespace {

typedef SensorControllerTestAccess Access;

enum {
    KEY_BRIGHTNESS = 34,
    KEY_MAX_SHUTTER = 49,
    KEY_METER_AREA = 96,
    KEY_DN_MODE = 144,
    KEY_IR_MODE = 161,
    KEY_IR_MANUAL_STRG_NEAR = 163,
    KEY_SCHEME_MODE = 8000
};

const char kVersionFile[] = "/mnt/mtd/code/config_file/snsversion.cfg";
const char kStyleFile[] = "/hd1/moduleConfig/sensorConfig/style/Style.xml";
const char kMachineInfoFile[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";

// The path a scheme is expected at. Channel 2 uses the thermal names, the tests on channel 1 the
// plain ones.
std::string schemeFile(int scheme, bool thermal = false) {
    char name[128];
    snprintf(name, sizeof(name),
             thermal ? "/mnt/mtd/code/config_file/sensor-thermal%d.cfg" : "/mnt/mtd/code/config_file/sensor%d.cfg",
             scheme);
    return name;
}

// Reads the bytes as an array of KeyVal, which is the whole file format: no header and no count.
// Bytes after the last complete pair are dropped, and an empty file gives an empty row.
std::vector<KeyVal> toRow(const std::string& bytes) {
    std::vector<KeyVal> row(bytes.size() / sizeof(KeyVal));
    if (!row.empty()) memcpy(row.data(), bytes.data(), row.size() * sizeof(KeyVal));
    return row;
}

// The inverse of toRow. Comparing two such strings checks keys, values and their order at once,
// which is why the tests compare bytes and not single pairs.
std::string toBytes(const std::vector<KeyVal>& row) {
    return std::string(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(KeyVal));
}

std::vector<KeyVal> readScheme(const std::string& path) { return toRow(testfs::readFile(path)); }

// The value of key in row; -12345 when the row lacks it.
int valueOf(const std::vector<KeyVal>& row, u32 key) {
    for (const KeyVal& kv : row)
        if (kv.key == key) return kv.value;
    return -12345;
}

// Changes each pair that has the key and does nothing when the row lacks it, so a test that relies
// on the change must check that it took place.
void setValue(std::vector<KeyVal>& row, u32 key, int value) {
    for (KeyVal& kv : row)
        if (kv.key == key) kv.value = value;
}

// The version file holds the four bytes of the number as they lie in memory, not text.
std::string versionBytes(u32 version) { return std::string(reinterpret_cast<const char*>(&version), 4); }

// Replaces the first match only. If the text is missing, the assertion leaves this helper with the
// file unchanged, but the calling test runs on.
void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testfs::readFile(path);
    size_t at = text.find(from);
    ASSERT_NE(std::string::npos, at) << from << " in " << path;
    text.replace(at, from.size(), to);
    testfs::writeFile(path, text);
}

// Each test installs a sample device, adjusts its files and then calls start(), because init reads
// them. Later changes to the files need a new start.
class Startup : public DeviceFsTest {
protected:
    void TearDown() override {
        // Shuts down while the device files and the video module still exist, since the sensor
        // thread may be running until uinit has stopped it. Tests that have already reset c are
        // skipped here.
        if (c) c->uinit();
        c.reset();
    }
    // Installs the sample device; the controller is made by start().
    void install(const std::string& device) { testfs::installDevice(device); }
    // The device's own module configuration, as the host reads it.
    ModuleConfigure deviceModule() {
        // The hardware model and code from the machine information select the modules, so a test
        // that rewrites that file gets a different lookup. The first match is used; with none the
        // test fails and an empty configuration is returned.
        MachineInfo info;
        SystemInfoParser::parseMachineInfo(kMachineInfoFile, info);
        std::vector<ModuleConfigure> modules;
        ModuleConfigureParser::parse("/hd1/moduleConfig/moduleConfig.xml", info.getHardwareModel(),
                                     info.getHardwareCode(), modules);
        EXPECT_FALSE(modules.empty());
        return modules.empty() ? ModuleConfigure() : modules[0];
    }
    // Constructs the controller on `channel` with the video module and runs
    // init with `module` (the device's own when none is given).
    void start(int channel = 1, const ModuleConfigure* module = nullptr) {
        // The channel and the video module are set before init, which depends on both: the channel
        // chooses the file names, and the module supplies the streams for the offers.
        c.reset(new ISensorController);
        c->setChannelID(channel);
        c->setVideoStreamModule(&video);
        ModuleConfigure configure = module ? *module : deviceModule();
        EXPECT_TRUE(c->init(configure));
    }
    // The factory set the controller derived from the style.
    std::vector<KeyVal> factoryRow() {
        // Returns a copy, so the row can still be used after uinit, which sets the controller's
        // own pointer to null and its key count to zero.
        const KeyVal* row = Access::fctKeyVal(*c);
        return std::vector<KeyVal>(row, row + Access::keyValSum(*c));
    }
    std::vector<KeyVal> cacheRow(u32 scheme) {
        // The index is not checked: 0 to 3 are the user schemes, and 4 is the factory row on the
        // camera device.
        const KeyVal* row = Access::cache(*c)[scheme];
        return std::vector<KeyVal>(row, row + Access::keyValSum(*c));
    }
    int scheme() {
        // A value that no scheme has, not even the -1 of a controller without a scheme in force,
        // so a getter that writes nothing shows up.
        int s = -99;
        c->getParamScheme(s);
        return s;
    }

    // Declared before the controller, so it is destroyed after it; the controller holds a pointer
    // to this object.
    RecordingVideoModule video;
    std::unique_ptr<ISensorController> c;
};

TEST_F(Startup, FirstStartUpCreatesEverySchemeFileInTheFixedMode) {
    install("camera");
    start(1);

    EXPECT_EQ(1, c->getSensorStatus());
    // Compares the whole word, so a busy bit left over from start-up would fail here too.
    EXPECT_EQ(u32(SensorFlags::initialized_flag), Access::flags(*c).word());
    EXPECT_EQ(138u, Access::keyCmdNum(*c));
    // The last cache row and the factory set are the same memory, not two equal copies.
    EXPECT_EQ(Access::cache(*c)[4], Access::fctKeyVal(*c));
    EXPECT_TRUE(Access::thread(*c)->isRunning());
    EXPECT_EQ("SensorThread", Access::thread(*c)->getName());
    const u32 keys = Access::keyValSum(*c);
    // Guards the comparisons below, which would prove little on an empty or tiny row.
    ASSERT_GT(keys, 5u);
    EXPECT_LE(keys, 138u);

    std::vector<KeyVal> factory = factoryRow();
    EXPECT_EQ(0, valueOf(factory, KEY_SCHEME_MODE));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::vector<KeyVal> file = readScheme(schemeFile(s));
        ASSERT_EQ(keys, file.size());
        // The factory set is compared with the file and the file with the cache, so all three
        // agree for each of the four schemes.
        EXPECT_EQ(toBytes(factory), toBytes(file));
        EXPECT_EQ(toBytes(file), toBytes(cacheRow(s)));
    }
    // The factory row lives in the cache only and gets no file of its own.
    EXPECT_FALSE(testfs::exists(schemeFile(4)));
    EXPECT_FALSE(testfs::exists(schemeFile(0, true)));
    EXPECT_EQ(versionBytes(8), testfs::readFile(kVersionFile));

    EXPECT_EQ(0, scheme());
    EXPECT_FALSE(Access::dnSwitch(*c));
    EXPECT_FALSE(Access::scheduleSwitch(*c));
    int32_t brightness = -1;
    EXPECT_TRUE(ispsim::getValue(0, KEY_BRIGHTNESS, brightness));  // scheme 0 was applied whole
    EXPECT_EQ(valueOf(factory, KEY_BRIGHTNESS), brightness);
    EXPECT_GE(hostsim::sleepCount(), 1u);  // the pass of start-up waited its second
}

TEST_F(Startup, NewFilesOfAnOrdinaryCameraStartInTheFixedMode) {
    install("camera");
    // The style asks for mode 2, so the zeros found below can only come from start-up itself. The
    // factory row is changed as well as the files.
    replaceInFile(kStyleFile, "id=\"8000\" name=\"scheme_mode\" type=\"combo\" value=\"0\"",
                  "id=\"8000\" name=\"scheme_mode\" type=\"combo\" value=\"2\"");
    start(1);
    EXPECT_EQ(0, valueOf(factoryRow(), KEY_SCHEME_MODE));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(0, valueOf(readScheme(schemeFile(s)), KEY_SCHEME_MODE)) << s;
    EXPECT_FALSE(Access::dnSwitch(*c));
    EXPECT_EQ(0, scheme());
}

TEST_F(Startup, ChannelTwoUsesTheThermalFileNames) {
    install("thermal");
    start(2);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // A full count of pairs shows that the file was written whole; the plain name must stay
        // unused on this channel.
        EXPECT_EQ(Access::keyValSum(*c), readScheme(schemeFile(s, true)).size());
        EXPECT_FALSE(testfs::exists(schemeFile(s)));
    }
    EXPECT_EQ(0, scheme());
}

TEST_F(Startup, NumberPlateCameraGetsTheNightSchemeAndKeepsTheStyleMode) {
    install("lpr");
    // The style's own scheme mode survives: files are not forced to mode 0.
    replaceInFile(kStyleFile, "id=\"8000\" name=\"scheme_mode\" type=\"combo\" value=\"0\"",
                  "id=\"8000\" name=\"scheme_mode\" type=\"combo\" value=\"1\"");
    hostsim::setDeviceTime(12, 0);
    start(1);

    EXPECT_TRUE(Access::lprDevice(*c));
    std::vector<KeyVal> factory = readScheme(schemeFile(0));
    EXPECT_EQ(1, valueOf(factory, KEY_SCHEME_MODE));
    // Only scheme 1 gets the night values; schemes 2 and 3 are plain copies of the factory set,
    // like scheme 0.
    EXPECT_EQ(toBytes(factory), testfs::readFile(schemeFile(2)));
    EXPECT_EQ(toBytes(factory), testfs::readFile(schemeFile(3)));

    // The expected night scheme is the factory row with these five keys replaced and all its other
    // pairs as they were.
    std::vector<KeyVal> night = factory;
    setValue(night, KEY_DN_MODE, 0);
    setValue(night, KEY_MAX_SHUTTER, 18);
    setValue(night, KEY_METER_AREA, 1);
    setValue(night, KEY_IR_MODE, 2);
    setValue(night, KEY_IR_MANUAL_STRG_NEAR, 40);
    // setValue skips keys that the row lacks, so without this check a style with none of the five
    // would let the next comparison pass unnoticed.
    EXPECT_NE(toBytes(factory), toBytes(night));
    EXPECT_EQ(toBytes(night), testfs::readFile(schemeFile(1)));

    // Schedule mode from scheme 0; the pass of start-up chose scheme 1 by
    // the window with a forced switch.
    EXPECT_TRUE(Access::scheduleSwitch(*c));
    EXPECT_EQ(1, scheme());
}

TEST_F(Startup, NumberPlateTypeWithAnInfraredFieldIsAnOrdinaryCamera) {
    install("lpr");
    ModuleConfigure module = deviceModule();
    // The machine information still describes the number-plate device; the added field in the
    // module detail alone turns it into an ordinary camera, so scheme 1 gets no night values.
    module.setDetail(module.getDetail() + "(isInfrared=1)");
    start(1, &module);
    EXPECT_FALSE(Access::lprDevice(*c));
    EXPECT_EQ(testfs::readFile(schemeFile(0)), testfs::readFile(schemeFile(1)));
}

TEST_F(Startup, OtherVersionRemovesEverySchemeFileAndWarns) {
    install("camera");
    // Has to be written before start(), as the warning checked at the end is logged during init.
    testfs::setDebugSwitch("4\n");
    // The library's own version is 8, so 7 makes start-up drop the scheme files.
    testfs::writeFile(kVersionFile, versionBytes(7));
    std::vector<KeyVal> stale = {{KEY_BRIGHTNESS, 77}};
    testfs::writeFile(schemeFile(0), toBytes(stale));
    testfs::writeFile(schemeFile(0, true), toBytes(stale));
    // Lies in the same directory but its name does not begin with "sensor", so the removal must
    // pass it by.
    testfs::writeFile("/mnt/mtd/code/config_file/other.cfg", "kept");
    start(1);

    // Both kinds of names are removed, whatever the channel. Channel 1 then creates only its plain
    // files again, so the thermal one stays away.
    EXPECT_FALSE(testfs::exists(schemeFile(0, true)));
    EXPECT_EQ(toBytes(factoryRow()), testfs::readFile(schemeFile(0)));
    EXPECT_EQ("kept", testfs::readFile("/mnt/mtd/code/config_file/other.cfg"));
    EXPECT_EQ(versionBytes(8), testfs::readFile(kVersionFile));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("check the sensor version,   local(7) --> libtorvane.so(8), source the cmd: "
                                      "rm -rf /mnt/mtd/code/config*/sensor*"));
}

TEST_F(Startup, ExistingFilesAreKeptAndShortOnesLeaveTheFactoryValues) {
    install("camera");
    start(1);  // a first start-up writes the files
    std::vector<KeyVal> factory = factoryRow();
    c->uinit();
    c.reset();

    // The first start-up left the current version on disk, so the second one keeps the files
    // written here.
    std::vector<KeyVal> custom = factory;
    setValue(custom, KEY_BRIGHTNESS, 77);
    testfs::writeFile(schemeFile(2), toBytes(custom));
    // Six pairs stand for a file that ends early. The changed key has to be among them, or
    // setValue would leave 66 out and the last comparison would fail.
    std::vector<KeyVal> shortRow(factory.begin(), factory.begin() + 6);
    setValue(shortRow, KEY_BRIGHTNESS, 66);
    testfs::writeFile(schemeFile(3), toBytes(shortRow));
    start(1);

    EXPECT_EQ(toBytes(custom), testfs::readFile(schemeFile(2)));
    EXPECT_EQ(toBytes(shortRow), testfs::readFile(schemeFile(3)));  // not rewritten
    EXPECT_EQ(toBytes(custom), toBytes(cacheRow(2)));
    // The pairs in the file replace the factory values and the rest stay: 66 comes from the short
    // file, everything after its sixth pair from the factory set.
    std::vector<KeyVal> expected = factory;
    setValue(expected, KEY_BRIGHTNESS, 66);
    EXPECT_EQ(toBytes(expected), toBytes(cacheRow(3)));
}

struct ModeCase {
    int mode;      // KEY_SCHEME_MODE stored in scheme 0
    int dnState;   // the ISP's day/night state
    int hour;      // device time
    int scheme;    // in force once init returns
};

TEST_F(Startup, StoredSchemeModeChoosesTheFirstScheme) {
    // Mode 2 follows the ISP state (1 gives scheme 1, 0 gives scheme 0). Mode 1 follows the clock:
    // 12:00 gives 1 and 20:00 gives 2. Mode 0 ignores both, so state 1 at 20:00 still gives 0.
    const ModeCase cases[] = {
        {2, 1, 12, 1}, {2, 0, 12, 0}, {1, 0, 12, 1}, {1, 0, 20, 2}, {0, 1, 20, 0},
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " state " << k.dnState << " hour " << k.hour);
        // Sets up the device again for each round. The round before has already shut down and
        // destroyed its controller, so none outlives the files it works on.
        DeviceFsTest::SetUp();
        install("camera");
        start(1);  // files of this library's version
        std::vector<KeyVal> row0 = factoryRow();
        c->uinit();
        c.reset();
        // Every scheme carries the mode, so the first switch keeps it.
        setValue(row0, KEY_SCHEME_MODE, k.mode);
        for (int s = 0; s < 4; ++s) testfs::writeFile(schemeFile(s), toBytes(row0));
        // Channel 1 of the controller is index 0 in the simulated ISP. State and time are set
        // before start(), because the first scheme is chosen during init.
        ispsim::setDNState(0, k.dnState);
        hostsim::setDeviceTime(k.hour, 0);
        ispsim::clearLog();

        start(1);
        EXPECT_EQ(k.mode == 2, Access::dnSwitch(*c));
        EXPECT_EQ(k.mode == 1, Access::scheduleSwitch(*c));
        EXPECT_EQ(k.scheme, scheme());
        c->uinit();
        c.reset();
    }
}

struct StreamCase {
    std::string model;
    int frameRate, encoder, height;
    bool wdr, beaway;
};

TEST_F(Startup, VideoStreamsDecideTheWdrAndBeawayOffers) {
    // In these cases 50 and 60 fps withdraw the WDR offer. The beaway offer goes only when three
    // things meet: a model beginning with Hi3516AV200, encoder 1 and a height under 256. So 255
    // withdraws it and 256 does not.
    const StreamCase cases[] = {
        {"TVC-2120", 25, 1, 240, true, true},       {"TVC-2120", 60, 0, 1080, false, true},
        {"TVC-2120", 50, 0, 1080, false, true},     {"Hi3516AV200", 25, 1, 240, true, false},
        {"Hi3516AV200Thermal", 25, 1, 255, true, false}, {"Hi3516AV200", 25, 1, 256, true, true},
        {"Hi3516AV200", 25, 0, 240, true, true},
    };
    for (const StreamCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.model << " " << k.frameRate << " fps, encoder " << k.encoder
                                        << ", height " << k.height);
        DeviceFsTest::SetUp();
        install("camera");
        // Written after install(), which would otherwise put the sample's machine information
        // back.
        testfs::writeFile(kMachineInfoFile, "[machine]\ndeviceType=1\nhardwareModel=" + k.model +
                                                "\nhardwareCode=C2120-IR\n");
        ModuleConfigure module;
        module.setModuleId(3);
        module.setDetail("(max_scheme=4)(isInfrared=1)");
        AVStreamParam main, sub;
        // The main stream is the same in each case and withdraws neither offer, so the result
        // depends on the second stream.
        main.setFrameRate(25);
        main.setVideoHeight(1080);
        sub.setFrameRate(k.frameRate);
        sub.setVideoEncoderType(k.encoder);
        sub.setVideoHeight(k.height);
        video.streams = {main, sub};
        start(1, &module);

        // Starts from the opposite of the expected answers, so a getter that leaves its argument
        // alone fails.
        bool wdr = !k.wdr, beaway = !k.beaway;
        EXPECT_TRUE(c->getShowWDRFalg(wdr));
        EXPECT_TRUE(c->getShowBeawayFalg(beaway));
        EXPECT_EQ(k.wdr, wdr);
        EXPECT_EQ(k.beaway, beaway);
        c->uinit();
        c.reset();
    }
}

// Start-up reads the machine information when it needs it: a file changed
// between construction and init decides the number-plate camera and names
// the hardware model of the stream check.
TEST_F(Startup, MachineInformationChangedAfterConstructionIsSeen) {
    install("lpr");
    // Fetched while the sample's machine information is still in place, because the lookup goes by
    // the hardware model and code that the next line replaces.
    ModuleConfigure module = deviceModule();
    testfs::writeFile(kMachineInfoFile, "[machine]\ndeviceType=1\nhardwareModel=TVC-2120\nhardwareCode=L4100\n");
    // Done by hand and not with start(), which leaves no gap between construction and init for
    // changing the file.
    c.reset(new ISensorController);
    c->setChannelID(1);
    c->setVideoStreamModule(&video);
    // Both results depend on this second version: device type 8 makes it a number-plate camera,
    // and the model with encoder 1 and height 240 withdraws the beaway offer. The first version
    // would give the opposite for both.
    testfs::writeFile(kMachineInfoFile, "[machine]\ndeviceType=8\nhardwareModel=Hi3516AV200\nhardwareCode=L4100\n");
    AVStreamParam sub;
    sub.setFrameRate(25);
    sub.setVideoEncoderType(1);
    sub.setVideoHeight(240);
    video.streams = {sub};
    EXPECT_TRUE(c->init(module));

    EXPECT_TRUE(Access::lprDevice(*c));
    bool beaway = true;
    EXPECT_TRUE(c->getShowBeawayFalg(beaway));
    EXPECT_FALSE(beaway);
}

TEST_F(Startup, UinitReleasesEverythingOnceAndInitStartsAgain) {
    install("camera");
    start(1);
    const u32 keys = Access::keyValSum(*c);
    // Moves the mode away from 1, so that the check for 1 after uinit shows a real reset.
    c->setParamMode(0);

    c->uinit();
    EXPECT_EQ(0, c->getSensorStatus());
    EXPECT_EQ(0u, Access::flags(*c).word());
    EXPECT_FALSE(Access::thread(*c)->isRunning());
    EXPECT_EQ(nullptr, Access::cache(*c));
    EXPECT_EQ(nullptr, Access::fctKeyVal(*c));
    EXPECT_EQ(nullptr, Access::keyCmdMap(*c));
    EXPECT_EQ(nullptr, Access::keyValTmp(*c));
    EXPECT_EQ(nullptr, Access::lprKeyVal(*c));
    EXPECT_EQ(0u, Access::keyValSum(*c));
    EXPECT_EQ(-1, Access::curScheme(*c));
    EXPECT_EQ(-1, Access::lastScheme(*c));
    EXPECT_EQ(1, Access::paramMode(*c));
    EXPECT_EQ(138u, Access::keyCmdNum(*c));  // kept for the next start-up

    c->uinit();  // not initialised: nothing to do
    EXPECT_EQ(0u, Access::flags(*c).word());

    ModuleConfigure module = deviceModule();
    // Runs on the same object without setting the channel or the video module again; uinit leaves
    // it ready for another init.
    EXPECT_TRUE(c->init(module));
    EXPECT_EQ(1, c->getSensorStatus());
    EXPECT_EQ(keys, Access::keyValSum(*c));
    EXPECT_EQ(138u, Access::keyCmdNum(*c));
    EXPECT_EQ(0, scheme());
    EXPECT_TRUE(Access::thread(*c)->isRunning());
}

// A second init on a started controller changes nothing: the cache, the
// table and the thread it built stay, the call is reported and returns true,
// and the controller goes on working.
TEST_F(Startup, SecondInitIsReportedAndChangesNothing) {
    install("camera");
    start(1);
    // The addresses are kept because a rebuilt cache or table could hold equal values; only the
    // same pointers show that nothing was built again.
    KeyVal** cache = Access::cache(*c);
    keycmd* table = Access::keyCmdMap(*c);
    char* style = Access::sysConf(*c).szUIStyle;
    // Marks row 0, the scheme in force, with a value set by the host, which has to survive the
    // second init.
    ASSERT_EQ(0, c->setParameter(KEY_BRIGHTNESS, 61, true));

    ModuleConfigure module = deviceModule();
    EXPECT_TRUE(c->init(module));
    EXPECT_EQ(cache, Access::cache(*c));
    EXPECT_EQ(table, Access::keyCmdMap(*c));
    EXPECT_EQ(style, Access::sysConf(*c).szUIStyle);
    EXPECT_EQ(61, valueOf(cacheRow(0), KEY_BRIGHTNESS));
    EXPECT_EQ(1, c->getSensorStatus());
    EXPECT_TRUE(Access::thread(*c)->isRunning());
    EXPECT_NE(std::string::npos, testfs::errorLog().find("init on a started controller changes nothing"));
    // A further change must still reach the cache, which shows that the refused init left the
    // controller usable.
    EXPECT_EQ(0, c->setParameter(KEY_BRIGHTNESS, 62, true));
    EXPECT_EQ(62, valueOf(cacheRow(0), KEY_BRIGHTNESS));
}

}  // namespace
