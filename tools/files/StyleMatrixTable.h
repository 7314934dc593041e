// StyleMatrixTable: the style matrix's data, built from what each variant's
// start-up returned: one row per tab and control of every channel, one
// column per variant, and the rules that fired in each.
#ifndef TORVANE_TOOLS_FILES_STYLEMATRIXTABLE_H
#define TORVANE_TOOLS_FILES_STYLEMATRIXTABLE_H

#include <string>
#include <vector>

#include "files/DiversityFields.h"
#include "files/VariantStart.h"

enum class CellState { Present, Absent, Changed, Failed };

// One way a cell differs from the row's reference form.
struct CellChange {
    std::string name;                  // the attribute's name, "items" or "position"
    // An attribute's or the position's value there and here ("" with
    // hadFrom/hasTo false: the attribute is missing on that side).
    std::string from, to;
    bool hadFrom = true, hasTo = true;
    // items: the child elements (a control's choices), by their index
    // ("#<n>", the n-th, for one without), that this form lacks, adds or
    // holds otherwise; none of them for the same items in another order.
    std::vector<std::string> removed, added, changed;

    bool ofItems() const;              // a change of the items (else of a value)
};

// The arrow between a value there and here, "→".
extern const char kChangeArrow[];

// "value 50→30", "max (none)→9", "items −2,+5,~3", "position 3→4".
std::string changeText(const CellChange& change);

struct MatrixCell {
    CellState state = CellState::Absent;
    // Changed: the attributes whose values differ from the row's reference
    // form (in its order, then the new ones), then its items, then its
    // position when it stands elsewhere among the rows that both share.
    std::vector<CellChange> changes;
    int position = 0;          // 1-based among the tabs of its channel or the controls of its tab; 0 absent
};

// The changes of a cell as one text: "value 50→30, items −2".
std::string changesText(const MatrixCell& cell);

struct MatrixRow {
    int channel = 0;
    bool tab = false;          // a tab (child of the root), else a control (an element with id)
    std::string tabKey;        // the tab's key, with "#<n>" from its second tab in the channel (or
                               // "<element>#<position>" without one)
    std::string id;            // a control's id, with "#<n>" from its second occurrence in the tab
    std::string name;          // the element's name attribute
    std::vector<MatrixCell> cells;
};

struct MatrixRule {
    int channel = 0;
    std::string document;      // device path of the diversity document
    int line = 0;
    std::string name;
    std::vector<int> fired;    // per column: 1 fired, 0 not, -1 not known (the variant failed)
};

struct MatrixColumn {
    std::vector<DetailValue> values;   // one per field
    std::string detail;                // the detail text it started with
    bool own = false;                  // the device's own values
    std::string error;                 // why its start-up failed; "" it ran
};

struct MatrixTable {
    std::string device;
    std::vector<DiversityField> fields;
    std::vector<MatrixColumn> columns;
    size_t reference = 0;              // the column the changes are against
    bool severalChannels = false;
    std::vector<MatrixRule> rules;
    std::vector<MatrixRow> rows;
    std::vector<Finding> findings;     // what reading the documents found (bytes that are not UTF-8)
};

// Fills table.rules and table.rows (and each failed column's error) from
// the outcomes, one per column. Rows are in the order of the reference
// column's styles, a row the reference lacks after the row before it in the
// first column that has it. A row's reference form is its form in the
// reference column, or in the first column that has it. A row is moved in a
// column when, among the rows of its channel (a tab) or tab (a control) that
// the column and the reference form's column both have, it stands at
// another place.
void fillMatrix(MatrixTable& table, const std::vector<VariantOutcome>& outcomes);

// "c1", "c2", ...
std::string columnName(size_t column);
// For each column, the first column whose tab and control cells equal its
// own in every row (itself when none before does, or when either did not
// start).
std::vector<size_t> sameStyleColumns(const MatrixTable& table);
// "tab scheme", "8000 scheme_mode"; after "ch2 " when the device has several
// channels.
std::string rowLabel(const MatrixTable& table, const MatrixRow& row);
// "NoInfrared (StyleDiversity.xml:3)", after "ch2 " likewise.
std::string ruleLabel(const MatrixTable& table, const MatrixRule& rule);

#endif
