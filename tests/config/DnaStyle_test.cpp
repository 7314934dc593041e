// Dynamic-parameter style: the element searches (depth first, a match's
// children not searched), the adjustment of controls to the ISP's lists, the
// special keys 49, 50 and 1537, the placeholders 10 and 11, and the
// failures of the ISP queries.
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config/DnaStyle.h"
#include "ispsim.h"
#include "storage/SensorFile.h"
#include "support/DeviceFs.h"

namespace {

class DnaStyle : public DeviceFsTest {
protected:
    // The adjusted style for camera 1 (ISP channel 0).
    std::string adjust(const std::string& style, bool showWdr = false, int camera = 1) {
        std::string out;
        // Success is expected even where a test makes an ISP query fail or passes unparsable text.
        // Such failures show up in the error log, not in the result code.
        EXPECT_EQ(SNS_SUCCESS, getDnaStyle(camera, style.c_str(), out, showWdr));
        return out;
    }
};

// The element with the given id in the text's document (first in document
// order), parsed afresh.
struct Parsed {
    explicit Parsed(const std::string& text) { doc.Parse(text.c_str()); }
    // The element belongs to doc, so the pointer is good only while this Parsed lives.
    const TiXmlElement* find(int id) const { return find(doc.RootElement(), id); }
    // Tests an element before its children and stops at the first hit, so later elements with the
    // same id stay unseen. A null start, as from an empty document, gives null.
    static const TiXmlElement* find(const TiXmlElement* e, int id) {
        if (!e) return nullptr;
        int v = 0;
        // The query's result must be checked as well: v stays 0 when there is no id, and such an
        // element would otherwise match a search for id 0.
        if (e->QueryIntAttribute("id", &v) == TIXML_SUCCESS && v == id) return e;
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            if (const TiXmlElement* f = find(c, id)) return f;
        return nullptr;
    }
    std::string value(int id) const {
        const TiXmlElement* e = find(id);
        const char* v = e ? e->Attribute("value") : nullptr;
        return v ? v : "<none>";
    }
    // The indexes of the element's combo items: "0,1".
    std::string items(int id) const {
        std::string out;
        const TiXmlElement* e = find(id);
        for (const TiXmlElement* c = e ? e->FirstChildElement() : nullptr; c; c = c->NextSiblingElement()) {
            if (!out.empty()) out += ",";
            // An item without an index still takes its place in the list, as "?".
            out += c->Attribute("index") ? c->Attribute("index") : "?";
        }
        return out;
    }
    TiXmlDocument doc;
};

// Builds one control with an item for each index. combo(34, 50, {}) gives a control with no items.
std::string combo(int id, int value, const std::vector<int>& indexes) {
    std::string s = "<param id=\"" + std::to_string(id) + "\" value=\"" + std::to_string(value) + "\">";
    for (int i : indexes) s += "<item index=\"" + std::to_string(i) + "\"/>";
    return s + "</param>";
}

// Puts the controls two levels below the document, under a tab, so a search has to descend to
// reach them.
std::string style(const std::string& controls) {
    return "<style><tab key=\"t\">" + controls + "</tab></style>";
}

// The style's 5 gives way to the ISP's default 1. Item 2 goes because the ISP permits only 0 and
// 1.
TEST_F(DnaStyle, ListedControlTakesTheDefaultAndOnlyPermittedChoices) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    Parsed out(adjust(style(combo(2305, 5, {0, 1, 2}))));
    EXPECT_EQ("1", out.value(2305));
    EXPECT_EQ("0,1", out.items(2305));
}

// The record is set on ISP channel 1, so camera 2 takes its default 0. Camera 1 asks channel 0,
// which has no such record, and keeps 5.
TEST_F(DnaStyle, ProcessorChannelIsOneBelowTheCamera) {
    ispsim::setDynamic(1, 2305, 0, {0});
    Parsed camera2(adjust(style(combo(2305, 5, {0, 1})), false, 2));
    EXPECT_EQ("0", camera2.value(2305));
    Parsed camera1(adjust(style(combo(2305, 5, {0, 1})), false, 1));
    EXPECT_EQ("5", camera1.value(2305));
}

// One command with default 1. The permitted values serve both as the ISP's list and as the style's
// items; printed tells whether the console shows the list's header line.
struct KeptCase {
    int cmd;
    int styleValue;
    std::vector<int> permitted;
    const char* expected;
    bool printed;
};

// With default 1, the value 3 survives for key 49 because it is in the list, while 4 is not and
// becomes 1. The value 100 becomes 1 although it is listed, and nothing is printed for it.
const KeptCase kKeptCases[] = {
    {49, 3, {1, 2, 3}, "3", true},
    {49, 4, {1, 2, 3}, "1", true},
    {49, 100, {1, 2, 3, 100}, "1", false},
    {50, 2, {1, 2, 3}, "2", true},
    {1537, 3, {1, 2, 3}, "3", true},
    // Any other command always takes the default.
    {2305, 3, {1, 2, 3}, "1", false},
};

TEST_F(DnaStyle, ShutterAndNearLimitKeepAPermittedStyleValue) {
    for (const KeptCase& c : kKeptCases) {
        SCOPED_TRACE(testing::Message() << "cmd " << c.cmd << " style value " << c.styleValue);
        // Without the reset the commands of earlier rows would remain in the ISP's list, and the
        // expected header names index 0.
        ispsim::reset();
        ispsim::setDynamic(0, c.cmd, 1, c.permitted);
        std::string text;
        std::string printed = testfs::captureStdout(
            [&] { text = adjust(style(combo(c.cmd, c.styleValue, c.permitted))); });
        EXPECT_EQ(c.expected, Parsed(text).value(c.cmd));
        std::string head = "dnaCmdList.cmd_list[0] = dnaParamList.items_cnt(" +
                           std::to_string(c.permitted.size()) + ")\n";
        // Compares presence with the flag, so a header that appears when it should not fails as
        // well.
        EXPECT_EQ(c.printed, printed.find(head) != std::string::npos) << printed;
    }
}

// Command 16 comes first, so 49 has index 1 in the command list. The walk prints items 1 and 2 and
// stops there, as 2 is the style value; 3 and 4 are not printed. The exact comparison also shows
// that command 16 prints nothing.
TEST_F(DnaStyle, ConsoleLinesWalkThePermittedValuesUntilTheStyleValue) {
    ispsim::setDynamic(0, 16, 0, {0});
    ispsim::setDynamic(0, 49, 1, {1, 2, 3, 4});
    std::string printed = testfs::captureStdout([this] { adjust(style(combo(49, 2, {1, 2, 3}))); });
    EXPECT_EQ("dnaCmdList.cmd_list[1] = dnaParamList.items_cnt(4)\n"
              " dnaParamList.item[0] = 1 nVal = 2 \n"
              " dnaParamList.item[1] = 2 nVal = 2 \n",
              printed);
}

// The reference result is taken before any command is programmed. Command 2306 has no element in
// the style, so the text must come out identical.
TEST_F(DnaStyle, CommandWithoutStyleElementChangesNothing) {
    std::string text = style(combo(34, 50, {}) + combo(2305, 5, {0, 1, 2}));
    std::string before = adjust(text);
    ispsim::setDynamic(0, 2306, 9, {9});
    EXPECT_EQ(before, adjust(text));
}

TEST_F(DnaStyle, EveryElementOfTheIdIsUpdated) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    std::string text = adjust("<style><tab key=\"a\">" + combo(2305, 5, {0, 2}) + "</tab><tab key=\"b\">" +
                              combo(2305, 6, {1, 2}) + "</tab></style>");
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    // The two elements share an id and Parsed::find would return only the first, so each is
    // reached by its position: first tab, then second tab.
    const TiXmlElement* a = doc.RootElement()->FirstChildElement()->FirstChildElement();
    const TiXmlElement* b = doc.RootElement()->FirstChildElement()->NextSiblingElement()->FirstChildElement();
    EXPECT_STREQ("1", a->Attribute("value"));
    EXPECT_STREQ("1", b->Attribute("value"));
    // Each item list is cut on its own: from 0 and 2 only 0 remains, from 1 and 2 only 1.
    EXPECT_STREQ("0", a->FirstChildElement()->Attribute("index"));
    EXPECT_EQ(nullptr, a->FirstChildElement()->NextSiblingElement());
    EXPECT_STREQ("1", b->FirstChildElement()->Attribute("index"));
    EXPECT_EQ(nullptr, b->FirstChildElement()->NextSiblingElement());
}

TEST_F(DnaStyle, PlaceholdersGoWhenTheirFeatureIsShown) {
    std::string text = style("<param id=\"10\" value=\"0\"/><param id=\"11\" value=\"0\"/>");
    // The flag keeps its value between adjust calls: the WDR call below still runs with it off,
    // which is why element 11 stays there.
    setshowBeawayFalg(false);
    Parsed hidden(adjust(text, false));
    EXPECT_NE(nullptr, hidden.find(10));
    EXPECT_NE(nullptr, hidden.find(11));
    Parsed wdr(adjust(text, true));
    EXPECT_EQ(nullptr, wdr.find(10));
    EXPECT_NE(nullptr, wdr.find(11));
    setshowBeawayFalg(true);
    Parsed beaway(adjust(text, false));
    EXPECT_NE(nullptr, beaway.find(10));
    EXPECT_EQ(nullptr, beaway.find(11));
    // Absent placeholders: nothing removed.
    Parsed none(adjust(style(combo(34, 50, {})), true));
    EXPECT_EQ("50", none.value(34));
}

// The style has both an item to drop and a placeholder to remove, so a change made to the caller's
// text would show.
TEST_F(DnaStyle, InputStaysAndTheResultIsRepeatable) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    std::string text = style(combo(2305, 5, {0, 1, 2}) + "<param id=\"10\" value=\"0\"/>");
    std::string copy = text;
    std::string first = adjust(text, true);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(first, adjust(text, true));
}

// Item 2 is not permitted and goes, then the item without an index ends the work on 2305, so item
// 3 stays although it is not permitted either. Command 2309 is still adjusted in full.
TEST_F(DnaStyle, ComboItemWithoutIndexStopsThatElementOnly) {
    ispsim::setDynamic(0, 2305, 1, {0});
    ispsim::setDynamic(0, 2309, 0, {0});
    std::string text = adjust(style("<param id=\"2305\" value=\"5\"><item index=\"2\"/><item/>"
                                    "<item index=\"3\"/></param>" +
                                    combo(2309, 5, {0, 1})));
    Parsed out(text);
    // The default is in place although the item walk failed.
    EXPECT_EQ("1", out.value(2305));
    EXPECT_EQ("?,3", out.items(2305));  // item 2 was removed before the stop
    EXPECT_EQ("0", out.items(2309));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("SNS_SUCCESS == doDnaStyle(objStyleXmlDoc.RootElement(), "
                                      "dnaCmdList.cmd_list[i], &dnaParamList)   ~~~Assertion failed."));
}

TEST_F(DnaStyle, FailedValueRecordSkipsThatCommand) {
    ispsim::setDynamic(0, 2305, 1, {0});
    ispsim::setDynamic(0, 2309, 0, {0});
    // Only the value record query of 2305 fails. The command list still arrives, so 2309 gets its
    // turn.
    ispsim::failCommand(2305, -7, IA_CMD_OPT_GET_PARAM_RNAGE);
    Parsed out(adjust(style(combo(2305, 5, {0, 1}) + combo(2309, 5, {0, 1}))));
    EXPECT_EQ("5", out.value(2305));
    EXPECT_EQ("0,1", out.items(2305));
    EXPECT_EQ("0", out.value(2309));
    EXPECT_EQ("0", out.items(2309));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, "
                                      "(ia_cmd_e)dnaCmdList.cmd_list[i], IA_CMD_OPT_GET_PARAM_RNAGE, "
                                      "(void*)(&dnaParamList))   ~~~Assertion failed."));
}

// With no command list no control is adjusted and 2305 keeps its 5. Removing placeholder 10
// depends on showWdr alone, so it still happens.
TEST_F(DnaStyle, FailedCommandListLeavesOnlyThePlaceholderStep) {
    ispsim::setDynamic(0, 2305, 1, {0});
    ispsim::failCommand(IA_CMD_DYNAMIC_PARAMS_CMDS_GET, -5);
    Parsed out(adjust(style(combo(2305, 5, {0, 1}) + "<param id=\"10\" value=\"0\"/>"), true));
    EXPECT_EQ("5", out.value(2305));
    EXPECT_EQ(nullptr, out.find(10));
    EXPECT_NE(std::string::npos,
              testfs::errorLog().find("SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, "
                                      "IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, "
                                      "(void*)(&dnaCmdList))   ~~~Assertion failed."));
}

// The default 4 is written although the style offers only 0, 1 and 2. With no list to compare
// against, no item is removed.
TEST_F(DnaStyle, RecordWithoutListSetsOnlyTheDefault) {
    ispsim::setDynamic(0, 82, 4, {}, 1);
    Parsed out(adjust(style(combo(82, 2, {0, 1, 2}))));
    EXPECT_EQ("4", out.value(82));
    EXPECT_EQ("0,1,2", out.items(82));
}

// The closing tags of the tab and the style are missing. TinyXML keeps the elements it read before
// the error, and the adjustment works on those.
TEST_F(DnaStyle, UnparsableStyleIsReportedAndAdjustedAsKept) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    Parsed out(adjust("<style><tab key=\"t\">" + combo(2305, 5, {0, 1, 2})));
    EXPECT_EQ("1", out.value(2305));
    EXPECT_NE(std::string::npos, testfs::errorLog().find(
                                     "objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8)   ~~~Assertion failed."));
}

// The switch is set before adjust so that the traces appear. One command is programmed, hence a
// count of 1, and only item 2 lies outside the permitted 0 and 1.
TEST_F(DnaStyle, DebugTracesNameCommandsAndRemovedItems) {
    ispsim::setDynamic(0, 2305, 1, {0, 1});
    testfs::setDebugSwitch("6\n");
    std::string printed = testfs::captureStdout([this] { adjust(style(combo(2305, 5, {0, 1, 2}))); });
    EXPECT_NE(std::string::npos, printed.find("dnaCmdList.cmd_cnt(1)\n"));
    EXPECT_NE(std::string::npos, printed.find("dnaCmdList.cmd_list[0] = cmd(2305)\n"));
    EXPECT_NE(std::string::npos, printed.find("_________________cmd(2305) default(1)__________________\n"));
    EXPECT_NE(std::string::npos, printed.find("_________________delete comboitem(2)__________________\n"));
}

// The searches over a subtree, without the ISP.
class StyleSearch : public ::testing::Test {
protected:
    void parse(const char* text) {
        // Parse adds to what the document already holds, so without Clear root_ would remain the
        // previous text's root. Clear also frees the old elements; pointers to them must not be
        // used after a second parse.
        doc_.Clear();
        doc_.Parse(text);
        root_ = doc_.RootElement();
    }
    TiXmlDocument doc_;
    TiXmlElement* root_ = nullptr;
};

TEST_F(StyleSearch, MatchChildrenAreNotSearchedButTheRestIs) {
    parse("<s><a id=\"5\" value=\"1\"><b id=\"5\" value=\"2\"/></a><c><d id=\"5\" value=\"3\"/>"
          "<e id=\"5\"/></c></s>");
    int value = -1;
    EXPECT_EQ(0, getDnaValbyCmdId(root_, 5, value));
    EXPECT_EQ(3, value);  // d is the last match with a value; b is never visited
    TiXmlElement* node = nullptr;
    EXPECT_EQ(0, getNodebyCmdId(root_, 5, node));
    // The node search needs only the id, so it ends on e, which has no value, while the value
    // search stays with d.
    EXPECT_STREQ("e", node->Value());

    // If the children of a match were searched, b would overwrite the 1 with 2.
    parse("<s><a id=\"5\" value=\"1\"><b id=\"5\" value=\"2\"/></a></s>");
    EXPECT_EQ(0, getDnaValbyCmdId(root_, 5, value));
    EXPECT_EQ(1, value);
}

TEST_F(StyleSearch, NoMatchLeavesTheOutputs) {
    parse("<s><a id=\"5\" value=\"1\"/><b id=\"x5\" value=\"2\"/></s>");
    int value = 42;
    getDnaValbyCmdId(root_, 6, value);
    EXPECT_EQ(42, value);
    // Preset to the root so that an untouched output can be told from one set to null.
    TiXmlElement* node = root_;
    getNodebyCmdId(root_, 6, node);
    EXPECT_EQ(root_, node);
    getDnaValbyCmdId(nullptr, 5, value);
    EXPECT_EQ(42, value);
}

TEST_F(StyleSearch, TheStartElementItselfCanMatch) {
    parse("<s id=\"7\" value=\"9\"><a id=\"7\" value=\"1\"/></s>");
    int value = 0;
    getDnaValbyCmdId(root_, 7, value);
    EXPECT_EQ(9, value);
}

// A null argument gives -1. Passing the root as the node gives 0 but leaves it in place, as its
// parent is the document and not an element.
TEST_F(StyleSearch, DeleteNodeRemovesFromTheParentElementOnly) {
    parse("<s><a id=\"10\"/></s>");
    EXPECT_EQ(-1, DeleteNode(nullptr, root_->FirstChildElement()));
    EXPECT_EQ(-1, DeleteNode(root_, nullptr));
    EXPECT_EQ(0, DeleteNode(root_, root_));
    EXPECT_EQ(root_, doc_.RootElement());
    EXPECT_EQ(0, DeleteNode(root_, root_->FirstChildElement()));
    EXPECT_EQ(nullptr, root_->FirstChildElement());
}

// 112 and 128 name each other in enable_list, and 34 gets none. The second element with id 112 is
// changed too, so the walk does not end at the first match.
TEST_F(StyleSearch, ModifyLinksHighlightAndBacklight) {
    parse("<s><a id=\"112\"/><b id=\"128\"/><c id=\"34\"/><d id=\"112\"/></s>");
    EXPECT_EQ(0, ModifyNodebyCmdId(root_, 112));
    EXPECT_EQ(0, ModifyNodebyCmdId(root_, 128));
    EXPECT_EQ(0, ModifyNodebyCmdId(root_, 34));
    const TiXmlElement* a = root_->FirstChildElement();
    EXPECT_STREQ("128", a->Attribute("enable_list"));
    EXPECT_STREQ("112", a->NextSiblingElement()->Attribute("enable_list"));
    EXPECT_EQ(nullptr, a->NextSiblingElement()->NextSiblingElement()->Attribute("enable_list"));
    EXPECT_STREQ("128", root_->LastChild()->ToElement()->Attribute("enable_list"));
}

// The claimed count far exceeds the record. The scan must stop at the capacity yet reach the last
// slot, the one place that holds 7: item 7 then stays and item 8, found nowhere, goes.
TEST_F(StyleSearch, RecordCountsAreBoundedByTheRecordCapacity) {
    parse("<s><p id=\"3\" value=\"0\"><i index=\"7\"/><i index=\"8\"/></p></s>");
    ia_dynamic_params_attr_st attr;
    memset(&attr, 0, sizeof(attr));
    attr.def_val = 7;
    attr.items_cnt = 100000;
    attr.item[IA_DYNAMIC_ITEMS_MAX - 1] = 7;
    EXPECT_EQ(0, doDnaStyle(root_, 3, &attr));
    const TiXmlElement* p = root_->FirstChildElement();
    EXPECT_STREQ("7", p->Attribute("value"));
    EXPECT_STREQ("7", p->FirstChildElement()->Attribute("index"));
    EXPECT_EQ(nullptr, p->FirstChildElement()->NextSiblingElement());
    EXPECT_EQ(-1, doDnaStyle(root_, 3, nullptr));
}

}  // namespace
