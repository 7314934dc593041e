// torvane style-matrix: reads the device folder and its diversity
// documents, builds the variants, starts each in a process of its own and
// writes the matrix as text, JSON or a page.
#include "files/StyleMatrix.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "camera/Device.h"
#include "common/CommandRegistry.h"
#include "common/JsonText.h"
#include "config/sensor.h"
#include "files/DiversityFields.h"
#include "files/StyleCheck.h"
#include "files/StyleMatrixPage.h"
#include "files/StyleMatrixTable.h"
#include "files/VariantStart.h"
#include "platform/MachineInfo.h"
#include "platform/StringHandler.h"

namespace fs = std::filesystem;

namespace {

// Exit statuses other than 0. A variant that did not start still leaves its results printed, while
// kExitInput goes with a refusal line on the error stream. The command's help text promises these
// same numbers, so the two must change together.
enum { kExitFailedVariant = 1, kExitInput = 2 };
// Upper bound for the default number of processes only; an explicit --jobs is passed on as given.
const int kMaxDefaultJobs = 8;

// The prefix of the command's own lines: refusals, the progress line and the first line of the
// text table.
const char* const kCommand = kStyleMatrixPrefix;

// What marks the place where the library cuts a detail value.
const char kCutMark[] = "|";

// How --only names a field's absence (no detail value holds parentheses).
const char kAbsentWord[] = "(absent)";
// The form of --only quoted in two refusals, the malformed item in narrowed and the excess in
// combinations, so that both tell the user the same thing.
const char kOnlyForm[] = "FIELD=V,...";

// Thrown by the helpers for input that cannot be used. runStyleMatrix catches it and hands the
// line to refuse, so the text must read as a complete message without the command prefix.
struct InputError {
    std::string line;
};

// Returns the status along with writing the line, so that a caller can end with return
// refuse(...).
int refuse(std::ostream& err, const std::string& line) {
    err << kCommand << line << '\n';
    return kExitInput;
}

// The word a choice goes by on the command line. narrowed and printedColumn compare what the user
// typed with exactly this text, and their messages list it, so a listed word can be typed back as
// it stands.
std::string choiceWord(const DetailValue& value) { return value ? *value : kAbsentWord; }

// An empty list gives an empty text, which callers use to tell that there was nothing to show.
std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// A value as written, with a mark where the library cuts it.
std::string markedCut(const std::string& value) {
    // The cut is an index into the value, or npos when the library keeps it whole. A cut at 2 in
    // abcd shows as ab|cd: the library reads ab, and cd is lost.
    const size_t cut = detailValueCut(value);
    return cut == std::string::npos ? value : value.substr(0, cut) + kCutMark + value.substr(cut);
}

// What a column's value of a field shows: as its detail text holds it.
std::string shownWord(const DiversityField& field, const DetailValue& value) {
    // The field may spell a choice differently in the detail text than the rules do, so the
    // written form is marked, not the choice itself. No written form means the field is left out.
    const DetailValue written = field.writtenAs(value);
    return written ? markedCut(*written) : kAbsentWord;
}

// Decides whether the text table explains the cut mark. It looks at the full choices of each
// field, not only those --only kept, because the list of fields prints them all.
bool anyCut(const MatrixTable& table) {
    for (const DiversityField& field : table.fields)
        for (const DetailValue& value : field.choices()) {
            // This must test the same written form that shownWord prints, or the explanation could
            // be missing while a mark is on show.
            const DetailValue written = field.writtenAs(value);
            if (written && detailValueCut(*written) != std::string::npos) return true;
        }
    return false;
}

// The documents every channel reads, through style-check's reader (so a
// fault is named as style-check names it), with what reading them found.
std::vector<StyleInputs> readChannelDocuments(const std::string& folder, const std::vector<int>& cameras,
                                              std::vector<Finding>* findings) {
    // One entry per camera, in the order given, even when several cameras read the same documents.
    // Only the findings are reduced to one per path.
    std::vector<StyleInputs> all;
    std::vector<std::string> seen;
    for (int camera : cameras) {
        StyleInputs inputs;
        StyleInputFault fault;
        // The first document that cannot be read ends the whole run; there is no partial matrix.
        if (!readDeviceStyleInputs(folder, camera, inputs, fault)) throw InputError{fault.text()};
        all.push_back(inputs);
        // Pointers, so that the document texts are not copied just to be looked at.
        const std::pair<const std::string*, const std::string*> documents[] = {
            {&inputs.stylePath, &inputs.styleText}, {&inputs.diversityPath, &inputs.diversityText}};
        for (const auto& document : documents) {
            // With no findings list the scan is skipped and only the read faults matter. Otherwise
            // a path is scanned once: two channels sharing one style document report its bad line
            // a single time.
            if (!findings || std::find(seen.begin(), seen.end(), *document.first) != seen.end()) continue;
            seen.push_back(*document.first);
            Finding finding;
            if (nonUtf8Finding(*document.first, *document.second, finding)) findings->push_back(finding);
        }
    }
    return all;
}

// The folder that --device names.
std::string deviceFolder(const std::string& device) {
    std::string folder, error;
    // The search starts from the path of the running executable, and its own error text becomes
    // the refusal.
    if (!emudevice::find(device, emudevice::executablePath(), folder, &error)) throw InputError{error};
    return folder;
}

// The choices of each field that --only keeps (all of them for a field it
// does not name).
std::vector<std::vector<DetailValue>> narrowed(const std::vector<DiversityField>& fields,
                                               const std::vector<std::string>& only) {
    // Starts with the full choices, so a field that --only does not mention stays complete. The
    // entries stay parallel to fields, which combinations and detailOf index by position.
    std::vector<std::vector<DetailValue>> kept;
    for (const DiversityField& field : fields) kept.push_back(field.choices());
    std::vector<std::string> named;
    for (const std::string& item : only) {
        const size_t equals = item.find('=');
        // An equals sign in first place would leave an empty field name, so it is refused like a
        // missing one.
        if (equals == std::string::npos || equals == 0)
            throw InputError{"--only " + item + ": give " + kOnlyForm + ", e.g. --only isInfrared=0,1"};
        const std::string name = item.substr(0, equals);
        // The name has to match exactly. A field's aliases are not looked at here, so a rule's
        // shorter attribute name is refused with the list of real field names.
        auto field = std::find_if(fields.begin(), fields.end(), [&](const DiversityField& f) { return f.name == name; });
        if (field == fields.end()) {
            std::vector<std::string> names;
            for (const DiversityField& f : fields) names.push_back(f.name);
            throw InputError{"--only " + item + ": no rule tests a field " + name + " (the rules test " +
                             (names.empty() ? "no field" : joined(names, ", ")) + ")"};
        }
        // A second item for the same field would replace the first one's values rather than add to
        // them, so it is refused. Several values belong in one item, separated by commas.
        if (std::find(named.begin(), named.end(), name) != named.end())
            throw InputError{"--only " + item + ": field " + name + " is named twice"};
        named.push_back(name);
        const std::vector<DetailValue> choices = field->choices();
        std::vector<std::string> words;
        StringHandler::split(item.substr(equals + 1), words, ",");
        // FIELD= with nothing after it asks for the empty value. Without this word the loop below
        // would keep no value at all, and the product of combinations would become zero.
        if (words.empty()) words.push_back("");
        std::vector<DetailValue> values;
        for (const std::string& word : words) {
            // Only values that are among the field's choices can be kept; --only narrows the
            // matrix and cannot bring in a new value.
            auto choice = std::find_if(choices.begin(), choices.end(),
                                       [&](const DetailValue& v) { return choiceWord(v) == word; });
            if (choice == choices.end()) {
                std::vector<std::string> all;
                for (const DetailValue& v : choices) all.push_back(choiceWord(v));
                throw InputError{"--only " + item + ": " + name + " takes " + joined(all, ", ")};
            }
            // A repeated value would give two identical columns, so it is dropped. The typed order
            // is kept: isInfrared=1,0 puts the variants with 1 before those with 0.
            if (std::find(values.begin(), values.end(), *choice) == values.end()) values.push_back(*choice);
        }
        // The iterator's distance from the start is the field's index, which is also its place in
        // kept.
        kept[static_cast<size_t>(field - fields.begin())] = values;
    }
    return kept;
}

// Every combination, the first field's value changing slowest.
std::vector<std::vector<DetailValue>> combinations(const std::vector<DiversityField>& fields,
                                                   const std::vector<std::vector<DetailValue>>& kept) {
    // Counted as a double because a product of many list sizes could wrap an integer and slip
    // under the limit. The check comes before the lists are built, so an excessive request costs
    // no memory. Fields with 2, 3 and 2 values count as 12.
    double count = 1;
    for (const auto& values : kept) count *= static_cast<double>(values.size());
    if (count > STYLE_MATRIX_MAX_COMBINATIONS) {
        std::vector<std::string> parts;
        for (size_t f = 0; f < fields.size(); ++f) {
            std::vector<std::string> words;
            for (const DetailValue& v : kept[f]) words.push_back(choiceWord(v));
            parts.push_back(fields[f].name + " (" + std::to_string(kept[f].size()) + ": " + joined(words, " ") + ")");
        }
        // Exact while a double holds the count exactly, else in its own form.
        std::ostringstream line;
        // Whole numbers below 1e15 are held exactly by a double and fit the integer type, so the
        // cast loses nothing. Above that the stream's own notation is used.
        if (count < 1e15) line << static_cast<unsigned long long>(count);
        else line << count;
        line << " combinations of " << joined(parts, ", ") << " are more than " << STYLE_MATRIX_MAX_COMBINATIONS
             << ": narrow them with --only " << kOnlyForm;
        throw InputError{line.str()};
    }
    // Starts with one empty combination, not with none: each round extends what is there, and with
    // no fields the result is one variant without values.
    std::vector<std::vector<DetailValue>> all(1);
    // Each round appends one field's values to every start. With a and b kept for the first field
    // and 0 and 1 for the second, the starts a and b become a0, a1, b0, b1.
    for (const auto& values : kept) {
        std::vector<std::vector<DetailValue>> longer;
        for (const auto& start : all)
            for (const DetailValue& value : values) {
                longer.push_back(start);
                longer.back().push_back(value);
            }
        all = longer;
    }
    return all;
}

// The detail text of a combination: the device's own with each field set.
std::string detailOf(const std::string& own, const std::vector<DiversityField>& fields,
                     const std::vector<DetailValue>& values) {
    // Only fields that differ from the device's own value are written, so the device's own
    // combination keeps its text byte for byte. runStyleMatrix relies on that when it compares the
    // text with own to reuse the first start-up.
    std::string detail = own;
    for (size_t f = 0; f < fields.size(); ++f)
        if (values[f] != fields[f].own && !setDetailField(detail, fields[f].name, values[f]))
            throw InputError{"cannot write " + detailChoiceText(fields[f].name, values[f]) + " into the detail text " +
                             detail + " so that the library reads it"};
    // The library's buffer needs one place for the terminating zero, so a text exactly as long as
    // the buffer is refused too. The size is taken from the struct itself and follows it if it
    // changes.
    if (detail.size() >= sizeof(ModuleConfig().szDetail))
        throw InputError{"the detail text " + detail + " is longer than the " +
                         std::to_string(sizeof(ModuleConfig().szDetail) - 1) + " characters the library keeps"};
    // A later field may have disturbed an earlier one: each must still read as set.
    for (size_t f = 0; f < fields.size(); ++f) {
        const DetailLookup read = lookUpDetailField(detail, fields[f].name);
        // The library reads a value only up to its cut, so the comparison uses the cut form. When
        // there is no cut, npos makes substr take the whole value, and an absent value stays
        // absent.
        const DetailValue cut = values[f] ? DetailValue(values[f]->substr(0, detailValueCut(*values[f]))) : values[f];
        if ((read.found ? DetailValue(read.value) : std::nullopt) != cut)
            throw InputError{"the detail text " + detail + " cannot hold " + detailChoiceText(fields[f].name, values[f]) +
                             " beside the other fields' values"};
    }
    return detail;
}

// hardware_concurrency may return 0 when the number is not known, and then one process runs at a
// time. Otherwise 4 cores give 4 and 16 give 8.
int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMaxDefaultJobs);
}

// ---- the text table -------------------------------------------------------

char cellMark(const MatrixCell& cell) {
    // Indexed by the numeric value of CellState, so the order must follow that enum. kStates in
    // writeJson relies on the same order.
    static const char kMarks[] = {'+', '-', '~', '?'};
    return kMarks[static_cast<int>(cell.state)];
}

// A fired entry has three states: above zero fired, zero did not fire, and below zero not known.
// writeJson maps them to true, false and null in the same way.
char ruleMark(int fired) { return fired > 0 ? '*' : fired == 0 ? '.' : '?'; }

// Prints the fields, the variants, groups of equal columns, findings, the grid and last the
// details of changed cells. It only reads the table, so fillMatrix must have completed it first.
void writeText(const MatrixTable& table, std::ostream& out) {
    const size_t n = table.columns.size();
    out << kCommand << "device " << table.device << ", " << n << (n == 1 ? " variant" : " variants")
        << " of " << table.fields.size() << (table.fields.size() == 1 ? " field" : " fields")
        << ", each a fresh start-up\n";
    out << "fields and the values the rules test (* the device's own):\n";
    // The longest field name sets the width, so the subtraction in the loop below cannot go under
    // zero.
    size_t width = 0;
    for (const DiversityField& field : table.fields) width = std::max(width, field.name.size());
    for (const DiversityField& field : table.fields) {
        out << "  " << field.name << std::string(width - field.name.size(), ' ');
        for (const DetailValue& value : field.choices())
            out << ' ' << shownWord(field, value) << (value == field.own ? "*" : "");
        if (!field.aliases.empty())
            out << "  (the rules' " << joined(field.aliases, ", ") << " read" << (field.aliases.size() == 1 ? "s" : "")
                << " this field: the library finds the name inside " << field.name << ")";
        out << '\n';
    }
    if (anyCut(table)) out << "  (" << kCutMark << " marks where the library cuts a value: it reads what stands before)\n";
    // --only can leave the device's own combination out. The reference is then some other variant,
    // and the heading has to say so, or the changes would be read as differences from the real
    // device.
    const bool own = n > 0 && table.columns[table.reference].own;
    out << "variants (compared with " << columnName(table.reference)
        << (own ? ", the device's own" : "; the device's own values are not among them") << "):\n";
    for (size_t c = 0; c < n; ++c) {
        std::vector<std::string> values;
        for (size_t f = 0; f < table.fields.size(); ++f) {
            // Columns hold their values in the order of table.fields, so one index serves both.
            const DetailValue& value = table.columns[c].values[f];
            values.push_back(value ? table.fields[f].name + "=" + shownWord(table.fields[f], value)
                                   : detailChoiceText(table.fields[f].name, value));
        }
        const std::string name = columnName(c);
        // Short names are padded to four characters. The min keeps a longer name from wrapping the
        // unsigned subtraction into a huge count.
        out << "  " << name << std::string(4 - std::min<size_t>(4, name.size()), ' ') << ' '
            << (values.empty() ? "(no field)" : joined(values, " "))
            << (table.columns[c].error.empty() ? "" : "  [did not start: " + table.columns[c].error + "]") << '\n';
    }
    // same[c] is the index of the first column whose style equals that of column c, so a column
    // that names itself leads its group. With 0, 1, 0, 1, 4 the output is c1 c3; c2 c4, and c5
    // stands alone and is not listed.
    const std::vector<size_t> same = sameStyleColumns(table);
    std::vector<std::string> groups;
    for (size_t c = 0; c < n; ++c) {
        // Followers are skipped, since their leader has already collected them. The inner loop can
        // start at c because no member comes before its leader.
        if (same[c] != c) continue;
        std::vector<std::string> members;
        for (size_t m = c; m < n; ++m)
            if (same[m] == c) members.push_back(columnName(m));
        if (members.size() > 1) groups.push_back(joined(members, " "));
    }
    if (!groups.empty()) out << "the same style (every tab and control alike): " << joined(groups, "; ") << '\n';
    if (!table.findings.empty()) {
        out << "findings in the documents:\n";
        for (const Finding& finding : table.findings) out << "  " << formatFinding(finding) << '\n';
    }
    out << "legend: + present  - absent  ~ changed (listed below)  ? not known (the variant did not start)\n"
        << "        rules: * fired  . did not fire\n\n";

    // Finds the width of the label column. The added 2 and 4 are the indents that the grid lines
    // below put before the labels; an indent changed there has to change here too, or the marks no
    // longer line up.
    size_t label = 0;
    for (const MatrixRule& rule : table.rules) label = std::max(label, ruleLabel(table, rule).size() + 2);
    for (const MatrixRow& row : table.rows) label = std::max(label, rowLabel(table, row).size() + (row.tab ? 2 : 4));
    // Writes one grid line with the label padded to the common width, so that the marks of all
    // rows start in the same place.
    auto line = [&](const std::string& text, const std::string& marks) {
        out << text << std::string(label > text.size() ? label - text.size() : 0, ' ') << marks << '\n';
    };
    std::ostringstream header;
    // Each column takes three characters, as the marks do. The number is padded on the left: 7
    // gets two spaces, 42 gets one and 100 gets none, so numbers touch from column 100 on.
    for (size_t c = 0; c < n; ++c) header << (c + 1 < 10 ? "  " : c + 1 < 100 ? " " : "") << c + 1;
    line("", header.str());
    // Builds the marks of one row from a function of the column index, two spaces and a mark for
    // each, which matches the width of the header numbers.
    auto marks = [n](const std::function<char(size_t)>& mark) {
        std::string text;
        for (size_t c = 0; c < n; ++c) text += std::string("  ") + mark(c);
        return text;
    };
    out << "rules\n";
    for (const MatrixRule& rule : table.rules)
        line("  " + ruleLabel(table, rule), marks([&](size_t c) { return ruleMark(rule.fired[c]); }));
    out << "tabs and controls\n";
    for (const MatrixRow& row : table.rows)
        line((row.tab ? "  " : "    ") + rowLabel(table, row), marks([&](size_t c) { return cellMark(row.cells[c]); }));

    // The explanation goes out just before the first change found, so a table without changes gets
    // no empty section.
    bool any = false;
    for (const MatrixRow& row : table.rows) {
        // The columns of each distinct change, in column order.
        std::vector<std::pair<std::string, std::vector<std::string>>> changes;
        for (size_t c = 0; c < n; ++c) {
            // Only changed cells carry something to explain; the mark in the grid says all there
            // is for the other states.
            if (row.cells[c].state != CellState::Changed) continue;
            // Columns are grouped by the text of their change. If c2 and c4 both differ from the
            // reference in the same way, one line ends with c2 c4 instead of two lines repeating
            // the text.
            const std::string what = changesText(row.cells[c]);
            auto at = std::find_if(changes.begin(), changes.end(), [&](const auto& p) { return p.first == what; });
            // push_back may move the vector's storage, so the iterator is taken again afterwards.
            if (at == changes.end()) changes.push_back({what, {}}), at = changes.end() - 1;
            at->second.push_back(columnName(c));
        }
        for (const auto& change : changes) {
            if (!any)
                out << "\nchanged (what differs from " << columnName(table.reference)
                    << ": an attribute's value there" << kChangeArrow << "here, items removed, added or changed by index, "
                       "the place among the rows both have):\n";
            any = true;
            out << "  " << rowLabel(table, row) << (row.tab ? "" : " (tab " + row.tabKey + ")") << ": " << change.first
                << " in " << joined(change.second, " ") << '\n';
        }
    }
}

// ---- JSON -----------------------------------------------------------------

std::string jsonValue(const DetailValue& value) { return value ? jsonText(*value) : "null"; }

// Quotes each word through jsonText before joining, so callers pass plain text and must not quote
// it themselves.
std::string jsonList(const std::vector<std::string>& words) {
    std::vector<std::string> texts;
    for (const std::string& word : words) texts.push_back(jsonText(word));
    return "[" + joined(texts, ", ") + "]";
}

// {"name": "value", "from": "50", "to": "30"} (null for a missing
// attribute), or the items removed, added and changed.
std::string jsonChange(const CellChange& change) {
    std::string text = "{\"name\": " + jsonText(change.name);
    // A change of items has lists and no from or to, so it takes another shape with the same name
    // key. A reader of the JSON tells the two apart by the keys present.
    if (change.ofItems())
        return text + ", \"removed\": " + jsonList(change.removed) + ", \"added\": " + jsonList(change.added) +
               ", \"changed\": " + jsonList(change.changed) + "}";
    return text + ", \"from\": " + (change.hadFrom ? jsonText(change.from) : "null") +
           ", \"to\": " + (change.hasTo ? jsonText(change.to) : "null") + "}";
}

// Writes the same table as data. Values, cells and fired flags are arrays or entries in the order
// of fields and columns, so a cell's position in its row is the index of its variant.
void writeJson(const MatrixTable& table, std::ostream& out) {
    // Indexed by CellState, in the order that cellMark uses.
    static const char* const kStates[] = {"present", "absent", "changed", "failed"};
    const std::vector<size_t> same = sameStyleColumns(table);
    out << "{\n  \"device\": " << jsonText(table.device) << ",\n  \"reference\": "
        << jsonText(table.columns.empty() ? "" : columnName(table.reference)) << ",\n  \"fields\": [";
    for (size_t f = 0; f < table.fields.size(); ++f) {
        const DiversityField& field = table.fields[f];
        std::vector<std::string> tested;
        for (const std::string& value : field.tested) tested.push_back(jsonText(value));
        // The separator is written before each entry but the first, so no comma trails after the
        // last one, which JSON would reject.
        out << (f ? ",\n" : "\n") << "    {\"name\": " << jsonText(field.name) << ", \"tested\": [" << joined(tested, ", ")
            << "], \"own\": " << jsonValue(field.own) << ", \"written\": " << jsonValue(field.written)
            << ", \"aliases\": " << jsonList(field.aliases) << "}";
    }
    out << "\n  ],\n  \"variants\": [";
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const MatrixColumn& column = table.columns[c];
        std::vector<std::string> values;
        // Values appear as written in the detail text and without the cut mark; a value that is
        // left out becomes null.
        for (size_t f = 0; f < table.fields.size(); ++f)
            values.push_back(jsonText(table.fields[f].name) + ": " + jsonValue(table.fields[f].writtenAs(column.values[f])));
        // sameStyleAs names the first column with an equal style, which is the variant itself when
        // it is the first or stands alone.
        out << (c ? ",\n" : "\n") << "    {\"name\": " << jsonText(columnName(c)) << ", \"values\": {"
            << joined(values, ", ") << "}, \"detail\": " << jsonText(column.detail)
            << ", \"sameStyleAs\": " << jsonText(columnName(same[c]))
            << ", \"own\": " << (column.own ? "true" : "false")
            << ", \"error\": " << (column.error.empty() ? "null" : jsonText(column.error)) << "}";
    }
    out << "\n  ],\n  \"rules\": [";
    for (size_t r = 0; r < table.rules.size(); ++r) {
        const MatrixRule& rule = table.rules[r];
        std::vector<std::string> fired;
        for (int f : rule.fired) fired.push_back(f > 0 ? "true" : f == 0 ? "false" : "null");
        out << (r ? ",\n" : "\n") << "    {\"channel\": " << rule.channel << ", \"document\": " << jsonText(rule.document)
            << ", \"line\": " << rule.line << ", \"name\": " << jsonText(rule.name) << ", \"fired\": ["
            << joined(fired, ", ") << "]}";
    }
    out << "\n  ],\n  \"rows\": [";
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const MatrixRow& row = table.rows[r];
        std::vector<std::string> cells;
        for (const MatrixCell& cell : row.cells) {
            std::string text = "{\"state\": " + jsonText(kStates[static_cast<int>(cell.state)]);
            // Only changed cells get the changes and text keys; the others consist of their state
            // alone.
            if (cell.state == CellState::Changed) {
                std::vector<std::string> changes;
                for (const CellChange& change : cell.changes) changes.push_back(jsonChange(change));
                text += ", \"changes\": [" + joined(changes, ", ") + "], \"text\": " + jsonText(changesText(cell));
            }
            cells.push_back(text + "}");
        }
        out << (r ? ",\n" : "\n") << "    {\"channel\": " << row.channel << ", \"kind\": " << (row.tab ? "\"tab\"" : "\"control\"")
            << ", \"tab\": " << jsonText(row.tabKey) << ", \"id\": " << (row.tab ? "null" : jsonText(row.id))
            << ", \"name\": " << jsonText(row.name) << ", \"cells\": [" << joined(cells, ", ") << "]}";
    }
    // Strings are UTF-8 throughout: a byte that is not is written as U+FFFD,
    // and the findings name the lines that hold such bytes.
    out << "\n  ],\n  \"findings\": [";
    for (size_t f = 0; f < table.findings.size(); ++f) {
        const Finding& finding = table.findings[f];
        out << (f ? ",\n" : "\n") << "    {\"file\": " << jsonText(finding.file) << ", \"line\": " << finding.line
            << ", \"severity\": " << jsonText(severityName(finding.severity)) << ", \"message\": "
            << jsonText(finding.message) << "}";
    }
    // An empty list closes on the line where it was opened, a filled one on a line of its own.
    out << (table.findings.empty() ? "]" : "\n  ]") << "\n}\n";
}

// ---- the run --------------------------------------------------------------

// Writes text as the whole file through a temporary renamed onto it.
void writeWhole(const std::string& path, const std::string& text) {
    // The temporary stands beside the target, so the rename stays within one folder and replaces
    // the old page in one step. If writing fails, an earlier page at that path is left as it was.
    const std::string temp = path + ".torvane-new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << text;
        // Closing flushes the buffered rest, so the state is tested only afterwards; a disk that
        // fills up on the last block would otherwise go unnoticed.
        file.close();
        if (!file) {
            remove(temp.c_str());
            throw InputError{path + ": cannot write: " + strerror(errno)};
        }
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        // The reason is copied before the temporary is removed, because remove can set errno anew.
        const std::string reason = strerror(errno);
        remove(temp.c_str());
        throw InputError{path + ": cannot write: " + reason};
    }
}

// Keeps one line on the terminal up to date by returning to its start and writing over it. It
// remembers whether it drew anything, so it has to be passed by reference: a copy would have its
// own flag and would erase the line when destroyed.
class Progress {
public:
    // `before` variants ran already, of `total`.
    Progress(bool shown, size_t before, size_t total, std::ostream& err)
        : m_shown(shown), m_before(before), m_total(total), m_err(err) {}
    // Erases the line if one was drawn. On an exception this runs before the handler, so the
    // refusal starts on a clear line; in a normal run it happens before the table is printed.
    ~Progress() {
        if (m_shown && m_drawn) m_err << "\r\033[K" << std::flush;
    }
    // The total passed in covers only the pending variants and is ignored. With 12 variants of
    // which the device's own ran already, 3 done shows as 4/12.
    void operator()(size_t done, size_t) {
        if (!m_shown) return;
        m_drawn = true;
        m_err << '\r' << kCommand << m_before + done << "/" << m_total << " variants run" << std::flush;
    }

private:
    bool m_shown;
    size_t m_before, m_total;
    bool m_drawn = false;
    std::ostream& m_err;
};


// The column --print names: "c5", or "FIELD=V,..." with the device's own
// value of each field it does not name.
size_t printedColumn(const MatrixTable& table, const std::string& name) {
    // Column names are tried first; only a text that is no column name is read as a list of
    // fields.
    for (size_t c = 0; c < table.columns.size(); ++c)
        if (columnName(c) == name) return c;
    // Built ahead because two checks below use it. It needs at least one column, which
    // combinations provides even when the rules test no field.
    const std::string refusal = "--print " + name + ": give a column's name (c1 to " +
                                columnName(table.columns.size() - 1) + ") or FIELD=V,... such as " +
                                (table.fields.empty() ? std::string("lens=fixed,isInfrared=0")
                                                      : table.fields[0].name + "=" + choiceWord(table.fields[0].choices()[0]));
    if (name.find('=') == std::string::npos) throw InputError{refusal};
    std::vector<DetailValue> values;
    // Fields that are not named keep the device's own value, so the user gives only what differs.
    for (const DiversityField& field : table.fields) values.push_back(field.own);
    std::vector<std::string> pieces;
    StringHandler::split(name, pieces, ",");
    for (const std::string& piece : pieces) {
        const size_t equals = piece.find('=');
        auto field = std::find_if(table.fields.begin(), table.fields.end(),
                                  [&](const DiversityField& f) { return equals != std::string::npos && f.name == piece.substr(0, equals); });
        if (field == table.fields.end()) throw InputError{refusal + "; " + piece + " names no field the rules test"};
        // Safe from a missing equals sign, since a piece without one matched no field and was
        // refused above.
        const std::string word = piece.substr(equals + 1);
        std::vector<std::string> all;
        DetailValue* chosen = &values[static_cast<size_t>(field - table.fields.begin())];
        bool found = false;
        // The loop does not stop at a match, because it also collects the words for the refusal.
        // Either the choice's own word or its written form in the detail text is accepted.
        for (const DetailValue& v : field->choices()) {
            all.push_back(choiceWord(v));
            const DetailValue written = field->writtenAs(v);
            if (choiceWord(v) == word || (written && *written == word)) *chosen = v, found = true;
        }
        if (!found) throw InputError{"--print " + name + ": " + field->name + " takes " + joined(all, ", ")};
    }
    // Columns are compared by all their values, so a valid combination that --only dropped is
    // found nowhere and is refused under its own message.
    for (size_t c = 0; c < table.columns.size(); ++c)
        if (table.columns[c].values == values) return c;
    throw InputError{"--print " + name + ": --only leaves that variant out"};
}

// The style --print prints: the chosen channel's, as getUIStyleFile returned it.
std::string printedStyle(const VariantOutcome& outcome, int channel) {
    std::vector<std::string> ids;
    for (const VariantChannel& ch : outcome.channels) {
        // Channel 0 stands for no choice and takes the first channel in the outcome. Numbers
        // passed over are collected, so the refusal can list what the device has.
        if (channel == 0 || ch.channel == channel) return ch.style;
        ids.push_back(std::to_string(ch.channel));
    }
    throw InputError{"--channel " + std::to_string(channel) + ": the device's channels are " + joined(ids, ", ")};
}

}  // namespace

// Checks the options, reads the device, starts it once as it is, derives the fields from the
// documents that start-up used, then runs the remaining combinations and prints. Unusable input on
// the way is thrown as InputError and ends with exit status 2.
int runStyleMatrix(const StyleMatrixOptions& options, std::ostream& out, std::ostream& err) {
    MatrixTable table;
    std::vector<VariantOutcome> outcomes;
    try {
        if (options.jobs < 0) throw InputError{"--jobs: give a number of processes, 1 or more (0: one per core)"};
        if (!options.print.empty() && (options.json || !options.html.empty()))
            throw InputError{"--print prints one variant's style: give it without --json and --html"};
        if (options.print.empty() && options.channel != 0)
            throw InputError{"--channel chooses the channel whose style --print prints: give --print too"};
        if (!options.html.empty()) {
            // Made absolute first, because a bare file name has an empty parent path, which would
            // not pass as a folder.
            const fs::path parent = fs::absolute(options.html).parent_path();
            if (!fs::is_directory(parent)) throw InputError{"--html " + options.html + ": no folder " + parent.string()};
            if (fs::is_directory(options.html)) throw InputError{"--html " + options.html + ": is a folder"};
        }
        std::string error;
        // The program started for each variant; unless the options name another, it is this same
        // executable.
        const std::string tool = options.tool.empty() ? emudevice::executablePath() : options.tool;
        std::string folder = deviceFolder(options.device);
        std::error_code code;
        // The error code form reports a failure instead of throwing a type that the handler below
        // does not catch. The canonical path also has no trailing slash, so its last part can
        // serve as the device's name.
        folder = fs::canonical(folder, code).string();
        if (code) throw InputError{options.device + ": " + code.message()};
        // Every document is read and checked, as style-check reads them,
        // before the device's other files and before anything starts.
        std::vector<int> channels;
        if (!emudevice::channels(folder, channels, &error)) throw InputError{error};
        // Called only for the faults it throws. The returned texts are dropped, because the
        // cameras that count are known only after the reference start-up.
        readChannelDocuments(folder, channels, NULL);
        if (!emudevice::check(folder, &error)) throw InputError{error};
        MachineInfo info;
        SystemInfoParser::parseMachineInfo(folder + kMachineInfoFile, info);
        std::string own;
        // The module entry is looked up by hardware model and code, so the machine information has
        // to be parsed before this.
        if (!readModuleDetail(folder + kModuleConfigFile, info.getHardwareModel(), info.getHardwareCode(), own, &error))
            throw InputError{error};
        const std::string shownDetail = detailSyntaxFault(own);
        if (!shownDetail.empty()) throw InputError{folder + kModuleConfigFile + ": " + shownDetail};
        table.device = fs::path(folder).filename().string();

        // The device as it is: which documents its channels read.
        const VariantOutcome reference = runVariants(tool, folder, {own}, 1, nullptr)[0];
        // A device that does not start as it is counts as unusable input and gives status 2. Any
        // other variant that fails becomes a column with an error instead.
        if (!reference.ok) throw InputError{reference.error};
        std::vector<int> cameras;
        for (const VariantChannel& ch : reference.channels) cameras.push_back(ch.camera);
        std::vector<std::string> documents;
        for (const StyleInputs& inputs : readChannelDocuments(folder, cameras, &table.findings)) {
            // Channels may share a diversity document, and its fields are taken up once. Fields
            // from different documents gather in the same list.
            if (std::find(documents.begin(), documents.end(), inputs.diversityPath) != documents.end()) continue;
            documents.push_back(inputs.diversityPath);
            if (!addDiversityFields(inputs.diversityPath, inputs.diversityText, own, table.fields, &error))
                throw InputError{error};
        }

        // From here on the order of this list is the order of the columns; details, table.columns
        // and outcomes are all indexed by it.
        const auto values = combinations(table.fields, narrowed(table.fields, options.only));
        std::vector<std::string> details;
        for (const std::vector<DetailValue>& combination : values) {
            MatrixColumn column;
            column.values = combination;
            column.detail = detailOf(own, table.fields, combination);
            // Starts true and is cleared by the first field that differs. With no fields it stays
            // true, so the single variant is the device's own.
            column.own = true;
            for (size_t f = 0; f < table.fields.size(); ++f) column.own = column.own && combination[f] == table.fields[f].own;
            // Taken before the push_back below, when the size is still the index this column is
            // about to get.
            if (column.own) table.reference = table.columns.size();
            details.push_back(column.detail);
            table.columns.push_back(column);
        }

        if (!options.print.empty()) {
            const size_t c = printedColumn(table, options.print);
            // The device's own variant is not started a second time. Any other runs alone, and the
            // rest of the matrix is not run at all.
            const VariantOutcome outcome = details[c] == own ? reference : runVariants(tool, folder, {details[c]}, 1, nullptr)[0];
            if (!outcome.ok) {
                err << kCommand << columnName(c) << " did not start: " << outcome.error << '\n';
                return kExitFailedVariant;
            }
            // The style goes out with nothing added before or after it, so the output can be used
            // as a document.
            out << printedStyle(outcome, options.channel);
            return 0;
        }

        // Every variant but the device's own, whose start-up ran already.
        std::vector<std::string> pending;
        for (size_t c = 0; c < details.size(); ++c)
            if (details[c] != own) pending.push_back(details[c]);
        // Progress is drawn only when standard error is a terminal, so a redirected log gets no
        // control characters. The first count is the number of variants covered by the start-up
        // that already ran.
        Progress progress(options.progress && isatty(STDERR_FILENO), details.size() - pending.size(), details.size(),
                          err);
        const std::vector<VariantOutcome> ran =
            runVariants(tool, folder, pending, options.jobs ? options.jobs : defaultJobs(), std::ref(progress));
        // Puts the outcomes back into column order, with next stepping only through the variants
        // that were pending. For the texts A, own, B the list ran holds A and B, and the outcomes
        // become ran[0], reference, ran[1].
        for (size_t c = 0, next = 0; c < details.size(); ++c)
            outcomes.push_back(details[c] == own ? reference : ran[next++]);
    } catch (const InputError& e) {
        return refuse(err, e.line);
    }

    fillMatrix(table, outcomes);
    try {
        // The page is written before anything is printed, so a failure here gives a refusal
        // without a table on standard output.
        if (!options.html.empty()) writeWhole(options.html, styleMatrixPage(table));
    } catch (const InputError& e) {
        return refuse(err, e.line);
    }
    if (options.json) writeJson(table, out);
    else writeText(table, out);
    // Looked at only after the output, so the columns that did start are shown even though the
    // status reports a failure.
    for (const MatrixColumn& column : table.columns)
        if (!column.error.empty()) return kExitFailedVariant;
    return 0;
}

// Registers the command and its options. The work happens in the callback, which runs once the
// command line has been parsed.
void addStyleMatrixCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand(
        "style-matrix", "the style of every module variant the diversity rules tell apart, side by side");
    sub->footer(
        "Finds the detail fields that the device's diversity rules test and the values\n"
        "they test, adds the device's own value of each (or its absence), and starts\n"
        "the library afresh for every combination, each in a process and a filesystem\n"
        "sandbox of its own (the device folder is never written). For each it takes\n"
        "the style that getUIStyleFile returns on every channel and prints one row per\n"
        "tab and control, one column per variant: + present, - absent, ~ changed (what\n"
        "differs from the device's own variant is listed below the table: each\n"
        "attribute's value there and here, the items removed, added or changed by\n"
        "index, a place among the rows both have), and which rules fired in each\n"
        "variant. A rule attribute the library finds inside a longer field name (num\n"
        "inside sensor_num) is read as that field; a value the library cuts shows as\n"
        "written with | where it cuts. --html writes the same table as one page with\n"
        "the changed cells marked, identical columns folded and rows alike everywhere\n"
        "hidden (the full table one click away); --json prints the data instead.\n"
        "--print VARIANT prints one variant's style as getUIStyleFile returned it\n"
        "(VARIANT: a column's name such as c5, or FIELD=V,... with the device's own\n"
        "value for each field not named; --channel N for another channel than the\n"
        "first).\n"
        "More than " + std::to_string(STYLE_MATRIX_MAX_COMBINATIONS) +
        " combinations are refused with the fields named: narrow them with\n"
        "--only FIELD=V,... (repeatable; values among those the field takes, (absent)\n"
        "for its absence), e.g. --only max_scheme=4 --only isInfrared=0,1.\n"
        "On a terminal a progress line shows on standard error.\n"
        "Exit status: 0 every variant started, 1 a variant did not start (its column\n"
        "says why), 2 unusable input (nothing is run or written).");
    // Static because CLI11 keeps references to these variables and fills them while parsing, after
    // this function has returned.
    static StyleMatrixOptions options;
    static std::string variant;
    sub->add_option("--device", options.device, std::string("sample device: ") + emudevice::kDeviceChoices)
        ->capture_default_str();
    sub->add_option("--html", options.html, "also write the matrix as one page (no server needed) to this file");
    sub->add_flag("--json", options.json, "print the matrix as JSON instead of the text table");
    sub->add_option("--only", options.only, "keep only these values of a field: FIELD=V,...");
    sub->add_option("--jobs", options.jobs, "variants started at once (default: one per core, at most 8)");
    sub->add_option("--print", options.print, "print this variant's style instead: c5, or FIELD=V,...");
    sub->add_option("--channel", options.channel, "the channel whose style --print prints (default: the first)");
    // One variant's own process, started by the command itself.
    CLI::Option* variantOption = sub->add_option("--variant", variant)->group("");
    // The option pointer is captured to learn whether --variant was given at all; the text alone
    // could not tell an empty value from a missing option. The static variables need no capture.
    sub->callback([variantOption]() {
        int status = 0;
        if (variantOption->count() > 0) {
            std::string folder, error;
            if (!emudevice::find(options.device, emudevice::executablePath(), folder, &error)) {
                status = refuse(std::cerr, error);
            } else {
                // The child process does only this one start-up and answers over its standard
                // output, so nothing else may be printed there on this path.
                status = runVariant(folder, variant, std::cout, std::cerr);
            }
        } else {
            status = runStyleMatrix(options, std::cout, std::cerr);
        }
        // A CLI11 callback returns nothing, so a status other than 0 leaves as a RuntimeError that
        // carries it as the exit code.
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
