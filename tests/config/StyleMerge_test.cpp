// Style merge: rule matching against the detail fields, the three tab
// operations, rule order, the failure reports, the scratch file and its
// protection against planted links, and concurrent merges.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "config/StyleMerge.h"
#include "support/DeviceFs.h"

namespace {

// Feeds mergeStyle a style, a diversity text and a module detail, then parses the merged text
// again and compares the order of its tab keys. The merge helper owns the buffers around that
// call, and tabKeys reduces a document to a short string that a table row can state. Besides the
// returned text, the tests look at what the merge leaves behind in the scratch file, the error log
// and standard output.
const char kScratch[] = "/tmp/merge_style.xml";
const char kStyleABC[] = "<style><tab key=\"A\"/><tab key=\"B\"/><tab key=\"C\"/></style>";

class StyleMerge : public DeviceFsTest {
protected:
    // Merges style with diversity for the detail text; the merged text.
    std::string merge(const std::string& style, const std::string& diversity,
                      const std::string& detail) {
        ModuleConfig config;
        // strncpy adds no NUL when the detail fills the room it is given, so the last byte of
        // szDetail has to be zero beforehand.
        memset(&config, 0, sizeof(config));
        strncpy(config.szDetail, detail.c_str(), sizeof(config.szDetail) - 1);
        // The merged text comes back through this same pointer and is released with free, so the
        // style has to start as a heap copy.
        char* text = strdup(style.c_str());
        std::vector<char> div(diversity.begin(), diversity.end());
        div.push_back('\0');
        // Success is expected even for documents that do not parse; such failures show in the log,
        // not in the return value.
        EXPECT_EQ(SNS_SUCCESS, mergeStyle(&config, &text, div.data()));
        std::string merged = text ? text : "";
        free(text);
        return merged;
    }
};

// The keys of the root's children, joined: "A,B,C".
std::string tabKeys(const std::string& text) {
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    std::string keys;
    // Keeps a text without a root apart from a root without tabs, which gives an empty string.
    if (!doc.RootElement()) return "<no root>";
    for (const TiXmlElement* tab = doc.RootElement()->FirstChildElement(); tab;
         tab = tab->NextSiblingElement()) {
        if (!keys.empty()) keys += ",";
        const char* key = tab->Attribute("key");
        keys += key ? key : "?";
    }
    return keys;
}

// Each row is merged into kStyleABC, so tabs shows which of A, B and C are left and where a new
// tab lands.
struct MergeCase {
    const char* what;
    const char* detail;
    const char* diversity;
    const char* tabs;   // keys after the merge
};

// One agreeing attribute is enough for a rule, and two still apply it once: max_scheme 4 agrees
// with the list "2,4" but not with "3". Operations then run in order on the tabs as they stand.
// Deleting A leaves B,C, adding N after C gives B,C,N, and deleting B gives C,N. The longer-name
// row shows that the attribute lens also finds the field thermal_lens.
const MergeCase kMergeCases[] = {
    {"listed value applies", "(max_scheme=4)",
     "<r max_scheme=\"2,4\"><Delete tab_key=\"C\"/></r>", "A,B"},
    {"unlisted value does not", "(max_scheme=4)",
     "<r max_scheme=\"3\"><Delete tab_key=\"C\"/></r>", "A,B,C"},
    {"no detail field named", "(max_scheme=4)",
     "<r lens=\"fixed\" sensor=\"2\"><Delete tab_key=\"C\"/></r>", "A,B,C"},
    {"two matching attributes apply once", "(max_scheme=4)(isInfrared=1)",
     "<r max_scheme=\"4\" isInfrared=\"1\"><AddAfter tab_key=\"B\"><tab key=\"N\"/></AddAfter></r>",
     "A,B,N,C"},
    {"first attribute fails, second holds", "(max_scheme=4)(isInfrared=1)",
     "<r max_scheme=\"2\" isInfrared=\"1\"><Delete tab_key=\"A\"/></r>", "B,C"},
    {"modify", "(max_scheme=4)",
     "<r max_scheme=\"4\"><Modify tab_key=\"A\"><tab key=\"N\"/></Modify></r>", "N,B,C"},
    {"add after", "(max_scheme=4)",
     "<r max_scheme=\"4\"><AddAfter tab_key=\"B\"><tab key=\"N\"/></AddAfter></r>", "A,B,N,C"},
    {"delete", "(max_scheme=4)", "<r max_scheme=\"4\"><Delete tab_key=\"C\"/></r>", "A,B"},
    {"unknown operation", "(max_scheme=4)",
     "<r max_scheme=\"4\"><Rename tab_key=\"C\"><tab key=\"N\"/></Rename></r>", "A,B,C"},
    {"operation name is case-sensitive", "(max_scheme=4)",
     "<r max_scheme=\"4\"><delete tab_key=\"C\"/></r>", "A,B,C"},
    {"tab key names no tab", "(max_scheme=4)", "<r max_scheme=\"4\"><Delete tab_key=\"c\"/></r>",
     "A,B,C"},
    {"operation without tab_key", "(max_scheme=4)", "<r max_scheme=\"4\"><Delete/></r>", "A,B,C"},
    {"modify without new tab keeps the tab", "(max_scheme=4)",
     "<r max_scheme=\"4\"><Modify tab_key=\"A\"/></r>", "A,B,C"},
    {"add after without new tab", "(max_scheme=4)",
     "<r max_scheme=\"4\"><AddAfter tab_key=\"A\"/></r>", "A,B,C"},
    {"operations of a rule in order", "(max_scheme=4)",
     "<r max_scheme=\"4\"><Delete tab_key=\"A\"/><AddAfter tab_key=\"C\"><tab key=\"N\"/></AddAfter>"
     "<Delete tab_key=\"B\"/></r>",
     "C,N"},
    {"a later rule sees the tab an earlier one added", "(max_scheme=4)",
     "<r1 max_scheme=\"4\"><AddAfter tab_key=\"A\"><tab key=\"N\"/></AddAfter></r1>"
     "<r2 max_scheme=\"4\"><Modify tab_key=\"N\"><tab key=\"M\"/></Modify></r2>",
     "A,M,B,C"},
    {"a later rule cannot address a removed tab", "(max_scheme=4)",
     "<r1 max_scheme=\"4\"><Delete tab_key=\"B\"/></r1>"
     "<r2 max_scheme=\"4\"><AddAfter tab_key=\"B\"><tab key=\"N\"/></AddAfter></r2>",
     "A,C"},
    // Values agree on their first five characters.
    {"first five characters agree", "(model=ABCDE1)",
     "<r model=\"ABCDE2\"><Delete tab_key=\"A\"/></r>", "B,C"},
    {"two digits do not agree with three", "(max_scheme=12)",
     "<r max_scheme=\"123\"><Delete tab_key=\"A\"/></r>", "A,B,C"},
    {"three digits do not agree with two", "(max_scheme=123)",
     "<r max_scheme=\"12\"><Delete tab_key=\"A\"/></r>", "A,B,C"},
    {"name found inside a longer field name", "(thermal_lens=fixed)",
     "<r lens=\"fixed\"><Delete tab_key=\"A\"/></r>", "B,C"},
    {"empty value agrees with the empty list", "(flag=)", "<r flag=\"\"><Delete tab_key=\"A\"/></r>",
     "B,C"},
};

TEST_F(StyleMerge, TableOfRules) {
    for (const MergeCase& c : kMergeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.tabs, tabKeys(merge(kStyleABC, c.diversity, c.detail)));
    }
    // Operations that are unknown, lack a tab_key or new tab, or name no existing tab are skipped
    // silently, so the log has to be empty after the whole table.
    EXPECT_EQ("", testfs::errorLog());
}

TEST_F(StyleMerge, OnlyTheFirstTabOfAKeyChanges) {
    const char style[] = "<style><tab key=\"A\" n=\"1\"/><tab key=\"B\"/><tab key=\"A\" n=\"2\"/></style>";
    std::string merged = merge(style, "<r x=\"1\"><Delete tab_key=\"A\"/></r>", "(x=1)");
    // Removing the second A would give A,B instead; the check of n then confirms that the
    // surviving tab kept its own attributes.
    EXPECT_EQ("B,A", tabKeys(merged));
    EXPECT_NE(std::string::npos, merged.find("n=\"2\""));
}

TEST_F(StyleMerge, NewTabIsCopiedWhole) {
    // The new tab is nested two levels deep, so a shallow copy would lose param or item. The
    // element after it checks that only the first child of an operation is taken.
    std::string merged = merge(kStyleABC,
                               "<r x=\"1\"><Modify tab_key=\"B\"><tab key=\"B2\"><param id=\"34\" "
                               "value=\"50\"><item index=\"0\"/></param></tab><ignored/></Modify></r>",
                               "(x=1)");
    TiXmlDocument doc;
    doc.Parse(merged.c_str());
    const TiXmlElement* tab = doc.RootElement()->FirstChildElement()->NextSiblingElement();
    ASSERT_STREQ("B2", tab->Attribute("key"));
    const TiXmlElement* param = tab->FirstChildElement("param");
    ASSERT_NE(nullptr, param);
    EXPECT_STREQ("50", param->Attribute("value"));
    EXPECT_NE(nullptr, param->FirstChildElement("item"));
    EXPECT_EQ(std::string::npos, merged.find("ignored"));
}

TEST_F(StyleMerge, ScratchFileHoldsExactlyTheMergedText) {
    // The old content is far longer than the merged text, so a write that did not cut the file
    // would leave a tail of x and fail the comparison.
    testfs::writeFile(kScratch, std::string(5000, 'x'));
    std::string merged = merge(kStyleABC, "<r x=\"1\"><Delete tab_key=\"B\"/></r>", "(x=1)");
    EXPECT_EQ("A,C", tabKeys(merged));
    EXPECT_EQ(merged, testfs::readFile(kScratch));
}

// Opening the link for writing would follow it and overwrite its target. Both comparisons are
// needed, since a merge that wrote nothing at all would leave the target intact too.
TEST_F(StyleMerge, PlantedLinkIsReplacedNotWrittenThrough) {
    testfs::writeFile("/tmp/victim", "precious");
    ASSERT_EQ(0, symlink("/tmp/victim", kScratch));
    std::string merged = merge(kStyleABC, "<r x=\"1\"><Delete tab_key=\"B\"/></r>", "(x=1)");
    EXPECT_EQ("precious", testfs::readFile("/tmp/victim"));
    EXPECT_EQ(merged, testfs::readFile(kScratch));
    char target[64];
    EXPECT_EQ(-1, readlink(kScratch, target, sizeof(target)));  // a plain file now
}

TEST_F(StyleMerge, UnwritableScratchIsReportedAndTheMergeStillHolds) {
    testfs::removeFile(kScratch);
    // A folder with something in it can neither be opened for writing nor be unlinked or replaced
    // by a plain file, so the write fails whichever way it is tried.
    testfs::writeFile(std::string(kScratch) + "/inside", "");  // a folder in the way
    std::string merged = merge(kStyleABC, "<r x=\"1\"><Delete tab_key=\"B\"/></r>", "(x=1)");
    EXPECT_EQ("A,C", tabKeys(merged));
    EXPECT_NE(std::string::npos, testfs::errorLog().find("file_name(/tmp/merge_style.xml)"));
    EXPECT_EQ("", testfs::readFile(std::string(kScratch) + "/inside"));
}

struct FailureCase {
    const char* what;
    const char* style;
    const char* diversity;
    // The failed condition exactly as the log prints it, so rewording that condition in the merge
    // code breaks the row.
    const char* assertion;
    const char* tabs;
};

// The tabs show what was left to work on: a style cut off after its second tab still gives A,B, a
// diversity that yields no operation leaves A,B,C, and an empty style has no root.
const FailureCase kFailureCases[] = {
    // The merge works on what the XML library kept of it.
    {"style does not parse", "<style><tab key=\"A\"/><tab key=\"B\">", "<r x=\"1\"/>",
     "doc_style.LoadMem(*ui_style, TIXML_ENCODING_UTF8)", "A,B"},
    {"diversity does not parse", kStyleABC, "<r x=\"1\">",
     "doc_style_div.LoadMem(ui_styleDiversity, TIXML_ENCODING_UTF8)", "A,B,C"},
    {"no rule", kStyleABC, "", "NULL != (node_first = doc_style_div.RootElement())", "A,B,C"},
    {"matching rule without operations", kStyleABC, "<r x=\"1\"/>",
     "NULL != (node_second = node_first->FirstChildElement())", "A,B,C"},
    {"style without tabs", "<style/>", "<r x=\"1\"><Delete tab_key=\"A\"/></r>",
     "NULL != (tab_node = doc_style->RootElement()->FirstChildElement())", ""},
    {"empty style", "", "<r x=\"1\"><Delete tab_key=\"A\"/></r>", "NULL != root", "<no root>"},
};

TEST_F(StyleMerge, FailuresAreReportedAndTheMergeGoesOn) {
    for (const FailureCase& c : kFailureCases) {
        SCOPED_TRACE(c.what);
        // Without this, a report left by an earlier row could satisfy the search below.
        testfs::removeFile("/mnt/mtd/log/SensorError.log");
        std::string merged = merge(c.style, c.diversity, "(x=1)");
        EXPECT_EQ(c.tabs, tabKeys(merged));
        EXPECT_NE(std::string::npos,
                  testfs::errorLog().find(std::string(c.assertion) + "   ~~~Assertion failed."));
        EXPECT_EQ(merged, testfs::readFile(kScratch));
    }
}

// The two attributes give the two forms of the line: the detail has no lens, so its trace stops
// after the attribute's value, while max_scheme is found and the detail's own value follows as
// nVal(4).
TEST_F(StyleMerge, TracesNameEachAttributeExamined) {
    testfs::setDebugSwitch("6\n");
    std::string out = testfs::captureStdout([this] {
        merge(kStyleABC, "<r lens=\"m\" max_scheme=\"3\"/>", "(max_scheme=4)");
    });
    EXPECT_NE(std::string::npos, out.find("modi_attr->Name()(lens), modi_attr->Value()(m)\n"));
    EXPECT_NE(std::string::npos,
              out.find("modi_attr->Name()(max_scheme), modi_attr->Value()(3) nVal(4)\n"));
}

TEST_F(StyleMerge, InfoTracePrintsTheMergedDocumentInMagenta) {
    testfs::setDebugSwitch("7\n");
    std::string out = testfs::captureStdout([this] { merge(kStyleABC, "<r x=\"1\"/>", ""); });
    EXPECT_NE(std::string::npos, out.find("\033[0m\033[35m[sensor info]"));
    // The space before the slash is how TinyXML prints an empty element. kStyleABC has none, so
    // the match comes from the printed document and not from the input text.
    EXPECT_NE(std::string::npos, out.find("<tab key=\"C\" />"));
}

TEST_F(StyleMerge, ConcurrentMergesEachGetTheirOwnResult) {
    std::string results[2];
    // The two rules give different results, B,C and A,B, so a mix-up between the threads shows in
    // the keys.
    const char* diversity[2] = {"<r x=\"1\"><Delete tab_key=\"A\"/></r>",
                                "<r x=\"1\"><Delete tab_key=\"C\"/></r>"};
    // A race need not show in a single run, so the pair is repeated.
    for (int round = 0; round < 20; ++round) {
        std::thread first([&] { results[0] = merge(kStyleABC, diversity[0], "(x=1)"); });
        std::thread second([&] { results[1] = merge(kStyleABC, diversity[1], "(x=1)"); });
        first.join();
        second.join();
        EXPECT_EQ("B,C", tabKeys(results[0]));
        EXPECT_EQ("A,B", tabKeys(results[1]));
        std::string scratch = testfs::readFile(kScratch);
        // Either thread may write last, but the file has to hold one whole result and not a
        // mixture of both.
        EXPECT_TRUE(scratch == results[0] || scratch == results[1]);
    }
}

}  // namespace
