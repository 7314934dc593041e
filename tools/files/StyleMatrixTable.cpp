// StyleMatrixTable: each variant's styles read into tab and control forms,
// lined up by row and compared with the reference form.
#include "files/StyleMatrixTable.h"

#include <algorithm>
#include <map>

#include <tinyxml.h>

namespace {

// Stands among the attribute names in a cell's changes when the child elements differ.
const char kItems[] = "items";

// One tab or control as a variant's style has it.
struct Form {
    // A list rather than a map, because compare reports changes in the order the attributes have
    // in the document.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string children;      // a control's child elements as printed; "" for a tab
};

// The key joins channel, tab key and, for a control, its id with newlines, so a tab and its
// controls get different keys. The name is not part of it: a renamed control stays in its row and
// shows "name" as changed.
struct Entry {
    std::string key;           // identifies the row across the columns
    MatrixRow row;             // without cells
    Form form;
};

// Only child elements are printed, so text directly inside the element does not count. Stream
// printing leaves out indentation and line breaks, which makes the results comparable as plain
// strings.
std::string print(const TiXmlElement& element) {
    std::string text;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        child->Accept(&printer);
        text += printer.Str();
    }
    return text;
}

// Tabs are read without children because their controls have rows of their own; otherwise one
// changed control would mark its tab as changed too.
Form formOf(const TiXmlElement& element, bool withChildren) {
    Form form;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) form.attributes.push_back({a->Name(), a->Value()});
    if (withChildren) form.children = print(element);
    return form;
}

std::string attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// Walks the tab depth first, adding a parent before its descendants, so entries come out in
// document order. The one seen map is passed through the whole recursion, which makes the
// numbering of repeated ids run across all depths of the tab.
void addControls(const TiXmlElement& element, int channel, const std::string& tabKey, std::map<std::string, int>& seen,
                 std::vector<Entry>& entries) {
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->Attribute("id")) {
            Entry entry;
            std::string id = child->Attribute("id");
            // Counted under the plain id, before the suffix is added: three controls with id 8000
            // become "8000", "8000#2" and "8000#3".
            const int n = ++seen[id];
            if (n > 1) id += "#" + std::to_string(n);
            entry.row.channel = channel;
            entry.row.tabKey = tabKey;
            entry.row.id = id;
            entry.row.name = attribute(*child, "name");
            entry.key = std::to_string(channel) + "\n" + tabKey + "\n" + id;
            entry.form = formOf(*child, true);
            entries.push_back(entry);
        }
        // Elements without an id get no row but are still searched, since controls may lie inside
        // them.
        addControls(*child, channel, tabKey, seen, entries);
    }
}

// The tabs and controls of one channel's style, in document order.
std::vector<Entry> entriesOf(const VariantChannel& channel) {
    std::vector<Entry> entries;
    TiXmlDocument doc;
    doc.Parse(channel.style.c_str(), 0, TIXML_ENCODING_UTF8);
    // A style that cannot be parsed yields no entries, so in a variant that did start its cells
    // stay absent rather than failed.
    if (doc.Error() || doc.RootElement() == NULL) return entries;
    int position = 0;
    for (const TiXmlElement* tab = doc.RootElement()->FirstChildElement(); tab; tab = tab->NextSiblingElement()) {
        // Counts every child of the root, with or without a key: a third child "tab" that lacks a
        // key is named "tab#3".
        ++position;
        Entry entry;
        const char* key = tab->Attribute("key");
        entry.row.channel = channel.channel;
        entry.row.tab = true;
        entry.row.tabKey = key ? key : std::string(tab->Value()) + "#" + std::to_string(position);
        entry.row.name = attribute(*tab, "name");
        entry.key = std::to_string(channel.channel) + "\n" + entry.row.tabKey;
        entry.form = formOf(*tab, false);
        entries.push_back(entry);
        // A fresh map for each tab, so the numbering of repeated ids starts again.
        std::map<std::string, int> seen;
        addControls(*tab, channel.channel, entry.row.tabKey, seen, entries);
    }
    return entries;
}

// NULL means the attribute is missing, which compare must tell from an empty value. The pointer
// refers into the form and lasts only as long as it does.
const std::string* valueOf(const Form& form, const std::string& name) {
    for (const auto& a : form.attributes)
        if (a.first == name) return &a.second;
    return NULL;
}

// Takes the reference's names first, then those only the other form has. With a=1 b=2 as reference
// and a=1 c=3 as form, the changes are b and c. A form compared with itself has none and is
// Present.
MatrixCell compare(const Form& reference, const Form& form) {
    MatrixCell cell;
    std::vector<std::string> names;
    for (const auto& a : reference.attributes) names.push_back(a.first);
    for (const auto& a : form.attributes)
        if (!valueOf(reference, a.first)) names.push_back(a.first);
    for (const std::string& name : names) {
        const std::string* was = valueOf(reference, name);
        const std::string* is = valueOf(form, name);
        if (!was || !is || *was != *is) cell.changes.push_back(name);
    }
    if (reference.children != form.children) cell.changes.push_back(kItems);
    cell.state = cell.changes.empty() ? CellState::Present : CellState::Changed;
    return cell;
}

}  // namespace

std::string columnName(size_t column) { return "c" + std::to_string(column + 1); }

namespace {

std::string channelPrefix(const MatrixTable& table, int channel) {
    return table.severalChannels ? "ch" + std::to_string(channel) + " " : "";
}

}  // namespace

std::string rowLabel(const MatrixTable& table, const MatrixRow& row) {
    return channelPrefix(table, row.channel) + (row.tab ? "tab " + row.tabKey : row.id + " " + row.name);
}

std::string ruleLabel(const MatrixTable& table, const MatrixRule& rule) {
    // Without a slash the search returns npos, and adding 1 wraps to 0, so the whole name is kept.
    const std::string document = rule.document.substr(rule.document.find_last_of('/') + 1);
    return channelPrefix(table, rule.channel) + rule.name + " (" + document + ":" + std::to_string(rule.line) + ")";
}

// Outcome c belongs to column c, so the table must already have a column for each outcome. Entries
// and rules are gathered over all columns first; cells are made only afterwards, when the full row
// order is known.
void fillMatrix(MatrixTable& table, const std::vector<VariantOutcome>& outcomes) {
    const size_t columns = outcomes.size();
    // Each column's entries by key.
    std::vector<std::map<std::string, Entry>> byKey(columns);
    std::vector<std::string> order;
    std::map<std::string, MatrixRow> rows;
    std::vector<size_t> visit;
    // The reference column is visited first so that its styles set the row order and its forms are
    // found first below.
    if (table.reference < columns) visit.push_back(table.reference);
    for (size_t c = 0; c < columns; ++c)
        if (c != table.reference) visit.push_back(c);

    table.rules.clear();
    for (size_t c = 0; c < columns; ++c) {
        const VariantOutcome& outcome = outcomes[c];
        if (!outcome.ok) table.columns[c].error = outcome.error.empty() ? "did not start" : outcome.error;
    }
    for (size_t c : visit) {
        const VariantOutcome& outcome = outcomes[c];
        if (!outcome.ok) continue;
        // A row new to the matrix goes right after the one before it here.
        long last = -1;
        for (const VariantChannel& channel : outcome.channels) {
            for (Entry& entry : entriesOf(channel)) {
                auto at = std::find(order.begin(), order.end(), entry.key);
                if (at == order.end()) {
                    // With A, B, C in place, a column holding A, X, C puts X right after A, giving
                    // A, X, B, C. A new row at the very start goes to position 0, as last is then
                    // -1.
                    at = order.insert(order.begin() + (last + 1), entry.key);
                    rows[entry.key] = entry.row;
                }
                last = at - order.begin();
                byKey[c][entry.key] = entry;
            }
        }
        // The rules of each channel's document, as the first column that ran read them.
        for (size_t ch = 0; ch < outcome.channels.size(); ++ch) {
            const VariantChannel& channel = outcome.channels[ch];
            for (size_t r = 0; r < channel.rules.size(); ++r) {
                // The same rule read by several variants must match on channel, document, line and
                // name to share one row.
                auto rule = std::find_if(table.rules.begin(), table.rules.end(), [&](const MatrixRule& m) {
                    return m.channel == channel.channel && m.document == channel.diversity && m.line == channel.rules[r].line &&
                           m.name == channel.rules[r].name;
                });
                if (rule == table.rules.end()) {
                    MatrixRule added;
                    added.channel = channel.channel;
                    added.document = channel.diversity;
                    added.line = channel.rules[r].line;
                    added.name = channel.rules[r].name;
                    // Every column starts as not known; failed ones are skipped by this loop and
                    // keep -1.
                    added.fired.assign(columns, -1);
                    table.rules.push_back(added);
                    // Adding to the vector may move its elements, so the iterator is taken again.
                    rule = table.rules.end() - 1;
                }
                rule->fired[c] = channel.rules[r].fires ? 1 : 0;
            }
        }
    }

    // Rules by channel, then document order.
    std::stable_sort(table.rules.begin(), table.rules.end(), [](const MatrixRule& a, const MatrixRule& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.line < b.line;
    });

    table.rows.clear();
    for (const std::string& key : order) {
        MatrixRow row = rows[key];
        const Form* reference = NULL;
        // Going in visit order picks the reference column's form if it has the row, else that of
        // the lowest-numbered column that does.
        for (size_t c : visit) {
            auto found = byKey[c].find(key);
            if (found != byKey[c].end()) {
                reference = &found->second.form;
                break;
            }
        }
        // Runs in column order, not visit order, because a cell's index must match its column. A
        // cell that neither branch touches keeps its default, Absent.
        for (size_t c = 0; c < columns; ++c) {
            MatrixCell cell;
            auto found = byKey[c].find(key);
            if (!outcomes[c].ok) cell.state = CellState::Failed;
            else if (found != byKey[c].end() && reference) cell = compare(*reference, found->second.form);
            row.cells.push_back(cell);
        }
        table.rows.push_back(row);
    }
    // The largest number of channels in any one outcome decides whether labels get a channel
    // prefix, so labels must be made after this call.
    int channels = 0;
    for (const VariantOutcome& outcome : outcomes)
        channels = std::max(channels, static_cast<int>(outcome.channels.size()));
    table.severalChannels = channels > 1;
}
