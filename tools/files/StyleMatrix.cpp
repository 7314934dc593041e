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

enum { kExitFailedVariant = 1, kExitInput = 2 };
const int kMaxDefaultJobs = 8;

// What the command's own lines on standard error start with.
const char kCommand[] = "torvane style-matrix: ";

// How --only names a field's absence (no detail value holds parentheses).
const char kAbsentWord[] = "(absent)";
const char kOnlyForm[] = "FIELD=V,...";

struct InputError {
    std::string line;
};

int refuse(std::ostream& err, const std::string& line) {
    err << kCommand << line << '\n';
    return kExitInput;
}

std::string choiceWord(const DetailValue& value) { return value ? *value : kAbsentWord; }

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

std::string readDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError{path + ": cannot read: " + strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw InputError{path + ": cannot read: " + strerror(errno)};
    return text.str();
}

// The choices of each field that --only keeps (all of them for a field it
// does not name).
std::vector<std::vector<DetailValue>> narrowed(const std::vector<DiversityField>& fields,
                                               const std::vector<std::string>& only) {
    std::vector<std::vector<DetailValue>> kept;
    for (const DiversityField& field : fields) kept.push_back(field.choices());
    std::vector<std::string> named;
    for (const std::string& item : only) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0)
            throw InputError{"--only " + item + ": give " + kOnlyForm + ", e.g. --only isInfrared=0,1"};
        const std::string name = item.substr(0, equals);
        auto field = std::find_if(fields.begin(), fields.end(), [&](const DiversityField& f) { return f.name == name; });
        if (field == fields.end()) {
            std::vector<std::string> names;
            for (const DiversityField& f : fields) names.push_back(f.name);
            throw InputError{"--only " + item + ": no rule tests a field " + name + " (the rules test " +
                             (names.empty() ? "no field" : joined(names, ", ")) + ")"};
        }
        if (std::find(named.begin(), named.end(), name) != named.end())
            throw InputError{"--only " + item + ": field " + name + " is named twice"};
        named.push_back(name);
        const std::vector<DetailValue> choices = field->choices();
        std::vector<std::string> words;
        StringHandler::split(item.substr(equals + 1), words, ",");
        if (words.empty()) words.push_back("");
        std::vector<DetailValue> values;
        for (const std::string& word : words) {
            auto choice = std::find_if(choices.begin(), choices.end(),
                                       [&](const DetailValue& v) { return choiceWord(v) == word; });
            if (choice == choices.end()) {
                std::vector<std::string> all;
                for (const DetailValue& v : choices) all.push_back(choiceWord(v));
                throw InputError{"--only " + item + ": " + name + " takes " + joined(all, ", ")};
            }
            if (std::find(values.begin(), values.end(), *choice) == values.end()) values.push_back(*choice);
        }
        kept[static_cast<size_t>(field - fields.begin())] = values;
    }
    return kept;
}

// Every combination, the first field's value changing slowest.
std::vector<std::vector<DetailValue>> combinations(const std::vector<DiversityField>& fields,
                                                   const std::vector<std::vector<DetailValue>>& kept) {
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
        if (count < 1e15) line << static_cast<unsigned long long>(count);
        else line << count;
        line << " combinations of " << joined(parts, ", ") << " are more than " << STYLE_MATRIX_MAX_COMBINATIONS
             << ": narrow them with --only " << kOnlyForm;
        throw InputError{line.str()};
    }
    std::vector<std::vector<DetailValue>> all(1);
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
    std::string detail = own;
    for (size_t f = 0; f < fields.size(); ++f)
        if (!setDetailField(detail, fields[f].name, values[f]))
            throw InputError{"cannot write " + detailChoiceText(fields[f].name, values[f]) + " into the detail text " +
                             detail + " so that the library reads it"};
    if (detail.size() >= sizeof(ModuleConfig().szDetail))
        throw InputError{"the detail text " + detail + " is longer than the " +
                         std::to_string(sizeof(ModuleConfig().szDetail) - 1) + " characters the library keeps"};
    // A later field may have disturbed an earlier one: each must still read as set.
    for (size_t f = 0; f < fields.size(); ++f) {
        std::string again = detail;
        if (!setDetailField(again, fields[f].name, values[f]) || again != detail)
            throw InputError{"the detail text " + detail + " cannot hold " + detailChoiceText(fields[f].name, values[f]) +
                             " beside the other fields' values"};
    }
    return detail;
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(static_cast<int>(cores), kMaxDefaultJobs);
}

// ---- the text table -------------------------------------------------------

char cellMark(const MatrixCell& cell) {
    static const char kMarks[] = {'+', '-', '~', '?'};
    return kMarks[static_cast<int>(cell.state)];
}

char ruleMark(int fired) { return fired > 0 ? '*' : fired == 0 ? '.' : '?'; }

void writeText(const MatrixTable& table, std::ostream& out) {
    const size_t n = table.columns.size();
    out << kCommand << "device " << table.device << ", " << n << (n == 1 ? " variant" : " variants")
        << " of " << table.fields.size() << (table.fields.size() == 1 ? " field" : " fields")
        << ", each a fresh start-up\n";
    out << "fields and the values the rules test (* the device's own):\n";
    size_t width = 0;
    for (const DiversityField& field : table.fields) width = std::max(width, field.name.size());
    for (const DiversityField& field : table.fields) {
        out << "  " << field.name << std::string(width - field.name.size(), ' ');
        for (const DetailValue& value : field.choices())
            out << ' ' << choiceWord(value) << (value == field.own ? "*" : "");
        out << '\n';
    }
    const bool own = n > 0 && table.columns[table.reference].own;
    out << "variants (compared with " << columnName(table.reference)
        << (own ? ", the device's own" : "; the device's own values are not among them") << "):\n";
    for (size_t c = 0; c < n; ++c) {
        std::vector<std::string> values;
        for (size_t f = 0; f < table.fields.size(); ++f)
            values.push_back(detailChoiceText(table.fields[f].name, table.columns[c].values[f]));
        const std::string name = columnName(c);
        out << "  " << name << std::string(4 - std::min<size_t>(4, name.size()), ' ') << ' '
            << (values.empty() ? "(no field)" : joined(values, " "))
            << (table.columns[c].error.empty() ? "" : "  [did not start: " + table.columns[c].error + "]") << '\n';
    }
    out << "legend: + present  - absent  ~ changed (listed below)  ? not known (the variant did not start)\n"
        << "        rules: * fired  . did not fire\n\n";

    size_t label = 0;
    for (const MatrixRule& rule : table.rules) label = std::max(label, ruleLabel(table, rule).size() + 2);
    for (const MatrixRow& row : table.rows) label = std::max(label, rowLabel(table, row).size() + (row.tab ? 2 : 4));
    auto line = [&](const std::string& text, const std::string& marks) {
        out << text << std::string(label > text.size() ? label - text.size() : 0, ' ') << marks << '\n';
    };
    std::ostringstream header;
    for (size_t c = 0; c < n; ++c) header << (c + 1 < 10 ? "  " : c + 1 < 100 ? " " : "") << c + 1;
    line("", header.str());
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

    bool any = false;
    for (const MatrixRow& row : table.rows) {
        // The columns of each distinct change, in column order.
        std::vector<std::pair<std::string, std::vector<std::string>>> changes;
        for (size_t c = 0; c < n; ++c) {
            if (row.cells[c].state != CellState::Changed) continue;
            const std::string what = changesText(row.cells[c]);
            auto at = std::find_if(changes.begin(), changes.end(), [&](const auto& p) { return p.first == what; });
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

std::string jsonList(const std::vector<std::string>& words) {
    std::vector<std::string> texts;
    for (const std::string& word : words) texts.push_back(jsonText(word));
    return "[" + joined(texts, ", ") + "]";
}

// {"name": "value", "from": "50", "to": "30"} (null for a missing
// attribute), or the items removed, added and changed.
std::string jsonChange(const CellChange& change) {
    std::string text = "{\"name\": " + jsonText(change.name);
    if (change.ofItems())
        return text + ", \"removed\": " + jsonList(change.removed) + ", \"added\": " + jsonList(change.added) +
               ", \"changed\": " + jsonList(change.changed) + "}";
    return text + ", \"from\": " + (change.hadFrom ? jsonText(change.from) : "null") +
           ", \"to\": " + (change.hasTo ? jsonText(change.to) : "null") + "}";
}

void writeJson(const MatrixTable& table, std::ostream& out) {
    static const char* const kStates[] = {"present", "absent", "changed", "failed"};
    out << "{\n  \"device\": " << jsonText(table.device) << ",\n  \"reference\": "
        << jsonText(table.columns.empty() ? "" : columnName(table.reference)) << ",\n  \"fields\": [";
    for (size_t f = 0; f < table.fields.size(); ++f) {
        const DiversityField& field = table.fields[f];
        std::vector<std::string> tested;
        for (const std::string& value : field.tested) tested.push_back(jsonText(value));
        out << (f ? ",\n" : "\n") << "    {\"name\": " << jsonText(field.name) << ", \"tested\": [" << joined(tested, ", ")
            << "], \"own\": " << jsonValue(field.own) << "}";
    }
    out << "\n  ],\n  \"variants\": [";
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const MatrixColumn& column = table.columns[c];
        std::vector<std::string> values;
        for (size_t f = 0; f < table.fields.size(); ++f)
            values.push_back(jsonText(table.fields[f].name) + ": " + jsonValue(column.values[f]));
        out << (c ? ",\n" : "\n") << "    {\"name\": " << jsonText(columnName(c)) << ", \"values\": {"
            << joined(values, ", ") << "}, \"detail\": " << jsonText(column.detail)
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
    out << "\n  ]\n}\n";
}

// ---- the run --------------------------------------------------------------

// Writes text as the whole file through a temporary renamed onto it.
void writeWhole(const std::string& path, const std::string& text) {
    const std::string temp = path + ".torvane-new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) {
            remove(temp.c_str());
            throw InputError{path + ": cannot write: " + strerror(errno)};
        }
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = strerror(errno);
        remove(temp.c_str());
        throw InputError{path + ": cannot write: " + reason};
    }
}

class Progress {
public:
    // `before` variants ran already, of `total`.
    Progress(bool shown, size_t before, size_t total, std::ostream& err)
        : m_shown(shown), m_before(before), m_total(total), m_err(err) {}
    ~Progress() {
        if (m_shown && m_drawn) m_err << "\r\033[K" << std::flush;
    }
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

}  // namespace

int runStyleMatrix(const StyleMatrixOptions& options, std::ostream& out, std::ostream& err) {
    MatrixTable table;
    std::vector<VariantOutcome> outcomes;
    try {
        if (options.jobs < 0) throw InputError{"--jobs: give a number of processes, 1 or more (0: one per core)"};
        if (!options.html.empty()) {
            const fs::path parent = fs::absolute(options.html).parent_path();
            if (!fs::is_directory(parent)) throw InputError{"--html " + options.html + ": no folder " + parent.string()};
            if (fs::is_directory(options.html)) throw InputError{"--html " + options.html + ": is a folder"};
        }
        std::string error, folder;
        const std::string tool = options.tool.empty() ? emudevice::executablePath() : options.tool;
        if (!emudevice::find(options.device, emudevice::executablePath(), folder, &error)) throw InputError{error};
        std::error_code code;
        folder = fs::canonical(folder, code).string();
        if (code) throw InputError{options.device + ": " + code.message()};
        std::vector<int> channels;
        if (!emudevice::check(folder, &error) || !emudevice::channels(folder, channels, &error)) throw InputError{error};
        MachineInfo info;
        SystemInfoParser::parseMachineInfo(folder + kMachineInfoFile, info);
        std::string own;
        if (!readModuleDetail(folder + kModuleConfigFile, info.getHardwareModel(), info.getHardwareCode(), own, &error))
            throw InputError{error};
        const std::string shownDetail = detailSyntaxFault(own);
        if (!shownDetail.empty()) throw InputError{folder + kModuleConfigFile + ": " + shownDetail};
        table.device = fs::path(folder).filename().string();

        // The device as it is: which diversity documents its channels read.
        const VariantOutcome reference = runVariants(tool, folder, {own}, 1, nullptr)[0];
        if (!reference.ok) throw InputError{reference.error};
        std::vector<std::string> documents;
        for (const VariantChannel& ch : reference.channels) {
            if (std::find(documents.begin(), documents.end(), ch.diversity) != documents.end()) continue;
            documents.push_back(ch.diversity);
            const std::string path = folder + ch.diversity;
            if (!fs::exists(path))
                throw InputError{"the device folder " + folder + " has no diversity document " + ch.diversity +
                                 " (channel " + std::to_string(ch.channel) + " reads it)"};
            if (!fs::is_regular_file(path)) throw InputError{path + ": cannot read: not a file"};
            if (!addDiversityFields(path, readDocument(path), own, table.fields, &error)) throw InputError{error};
        }

        const auto values = combinations(table.fields, narrowed(table.fields, options.only));
        std::vector<std::string> details;
        for (const std::vector<DetailValue>& combination : values) {
            MatrixColumn column;
            column.values = combination;
            column.detail = detailOf(own, table.fields, combination);
            column.own = true;
            for (size_t f = 0; f < table.fields.size(); ++f) column.own = column.own && combination[f] == table.fields[f].own;
            if (column.own) table.reference = table.columns.size();
            details.push_back(column.detail);
            table.columns.push_back(column);
        }

        // Every variant but the device's own, whose start-up ran already.
        std::vector<std::string> pending;
        for (size_t c = 0; c < details.size(); ++c)
            if (!(table.columns[c].own && details[c] == own)) pending.push_back(details[c]);
        Progress progress(options.progress && isatty(STDERR_FILENO), details.size() - pending.size(), details.size(),
                          err);
        const std::vector<VariantOutcome> ran =
            runVariants(tool, folder, pending, options.jobs ? options.jobs : defaultJobs(), std::ref(progress));
        for (size_t c = 0, next = 0; c < details.size(); ++c)
            outcomes.push_back(table.columns[c].own && details[c] == own ? reference : ran[next++]);
    } catch (const InputError& e) {
        return refuse(err, e.line);
    }

    fillMatrix(table, outcomes);
    try {
        if (!options.html.empty()) writeWhole(options.html, styleMatrixPage(table));
    } catch (const InputError& e) {
        return refuse(err, e.line);
    }
    if (options.json) writeJson(table, out);
    else writeText(table, out);
    for (const MatrixColumn& column : table.columns)
        if (!column.error.empty()) return kExitFailedVariant;
    return 0;
}

void addStyleMatrixCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand(
        "style-matrix", "the style of every module variant the diversity rules tell apart, side by side");
    sub->footer(
        "Finds the detail fields that the device's diversity rules test and the values\n"
        "they test, adds the device's own value of each (or its absence), and starts\n"
        "the library afresh for every combination, each in a process and a filesystem\n"
        "sandbox of its own (the device folder is never written). For each it takes\n"
        "the style that getUIStyleFile returns on every channel and prints one row per\n"
        "tab and control, one column per variant: + present, - absent, ~ changed (the\n"
        "attributes that differ from the device's own variant are listed below the\n"
        "table), and which rules fired in each variant. --html writes the same table\n"
        "as one page with the changed cells marked; --json prints the data instead.\n"
        "More than " + std::to_string(STYLE_MATRIX_MAX_COMBINATIONS) +
        " combinations are refused with the fields named: narrow them with\n"
        "--only FIELD=V,... (repeatable; values among those the field takes, (absent)\n"
        "for its absence), e.g. --only max_scheme=4 --only isInfrared=0,1.\n"
        "On a terminal a progress line shows on standard error.\n"
        "Exit status: 0 every variant started, 1 a variant did not start (its column\n"
        "says why), 2 unusable input (nothing is run or written).");
    static StyleMatrixOptions options;
    static std::string variant;
    sub->add_option("--device", options.device, "sample device: camera, lpr, dome, thermal, or a folder")
        ->capture_default_str();
    sub->add_option("--html", options.html, "also write the matrix as one page (no server needed) to this file");
    sub->add_flag("--json", options.json, "print the matrix as JSON instead of the text table");
    sub->add_option("--only", options.only, "keep only these values of a field: FIELD=V,...");
    sub->add_option("--jobs", options.jobs, "variants started at once (default: one per core, at most 8)");
    // One variant's own process, started by the command itself.
    CLI::Option* variantOption = sub->add_option("--variant", variant)->group("");
    sub->callback([variantOption]() {
        int status = 0;
        if (variantOption->count() > 0) {
            std::string folder, error;
            if (!emudevice::find(options.device, emudevice::executablePath(), folder, &error)) {
                status = refuse(std::cerr, error);
            } else {
                status = runVariant(folder, variant, std::cout, std::cerr);
            }
        } else {
            status = runStyleMatrix(options, std::cout, std::cerr);
        }
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
