// StyleMatrixPage: the matrix's HTML: one header row per field with each
// variant's value, the rules that fired, then every tab and control.
#include "files/StyleMatrixPage.h"

#include <algorithm>
#include <sstream>

namespace {

// Renders a finished matrix table into one self-contained HTML string, with style and script
// inline. Both views are in the markup at once: columns that repeat an earlier style carry the
// class dup, unchanged rows carry same, and text meant for one view only carries full, folded or
// also. Toggling fold and hide-same on the table then switches views through these rules alone,
// with nothing rebuilt. The class names and element ids are therefore shared by the style, the
// script and the code that writes the rows, and must be renamed together.
const char kPageStyle[] =
    "body{font:14px sans-serif;margin:1em;color:#222}"
    "table{border-collapse:collapse}"
    "th,td{border:1px solid #ccc;padding:2px 4px;text-align:center;white-space:nowrap}"
    "th.row,td.row{text-align:left;position:sticky;left:0;background:#fff}"
    "thead th{background:#f2f2f2}"
    "th.own{background:#dde8ff}"
    "tr.section th{text-align:left;background:#e8e8e8}"
    "tr.control td.row{padding-left:2em}"
    "td[data-state=present]{background:#eef8ee}"
    "td[data-state=absent]{background:#f6f6f6;color:#999}"
    "td.changed{background:#ffe9a8;font-size:12px}"
    "td[data-state=failed],td[data-state=unknown]{background:#f8d0d0}"
    "td[data-state=fired]{background:#cfe3ff;font-weight:bold}"
    ".legend span{display:inline-block;padding:1px 6px;margin-right:6px;border:1px solid #ccc}"
    ".cut{text-decoration:line-through;color:#a00}"
    ".also,.folded{display:none;font-weight:normal}"
    "table.fold .dup,table.hide-same tr.same{display:none}"
    "table.fold .also,table.fold .folded{display:inline}table.fold .full{display:none}";

// The check boxes and the button that switch the folded view.
const char kViewScript[] =
    "<script>\n"
    "(function(){var t=document.getElementById('matrix'),f=document.getElementById('fold'),"
    "s=document.getElementById('hide-same');\n"
    "function show(){t.classList.toggle('fold',f.checked);t.classList.toggle('hide-same',s.checked);}\n"
    "f.onchange=show;s.onchange=show;\n"
    "document.getElementById('full').onclick=function(){f.checked=false;s.checked=false;show();};\n"
    "show();})();\n"
    "</script>\n";

// Works character by character, so an ampersand it has just written is not escaped again, but text
// passed through twice would be: < becomes &lt; and then &amp;lt;. Each value must go through
// once, on its way into the page. Attribute values on this page are written in double quotes, so a
// single quote can stay as it is.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A tab's or control's cell; `dup` for a column folded into an earlier one.
void cell(std::ostream& page, const MatrixCell& c, bool dup) {
    // Dup goes into a class attribute of its own here, but is merged into the existing one for a
    // changed cell, since HTML ignores a second class attribute on the same tag.
    const char* folded = dup ? " class=\"dup\"" : "";
    switch (c.state) {
        case CellState::Present: page << "<td" << folded << " data-state=\"present\">+</td>"; break;
        case CellState::Absent: page << "<td" << folded << " data-state=\"absent\">&minus;</td>"; break;
        case CellState::Failed: page << "<td" << folded << " data-state=\"failed\">?</td>"; break;
        case CellState::Changed: {
            // Escaped once and used twice, as the visible text and as the tooltip.
            const std::string changes = escaped(changesText(c));
            page << "<td class=\"changed" << (dup ? " dup" : "") << "\" data-state=\"changed\" title=\"changed: "
                 << changes << "\">" << changes << "</td>";
            break;
        }
    }
}

// Joins without escaping, because some callers pass finished markup; plain text has to be escaped
// by the caller.
std::string joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// A value as written, the part the library does not read struck through.
std::string markedValue(const std::string& value) {
    // The cut is an offset into the raw value, so the value is split first and each half escaped
    // afterwards; escaping first would move the offset, as one & grows to five characters. With a
    // cut of 4, "abcdef" shows abcd plainly and ef struck through. A cut beyond the value's length
    // would make substr throw.
    const size_t cut = detailValueCut(value);
    if (cut == std::string::npos) return escaped(value);
    return escaped(value.substr(0, cut)) + "<span class=\"cut\" title=\"the library reads the first " +
           std::to_string(cut) + " characters only\">" + escaped(value.substr(cut)) + "</span>";
}

// Returns markup, not text, so the result must not be escaped again. The italics tell a field that
// is not written at all from one whose value is the word absent.
std::string fieldValue(const DiversityField& field, const DetailValue& value) {
    const DetailValue written = field.writtenAs(value);
    return written ? markedValue(*written) : "<i>absent</i>";
}

// A row present and unchanged in every variant.
bool alike(const MatrixRow& row) {
    // One absent, changed or failed cell is enough to keep the row visible when unchanged rows are
    // hidden. A row without cells counts as alike.
    for (const MatrixCell& c : row.cells)
        if (c.state != CellState::Present) return false;
    return true;
}

}  // namespace

// Expects parallel data: each column's values follow the order of table.fields, and the cells of a
// row and the fired list of a rule follow the order of table.columns. The reference must index a
// column unless there are none.
std::string styleMatrixPage(const MatrixTable& table) {
    std::ostringstream page;
    const std::string title = "Style matrix of device " + table.device;
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" << escaped(title)
         << "</title><style>" << kPageStyle << "</style></head><body>\n<h1>" << escaped(title) << "</h1>\n";
    page << "<p>" << table.columns.size() << " variants, each a fresh start-up of the library; every cell compares "
         << "what getUIStyleFile returned with the " << columnName(table.reference)
         << (table.columns.empty() || !table.columns[table.reference].own ? " column" : " column, the device's own")
         << ".</p>\n";
    page << "<p class=\"legend\"><span>+ present</span><span>&minus; absent</span>"
            "<span style=\"background:#ffe9a8\">changed attributes</span>"
            "<span style=\"background:#cfe3ff\">&#10003; rule fired</span><span style=\"background:#f8d0d0\">? variant failed</span></p>\n";

    if (!table.findings.empty()) {
        page << "<h2>Findings in the documents</h2>\n<ul id=\"findings\">\n";
        for (const Finding& finding : table.findings) page << "<li>" << escaped(formatFinding(finding)) << "</li>\n";
        page << "</ul>\n";
    }
    // Both boxes start checked to match the classes the table is written with below, so the page
    // opens folded even before the script runs.
    page << "<p class=\"view\"><label><input type=\"checkbox\" id=\"fold\" checked> fold columns of the same "
            "style</label> <label><input type=\"checkbox\" id=\"hide-same\" checked> hide rows alike in every "
            "variant</label> <button type=\"button\" id=\"full\">Show the full table</button></p>\n";

    // The columns each first column of a style stands for.
    const std::vector<size_t> same = sameStyleColumns(table);
    // Inverts the mapping: same = {0, 1, 0, 1} gives members[0] = {0, 2} and members[1] = {1, 3},
    // while members[2] and members[3] stay empty. The loops over members below therefore add
    // nothing to a folded-away column, and a first column finds itself in its own list.
    std::vector<std::vector<size_t>> members(table.columns.size());
    for (size_t c = 0; c < same.size(); ++c) members[same[c]].push_back(c);
    // Builds the whole attribute with its leading space, or nothing when no class applies, so
    // callers can put it straight after the tag name.
    auto columnClass = [&](size_t c, const char* more) {
        std::string classes = more;
        if (same[c] != c) classes += std::string(classes.empty() ? "" : " ") + "dup";
        return classes.empty() ? std::string() : " class=\"" + classes + "\"";
    };

    page << "<table id=\"matrix\" class=\"fold hide-same\">\n<thead>\n";
    for (size_t f = 0; f < table.fields.size(); ++f) {
        const DiversityField& field = table.fields[f];
        page << "<tr><th class=\"row\">" << escaped(field.name)
             << (field.aliases.empty() ? "" : " <small>(the rules' " + escaped(joined(field.aliases, ", ")) + " too)</small>")
             << "</th>";
        for (size_t c = 0; c < table.columns.size(); ++c) {
            const MatrixColumn& column = table.columns[c];
            const std::string shown = fieldValue(field, column.values[f]);
            // Folded: every value the columns it stands for give the field.
            std::vector<std::string> values;
            for (size_t m : members[c]) {
                const std::string v = fieldValue(field, table.columns[m].values[f]);
                // Compared as finished markup and kept in column order, without repeats. If
                // columns 0 and 2 share a style but hold a and b here, column 0 shows "a" in the
                // full table and "a, b" when folded; with a single distinct value no second span
                // is needed.
                if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
            }
            page << "<th" << columnClass(c, column.own ? "own" : "") << ">"
                 << (values.size() > 1 ? "<span class=\"full\">" + shown + "</span><span class=\"folded\">" +
                                             joined(values, ", ") + "</span>"
                                       : shown)
                 << "</th>";
        }
        page << "</tr>\n";
    }
    page << "<tr><th class=\"row\">variant</th>";
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const MatrixColumn& column = table.columns[c];
        // Names of the columns folded into this one, shown after an equals sign in the folded view
        // only.
        std::vector<std::string> others;
        for (size_t m : members[c])
            if (m != c) others.push_back(columnName(m));
        page << "<th" << columnClass(c, column.own ? "own" : "") << " title=\"" << escaped(column.detail)
             << (column.error.empty() ? "" : ": " + escaped(column.error)) << "\">" << columnName(c)
             << (column.own ? " (own)" : "")
             << (others.empty() ? "" : "<span class=\"also\"> = " + joined(others, " ") + "</span>") << "</th>";
    }
    page << "</tr>\n</thead>\n<tbody>\n";

    // One more than the variants, for the label column on the left.
    const size_t span = table.columns.size() + 1;
    page << "<tr class=\"section\"><th colspan=\"" << span << "\">rules fired</th></tr>\n";
    for (const MatrixRule& rule : table.rules) {
        page << "<tr class=\"rule\"><td class=\"row\">" << escaped(ruleLabel(table, rule)) << "</td>";
        for (size_t c = 0; c < rule.fired.size(); ++c) {
            // Above zero means fired, zero not fired, and below zero unknown. The strings chosen
            // below also close the data-state attribute and the tag, so each must keep its quote
            // and angle bracket.
            const int fired = rule.fired[c];
            // Folded, a column says when the columns it stands for differ here.
            bool mixed = false;
            // If the first column fired and a column folded into it did not, the folded cell reads
            // as a check mark with "(not all)"; the other way round it reads "(some)". The full
            // view hides this note, as each column then speaks for itself.
            for (size_t m : members[c]) mixed = mixed || rule.fired[m] != fired;
            page << "<td" << columnClass(c, "") << " data-state=\""
                 << (fired > 0 ? "fired\">&#10003;" : fired == 0 ? "not-fired\">" : "unknown\">?")
                 << (mixed ? std::string("<span class=\"folded\">") + (fired > 0 ? " (not all)" : "(some)") + "</span>" : "")
                 << "</td>";
        }
        page << "</tr>\n";
    }
    page << "<tr class=\"section\"><th colspan=\"" << span << "\">tabs and controls</th></tr>\n";
    for (const MatrixRow& row : table.rows) {
        const std::string label = rowLabel(table, row);
        page << "<tr class=\"" << (row.tab ? "tab" : "control") << (alike(row) ? " same" : "") << "\"><td class=\"row\">"
             << (row.tab ? "<b>" + escaped(label) + "</b>" : escaped(label)) << "</td>";
        // Uses the same dup test as the header and rule cells, so a folded column disappears over
        // the full height of the table.
        for (size_t c = 0; c < row.cells.size(); ++c) cell(page, row.cells[c], same[c] != c);
        page << "</tr>\n";
    }
    page << "</tbody>\n</table>\n";
    // Looked up first, so that the heading and list are written only when there is an error to put
    // in them.
    bool failed = false;
    for (const MatrixColumn& column : table.columns) failed = failed || !column.error.empty();
    if (failed) {
        page << "<h2>Variants that did not start</h2>\n<ul>\n";
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (!table.columns[c].error.empty())
                page << "<li>" << columnName(c) << ": " << escaped(table.columns[c].error) << "</li>\n";
        page << "</ul>\n";
    }
    // The script runs as soon as it is parsed and looks its elements up by id, so it has to come
    // after the table and the view controls.
    page << kViewScript << "</body></html>\n";
    return page.str();
}
