// StyleMatrixTable: each variant's styles read into tab and control forms,
// lined up by row and compared with the reference form.
#include "files/StyleMatrixTable.h"

#include <algorithm>
#include <map>

#include <tinyxml.h>

namespace {

// Reads the XML styles of the variants into keyed entries, then lines those entries up as the rows
// and cells of one table. fillMatrix is the way in: it reads the columns through entriesOf, the
// reference column first, settles the row order, and calls compare for each column that holds a
// row. The keys made while reading are what join a row across columns, so they have to be built
// the same way for each column. The label and text functions and sameStyleColumns read the
// finished table, so they come after fillMatrix.
const char kItems[] = "items";
const char kPosition[] = "position";
const char kNone[] = "(none)";
const char kMinus[] = "\xE2\x88\x92";     // U+2212

// One tab or control as a variant's style has it.
struct Form {
    std::vector<std::pair<std::string, std::string>> attributes;
    // A control's child elements, each by its index ("#<n>" without one),
    // as printed; none for a tab.
    std::vector<std::pair<std::string, std::string>> items;
};

// Key and parent hold their parts separated by newlines, channel first. Control 8000 on tab scheme
// of channel 1 has the parts 1, scheme, 8000 as its key and 1, scheme as its parent, which is the
// key of the tab itself.
struct Entry {
    std::string key;           // identifies the row across the columns
    std::string parent;        // identifies its siblings: its channel (a tab) or its tab (a control)
    int position = 0;
    MatrixRow row;             // without cells
    Form form;
};

// Attributes and children keep their document order: compare lists attribute changes in that
// order, and compareItems needs it to notice children that only changed places.
Form formOf(const TiXmlElement& element, bool withChildren) {
    Form form;
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) form.attributes.push_back({a->Name(), a->Value()});
    int n = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); withChildren && child; child = child->NextSiblingElement()) {
        // Counts children with an index too, so a child without one that comes third is "#3" even
        // when the first two have indexes.
        ++n;
        TiXmlPrinter printer;
        // Stream printing leaves out indentation and line breaks, so a child's text does not vary
        // with the printer's layout.
        printer.SetStreamPrinting();
        child->Accept(&printer);
        const char* index = child->Attribute("index");
        form.items.push_back({index ? index : "#" + std::to_string(n), printer.Str()});
    }
    return form;
}

std::string attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// Walks the tab's whole subtree depth first. The caller starts seen and position afresh for each
// tab, and the recursion shares them by reference, so ids and positions are numbered across
// nesting levels instead of restarting in each element.
void addControls(const TiXmlElement& element, int channel, const std::string& tabKey, std::map<std::string, int>& seen,
                 std::vector<Entry>& entries, int& position) {
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->Attribute("id")) {
            Entry entry;
            std::string id = child->Attribute("id");
            // The first 8000 in a tab stays "8000" and the second becomes "8000#2", so both keep a
            // row. The suffix goes on before the key is built, since the key must be unique within
            // the column.
            const int n = ++seen[id];
            if (n > 1) id += "#" + std::to_string(n);
            entry.row.channel = channel;
            entry.row.tabKey = tabKey;
            entry.row.id = id;
            entry.row.name = attribute(*child, "name");
            entry.key = std::to_string(channel) + "\n" + tabKey + "\n" + id;
            entry.parent = std::to_string(channel) + "\n" + tabKey;
            entry.position = ++position;
            entry.form = formOf(*child, true);
            entries.push_back(entry);
        }
        // Runs for elements with and without an id: controls inside a plain grouping element are
        // found, and a control nested in another gets its own row besides being part of the outer
        // one's items.
        addControls(*child, channel, tabKey, seen, entries, position);
    }
}

// The tabs and controls of one channel's style, in document order.
std::vector<Entry> entriesOf(const VariantChannel& channel) {
    std::vector<Entry> entries;
    TiXmlDocument doc;
    doc.Parse(channel.style.c_str(), 0, TIXML_ENCODING_UTF8);
    // A style that does not parse, or has no root, gives no entries. Its column did run, so
    // fillMatrix leaves its cells Absent, not Failed.
    if (doc.Error() || doc.RootElement() == NULL) return entries;
    int position = 0;
    // A second tab of a key is a row of its own: the merge changes only the first.
    std::map<std::string, int> keys;
    for (const TiXmlElement* tab = doc.RootElement()->FirstChildElement(); tab; tab = tab->NextSiblingElement()) {
        // Counts tabs without a key as well, so the position in a keyless tab's name is its place
        // among all children of the root.
        ++position;
        Entry entry;
        const char* key = tab->Attribute("key");
        const int n = key ? ++keys[key] : 1;
        entry.row.channel = channel.channel;
        entry.row.tab = true;
        entry.row.tabKey = key ? key + (n > 1 ? "#" + std::to_string(n) : std::string())
                               : std::string(tab->Value()) + "#" + std::to_string(position);
        entry.row.name = attribute(*tab, "name");
        entry.key = std::to_string(channel.channel) + "\n" + entry.row.tabKey;
        entry.parent = std::to_string(channel.channel);
        entry.position = position;
        // Children are left out here because they become control rows; otherwise one changed
        // control would mark its tab as changed too.
        entry.form = formOf(*tab, false);
        entries.push_back(entry);
        std::map<std::string, int> seen;
        int controls = 0;
        addControls(*tab, channel.channel, entry.row.tabKey, seen, entries, controls);
    }
    return entries;
}

typedef std::vector<std::pair<std::string, std::string>> Pairs;

const std::string* valueOf(const Pairs& pairs, const std::string& name) {
    for (const auto& a : pairs)
        if (a.first == name) return &a.second;
    return NULL;
}

void compareItems(const Form& reference, const Form& form, std::vector<CellChange>& changes) {
    // Pair by pair and in order, so the same items in another order count as different. They then
    // pass both loops below without filling a list, and the change is still added; changeText
    // prints it as "items reordered".
    if (reference.items == form.items) return;
    CellChange items;
    items.name = kItems;
    for (const auto& item : reference.items) {
        const std::string* now = valueOf(form.items, item.first);
        if (!now) items.removed.push_back(item.first);
        else if (*now != item.second) items.changed.push_back(item.first);
    }
    for (const auto& item : form.items)
        if (!valueOf(reference.items, item.first)) items.added.push_back(item.first);
    changes.push_back(items);
}

MatrixCell compare(const Entry& reference, const Entry& entry, bool moved) {
    MatrixCell cell;
    const Form& was = reference.form;
    const Form& is = entry.form;
    std::vector<std::string> names;
    // The reference's names come first and only the new ones follow, so an attribute both forms
    // have is listed once and the changes come out in a fixed order.
    for (const auto& a : was.attributes) names.push_back(a.first);
    for (const auto& a : is.attributes)
        if (!valueOf(was.attributes, a.first)) names.push_back(a.first);
    for (const std::string& name : names) {
        const std::string* from = valueOf(was.attributes, name);
        const std::string* to = valueOf(is.attributes, name);
        // Only an attribute present on both sides with one value is skipped. One that is missing
        // here and empty there is still a change, which hadFrom and hasTo tell apart from an empty
        // value.
        if (from && to && *from == *to) continue;
        CellChange change;
        change.name = name;
        change.hadFrom = from != NULL;
        change.hasTo = to != NULL;
        change.from = from ? *from : "";
        change.to = to ? *to : "";
        cell.changes.push_back(change);
    }
    compareItems(was, is, cell.changes);
    if (moved) {
        CellChange change;
        change.name = kPosition;
        // These are the full positions among all siblings, while the decision that the row moved
        // comes from rankAmong, which counts shared rows only.
        change.from = std::to_string(reference.position);
        change.to = std::to_string(entry.position);
        cell.changes.push_back(change);
    }
    cell.position = entry.position;
    cell.state = cell.changes.empty() ? CellState::Present : CellState::Changed;
    return cell;
}

// The rank of `key` among the rows of `order` (one column's keys of one
// parent, in document order) that `other` holds as well.
int rankAmong(const std::vector<std::string>& order, const std::map<std::string, Entry>& other, const std::string& key) {
    // Counting shared rows only keeps an added or dropped neighbour from marking the rows after it
    // as moved. With A, B, C in the reference and B, C here, C has position 3 there and 2 here,
    // yet its rank is 1 in both, as A is not counted.
    int rank = 0;
    for (const std::string& k : order) {
        if (k == key) return rank;
        if (other.count(k)) ++rank;
    }
    return -1;
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    // The separator depends on the text so far being non-empty, not on the word's index, so empty
    // words at the start add no separator.
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

}  // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be visible in this file only.
const char kChangeArrow[] = "\xE2\x86\x92";   // U+2192

bool CellChange::ofItems() const { return name == kItems; }

std::string columnName(size_t column) { return "c" + std::to_string(column + 1); }

std::string changeText(const CellChange& change) {
    if (change.ofItems()) {
        std::vector<std::string> parts;
        for (const std::string& item : change.removed) parts.push_back(kMinus + item);
        for (const std::string& item : change.added) parts.push_back("+" + item);
        for (const std::string& item : change.changed) parts.push_back("~" + item);
        // Removed items come first, then added, then changed, so equal changes give equal text.
        // sameStyleColumns depends on that when it compares cells by their text.
        return change.name + " " + (parts.empty() ? std::string("reordered") : joined(parts, ","));
    }
    return change.name + " " + (change.hadFrom ? change.from : kNone) + kChangeArrow + (change.hasTo ? change.to : kNone);
}

std::string changesText(const MatrixCell& cell) {
    std::vector<std::string> texts;
    for (const CellChange& change : cell.changes) texts.push_back(changeText(change));
    return joined(texts, ", ");
}

std::vector<size_t> sameStyleColumns(const MatrixTable& table) {
    std::vector<size_t> first(table.columns.size());
    for (size_t c = 0; c < first.size(); ++c) {
        // Each column starts as its own first. The loop below ends as soon as an earlier match
        // replaces this, so the earliest match wins.
        first[c] = c;
        // A variant that did not start has no style to share.
        for (size_t e = 0; e < c && first[c] == c && table.columns[c].error.empty(); ++e) {
            // Only columns that stand for themselves are candidates. If c1, c2 and c3 are alike,
            // the result is 0, 0, 0: c3 is matched with c1 and never with c2, so no chain has to
            // be followed.
            bool same = first[e] == e && table.columns[e].error.empty();
            for (size_t r = 0; same && r < table.rows.size(); ++r) {
                const MatrixCell& a = table.rows[r].cells[c];
                const MatrixCell& b = table.rows[r].cells[e];
                // Both cells are measured against the same reference form of the row, so equal
                // state and equal change text stand for equal styles. The state is needed too, as
                // Present and Absent both have an empty text.
                same = a.state == b.state && changesText(a) == changesText(b);
            }
            if (same) first[c] = e;
        }
    }
    return first;
}

namespace {

std::string channelPrefix(const MatrixTable& table, int channel) {
    return table.severalChannels ? "ch" + std::to_string(channel) + " " : "";
}

}  // namespace

std::string rowLabel(const MatrixTable& table, const MatrixRow& row) {
    return channelPrefix(table, row.channel) + (row.tab ? "tab " + row.tabKey : row.id + " " + row.name);
}

std::string ruleLabel(const MatrixTable& table, const MatrixRule& rule) {
    // Without a slash find_last_of returns npos, and adding 1 wraps to 0, so the whole path is
    // kept.
    const std::string document = rule.document.substr(rule.document.find_last_of('/') + 1);
    return channelPrefix(table, rule.channel) + rule.name + " (" + document + ":" + std::to_string(rule.line) + ")";
}

// Works in two passes: the first collects entries, row order and rules from all columns, the
// second builds the cells. They cannot be merged, because a later column may still insert rows.
// table.columns must already hold an entry for each outcome, and table.reference must be set.
void fillMatrix(MatrixTable& table, const std::vector<VariantOutcome>& outcomes) {
    const size_t columns = outcomes.size();
    // Each column's entries by key.
    std::vector<std::map<std::string, Entry>> byKey(columns);
    // Each column's row keys by parent, in document order.
    std::vector<std::map<std::string, std::vector<std::string>>> siblings(columns);
    std::vector<std::string> order;
    std::map<std::string, MatrixRow> rows;
    std::vector<size_t> visit;
    // The reference column is visited first, so its document order is the base that other columns
    // insert into, and its form is the first one found for a row. A reference out of range is
    // skipped, and the columns then go by index.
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
                    // With the order A, C and a column holding A, B, C, last is 0 after A, so B
                    // goes in at 1 and C is then found at 2. While last is -1 a new row goes to
                    // the front.
                    at = order.insert(order.begin() + (last + 1), entry.key);
                    // The label data comes from the first visited column that has the row, the
                    // same column that supplies its reference form below.
                    rows[entry.key] = entry.row;
                }
                last = at - order.begin();
                siblings[c][entry.parent].push_back(entry.key);
                byKey[c][entry.key] = entry;
            }
        }
        // The rules of each channel's document, as the first column that ran read them.
        for (size_t ch = 0; ch < outcome.channels.size(); ++ch) {
            const VariantChannel& channel = outcome.channels[ch];
            for (size_t r = 0; r < channel.rules.size(); ++r) {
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
                    // Starts as not known for every column, and each column that ran and has the
                    // rule overwrites its own slot; a failed column stays at -1.
                    added.fired.assign(columns, -1);
                    table.rules.push_back(added);
                    // push_back may move the vector's storage, so the iterator is taken again
                    // before it is used.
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
        const Entry* reference = NULL;
        size_t home = 0;
        // Takes the first holder in visit order, which is the reference column whenever it has the
        // row. In that home column the entry is compared with itself and comes out Present.
        for (size_t c : visit) {
            auto found = byKey[c].find(key);
            if (found != byKey[c].end()) {
                reference = &found->second;
                home = c;
                break;
            }
        }
        for (size_t c = 0; c < columns; ++c) {
            // Starts as Absent with position 0 and stays so when the column ran but lacks the row.
            MatrixCell cell;
            auto found = byKey[c].find(key);
            if (!outcomes[c].ok) {
                cell.state = CellState::Failed;
            } else if (found != byKey[c].end() && reference) {
                const std::string& parent = found->second.parent;
                // Each side is ranked in its own order and filtered by the other side's keys, so
                // both ranks count the same set of rows.
                const bool moved = rankAmong(siblings[c][parent], byKey[home], key) !=
                                   rankAmong(siblings[home][parent], byKey[c], key);
                cell = compare(*reference, found->second, moved);
            }
            row.cells.push_back(cell);
        }
        table.rows.push_back(row);
    }
    int channels = 0;
    for (const VariantOutcome& outcome : outcomes)
        channels = std::max(channels, static_cast<int>(outcome.channels.size()));
    // Depends on how many channels one outcome has, not on their numbers: a single channel 2 gets
    // no "ch2 " prefix in the labels.
    table.severalChannels = channels > 1;
}
