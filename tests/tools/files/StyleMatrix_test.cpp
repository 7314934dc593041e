// torvane style-matrix on a small fixture device: a rule that deletes a tab
// shows it absent in exactly the variants the rule matches; a replaced tab
// and a changed control show in theirs; the cap refuses with the fields
// named and --only narrows below it; bad input is refused with one line and
// nothing written. Each variant runs in the torvane command's own process.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DeviceFs.h"
#include "common/Utf8Text.h"
#include "files/StyleMatrix.h"

namespace fs = std::filesystem;

namespace {

// Runs runStyleMatrix on a small device folder and reads the table back out of the text it prints.
// on() builds the options, run() adds the tool and collects status and output, variants() gives
// the values of each column and marks() the signs of one row, so that the same index means the
// same column in both. Tests that change the device work on a copy which SetUp() makes anew, and
// the loops call SetUp() again between cases. Where the tool cannot be started, a test skips
// itself after its first run.
const std::string kFixture = std::string(TORVANE_SOURCE_DIR) + "/tests/tools/files/style-matrix/variants";
const char kCopy[] = "/tmp/matrix/variants";
// A path inside a device folder: it is appended to kFixture or kCopy and is not used by itself.
const char kDiversity[] = "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml";

// Status 0 comes with the result in out; a refusal gives 2, an empty out and its one line in err.
struct Outcome {
    int status;
    std::string out, err;
};

// Takes the options by value, so setting the tool and switching progress off does not change the
// caller's object. Without progress, err stays empty after a successful run, which the tests
// check.
Outcome run(StyleMatrixOptions options) {
    options.tool = TORVANE_TOOL;
    options.progress = false;
    std::ostringstream out, err;
    int status = runStyleMatrix(options, out, err);
    return {status, out.str(), err.str()};
}

// Each entry of only has the form FIELD=V,... as given to --only; without entries the fields take
// their full range of values.
StyleMatrixOptions on(const std::string& device, std::vector<std::string> only = {}) {
    StyleMatrixOptions options;
    options.device = device;
    options.only = only;
    return options;
}

// Every file below folder with its content, to show a run left it alone.
std::map<std::string, std::string> contents(const std::string& folder) {
    // A map sorts by path, so two snapshots compare equal whatever order the folder was walked in.
    std::map<std::string, std::string> files;
    // Only regular files are opened. Anything else, a FIFO too, is noted as "<folder>": reading a
    // FIFO that has no writer would block the test.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().string()] = entry.is_regular_file() ? testfs::readFile(entry.path().string()) : "<folder>";
    return files;
}

// The variants' values ("lens=fixed isInfrared=0 max_scheme=2"), by column.
std::vector<std::string> variants(const std::string& out) {
    std::vector<std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The number expected next follows from the columns found so far, so they have to be
        // listed as c1, c2 and so on. The blank after the name keeps c1 from matching c10.
        const std::string name = "  c" + std::to_string(values.size() + 1) + " ";
        // Cuts off the name and the padding after it: "  c3   lens=none isInfrared=1" gives
        // "lens=none isInfrared=1".
        if (line.compare(0, name.size(), name) == 0) values.push_back(line.substr(line.find_first_not_of(' ', name.size())));
    }
    return values;
}

// The marks of the table row labelled `label`, one per column.
std::string marks(const std::string& out, const std::string& label) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The indentation is skipped, so a label is given without leading blanks and must be the
        // first text of its line.
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, label.size(), label) != 0) continue;
        const std::string rest = line.substr(start + label.size());
        // At least two blanks must follow the label. That rules out longer labels and also the
        // line "34 brightness (tab image): value ...", where a single blank and a parenthesis
        // follow.
        if (rest.empty() || rest.compare(0, 2, "  ") != 0) continue;
        std::string text;
        // The padding between columns is dropped, so a rest of "   -  -  +" becomes "--+" and the
        // character at index 0 belongs to c1.
        for (char c : rest)
            if (c != ' ') text += c;
        return text;
    }
    // This text cannot be mistaken for marks, and a failed comparison then names the missing row.
    return "<no row " + label + ">";
}

bool has(const std::string& values, const std::string& choice) {
    // Blanks are put around both texts so that whole choices are compared: lens=a is not found in
    // lens=ab, and the first and last choice need no special case.
    return (" " + values + " ").find(" " + choice + " ") != std::string::npos;
}

// A cross build's command cannot be started from its tests.
bool cannotRunTool(const Outcome& outcome) { return outcome.err.find("cannot run ") != std::string::npos; }

class StyleMatrix : public DeviceFsTest {
protected:
    void SetUp() override {
        DeviceFsTest::SetUp();
        // The old copy has to go first, because copying without an overwrite option fails on files
        // that exist, and an earlier case may have left a FIFO or a folder in it.
        fs::remove_all(kCopy);
        // The recursive copy creates the target folder itself but not the folders above it.
        fs::create_directories(fs::path(kCopy).parent_path());
        fs::copy(kFixture, kCopy, fs::copy_options::recursive);
    }
    // Replaces the whole document in the copy. A test that wants to add a rule reads the fixture's
    // text and appends to it.
    void setDiversity(const std::string& text) { testfs::writeFile(kCopy + std::string(kDiversity), text); }
};

TEST_F(StyleMatrix, EachRuleShowsInExactlyTheVariantsItMatches) {
    // Taken before the run and compared at the end, since this test works directly on the fixture
    // in the source tree.
    const auto before = contents(kFixture);
    StyleMatrixOptions options = on(kFixture);
    options.html = "/tmp/matrix/page.html";
    const Outcome r = run(options);
    if (cannotRunTool(r)) GTEST_SKIP() << r.err;
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    const std::vector<std::string> columns = variants(r.out);
    // Three values of lens, two of isInfrared and two of max_scheme make 12 columns.
    ASSERT_EQ(12u, columns.size()) << r.out;
    // The device's own value comes last in each field, so the last column is the device itself.
    // The last field changes fastest: c1 and c2 differ in max_scheme only, which is why
    // max_scheme=2 falls on the odd columns named further down.
    ASSERT_EQ("lens=motor isInfrared=1 max_scheme=4", columns.back()) << r.out;

    // In the rows of tabs and controls, + is present as in the reference, - absent and ~ changed.
    // In the rows of rules, * is fired and . not fired.
    const std::string lensTab = marks(r.out, "tab lens"), lensControl = marks(r.out, "1536 focus_mode");
    const std::string noLens = marks(r.out, "NoLens (StyleDiversity.xml:3)");
    const std::string whiteLight = marks(r.out, "170 white_light"), infrared = marks(r.out, "160 infrared");
    const std::string brightness = marks(r.out, "34 brightness");
    // Fatal, because the loop indexes the marks by column.
    ASSERT_EQ(columns.size(), lensTab.size()) << r.out;
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(columns[c]);
        // The deleted tab, with its control, and the rule that deletes it.
        const bool noLensFires = has(columns[c], "lens=fixed") || has(columns[c], "lens=none");
        EXPECT_EQ(noLensFires ? '-' : '+', lensTab[c]);
        EXPECT_EQ(noLensFires ? '-' : '+', lensControl[c]);
        EXPECT_EQ(noLensFires ? '*' : '.', noLens[c]);
        // The replaced tab: one control for the other.
        const bool noInfrared = has(columns[c], "isInfrared=0");
        EXPECT_EQ(noInfrared ? '+' : '-', whiteLight[c]);
        EXPECT_EQ(noInfrared ? '-' : '+', infrared[c]);
        // The changed control, against the device's own variant.
        EXPECT_EQ(has(columns[c], "max_scheme=2") ? '~' : '+', brightness[c]);
    }
    // The changed control names its values, the device's own first.
    EXPECT_NE(std::string::npos, r.out.find("  34 brightness (tab image): value 50\xE2\x86\x92" "60, max (none)\xE2\x86\x92" "80 "
                                            "in c1 c3 c5 c7 c9 c11\n"))
        << r.out;

    const std::string page = testfs::readFile(options.html);
    EXPECT_NE(std::string::npos, page.find("<table id=\"matrix\" class=\"fold hide-same\">"));
    // The page must give the same old and new values as the text, here in the title of the cell.
    EXPECT_NE(std::string::npos, page.find("<td class=\"changed\" data-state=\"changed\" title=\"changed: value 50\xE2\x86\x92" "60, max (none)\xE2\x86\x92" "80\">"));
    EXPECT_EQ(before, contents(kFixture));
}

TEST_F(StyleMatrix, JsonHoldsTheSameMatrix) {
    const Outcome r = [] {
        // Two lens values and one value for each other field leave two columns: c1 with none and
        // c2 with motor, which is the device's own and so the reference.
        StyleMatrixOptions options = on(kFixture, {"lens=none,motor", "isInfrared=1", "max_scheme=4"});
        options.json = true;
        return run(options);
    }();
    if (cannotRunTool(r)) GTEST_SKIP() << r.err;
    ASSERT_EQ(0, r.status) << r.err;
    // The parts are searched for one by one, so their order in the output does not matter. Note
    // that "tested" still lists fixed: --only narrows the columns, not the values reported as
    // tested by the rules.
    for (const char* part : {
             "\"reference\": \"c2\"",
             "{\"name\": \"lens\", \"tested\": [\"fixed\", \"none\"], \"own\": \"motor\", \"written\": \"motor\", "
             "\"aliases\": []}",
             "{\"name\": \"c1\", \"values\": {\"lens\": \"none\", \"isInfrared\": \"1\", \"max_scheme\": \"4\"}, "
             "\"detail\": \"(max_scheme=4)(isInfrared=1)(lens=none)\", \"sameStyleAs\": \"c1\", \"own\": false, "
             "\"error\": null}",
             "\"line\": 3, \"name\": \"NoLens\", \"fired\": [true, false]}",
             "{\"channel\": 1, \"kind\": \"tab\", \"tab\": \"lens\", \"id\": null, \"name\": \"Lens\", \"cells\": "
             "[{\"state\": \"absent\"}, {\"state\": \"present\"}]}",
         })
        EXPECT_NE(std::string::npos, r.out.find(part)) << part << "\n" << r.out;
}

TEST_F(StyleMatrix, MoreThanTheCapIsRefusedAndOnlyNarrows) {
    // lens: fixed, none, a..h and the own motor (11); max_scheme: 2, 1, 3,
    // 5..9 and the own 4 (9); isInfrared: 0 and the own 1; zoom: x, absent.
    setDiversity(testfs::readFile(kFixture + kDiversity) +
                 "<Many lens=\"a,b,c,d,e,f,g,h\" max_scheme=\"1,2,3,5,6,7,8,9\" zoom=\"x\">\n"
                 "    <Delete tab_key=\"image\"/>\n</Many>\n");
    // 11 x 2 x 9 x 2 = 396. The file name for the page is given so that the check below can show
    // that a refused run does not create it.
    StyleMatrixOptions refused = on(kCopy);
    refused.html = "/tmp/matrix/refused.html";
    Outcome r = run(refused);
    if (cannotRunTool(r)) GTEST_SKIP() << r.err;
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("", r.out);
    // Values stand in the order in which the rules first name them, without repeats, with the
    // device's own at the end. So 2 leads max_scheme because an earlier rule tests it, although
    // the new rule writes 1 first.
    EXPECT_EQ("torvane style-matrix: 396 combinations of lens (11: fixed none a b c d e f g h motor), isInfrared "
              "(2: 0 1), max_scheme (9: 2 1 3 5 6 7 8 9 4), zoom (2: x (absent)) are more than 64: narrow them with "
              "--only FIELD=V,...\n",
              r.err);
    EXPECT_FALSE(testfs::exists(refused.html));

    // 8 x 4 x 2 x 1 = 64, the most that runs.
    r = run(on(kCopy, {"lens=a,b,c,d,e,f,g,h", "max_scheme=1,2,3,5", "zoom=(absent)"}));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(64u, variants(r.out).size());
    // One more value of max_scheme makes 8 x 2 x 5 x 1 = 80 and crosses the limit; isInfrared is
    // not narrowed and counts with both its values.
    r = run(on(kCopy, {"lens=a,b,c,d,e,f,g,h", "max_scheme=1,2,3,5,6", "zoom=(absent)"}));
    EXPECT_EQ(2, r.status);
    EXPECT_NE(std::string::npos, r.err.find("80 combinations of lens (8: a b c d e f g h), isInfrared (2: 0 1), "
                                            "max_scheme (5: 1 2 3 5 6), zoom (1: (absent))"))
        << r.err;

    // Exactly the values given, in the field's order; an absent field stays out.
    r = run(on(kCopy, {"lens=motor,a", "max_scheme=4", "isInfrared=1", "zoom=x,(absent)"}));
    ASSERT_EQ(0, r.status) << r.err;
    // The fields keep the order of the table, although --only names max_scheme before isInfrared.
    // The values follow the order given, so motor comes first here and not last.
    EXPECT_EQ((std::vector<std::string>{"lens=motor isInfrared=1 max_scheme=4 zoom=x",
                                        "lens=motor isInfrared=1 max_scheme=4 zoom absent",
                                        "lens=a isInfrared=1 max_scheme=4 zoom=x",
                                        "lens=a isInfrared=1 max_scheme=4 zoom absent"}),
              variants(r.out));
    // The rule fires on either of its fields; it deletes the image tab.
    EXPECT_EQ("*.**", marks(r.out, "Many (StyleDiversity.xml:21)")) << r.out;
    // Column 2 has lens=motor, max_scheme=4 and no zoom, so no condition of the rule holds and the
    // tab stays. Column 1 fires through zoom=x, columns 3 and 4 through lens=a.
    EXPECT_EQ("-+--", marks(r.out, "tab image")) << r.out;
}

// The documents as the library reads them: a condition found inside a
// longer field name reads that field, a value the library cuts shows as
// written with the cut marked, bytes that are not UTF-8 are a finding with
// file and line and the JSON stays UTF-8.
TEST_F(StyleMatrix, DocumentsShowAsTheLibraryReadsThem) {
    const std::string style = kCopy + std::string("/hd1/moduleConfig/sensorConfig/style/Style.xml");
    const std::string module = kCopy + std::string("/hd1/moduleConfig/moduleConfig.xml");
    // Changes the first occurrence. If the text is missing, the fatal check leaves the lambda
    // before anything is written, and the message names the file.
    auto replace = [](const std::string& path, const std::string& from, const std::string& to) {
        std::string text = testfs::readFile(path);
        ASSERT_NE(std::string::npos, text.find(from)) << path;
        testfs::writeFile(path, text.replace(text.find(from), from.size(), to));
    };
    // One change to the copy, the --only values that keep its table small, and what text, marks
    // and page must then show.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> only;
        std::vector<std::string> shown;    // in the text, each
        std::string marks, label;          // the marks of the row (or rule) label
        std::string page;                  // in the page
    };
    const Case cases[] = {
        {"a condition inside a longer field name",
         [&] {
             // Here scheme is not a field of its own. The library finds it inside max_scheme, so
             // the table keeps one field, and with its values 2 and 4 the rule fires in the first
             // column only, giving "*.".
             setDiversity(testfs::readFile(kFixture + kDiversity) +
                          "<Few scheme=\"2\">\n    <Delete tab_key=\"scheme\"/>\n</Few>\n");
         },
         {"lens=motor", "isInfrared=1"},
         {"  max_scheme 2 4*  (the rules' scheme reads this field: the library finds the name inside max_scheme)\n"},
         "*.", "Few (StyleDiversity.xml:21)", "max_scheme <small>(the rules' scheme too)</small>"},
        {"a value the library cuts",
         [&] { replace(module, "(max_scheme=4)(isInfrared=1)(lens=motor)", "(max_scheme=4)(isInfrared=1)(lens=motorised_zoom)"); },
         {"max_scheme=4", "isInfrared=1"},
         {"  lens       fixed none motorised|_zoom*\n", "  (| marks where the library cuts a value",
          "  c3   lens=motorised|_zoom isInfrared=1 max_scheme=4\n"},
         "--+", "tab lens", "motorised<span class=\"cut\" title=\"the library reads the first 9 characters only\">_zoom</span>"},
        {"bytes that are not UTF-8", [&] { replace(style, "name=\"brightness\"", "name=\"Helligkeits\xE4nderung\""); },
         {"lens=motor", "max_scheme=4"},
         {"findings in the documents:\n  " + style + ":", ": warning: byte 0xE4 at column "},
         "++", "tab image", "<ul id=\"findings\">\n<li>" + style + ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand to replace the copy that the case before has changed.
        SetUp();
        c.prepare();
        StyleMatrixOptions options = on(kCopy, c.only);
        options.html = "/tmp/matrix/page.html";
        const Outcome r = run(options);
        if (cannotRunTool(r)) GTEST_SKIP() << r.err;
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_NE(std::string::npos, testfs::readFile(options.html).find(c.page)) << c.page;
        for (const std::string& part : c.shown) EXPECT_NE(std::string::npos, r.out.find(part)) << part << "\n" << r.out;
        EXPECT_EQ(c.marks, marks(r.out, c.label)) << r.out;
        // JSON is asked for in a second run on the same copy, so both forms describe the same
        // changed documents.
        StyleMatrixOptions json = on(kCopy, c.only);
        json.json = true;
        const Outcome j = run(json);
        ASSERT_EQ(0, j.status) << j.err;
        // npos means that no invalid byte was found. This matters most in the last case, where the
        // style itself holds the byte 0xE4.
        EXPECT_EQ(std::string::npos, invalidUtf8At(j.out)) << j.out;
    }
}

// --print: one variant's style, as its column names it or by its values.
TEST_F(StyleMatrix, PrintGivesOneVariantsStyle) {
    StyleMatrixOptions options = on(kFixture);
    options.print = "c1";
    const Outcome byColumn = run(options);
    if (cannotRunTool(byColumn)) GTEST_SKIP() << byColumn.err;
    ASSERT_EQ(0, byColumn.status) << byColumn.err;
    // c1: lens=fixed isInfrared=0 max_scheme=2, the others the device's own.
    options.print = "lens=fixed,max_scheme=2,isInfrared=0";
    // The values are given in another order than the table's fields, and must still choose the
    // same variant as c1.
    const Outcome byValues = run(options);
    ASSERT_EQ(0, byValues.status) << byValues.err;
    EXPECT_EQ(byColumn.out, byValues.out);
    // With lens=fixed the lens tab is deleted, isInfrared=0 puts white_light in place of infrared,
    // and max_scheme=2 sets the new value and max. Each of the three checks stands for one field.
    EXPECT_EQ(std::string::npos, byColumn.out.find("key=\"lens\""));
    EXPECT_NE(std::string::npos, byColumn.out.find("name=\"white_light\""));
    EXPECT_NE(std::string::npos, byColumn.out.find("value=\"60\" max=\"80\""));
    // The device's own: the fields it does not name keep their values.
    options.print = "lens=motor";
    // isInfrared and max_scheme are not named and stay at 1 and 4, so the lens tab is kept and the
    // max that belongs to max_scheme=2 must not appear.
    const Outcome own = run(options);
    ASSERT_EQ(0, own.status) << own.err;
    EXPECT_NE(std::string::npos, own.out.find("key=\"lens\""));
    EXPECT_EQ(std::string::npos, own.out.find("max=\"80\""));
    EXPECT_EQ("", own.err);
}

TEST_F(StyleMatrix, BadInputIsRefusedAndNothingWritten) {
    // prepare changes the fresh copy before the run; message is the start of the error text after
    // the command's prefix.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        StyleMatrixOptions options;
        std::string message;
    };
    const std::string diversity = kCopy + std::string(kDiversity);
    std::vector<Case> cases = {
        {"unknown field", [] {}, on(kCopy, {"focus=1"}),
         "--only focus=1: no rule tests a field focus (the rules test lens, isInfrared, max_scheme)"},
        {"value the field does not take", [] {}, on(kCopy, {"lens=zoom"}), "--only lens=zoom: lens takes fixed, none, motor"},
        {"no value list", [] {}, on(kCopy, {"lens"}), "--only lens: give FIELD=V,..."},
        {"field twice", [] {}, on(kCopy, {"lens=none", "lens=motor"}), "--only lens=motor: field lens is named twice"},
        // Documents are read as style-check reads them, and named as it names them.
        {"no diversity document", [&] { fs::remove(diversity); }, on(kCopy),
         diversity + ": cannot read: No such file or directory"},
        {"a FIFO at the style", [] {
             const std::string style = kCopy + std::string("/hd1/moduleConfig/sensorConfig/style/Style.xml");
             // The regular file has to go first, since mkfifo does not replace an existing name.
             fs::remove(style);
             ASSERT_EQ(0, mkfifo(style.c_str(), 0600));
         }, on(kCopy), std::string(kCopy) + "/hd1/moduleConfig/sensorConfig/style/Style.xml: cannot read: not a regular file"},
        {"a FIFO at the diversity document", [&] { fs::remove(diversity); ASSERT_EQ(0, mkfifo(diversity.c_str(), 0600)); },
         on(kCopy), diversity + ": cannot read: not a regular file"},
        // What a variant's own process says is said once, after the prefix.
        {"a FIFO elsewhere in the device folder", [] { ASSERT_EQ(0, mkfifo((kCopy + std::string("/hd1/extra")).c_str(), 0600)); },
         on(kCopy), "cannot copy " + std::string(kCopy) + "/hd1/extra: not a regular file"},
        {"a style nested deeper than the library reads", [] {
             // The tags are balanced, so the document is well-formed and the depth alone is the
             // reason for refusing it.
             std::string deep;
             for (int i = 0; i < 10000; ++i) deep += "<a>";
             for (int i = 0; i < 10000; ++i) deep += "</a>";
             testfs::writeFile(kCopy + std::string("/hd1/moduleConfig/sensorConfig/style/Style.xml"), deep);
         }, on(kCopy), std::string(kCopy) + "/hd1/moduleConfig/sensorConfig/style/Style.xml: nested 10000 elements deep"},
        {"malformed diversity document", [this] { setDiversity("<NoLens lens=\"fixed\">\n<Delete>\n</NoLens>\n"); },
         on(kCopy), diversity + ":3: malformed XML"},
        {"diversity document that is a folder", [&] { fs::remove(diversity); fs::create_directory(diversity); },
         on(kCopy), diversity + ": cannot read: not a regular file"},
        {"no such device", [] {}, on("/tmp/matrix/none"), "no sample device at /tmp/matrix/none"},
    };
    StyleMatrixOptions print = on(kCopy);
    // The fixture has 12 columns, so c13 is the first name beyond them.
    print.print = "c13";
    cases.push_back({"a column beyond the last", [] {}, print, "--print c13: give a column's name (c1 to c12) or FIELD=V,..."});
    // push_back stores a copy of the options, so print can be changed for the next case without
    // affecting those already in the list.
    print.print = "lens=zoom";
    cases.push_back({"a value the field does not take", [] {}, print, "--print lens=zoom: lens takes fixed, none, motor"});
    print.print = "focus=1";
    cases.push_back({"a field no rule tests", [] {}, print, "--print focus=1: give a column's name"});
    // print still names the unknown field focus. The message expected here is the one about
    // combining the two options, so that check has to come before the field is looked up.
    print.json = true;
    cases.push_back({"a variant's style and the JSON", [] {}, print, "--print prints one variant's style: give it without"});
    // Starts again from plain options, because neither print nor json may be set when a channel is
    // given alone.
    print = on(kCopy);
    print.channel = 2;
    cases.push_back({"a channel without --print", [] {}, print, "--channel chooses the channel whose style --print prints"});
    StyleMatrixOptions page = on(kCopy);
    page.html = "/tmp/matrix/no-folder/page.html";
    cases.push_back({"page in a missing folder", [] {}, page, "--html /tmp/matrix/no-folder/page.html: no folder"});
    // Not const, because a page name is filled in below.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.prepare();
        // Taken after prepare, so that the case's own change belongs to the expected state and
        // only what the run does would show.
        const auto before = contents(kCopy);
        // Gives a page name to the cases that have neither a page nor a print of their own, so
        // that the check for a missing page means something for them.
        if (c.options.html.empty() && c.options.print.empty()) c.options.html = "/tmp/matrix/page.html";
        const Outcome r = run(c.options);
        if (cannotRunTool(r)) GTEST_SKIP() << r.err;
        EXPECT_EQ(2, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, r.err.find("torvane style-matrix: " + c.message)) << r.err;
        // The search starts at position 1 to pass over the prefix at the beginning. A second one
        // would mean that the message of a variant's own process was passed on with its prefix.
        EXPECT_EQ(std::string::npos, r.err.find("torvane style-matrix: ", 1)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_FALSE(testfs::exists(c.options.html));
        EXPECT_EQ(before, contents(kCopy));
    }
}

}  // namespace
