// Host framework stand-in: the machine information and module configuration
// parsers, and StringHandler.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/StringHandler.h"

namespace {

const std::string kMachineInfo = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const std::string kModuleConfig = "/hd1/moduleConfig/moduleConfig.xml";

class HostParsersTest : public DeviceFsTest {};

// Starting values that differ from those in the test files, so a kept field can be told from one
// that was read or reset.
MachineInfo presetInfo() {
    MachineInfo info;
    info.setDeviceType(1);
    info.setHardwareModel("oldModel");
    info.setHardwareCode("oldCode");
    return info;
}

TEST_F(HostParsersTest, MachineInfoReadsAllKeys) {
    // Blanks around '=' are allowed but not needed, and the ';' line before the section is
    // skipped.
    testfs::writeFile(kMachineInfo,
                      "; factory settings\n[machine]\ndeviceType = 4\nhardwareModel=IPC-M1\n"
                      "hardwareCode=C7\n");
    MachineInfo info = presetInfo();
    ASSERT_TRUE(SystemInfoParser::parseMachineInfo(kMachineInfo, info));
    EXPECT_EQ(4, info.getDeviceType());
    EXPECT_EQ("IPC-M1", info.getHardwareModel());
    EXPECT_EQ("C7", info.getHardwareCode());
}

TEST_F(HostParsersTest, MachineInfoKeepsMissingKeysAndIgnoresOtherSections) {
    // The other section comes first and holds keys of the same names. If sections were not told
    // apart, the type would become 9 and the code X. The unknown key serial is passed over without
    // failing the parse.
    testfs::writeFile(kMachineInfo,
                      "[other]\ndeviceType=9\nhardwareCode=X\n[machine]\nhardwareModel=M2\n"
                      "serial=123\n");
    MachineInfo info = presetInfo();
    ASSERT_TRUE(SystemInfoParser::parseMachineInfo(kMachineInfo, info));
    EXPECT_EQ(1, info.getDeviceType());
    EXPECT_EQ("M2", info.getHardwareModel());
    EXPECT_EQ("oldCode", info.getHardwareCode());
}

TEST_F(HostParsersTest, BrokenMachineInfoFailsAndChangesNothing) {
    // In two rows a valid hardwareModel=M3 stands before the faulty line. Since oldModel must
    // still be there afterwards, values may reach the caller's object only once the whole text has
    // been accepted.
    const char* const broken[] = {
        "[machine\ndeviceType=4\n",                       // unclosed section
        "[machine]\nhardwareModel=M3\ndeviceType=four\n",  // not an integer
        "[machine]\ndeviceType=99999999999999999999\n",    // out of range
        "[machine]\nhardwareModel=M3\njust a line\n",      // no '='
    };
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        testfs::writeFile(kMachineInfo, content);
        // Made anew for each row, so a value changed by one broken text cannot affect the checks
        // of the next.
        MachineInfo info = presetInfo();
        EXPECT_FALSE(SystemInfoParser::parseMachineInfo(kMachineInfo, info));
        EXPECT_EQ(1, info.getDeviceType());
        EXPECT_EQ("oldModel", info.getHardwareModel());
        EXPECT_EQ("oldCode", info.getHardwareCode());
    }
    testfs::removeFile(kMachineInfo);
    MachineInfo info = presetInfo();
    EXPECT_FALSE(SystemInfoParser::parseMachineInfo(kMachineInfo, info));
    EXPECT_EQ(1, info.getDeviceType());
}

// A module applies when each hardware attribute it carries matches; one it lacks sets no
// condition. For M1 and C1 that selects 3, 4 and 7. Module 5 wants another model, and module 6 is
// left out although its model matches, because its code X does not. The element named other is
// ignored even though it has an id.
const char* const kModules =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<moduleConfig>\n"
    "  <module id=\"3\">\n"
    "    <parameters>(34,50)</parameters>\n"
    "    <detail>(max_scheme=4)(isInfrared=1)</detail>\n"
    "  </module>\n"
    "  <module id=\"4\" hardwareModel=\"M1\"><parameters>p4</parameters></module>\n"
    "  <module id=\"5\" hardwareModel=\"M2\"><detail>d5</detail></module>\n"
    "  <module id=\"6\" hardwareModel=\"M1\" hardwareCode=\"X\"><detail>d6</detail></module>\n"
    "  <module id=\"7\" hardwareCode=\"C1\"><detail>d7</detail></module>\n"
    "  <other id=\"8\"/>\n"
    "</moduleConfig>\n";

// A comparable copy of a module, so that one EXPECT_EQ on two vectors checks number, order and
// content together. The expected lists fill it by position, so the order of the fields matters.
struct ModuleView {
    int id;
    std::string parameters;
    std::string detail;
    bool operator==(const ModuleView& o) const {
        return id == o.id && parameters == o.parameters && detail == o.detail;
    }
};

std::vector<ModuleView> view(const std::vector<ModuleConfigure>& modules) {
    std::vector<ModuleView> out;
    for (const ModuleConfigure& m : modules)
        out.push_back(ModuleView{m.getModuleId(), m.getParameters(), m.getDetail()});
    return out;
}

TEST_F(HostParsersTest, ModuleConfigAppendsTheApplyingModulesInOrder) {
    testfs::writeFile(kModuleConfig, kModules);
    std::vector<ModuleConfigure> modules(1);   // an entry that is already there stays
    modules[0].setModuleId(99);
    ASSERT_TRUE(ModuleConfigureParser::parse(kModuleConfig, "M1", "C1", modules));
    EXPECT_EQ((std::vector<ModuleView>{{99, "", ""},
                                       {3, "(34,50)", "(max_scheme=4)(isInfrared=1)"},
                                       {4, "p4", ""},
                                       {7, "", "d7"}}),
              view(modules));

    // The same file with another model: 3 applies to any hardware, 5 now matches, and 4 drops out.
    // Module 7 is left out because its code C1 is not the one given.
    std::vector<ModuleConfigure> other;
    ASSERT_TRUE(ModuleConfigureParser::parse(kModuleConfig, "M2", "", other));
    EXPECT_EQ((std::vector<ModuleView>{{3, "(34,50)", "(max_scheme=4)(isInfrared=1)"},
                                       {5, "", "d5"}}),
              view(other));
}

TEST_F(HostParsersTest, BrokenModuleConfigFailsAndAppendsNothing) {
    // The first text breaks off after module 3, which would apply, already has its parameters;
    // appending while reading would leave it in the list. The second is well-formed XML and fails
    // on the name of its root alone.
    const char* const broken[] = {
        "<moduleConfig><module id=\"3\"><parameters>p</parameters>",   // not closed
        "<modules><module id=\"3\"/></modules>",                        // other root
        "",                                                             // empty
    };
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        testfs::writeFile(kModuleConfig, content);
        // A new list for each row, so an entry found in it can only come from that row's text.
        std::vector<ModuleConfigure> modules;
        EXPECT_FALSE(ModuleConfigureParser::parse(kModuleConfig, "M1", "C1", modules));
        EXPECT_TRUE(modules.empty());
    }
    testfs::removeFile(kModuleConfig);
    std::vector<ModuleConfigure> modules;
    EXPECT_FALSE(ModuleConfigureParser::parse(kModuleConfig, "M1", "C1", modules));
}

struct SplitCase {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
};

TEST(HostStringHandlerTest, SplitGivesThePiecesInTextOrder) {
    // Each separator found adds one piece, so n of them give n + 1, empty ones included: "," gives
    // two empty pieces and "a--b--" gives "a", "b" and "". Empty text is the exception, giving no
    // piece at all, and an empty separator leaves the text whole.
    const SplitCase cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",", ",", {"", ""}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"a--b--", "--", {"a", "b", ""}},
        {"a,b", "", {"a,b"}},
        {"1 2 5 10", " ", {"1", "2", "5", "10"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at '" + c.separator + "'");
        // The list starts with an entry because split() must append and not clear. For the empty
        // text, "kept" is all that remains.
        std::vector<std::string> pieces(1, "kept");
        StringHandler::split(c.text, pieces, c.separator);
        std::vector<std::string> expected(1, "kept");
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(expected, pieces);
    }
}

TEST(HostStringHandlerTest, Str2typeReadsOneIntegerAsAStreamDoes) {
    // Leading blanks are skipped and reading stops at the first character that does not fit, so
    // "12abc" gives 12 and "3 4" gives 3. Text without a number gives 0, which a caller cannot
    // tell from a real "0".
    const struct {
        const char* text;
        int value;
    } cases[] = {{"42", 42}, {" -7", -7}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"3 4", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, StringHandler::str2type<int>(c.text));
    }
}

}  // namespace
