// StyleMatrixPage: the matrix's HTML: one header row per field with each
// variant's value, the rules that fired, then every tab and control.
#include "files/StyleMatrixPage.h"

#include <sstream>

namespace {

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
    ".legend span{display:inline-block;padding:1px 6px;margin-right:6px;border:1px solid #ccc}";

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

void cell(std::ostream& page, const MatrixCell& c) {
    switch (c.state) {
        case CellState::Present: page << "<td data-state=\"present\">+</td>"; break;
        case CellState::Absent: page << "<td data-state=\"absent\">&minus;</td>"; break;
        case CellState::Failed: page << "<td data-state=\"failed\">?</td>"; break;
        case CellState::Changed: {
            const std::string changes = escaped(changesText(c));
            page << "<td class=\"changed\" data-state=\"changed\" title=\"changed: " << changes << "\">" << changes
                 << "</td>";
            break;
        }
    }
}

}  // namespace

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

    page << "<table id=\"matrix\">\n<thead>\n";
    for (size_t f = 0; f < table.fields.size(); ++f) {
        page << "<tr><th class=\"row\">" << escaped(table.fields[f].name) << "</th>";
        for (const MatrixColumn& column : table.columns) {
            const DetailValue& value = column.values[f];
            page << "<th" << (column.own ? " class=\"own\"" : "") << ">"
                 << (value ? escaped(*value) : "<i>absent</i>") << "</th>";
        }
        page << "</tr>\n";
    }
    page << "<tr><th class=\"row\">variant</th>";
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const MatrixColumn& column = table.columns[c];
        page << "<th" << (column.own ? " class=\"own\"" : "") << " title=\"" << escaped(column.detail)
             << (column.error.empty() ? "" : ": " + escaped(column.error)) << "\">" << columnName(c)
             << (column.own ? " (own)" : "") << "</th>";
    }
    page << "</tr>\n</thead>\n<tbody>\n";

    const size_t span = table.columns.size() + 1;
    page << "<tr class=\"section\"><th colspan=\"" << span << "\">rules fired</th></tr>\n";
    for (const MatrixRule& rule : table.rules) {
        page << "<tr class=\"rule\"><td class=\"row\">" << escaped(ruleLabel(table, rule)) << "</td>";
        for (int fired : rule.fired)
            page << (fired > 0 ? "<td data-state=\"fired\">&#10003;</td>"
                               : fired == 0 ? "<td data-state=\"not-fired\"></td>" : "<td data-state=\"unknown\">?</td>");
        page << "</tr>\n";
    }
    page << "<tr class=\"section\"><th colspan=\"" << span << "\">tabs and controls</th></tr>\n";
    for (const MatrixRow& row : table.rows) {
        const std::string label = rowLabel(table, row);
        page << "<tr class=\"" << (row.tab ? "tab" : "control") << "\"><td class=\"row\">"
             << (row.tab ? "<b>" + escaped(label) + "</b>" : escaped(label)) << "</td>";
        for (const MatrixCell& c : row.cells) cell(page, c);
        page << "</tr>\n";
    }
    page << "</tbody>\n</table>\n";
    bool failed = false;
    for (const MatrixColumn& column : table.columns) failed = failed || !column.error.empty();
    if (failed) {
        page << "<h2>Variants that did not start</h2>\n<ul>\n";
        for (size_t c = 0; c < table.columns.size(); ++c)
            if (!table.columns[c].error.empty())
                page << "<li>" << columnName(c) << ": " << escaped(table.columns[c].error) << "</li>\n";
        page << "</ul>\n";
    }
    page << "</body></html>\n";
    return page.str();
}
