// The style matrix's table from given variant outcomes: rows lined up across
// the variants in document order, cells against the reference variant, a
// variant that did not start, and the rules' firings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/StyleMatrixTable.h"

namespace {

VariantOutcome ran(const std::string& style, std::vector<bool> fired = {}) {
    VariantOutcome outcome;
    outcome.ok = true;
    VariantChannel channel;
    channel.channel = 1;
    channel.camera = 1;
    channel.diversity = "/hd1/StyleDiversity.xml";
    channel.style = style;
    for (size_t r = 0; r < fired.size(); ++r) channel.rules.push_back({"Rule" + std::to_string(r), int(r) + 3, fired[r]});
    outcome.channels.push_back(channel);
    return outcome;
}

// fillMatrix pairs outcomes with columns by position, so the columns are sized and the reference
// chosen before it runs.
MatrixTable tableOf(size_t columns, size_t reference) {
    MatrixTable table;
    table.device = "d";
    table.columns.resize(columns);
    table.reference = reference;
    return table;
}

std::string states(const MatrixRow& row) {
    // Indexed by the numeric value of the cell state, so the marks must stay in the order of that
    // enum: present, absent, changed, not known. A state added there needs a mark here, or the
    // lookup reads past the array.
    static const char kMarks[] = {'+', '-', '~', '?'};
    std::string text;
    for (const MatrixCell& cell : row.cells) text += kMarks[static_cast<int>(cell.state)];
    return text;
}

std::vector<std::string> labels(const MatrixTable& table) {
    std::vector<std::string> out;
    for (const MatrixRow& row : table.rows) out.push_back(rowLabel(table, row) + " " + states(row));
    return out;
}

TEST(StyleMatrixTable, RowsInDocumentOrderCellsAgainstTheReference) {
    // Column 1 is the reference. Column 0 adds tab "b" and a control between
    // those it shares; column 2 repeats an id and changes attributes and items.
    MatrixTable table = tableOf(3, 1);
    fillMatrix(table, {
        ran("<s><tab key=\"a\"><p id=\"1\" name=\"x\" value=\"0\"/><p id=\"5\" name=\"new\"/>"
            "<p id=\"2\" name=\"y\"/></tab><tab key=\"b\"/><tab key=\"c\"/></s>", {true, false}),
        ran("<s><tab key=\"a\"><p id=\"1\" name=\"x\" value=\"0\"/><p id=\"2\" name=\"y\"/></tab>"
            "<tab key=\"c\" name=\"C\"/></s>", {false, false}),
        ran("<s><tab key=\"a\"><g><p id=\"1\" name=\"x\" value=\"1\" max=\"9\"/></g><p id=\"2\" name=\"y\">"
            "<i index=\"0\"/></p><p id=\"2\" name=\"y\"/></tab><tab key=\"c\" name=\"C\"/></s>", {true, true}),
    });
    EXPECT_EQ((std::vector<std::string>{"tab a +++", "1 x ++~", "5 new +--", "2 y ++~", "2#2 y --+", "tab b +--",
                                        "tab c ~++"}),
              labels(table));
    // Each change names its values: the reference's, then the column's.
    const std::string arrow = kChangeArrow;
    EXPECT_EQ("value 0" + arrow + "1, max (none)" + arrow + "9", changesText(table.rows[1].cells[2]));
    EXPECT_EQ("items +0", changesText(table.rows[3].cells[2]));
    EXPECT_EQ("name C" + arrow + "(none)", changesText(table.rows[6].cells[0]));
    ASSERT_EQ(2u, table.rows[1].cells[2].changes.size());
    const CellChange& max = table.rows[1].cells[2].changes[1];
    EXPECT_FALSE(max.hadFrom);
    EXPECT_EQ("9", max.to);
    ASSERT_EQ(2u, table.rules.size());
    EXPECT_EQ("Rule0 (StyleDiversity.xml:3)", ruleLabel(table, table.rules[0]));
    EXPECT_EQ((std::vector<int>{1, 0, 1}), table.rules[0].fired);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), table.rules[1].fired);
    EXPECT_FALSE(table.severalChannels);
}

// What a cell shows against the reference form, one case per kind of change.
TEST(StyleMatrixTable, ChangesNameTheirValuesItemsAndPlaces) {
    struct Case {
        const char* what;
        std::string reference, variant;
        std::vector<std::string> rows;       // label, then each column's state
        std::vector<std::string> changes;    // the variant's column: the changes text of each row
    };
    const std::string arrow = "\xE2\x86\x92", minus = "\xE2\x88\x92";
    const Case cases[] = {
        {"combo items removed, added and changed by index",
         "<s><t key=\"a\"><p id=\"1\" value=\"2\"><i index=\"1\"/><i index=\"2\"/><i index=\"3\" name=\"x\"/></p></t></s>",
         "<s><t key=\"a\"><p id=\"1\" value=\"2\"><i index=\"1\"/><i index=\"3\" name=\"y\"/><i index=\"5\"/></p></t></s>",
         {"tab a ++", "1  +~"}, {"", "items " + minus + "2,+5,~3"}},
        {"the same items in another order", "<s><t key=\"a\"><p id=\"1\"><i index=\"1\"/><i index=\"2\"/></p></t></s>",
         "<s><t key=\"a\"><p id=\"1\"><i index=\"2\"/><i index=\"1\"/></p></t></s>", {"tab a ++", "1  +~"},
         {"", "items reordered"}},
        // An inserted tab moves no other; two swapped tabs are both moved.
        {"tabs swapped and one inserted", "<s><t key=\"a\"/><t key=\"b\"/><t key=\"c\"/></s>",
         "<s><t key=\"b\"/><t key=\"a\"/><t key=\"x\"/><t key=\"c\"/></s>",
         {"tab a +~", "tab x -+", "tab b +~", "tab c ++"},
         {"position 1" + arrow + "2", "", "position 2" + arrow + "1", ""}},
        {"a control moved within its tab", "<s><t key=\"a\"><p id=\"1\"/><p id=\"2\"/><p id=\"3\"/></t></s>",
         "<s><t key=\"a\"><p id=\"2\"/><p id=\"3\"/><p id=\"1\"/></t></s>",
         {"tab a ++", "1  +~", "2  +~", "3  +~"},
         {"", "position 1" + arrow + "3", "position 2" + arrow + "1", "position 3" + arrow + "2"}},
        // Only the first tab of a key is changed by a rule: each is a row.
        {"two tabs with the same key", "<s><t key=\"a\"><p id=\"1\"/></t><t key=\"a\"><p id=\"2\"/></t></s>",
         "<s><t key=\"a\" name=\"n\"><p id=\"1\"/></t></s>", {"tab a +~", "1  ++", "tab a#2 +-", "2  +-"},
         {"name (none)" + arrow + "n", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatrixTable table = tableOf(2, 0);
        fillMatrix(table, {ran(c.reference), ran(c.variant)});
        EXPECT_EQ(c.rows, labels(table));
        std::vector<std::string> changes;
        for (const MatrixRow& row : table.rows) changes.push_back(changesText(row.cells[1]));
        EXPECT_EQ(c.changes, changes);
    }
}

TEST(StyleMatrixTable, AVariantThatDidNotStartIsNotKnownInEveryRow) {
    MatrixTable table = tableOf(4, 0);
    VariantOutcome failed;
    failed.error = "the device does not start";
    const std::string style = "<s><tab key=\"a\"><p id=\"1\"/></tab></s>";
    fillMatrix(table, {ran(style, {true}), failed, ran(style, {false}), failed});
    EXPECT_EQ((std::vector<std::string>{"tab a +?+?", "1  +?+?"}), labels(table));
    EXPECT_EQ("the device does not start", table.columns[1].error);
    EXPECT_EQ("", table.columns[0].error);
    EXPECT_EQ((std::vector<int>{1, -1, 0, -1}), table.rules[0].fired);
    // Two variants of one style fold together; those that did not start do not.
    EXPECT_EQ((std::vector<size_t>{0, 1, 0, 3}), sameStyleColumns(table));
}

TEST(StyleMatrixTable, ChannelsAreNamedWhenThereAreSeveral) {
    MatrixTable table = tableOf(1, 0);
    VariantOutcome outcome = ran("<s><tab key=\"a\"/></s>", {true});
    // Two channels with identical content must still give separate rows and separate rules.
    outcome.channels.push_back(outcome.channels[0]);
    outcome.channels[1].channel = 2;
    fillMatrix(table, {outcome});
    EXPECT_EQ((std::vector<std::string>{"ch1 tab a +", "ch2 tab a +"}), labels(table));
    ASSERT_EQ(2u, table.rules.size());
    EXPECT_EQ("ch2 Rule0 (StyleDiversity.xml:3)", ruleLabel(table, table.rules[1]));
}

}  // namespace
