// Ranges and UI resources: the range text of the four range keys and its
// console line, the style adjusted afresh on every call, and the look-up of
// the language and common texts.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PreparedController.h"

namespace {

// Checks the texts the controller prepares for a user interface: the range of a key, the adjusted
// style and the language files. The range and style tests first load the simulated ISP's list of
// permitted values and then ask the controller; the look-up tests place their resources straight
// into its SysConfig. What a test puts there belongs to the test, so TearDown frees the style and
// detaches the resource array before the base class cleans up.
class UIResources : public PreparedControllerTest {
protected:
    void SetUp() override {
        PreparedControllerTest::SetUp();
        prepare(schemeRow({{34, 50}}));
    }
    void TearDown() override {
        SysConfig& conf = Access::sysConf(c);
        free(conf.szUIStyle);
        conf.szUIStyle = NULL;
        // The array lives on the stack of the test that set it, so only the pointer and the count
        // are reset and nothing is freed.
        conf.pUIResource = NULL;
        conf.nUIResourceSum = 0;
        PreparedControllerTest::TearDown();
    }
    // TearDown releases the copy with free, which is why it is made with strdup. Call this once
    // per test, as only the last copy is freed.
    void setStyle(const char* style) { Access::sysConf(c).szUIStyle = strdup(style); }
};

// One range request: what the ISP lists, what is asked, and what must come back. The default
// starts at -1 in the loop, so a defaultAfter of -1 means the call did not write it.
struct RangeCase {
    const char* name;
    u32 listedCmd;
    // Type 0 marks a record that carries a list. With type 1 the call still succeeds but leaves
    // the default and the text alone.
    int32_t type, def;
    std::vector<int32_t> items;
    int asked;
    std::string textBefore;
    bool result;
    int defaultAfter;
    std::string textAfter;
    std::string console;
    bool halfWrittenList;  // the list read fails after writing the list
};

TEST_F(UIResources, RangeTextOfTheRangeKeys) {
    const RangeCase cases[] = {
        {"listed", 49, 0, 10, {1, 2, 5, 10}, 49, "", true, 10, "1 2 5 10",
         "cmd=49 DefaltParam=10 strParamRange=1 2 5 10\n", false},
        {"no list in the record", 49, 1, 10, {1, 2}, 49, "", true, -1, "", "", false},
        {"not a range key", 34, 0, 10, {1, 2}, 34, "", false, -1, "", "", false},
        {"not listed", 49, 0, 10, {1, 2}, 50, "", false, -1, "", "", false},
        {"no values", 82, 0, 7, {}, 82, "", true, 7, "", "cmd=82 DefaltParam=7 strParamRange=\n", false},
        {"appended to the caller's text", 1537, 0, 3, {3, -4}, 1537, "x", true, 3, "x3 -4",
         "cmd=1537 DefaltParam=3 strParamRange=x3 -4\n", false},
        {"list of a failed read names nothing", 49, 0, 10, {1, 2}, 49, "", false, -1, "", "", true},
    };
    for (const RangeCase& k : cases) {
        SCOPED_TRACE(k.name);
        // The simulator keeps its lists and failures between the cases, so both are cleared before
        // the next case sets its own.
        ispsim::clearDynamic(0);
        ispsim::setDynamic(0, k.listedCmd, k.def, k.items, k.type);
        ispsim::clearFailures();
        if (k.halfWrittenList) ispsim::failCommandWritten(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, -1);
        int nDefault = -1;
        // The range is added to the caller's text with no separator in front: "x" with the values
        // 3 and -4 becomes "x3 -4".
        std::string text = k.textBefore;
        bool result = false;
        std::string console =
            testfs::captureStdout([&] { result = c.getSensorParamRange(k.asked, nDefault, text); });
        EXPECT_EQ(k.result, result);
        EXPECT_EQ(k.defaultAfter, nDefault);
        EXPECT_EQ(k.textAfter, text);
        // A failed read prints an assertion report containing a source location, so only the
        // command's name is looked for here.
        if (k.halfWrittenList)
            EXPECT_NE(std::string::npos, console.find("IA_CMD_DYNAMIC_PARAMS_CMDS_GET"));  // the report
        else
            EXPECT_EQ(k.console, console);
    }
}

TEST_F(UIResources, RangeOfTheNearLimitIsEmptyWhileZoomAndFocusAreLocked) {
    ispsim::setDynamic(0, 1537, 3, {1, 2, 3});
    SensorZoomFocusParam param;
    // Without the lock the same key gives its listed default of 3. With it the call still
    // succeeds, but writes 0 and adds no values.
    param.setLockZoomFocusEnable(true);
    c.setSensorZoomFocusParam(param);
    int nDefault = -1;
    std::string text;
    EXPECT_TRUE(c.getSensorParamRange(1537, nDefault, text));
    EXPECT_EQ(0, nDefault);
    EXPECT_EQ("", text);
}

const char kStyle[] =
    "<style><item id=\"10\" value=\"0\"/><item id=\"11\" value=\"0\"/>"
    "<item id=\"34\" value=\"5\"><comboitem index=\"1\"/><comboitem index=\"7\"/></item></style>";

TEST_F(UIResources, StyleIsAdjustedAfreshOnEveryCall) {
    setStyle(kStyle);
    // The permitted values are 1 and 2 with 1 as the default. The item's value 5 therefore becomes
    // 1, and the combo entry with index 7 is dropped.
    ispsim::setDynamic(0, 34, 1, {1, 2});
    std::string first = c.getUIStyleFile();
    EXPECT_EQ(first, c.getUIStyleFile());
    EXPECT_NE(std::string::npos, first.find("value=\"1\""));
    EXPECT_EQ(std::string::npos, first.find("index=\"7\""));
    EXPECT_EQ(std::string::npos, first.find("id=\"10\""));  // WDR shown

    ispsim::setDynamic(0, 34, 2, {1, 2});
    EXPECT_NE(std::string::npos, c.getUIStyleFile().find("value=\"2\""));
    // The adjustments go into a copy. If the stored style were changed, the second call could not
    // start from the original entries.
    EXPECT_STREQ(kStyle, Access::sysConf(c).szUIStyle);
}

TEST_F(UIResources, StyleKeepsTheWdrPlaceholderWhileWdrIsNotOffered) {
    setStyle(kStyle);
    c.setShowWDRFalg(false);
    EXPECT_NE(std::string::npos, c.getUIStyleFile().find("id=\"10\""));
}

TEST_F(UIResources, ResourceTextsOfALanguage) {
    // Zero-filled, so the common text of the second entry stays NULL and must come back as an
    // empty string.
    UIResource resources[2] = {};
    resources[0].nLanguageId = 1;
    resources[0].szLanguageFile = const_cast<char*>("lang-1");
    resources[0].szCommonFile = const_cast<char*>("common-1");
    resources[1].nLanguageId = 2;
    resources[1].szLanguageFile = const_cast<char*>("lang-2");
    Access::sysConf(c).pUIResource = resources;
    Access::sysConf(c).nUIResourceSum = 2;

    EXPECT_EQ("lang-2", c.getUILanguageFile(2));
    EXPECT_EQ("", c.getUICommonFile(2));  // unset text
    EXPECT_EQ("lang-1", c.getUILanguageFile(9));  // unknown language: the first entry
    EXPECT_EQ("common-1", c.getUICommonFile(9));
}

// An unknown language falls back to the first entry, so the look-up also has to cope with there
// being no entry at all.
TEST_F(UIResources, ResourceTextsAreEmptyWithoutResources) {
    EXPECT_EQ("", c.getUILanguageFile(1));
    EXPECT_EQ("", c.getUICommonFile(1));
}

}  // namespace
