// Sample devices: each device tree loads, merges and yields a factory set that
// start-up can use (the schedule keys at positions 1 to 4, at most 138 keys,
// each a key of the key-command table, each once), and its diversity rules
// shape the style as the device's module detail says.
#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config/FactoryDefaults.h"
#include "config/sensor.h"
#include "controller/ISensorController.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"

namespace {

// Runs the whole start-up path for one sample device at a time: install its files, parse machine
// information and module configuration, let initSysConf build the merged style, and have
// getFctData turn that style into key-value pairs. The SysConfig record carries the style between
// the last two steps, so the order is fixed. The table test judges the resulting keys, the other
// two look at single values and at the style text.
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";

struct DeviceCase {
    const char* device;
    int cameraId;
    const char* detail;   // NULL: the device's own module configuration
    const char* family;   // the style document's family attribute
    // A key in neither list may be in the set or not; it then only has to pass the general checks
    // for count, table and uniqueness.
    std::vector<u32> present;
    std::vector<u32> absent;
};

// The camera number alone can change the outcome: thermal camera 1 takes the common style and must
// have key 160, camera 2 takes the thermal style and must lack it. So can the detail: the camera's
// own gives 160 and 170, while isInfrared=0 with lens=motor keeps 170 and drops 160.
const DeviceCase kDevices[] = {
    {"camera", 1, NULL, "common", {160, 167, 170, 1536, 1537, 2432, 2497}, {9000, 8201}},
    {"lpr", 1, NULL, "common", {144, 49, 96, 161, 163}, {9000}},
    {"dome", 1, NULL, "dome", {160, 1536, 1584, 2384, 2400}, {2385, 2432}},
    {"thermal", 1, NULL, "common", {160, 2384, 2385}, {1536, 2432, 9000}},
    {"thermal", 2, NULL, "thermal", {8201, 8209, 8217, 1536}, {49, 160}},
    // Variants of the module detail, through the same documents.
    {"camera", 1, "(max_scheme=4)(isInfrared=0)(lens=motor)", "common", {170, 174}, {160, 167}},
    {"camera", 1, "(max_scheme=4)(isInfrared=1)(sensor_num=4)", "common", {9000, 9101, 9406}, {}},
    {"camera", 1, "(max_scheme=4)(isInfrared=1)(sensor_num=2)", "common", {9206}, {9301}},
    {"camera", 1, "(max_scheme=4)(lens=fixed)", "common", {160}, {1536, 2432}},
    {"dome", 1, "(max_scheme=4)(isInfrared=0)(model=mini)", "dome", {1536, 2416}, {160, 1584, 2400}},
    {"thermal", 2, "(max_scheme=2)(thermal_lens=fixed)", "thermal", {8201}, {8209, 1536}},
};

class SampleDevices : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        // The record is released before its first load, so its pointers must start as null and not
        // as leftover memory.
        memset(&conf_, 0, sizeof(conf_));
        controller_.reset(new ISensorController);
        prepareController(*controller_, std::vector<KeyVal>{{34, 50}});
    }
    void TearDown() override {
        uinitSysConf(&conf_);
        releasePrepared(*controller_);
        controller_.reset();
    }
    // The device's own module configuration, as the host parses it.
    ModuleConfigure deviceModule() {
        MachineInfo info;
        // The hardware model and code read here select the modules in the next parse, so this has
        // to come first.
        EXPECT_TRUE(SystemInfoParser::parseMachineInfo(kMachineInfo, info));
        std::vector<ModuleConfigure> modules;
        EXPECT_TRUE(ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(),
                                                 info.getHardwareCode(), modules));
        // Fatal assertions need a function returning void, so this check lets the helper go on;
        // the fallback below avoids reading modules[0] of an empty vector.
        EXPECT_EQ(1u, modules.size());
        return modules.empty() ? ModuleConfigure() : modules[0];
    }
    bool isTableKey(u32 key) {
        keycmd row;
        return controller_->findFromKeyCmdMap(SensorControllerTestAccess::keyCmdMap(*controller_),
                                              key, row) >= 0;
    }
    SysConfig conf_;
    std::unique_ptr<ISensorController> controller_;
};

TEST_F(SampleDevices, EachDeviceYieldsAUsableFactorySet) {
    for (const DeviceCase& c : kDevices) {
        SCOPED_TRACE(testing::Message() << c.device << " camera " << c.cameraId << " "
                                        << (c.detail ? c.detail : "own detail"));
        // Google Test calls SetUp once per test, not per row. The qualified call repeats only the
        // base part; this fixture's own override would zero conf_ while it still holds the last
        // row's style.
        DeviceFsTest::SetUp();
        testfs::installDevice(c.device);
        setshowBeawayFalg(false);
        ModuleConfigure module = deviceModule();
        // Replaced after parsing, so a variant keeps the device's other module data.
        if (c.detail) module.setDetail(c.detail);
        uinitSysConf(&conf_);
        ASSERT_EQ(SNS_SUCCESS, initSysConf(c.cameraId, module, &conf_));

        TiXmlDocument style;
        style.Parse(conf_.szUIStyle);
        ASSERT_NE(nullptr, style.RootElement());
        EXPECT_STREQ(c.family, style.RootElement()->Attribute("family"));
        for (const TiXmlElement* tab = style.RootElement()->FirstChildElement(); tab;
             tab = tab->NextSiblingElement())
            EXPECT_NE(nullptr, tab->Attribute("key"));

        // The array has room for 150 pairs against the 138 allowed, so a set of 140 still fits and
        // fails on its count.
        KeyVal list[150];
        u32 count = 0;
        getFctData(c.cameraId, conf_.szUIStyle, list, &count, false, 150);
        // Fatal because the loop below reads the first five entries.
        ASSERT_GE(count, 5u);
        EXPECT_LE(count, 138u);
        for (u32 i = 0; i < 5; ++i) EXPECT_EQ(8000u + i, list[i].key);
        std::set<u32> keys;
        for (u32 i = 0; i < count; ++i) {
            EXPECT_TRUE(keys.insert(list[i].key).second) << "key " << list[i].key << " twice";
            EXPECT_TRUE(isTableKey(list[i].key)) << "key " << list[i].key;
        }
        EXPECT_EQ(1u, keys.count(10));
        EXPECT_EQ(1u, keys.count(11));
        for (u32 key : c.present) EXPECT_EQ(1u, keys.count(key)) << "missing " << key;
        for (u32 key : c.absent) EXPECT_EQ(0u, keys.count(key)) << "unexpected " << key;
        EXPECT_EQ("", testfs::errorLog());
    }
}

// Key -> value of the factory set.
std::map<u32, int> factoryOf(SysConfig& conf, int cameraId) {
    KeyVal list[150];
    u32 count = 0;
    getFctData(cameraId, conf.szUIStyle, list, &count, false, 150);
    std::map<u32, int> values;
    // A repeated key keeps its last value, so this map cannot show duplicates; the table test
    // looks for them in the list.
    for (u32 i = 0; i < count; ++i) values[list[i].key] = list[i].value;
    return values;
}

TEST_F(SampleDevices, ProcessorListsOfTheCameraShapeItsFactoryValues) {
    testfs::installDevice("camera");
    initSysConf(1, deviceModule(), &conf_);
    std::map<u32, int> values = factoryOf(conf_, 1);
    // A missing key would read as 0 through operator[], which differs from each of the four
    // expected values and so fails too.
    EXPECT_EQ(9, values[49]);    // the style's permitted maximum shutter stays
    EXPECT_EQ(7, values[50]);    // 100: the processor's default
    EXPECT_EQ(4, values[82]);
    EXPECT_EQ(100, values[1537]);
}

TEST_F(SampleDevices, FewSchemesHideTheScheduleMode) {
    testfs::installDevice("camera");
    ModuleConfigure module = deviceModule();
    module.setDetail("(max_scheme=2)(isInfrared=1)");
    initSysConf(1, module, &conf_);
    EXPECT_EQ(2u, conf_.nSchemeSum);
    std::string style = conf_.szUIStyle;
    EXPECT_EQ(std::string::npos, style.find("name=\"schedule\""));
    // Shows that the schedule element was removed from a style that still has content; an empty
    // text would pass the check above.
    EXPECT_NE(std::string::npos, style.find("name=\"day_night\""));
}

}  // namespace
