// Configuration loading: the copy of the module configuration, the scheme
// count, the device-type choice of the style and diversity documents, the
// failure reports, and the release of the record's texts.
#include <stdlib.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "FileCallHooks.h"
#include "config/sensor.h"
#include "support/DeviceFs.h"

namespace {

// Drives initSysConf with tiny documents written by the fixture and reads the outcome from the
// SysConfig record and the error log. The device type in the machine information file and the
// camera number select a family, and the merged style reveals which family's documents were read.
// setDeviceType therefore comes before initSysConf, and a test that loads again into the same
// record calls uinitSysConf in between, because the record owns the texts of the last load.
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const std::string kStyleDir = "/hd1/moduleConfig/sensorConfig/style/";
const std::string kDivDir = "/hd1/moduleConfig/sensorConfig/styleDiversity/";

class SysConf : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        memset(&conf_, 0, sizeof(conf_));
        // Each family's documents leave their names in the merged style.
        const char* families[][3] = {{"Style.xml", "StyleDiversity.xml", "common"},
                                     {"Style_dome.xml", "StyleDiversity_dome.xml", "dome"},
                                     {"Style_Thermal.xml", "StyleDiversity_Thermal.xml", "thermal"}};
        // The dome style holds one tab, dome, and the dome diversity adds dome_div after it when
        // max_scheme is 4. If the style of one family met the diversity of another, AddAfter would
        // find no tab of its name and no _div tab would appear, so a mixed pair cannot pass for a
        // matching one.
        for (auto& f : families) {
            testfs::writeFile(kStyleDir + f[0],
                              std::string("<style><tab key=\"") + f[2] + "\"/></style>");
            testfs::writeFile(kDivDir + f[1], std::string("<r max_scheme=\"4\"><AddAfter tab_key=\"") +
                                                  f[2] + "\"><tab key=\"" + f[2] +
                                                  "_div\"/></AddAfter></r>");
        }
    }
    void TearDown() override { uinitSysConf(&conf_); }

    void setDeviceType(int type) {
        testfs::writeFile(kMachineInfo, "[machine]\ndeviceType=" + std::to_string(type) + "\n");
    }
    // The family whose two documents made the style: "dome" when both the
    // dome style and the dome diversity were used.
    std::string family() {
        std::string style = conf_.szUIStyle ? conf_.szUIStyle : "";
        for (const char* f : {"common", "dome", "thermal"}) {
            // The closing quote belongs to the search text; without it, a search for dome would
            // also be met by dome_div.
            std::string tab = std::string("key=\"") + f + "\"";
            std::string div = std::string("key=\"") + f + "_div\"";
            if (style.find(tab) != std::string::npos && style.find(div) != std::string::npos) return f;
        }
        // Returning the style itself makes a failed comparison print what was loaded.
        return "none: " + style;
    }
    ModuleConfigure module(const std::string& detail, const std::string& parameters = "p=1") {
        ModuleConfigure m;
        m.setModuleId(3);
        m.setDetail(detail);
        m.setParameters(parameters);
        return m;
    }
    SysConfig conf_;
};

struct ChoiceCase {
    int type;
    int cameraId;
    const char* family;
};

// Type 19 shows that both numbers count: camera 2 gets the thermal documents and camera 1 the dome
// ones. Type 4 gets dome on both cameras, type 1 common on both.
const ChoiceCase kChoices[] = {
    {13, 2, "thermal"}, {13, 1, "common"}, {14, 2, "thermal"}, {17, 2, "thermal"},
    {19, 2, "thermal"}, {19, 1, "dome"},   {4, 1, "dome"},     {4, 2, "dome"},
    {20, 1, "dome"},    {104, 1, "dome"},  {104, 2, "dome"},   {11, 1, "common"},
    {1, 1, "common"},   {1, 2, "common"},  {8, 2, "common"},   {9, 1, "common"},
    {15, 1, "common"},  {16, 1, "common"}, {18, 2, "common"},
};

TEST_F(SysConf, DeviceTypeChoosesTheDocuments) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " camera " << c.cameraId);
        setDeviceType(c.type);
        EXPECT_EQ(SNS_SUCCESS, initSysConf(c.cameraId, module("(max_scheme=4)"), &conf_));
        EXPECT_EQ(c.type, conf_.nDeviceType);
        EXPECT_EQ(c.family, family());
        uinitSysConf(&conf_);
    }
    EXPECT_EQ("", testfs::errorLog());
}

// The load still succeeds and the record keeps the 7 as it was read, so the log is what tells this
// apart from a real dome device.
TEST_F(SysConf, UnacceptedDeviceTypeIsReportedAndTakesTheDomeDocuments) {
    setDeviceType(7);
    EXPECT_EQ(SNS_SUCCESS, initSysConf(1, module("(max_scheme=4)"), &conf_));
    EXPECT_EQ(7, conf_.nDeviceType);
    EXPECT_EQ("dome", family());
    EXPECT_NE(std::string::npos, testfs::errorLog().find("nDeviceType(7)"));
}

TEST_F(SysConf, UnreadableMachineInformationIsReported) {
    // No setDeviceType call comes first, so there is no machine information to parse. The type
    // stays 0, which is not an accepted type and leads to the dome documents as well.
    EXPECT_EQ(SNS_SUCCESS, initSysConf(1, module("(max_scheme=4)"), &conf_));
    EXPECT_EQ(0, conf_.nDeviceType);
    EXPECT_EQ("dome", family());
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("SystemInfoParser::parseMachineInfo(\"/mnt/mtd/code/"
                                      "factory_setting/machineinfo.ini\", objMachineInfo)"));
}

TEST_F(SysConf, ModuleConfigurationIsCopied) {
    setDeviceType(1);
    initSysConf(1, module("(max_scheme=6)(isInfrared=1)", "resolution=1080p"), &conf_);
    EXPECT_EQ(3, conf_.moduleConfig.nModuleId);
    EXPECT_STREQ("xxx", conf_.moduleConfig.szReserved1);
    EXPECT_STREQ("xxx", conf_.moduleConfig.szReserved2);
    EXPECT_STREQ("resolution=1080p", conf_.moduleConfig.szParameters);
    EXPECT_STREQ("(max_scheme=6)(isInfrared=1)", conf_.moduleConfig.szDetail);
    EXPECT_EQ(6u, conf_.nSchemeSum);
    EXPECT_EQ(0u, conf_.nUIResourceSum);
    EXPECT_EQ(nullptr, conf_.pUIResource);
}

TEST_F(SysConf, SchemeCountDefaultsToFour) {
    setDeviceType(1);
    initSysConf(1, module("(isInfrared=1)"), &conf_);
    EXPECT_EQ(4u, conf_.nSchemeSum);
}

// The first value is the largest that 32 bits can hold, so adding one to it would wrap to 0. The
// second load shows that the limit is not below 64, which is taken as given.
TEST_F(SysConf, AnAbsurdSchemeCountFallsBackToFour) {
    setDeviceType(1);
    initSysConf(1, module("(max_scheme=4294967295)"), &conf_);
    EXPECT_EQ(4u, conf_.nSchemeSum);
    uinitSysConf(&conf_);
    initSysConf(1, module("(max_scheme=64)"), &conf_);
    EXPECT_EQ(64u, conf_.nSchemeSum);
}

// The two buffers keep 255 and 511 characters plus the closing NUL. The scheme field fills the
// first 14 characters of a 614-character detail, so it survives the cut and the count is still
// read as 2.
TEST_F(SysConf, LongModuleTextsAreCutToTheirBuffers) {
    setDeviceType(1);
    std::string parameters(300, 'p');
    std::string detail = "(max_scheme=2)" + std::string(600, 'd');
    initSysConf(1, module(detail, parameters), &conf_);
    EXPECT_EQ(parameters.substr(0, 255), conf_.moduleConfig.szParameters);
    EXPECT_EQ(detail.substr(0, 511), conf_.moduleConfig.szDetail);
    EXPECT_EQ(2u, conf_.nSchemeSum);
}

TEST_F(SysConf, MissingDocumentsAreReportedAndGiveAnEmptyStyle) {
    setDeviceType(1);
    testfs::removeFile(kStyleDir + "Style.xml");
    testfs::removeFile(kDivDir + "StyleDiversity.xml");
    EXPECT_EQ(SNS_SUCCESS, initSysConf(1, module("(max_scheme=4)"), &conf_));
    // The style has to be an empty text and not a null pointer, so that code reading it as a
    // string works without documents too.
    ASSERT_NE(nullptr, conf_.szUIStyle);
    EXPECT_STREQ("", conf_.szUIStyle);
    std::string log = testfs::errorLog();
    EXPECT_NE(std::string::npos,
              log.find("loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                       "getFileLen(strStyleFileName.c_str())) > 0   ~~~Assertion failed."));
    EXPECT_NE(std::string::npos,
              log.find("loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                       "getFileLen(strStyleDivFileName.c_str())) > 0   ~~~Assertion failed."));
}

// A document that grows while start-up reads it (an update writing it): each
// open of it first appends blanks, so every look at its length finds it
// longer than the last. The read stays within the buffer sized by the first
// look (AddressSanitizer sees any read past it), and the text read is the
// document as it stood then: the merge gives what it gives unchanged.
TEST_F(SysConf, DocumentThatGrowsDuringTheLoadIsReadWithinItsBuffer) {
    setDeviceType(1);
    // An ordinary load supplies the text that both grown loads are compared with.
    initSysConf(1, module("(max_scheme=4)"), &conf_);
    const std::string unchanged = conf_.szUIStyle;
    uinitSysConf(&conf_);
    for (const std::string& document : {kStyleDir + "Style.xml", kDivDir + "StyleDiversity.xml"}) {
        SCOPED_TRACE(document);
        const std::string content = testfs::readFile(document);
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        filecalls::reset();
        // The added blanks are far longer than the document, so a read that used the new length
        // with the old buffer would run well past its end.
        filecalls::growOnOpen(document, std::string(256 * 1024, ' '));
        EXPECT_EQ(SNS_SUCCESS, initSysConf(1, module("(max_scheme=4)"), &conf_));
        // Lifted before writeFile opens the document below, or that open would make it grow again.
        filecalls::reset();
        EXPECT_EQ(unchanged, conf_.szUIStyle);
        EXPECT_EQ("", testfs::errorLog());
        uinitSysConf(&conf_);
        // Puts the document back to its old content, so that in the second round the diversity
        // document is the one that grows.
        testfs::writeFile(document, content);
    }
}

TEST_F(SysConf, ReleaseFreesTheTextsAndClearsThePointers) {
    setDeviceType(1);
    initSysConf(1, module("(max_scheme=4)"), &conf_);
    // This array is a local one, so the release may free the strings in its entries but not the
    // array itself. Entry 1 gets no language file, which makes the release meet a null text beside
    // a real one.
    UIResource resources[2] = {};
    resources[0].szLanguageFile = strdup("lang");
    resources[0].szCommonFile = strdup("common");
    resources[1].szCommonFile = strdup("common only");
    conf_.pUIResource = resources;
    conf_.nUIResourceSum = 2;
    uinitSysConf(&conf_);
    EXPECT_EQ(nullptr, conf_.szUIStyle);
    EXPECT_EQ(nullptr, resources[0].szLanguageFile);
    EXPECT_EQ(nullptr, resources[0].szCommonFile);
    EXPECT_EQ(nullptr, resources[1].szCommonFile);
    // The array is gone once the test body ends, but TearDown releases the record again; with the
    // pointer cleared it cannot reach the dead entries.
    conf_.pUIResource = nullptr;
    uinitSysConf(&conf_);  // a second release does nothing
}

}  // namespace
