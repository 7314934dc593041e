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

struct MatrixCell {
    CellState state = CellState::Absent;
    // Changed: the attributes whose values differ from the row's reference
    // form (in its order, then the new ones), "items" when its child
    // elements (a control's choices) differ.
    std::vector<std::string> changes;
};

struct MatrixRow {
    int channel = 0;
    bool tab = false;          // a tab (child of the root), else a control (an element with id)
    std::string tabKey;        // the tab's key (or "<element>#<position>" without one)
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
};

// Fills table.rules and table.rows (and each failed column's error) from
// the outcomes, one per column. Rows are in the order of the reference
// column's styles, a row the reference lacks after the row before it in the
// first column that has it. A row's reference form is its form in the
// reference column, or in the first column that has it.
void fillMatrix(MatrixTable& table, const std::vector<VariantOutcome>& outcomes);

// "c1", "c2", ...
std::string columnName(size_t column);
// "tab scheme", "8000 scheme_mode"; after "ch2 " when the device has several
// channels.
std::string rowLabel(const MatrixTable& table, const MatrixRow& row);
// "NoInfrared (StyleDiversity.xml:3)", after "ch2 " likewise.
std::string ruleLabel(const MatrixTable& table, const MatrixRule& rule);

#endif
