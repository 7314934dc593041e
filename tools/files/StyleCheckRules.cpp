// StyleCheckRules: the diversity rules replayed one at a time through the
// library's merge, then the merged and adjusted document and its factory
// order checked element by element.
#include "files/StyleCheckRules.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include <tinyxml.h>

#include "common/KeyNames.h"
#include "common/Utf8Text.h"
#include "config/DnaStyle.h"
#include "config/FactoryDefaults.h"
#include "config/StyleMerge.h"
#include "controller/DailyWindow.h"
#include "controller/SensorKeys.h"
#include "files/DiversityFields.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

// Attribute that carries "<file index>:<line>" of an element through the
// merge and the adjustment.
const char kOrigin[] = "torvane-origin";
// These numbers are written into the origin attribute by annotate and read back by locate, and
// addAt takes them as its file argument.
enum { kStyleFile = 0, kDiversityFile = 1 };

// Compared with strcmp, so the spelling must match exactly: "delete" is not an operation.
const char* const kOperations[] = {"Modify", "AddAfter", "Delete"};
const char kDelete[] = "Delete";

// Room for every element a test or a user could write; anything above the
// controller's capacity is reported, not dropped.
const u32 kFactoryProbeCapacity = 65536;

// The key the factory order must hold at each position of the daily window.
struct WindowField {
    // Index into the factory order, counted from zero.
    u32 position;
    u32 key;
};
// The order of the rows is also the order in which checkFactoryOrder lists the keys held and the
// keys needed.
const WindowField kWindowFields[] = {
    {WINDOW_START_HOUR_POS, KEY_SCHEME_START_HOUR},
    {WINDOW_START_MIN_POS, KEY_SCHEME_START_MIN},
    {WINDOW_END_HOUR_POS, KEY_SCHEME_END_HOUR},
    {WINDOW_END_MIN_POS, KEY_SCHEME_END_MIN},
};

// A probe that tells whether a rule's conditions hold for the detail text:
// the rule's conditions with one operation that deletes the only tab.
const char kProbeStyle[] = "<probe><tab key=\"torvane-probe\"/></probe>";
// Must be the key that kProbeStyle gives its tab. If the two differed, ruleApplies would never
// find the tab after a merge and would take each rule as applying.
const char kProbeTab[] = "torvane-probe";

class Checker {
public:
    explicit Checker(const StyleInputs& inputs) : m_inputs(inputs) {
        memset(&m_config, 0, sizeof(m_config));
        // The struct was filled with zeros and the last byte is never written, so the text stays
        // terminated. A detail text longer than the field is cut to fit.
        strncpy(m_config.szDetail, inputs.detail.c_str(), sizeof(m_config.szDetail) - 1);
    }

    StyleResult run();
    std::vector<RuleFiring> rulesFired(const TiXmlDocument& diversity);

private:
    // For elements that carry an origin attribute. Rules and operations carry none, so their
    // findings go through addAt with the row of the parsed diversity document.
    void add(const TiXmlElement* element, Severity severity, const std::string& message);
    void addAt(int file, int line, Severity severity, const std::string& message);
    Finding locate(const TiXmlElement* element) const;

    std::string merge(const std::string& style, const std::string& diversity);
    std::string adjust(const std::string& merged);
    std::string ruleWith(const TiXmlElement* rule, const TiXmlElement& op);
    bool ruleApplies(const TiXmlElement* rule);
    std::string firstAt(const TiXmlElement* first, const TiXmlElement* element) const;
    void checkRules(std::string state, const TiXmlDocument& diversity, const std::set<std::string>& tabs);
    void checkConditions(const TiXmlElement* rule, const std::string& ruleName, const std::vector<DiversityField>& fields);
    void checkOperation(const TiXmlElement* rule, const TiXmlElement* op, bool applies,
                        const std::set<std::string>& current, const std::set<std::string>& known,
                        const std::map<std::string, std::string>& removed);
    void checkTabKeys(const std::string& state);
    void checkElements(const TiXmlElement* element);
    void checkFactoryOrder(const std::vector<const TiXmlElement*>& qualifying);
    void readListedCommands();
    void checkMerged(const std::string& merged);
    std::vector<KeyVal> factorySet(const std::string& merged);

    const StyleInputs& m_inputs;
    ModuleConfig m_config;
    std::set<u32> m_listed;
    std::vector<Finding> m_findings;
    std::set<std::string> m_sameKeyTabs;   // origins of the tabs found again under a key already warned of
};

// Printing lays the text out anew, so rows in a reprinted document no longer match the source.
// That is why elements carry their origin as an attribute.
std::string print(const TiXmlNode& node) {
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// The callers don't look at the result but go by whether the document has a root element.
bool parse(TiXmlDocument& doc, const std::string& text) {
    doc.Parse(text.c_str(), 0, TIXML_ENCODING_UTF8);
    return !doc.Error();
}

void annotate(TiXmlElement* element, int file) {
    element->SetAttribute(kOrigin, std::to_string(file) + ":" + std::to_string(element->Row()));
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        annotate(child, file);
}

// Keys of the root's child elements: the tabs an operation can address.
std::set<std::string> tabKeys(const std::string& style) {
    // Tabs without a key are left out, and a key used twice counts once. A text without a root
    // element gives an empty set.
    std::set<std::string> keys;
    TiXmlDocument doc;
    parse(doc, style);
    if (doc.RootElement() == NULL) return keys;
    for (const TiXmlElement* tab = doc.RootElement()->FirstChildElement(); tab; tab = tab->NextSiblingElement())
        if (tab->Attribute("key")) keys.insert(tab->Attribute("key"));
    return keys;
}

bool isOperation(const char* name) {
    for (const char* op : kOperations)
        if (strcmp(op, name) == 0) return true;
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Digits only and at least one: "34" passes, while "", "-1" and "12a" do not. This is tested
// before strtoul, which would quietly read "12a" as 12.
bool isNumber(const char* text) {
    return *text != '\0' && strspn(text, "0123456789") == strlen(text);
}

}  // namespace

const char* severityName(Severity severity) {
    static const char* const kSeverity[] = {"error", "warning", "note"};
    return kSeverity[static_cast<int>(severity)];
}

std::string formatFinding(const Finding& finding) {
    return finding.file + ":" + std::to_string(finding.line) + ": " + severityName(finding.severity) + ": " +
           finding.message;
}

// For findings whose place is known directly. Any file number other than kStyleFile means the
// diversity document.
void Checker::addAt(int file, int line, Severity severity, const std::string& message) {
    const std::string& path = file == kStyleFile ? m_inputs.stylePath : m_inputs.diversityPath;
    m_findings.push_back({path, line, severity, message});
}

// The document and line an element came from; line 0 of the style for an
// element without origin.
Finding Checker::locate(const TiXmlElement* element) const {
    // These defaults also serve a null element, which checkFactoryOrder passes when there is no
    // element to blame.
    int file = kStyleFile, line = 0;
    const char* origin = element ? element->Attribute(kOrigin) : NULL;
    if (origin) sscanf(origin, "%d:%d", &file, &line);
    return {file == kStyleFile ? m_inputs.stylePath : m_inputs.diversityPath, line, Severity::Note, ""};
}

// locate supplies only the file and line; the severity and message it fills in are placeholders
// replaced here.
void Checker::add(const TiXmlElement* element, Severity severity, const std::string& message) {
    Finding finding = locate(element);
    finding.severity = severity;
    finding.message = message;
    m_findings.push_back(finding);
}

// "line 15", or "<file>:15" when the first element is in the other file.
std::string Checker::firstAt(const TiXmlElement* first, const TiXmlElement* element) const {
    const Finding at = locate(first);
    return at.file == locate(element).file ? "line " + std::to_string(at.line) : at.file + ":" + std::to_string(at.line);
}

// Each merge works on fresh copies, so the callers' texts stay as they are. mergeStyle gets the
// address of the style pointer and may put another buffer there, so the copy comes from strdup and
// whatever the pointer holds afterwards is released with free. A null pointer afterwards counts as
// an empty document.
std::string Checker::merge(const std::string& style, const std::string& diversity) {
    char* szStyle = strdup(style.c_str());
    std::vector<char> szDiversity(diversity.begin(), diversity.end());
    szDiversity.push_back('\0');
    mergeStyle(&m_config, &szStyle, szDiversity.data());
    std::string merged = szStyle ? szStyle : "";
    free(szStyle);
    return merged;
}

// Takes a merged document and adjusts it for this camera through the library's own code, so the
// checks see what a user of the library would get.
std::string Checker::adjust(const std::string& merged) {
    std::string adjusted;
    getDnaStyle(m_inputs.camera, merged.c_str(), adjusted, m_inputs.showWdr);
    return adjusted;
}

// The rule's conditions with the one operation op, as a diversity text.
std::string Checker::ruleWith(const TiXmlElement* rule, const TiXmlElement& op) {
    // The copy takes the name and the attributes, which are the conditions, but none of the rule's
    // own operations. InsertEndChild clones op, so op may be a local variable, as it is in
    // ruleApplies.
    TiXmlElement copy(rule->Value());
    for (const TiXmlAttribute* a = rule->FirstAttribute(); a; a = a->Next())
        copy.SetAttribute(a->Name(), a->Value());
    copy.InsertEndChild(op);
    return print(copy);
}

// Lets the library decide instead of comparing values here. The rule's conditions are merged into
// kProbeStyle with a Delete of its only tab: if the tab is gone afterwards, the conditions held.
// The rule's own operations play no part, so a rule without any can be tested too.
bool Checker::ruleApplies(const TiXmlElement* rule) {
    TiXmlElement op(kDelete);
    op.SetAttribute("tab_key", kProbeTab);
    return tabKeys(merge(kProbeStyle, ruleWith(rule, op))).count(kProbeTab) == 0;
}

void Checker::checkOperation(const TiXmlElement* rule, const TiXmlElement* op, bool applies,
                             const std::set<std::string>& current, const std::set<std::string>& known,
                             const std::map<std::string, std::string>& removed) {
    const int line = op->Row();
    const std::string name = op->Value();
    if (!isOperation(op->Value())) {
        addAt(kDiversityFile, line, Severity::Error,
              "operation <" + name + "> of rule <" + rule->Value() +
                  "> is none of Modify, AddAfter, Delete: it does nothing");
        return;
    }
    const char* tab = op->Attribute("tab_key");
    if (tab == NULL) {
        addAt(kDiversityFile, line, Severity::Error, "<" + name + "> has no tab_key: it does nothing");
        return;
    }
    if (name != kDelete && op->FirstChildElement() == NULL)
        addAt(kDiversityFile, line, Severity::Error,
              "<" + name + "> of tab " + quoted(tab) + " has no new tab: it does nothing");
    // The merge passes over an operation on a tab that an earlier one removed.
    const auto gone = removed.find(tab);
    if (applies && current.count(tab) == 0 && gone != removed.end())
        addAt(kDiversityFile, line, Severity::Warning,
              "tab_key " + quoted(tab) + " names the tab that " + gone->second + " removed: this operation does nothing");
    else if (applies && current.count(tab) == 0)
        addAt(kDiversityFile, line, Severity::Error,
              "tab_key " + quoted(tab) + " names no tab of the style as the rules before leave it");
    else if (!applies && known.count(tab) == 0)
        addAt(kDiversityFile, line, Severity::Error,
              "tab_key " + quoted(tab) + " names no tab of the style or of any rule");
}

// The rules in document order, each merged on its own into the style as the
// rules before it left it, so every operation is checked against the tabs it
// will really meet.
void Checker::checkRules(std::string state, const TiXmlDocument& diversity,
                         const std::set<std::string>& known) {
    const TiXmlElement* rule = diversity.RootElement();
    if (rule == NULL) addAt(kDiversityFile, 1, Severity::Warning, "the diversity document has no rule");
    // Each tab key an applying operation removed, with what removed it.
    std::map<std::string, std::string> removed;
    checkTabKeys(state);
    // The fields the rules test, read as the merge reads them.
    std::vector<DiversityField> fields;
    addDiversityFields(m_inputs.diversityPath, m_inputs.diversityText, m_config.szDetail, fields, NULL);
    for (; rule; rule = rule->NextSiblingElement()) {
        const std::string name = std::string("rule <") + rule->Value() + ">";
        checkConditions(rule, name, fields);
        bool named = false;
        std::string fields;
        for (const TiXmlAttribute* a = rule->FirstAttribute(); a; a = a->Next()) {
            char value[DETAIL_VALUE_LEN];
            memset(value, 0, sizeof(value));
            if (0 == getDetailFieldToStr(m_config.szDetail, a->Name(), value)) named = true;
            fields += (fields.empty() ? "" : ", ") + std::string(a->Name());
        }
        if (rule->FirstAttribute() == NULL)
            addAt(kDiversityFile, rule->Row(), Severity::Warning, name + " has no condition: it never applies");
        else if (!named)
            addAt(kDiversityFile, rule->Row(), Severity::Note,
                  name + " names no field of the detail text (" + fields + "): it does not apply to this module");
        if (rule->FirstChildElement() == NULL)
            addAt(kDiversityFile, rule->Row(), Severity::Warning, name + " has no operation");

        // An applying rule's operations are merged one at a time, so each
        // meets the tabs the operations before it left.
        const bool applies = named && ruleApplies(rule);
        for (const TiXmlElement* op = rule->FirstChildElement(); op; op = op->NextSiblingElement()) {
            const std::set<std::string> before = tabKeys(state);
            checkOperation(rule, op, applies, before, known, removed);
            if (applies) {
                state = merge(state, ruleWith(rule, *op));
                const std::set<std::string> after = tabKeys(state);
                for (const std::string& key : before)
                    if (after.count(key) == 0)
                        removed[key] = "<" + std::string(op->Value()) + "> of rule <" + rule->Value() + "> at line " +
                                       std::to_string(op->Row());
                checkTabKeys(state);
            } else if (op->FirstChildElement()) {
                // The merged document shows an applying rule's new tab;
                // another module's is checked as it stands.
                checkElements(op->FirstChildElement());
            }
        }
    }
}

// A condition is looked up as plain text in the detail text: a name found
// inside a longer field name (num inside sensor_num) reads that field's
// value. DiversityFields tells which conditions do: those it names among a
// field's aliases.
void Checker::checkConditions(const TiXmlElement* rule, const std::string& ruleName,
                              const std::vector<DiversityField>& fields) {
    for (const TiXmlAttribute* a = rule->FirstAttribute(); a; a = a->Next()) {
        const std::string name = a->Name();
        auto host = std::find_if(fields.begin(), fields.end(), [&](const DiversityField& f) {
            return std::find(f.aliases.begin(), f.aliases.end(), name) != f.aliases.end();
        });
        if (host == fields.end()) continue;
        const DetailLookup found = lookUpDetailField(m_config.szDetail, name);
        addAt(kDiversityFile, rule->Row(), Severity::Warning,
              "condition " + name + " of " + ruleName +
                  (found.found ? " is found inside " + found.group + " of the detail text: the library reads " +
                                     quoted(found.value) + " for it, not a field " + name + " of its own"
                               : " lies inside the field name " + host->name + ", which the rules test too: on a "
                                 "module whose detail text holds " + host->name + " first, the library reads its "
                                 "value for " + name));
    }
}

// A rule's operation changes the first tab of its key only: a second tab of
// the same key, in the style or put there by a rule, is warned of once.
void Checker::checkTabKeys(const std::string& state) {
    TiXmlDocument doc;
    parse(doc, state);
    if (doc.RootElement() == NULL) return;
    std::map<std::string, const TiXmlElement*> firstOf;
    for (const TiXmlElement* tab = doc.RootElement()->FirstChildElement(); tab; tab = tab->NextSiblingElement()) {
        const char* key = tab->Attribute("key");
        if (key == NULL) continue;
        auto seen = firstOf.find(key);
        if (seen == firstOf.end()) {
            firstOf[key] = tab;
            continue;
        }
        const char* origin = tab->Attribute(kOrigin);
        if (!m_sameKeyTabs.insert(origin ? origin : "").second) continue;
        add(tab, Severity::Warning,
            "a second tab with key " + quoted(key) + " (first at " + firstAt(seen->second, tab) +
                "): rules change only the first tab of a key");
    }
}

// Checks one element and then its children, so calling it on a root element covers the whole
// document. Elements with neither id nor value, such as plain groups, are only walked through.
void Checker::checkElements(const TiXmlElement* element) {
    const char* id = element->Attribute("id");
    const char* value = element->Attribute("value");
    if (value && !id) add(element, Severity::Error, "value " + quoted(value) + " without id: nothing reads it");
    if (id) {
        const std::string ids = id;
        if (!isNumber(id)) {
            add(element, Severity::Error, "id " + quoted(ids) + " is not a key number");
        } else if (findKey(static_cast<u32>(strtoul(id, NULL, 10))) == NULL) {
            add(element, Severity::Error, "id " + ids + " is not a key of the key table");
        }
        // A button has no setting to store, so it is the one kind of control that may lack a
        // value.
        const char* type = element->Attribute("type");
        if (!value && !(type && strcmp(type, "button") == 0))
            add(element, Severity::Warning,
                "id " + ids + " has no value: the control is left out of the factory set and the schemes");
        // An id that is not a number is never looked up, since strtoul could turn it into the
        // number of some listed command.
        const bool listed = isNumber(id) && m_listed.count(static_cast<u32>(strtoul(id, NULL, 10))) > 0;
        // Any child element of an element with an id is taken as a combo item, whatever its name.
        for (const TiXmlElement* item = element->FirstChildElement(); item; item = item->NextSiblingElement()) {
            if (item->Attribute("index")) continue;
            if (listed)
                add(item, Severity::Error, "combo item of id " + ids +
                                               " has no index: the adjustment to the ISP's values stops here");
            else
                add(item, Severity::Warning, "combo item of id " + ids +
                                                 " has no index: the adjustment would stop here once the ISP lists " + ids);
        }
    }
    // Goes into the combo items as well, so an id or a value on an item is checked like any other.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        checkElements(child);
}

void Checker::checkFactoryOrder(const std::vector<const TiXmlElement*>& qualifying) {
    std::map<std::string, const TiXmlElement*> firstOf;
    for (const TiXmlElement* element : qualifying) {
        const std::string id = element->Attribute("id");
        auto seen = firstOf.find(id);
        if (seen == firstOf.end()) {
            firstOf[id] = element;
            continue;
        }
        add(element, Severity::Error, "duplicate id " + id + " (first at " + firstAt(seen->second, element) + ")");
    }

    if (qualifying.size() > FCT_KEYVAL_CAPACITY_DEFAULT) {
        const TiXmlElement* dropped = qualifying[FCT_KEYVAL_CAPACITY_DEFAULT];
        add(dropped, Severity::Error,
            std::to_string(qualifying.size()) + " elements with id and value, a restarted controller holds " +
                std::to_string(FCT_KEYVAL_CAPACITY_DEFAULT) + ": id " + dropped->Attribute("id") +
                " and the " + std::to_string(qualifying.size() - FCT_KEYVAL_CAPACITY_DEFAULT - 1) +
                " after it are dropped");
    }

    std::string held, needed;
    const TiXmlElement* misplaced = NULL;
    for (const WindowField& field : kWindowFields) {
        const bool present = field.position < qualifying.size();
        const std::string key = present ? qualifying[field.position]->Attribute("id") : "nothing";
        held += (held.empty() ? "" : ", ") + key;
        needed += (needed.empty() ? "" : ", ") + std::to_string(field.key);
        if (misplaced == NULL && key != std::to_string(field.key))
            misplaced = present ? qualifying[field.position] : (qualifying.empty() ? NULL : qualifying.back());
    }
    if (held != needed)
        add(misplaced, Severity::Error, "positions 1 to 4 of the factory order hold " + held +
                                            ": the daily window reads " + needed + " there");
}

// The commands the ISP lists for this camera: their combo items are filtered.
void Checker::readListedCommands() {
    ia_dynamic_params_cmds_st list;
    memset(&list, 0, sizeof(list));
    // The ISP counts channels from zero. If the call fails, the list stays empty and the check
    // goes on.
    if (0 != ia_ioctrl_v2(m_inputs.camera - 1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, &list)) return;
    // Bounded by the array's size as well as by the reported count, so a count that is too large
    // cannot lead past the array.
    for (u32 i = 0; i < list.cmd_cnt && i < IA_DYNAMIC_CMDS_MAX; ++i) m_listed.insert(list.cmd_list[i]);
}

// The merged document adjusted to the ISP, element by element, and the
// factory order the library derives from it.
// The factory set getFctData derives from the merged document, with room to
// see what a restarted controller would drop.
std::vector<KeyVal> Checker::factorySet(const std::string& merged) {
    // The room is far above a controller's capacity, so surplus entries show up in the count
    // instead of being cut off. The vector is shrunk afterwards to the count getFctData reports.
    std::vector<KeyVal> factory(kFactoryProbeCapacity);
    u32 count = 0;
    // A copy with its own terminator, because getFctData is given a writable buffer.
    std::vector<char> szMerged(merged.begin(), merged.end());
    szMerged.push_back('\0');
    getFctData(m_inputs.camera, szMerged.data(), factory.data(), &count, m_inputs.showWdr, kFactoryProbeCapacity);
    factory.resize(count);
    return factory;
}

// Gets the factory order in two ways, as keys from the library and as elements from the adjusted
// document. Only the elements know their lines, and only the library's list is authoritative, so
// the order is checked when both agree.
void Checker::checkMerged(const std::string& merged) {
    const std::vector<KeyVal> factory = factorySet(merged);

    TiXmlDocument adjusted;
    parse(adjusted, adjust(merged));
    std::vector<const TiXmlElement*> qualifying;
    if (adjusted.RootElement()) {
        checkElements(adjusted.RootElement());
        // The factory set's walk, an element before its children, to locate
        // each entry; checked against the library's own list below.
        std::function<void(const TiXmlElement*)> walk = [&](const TiXmlElement* e) {
            if (e->Attribute("id") && e->Attribute("value")) qualifying.push_back(e);
            for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) walk(c);
        };
        walk(adjusted.RootElement());
    }
    // The sizes are compared first, which keeps the index within both lists in the loop below; the
    // loop then stops at the first key that differs.
    bool agrees = qualifying.size() == factory.size();
    for (size_t i = 0; agrees && i < factory.size(); ++i)
        agrees = static_cast<u32>(atoi(qualifying[i]->Attribute("id"))) == factory[i].key;
    // If the lists differ, a position can't be traced to an element, so duplicates, capacity and
    // window would be reported at wrong lines. One error replaces those checks.
    if (agrees)
        checkFactoryOrder(qualifying);
    else
        addAt(kStyleFile, 0, Severity::Error,
              "the factory set the library derived (" + std::to_string(factory.size()) +
                  " keys) differs from the document's elements with id and value (" +
                  std::to_string(qualifying.size()) + "): the factory order is not checked");
}

StyleResult Checker::run() {
    readListedCommands();
    TiXmlDocument style, diversity;
    parse(style, m_inputs.styleText);
    parse(diversity, m_inputs.diversityText);
    if (style.RootElement()) annotate(style.RootElement(), kStyleFile);
    // Tabs an operation of any module may address: the style's and the new tabs'.
    std::set<std::string> known = tabKeys(m_inputs.styleText);
    for (TiXmlElement* rule = diversity.RootElement(); rule; rule = rule->NextSiblingElement()) {
        for (TiXmlElement* op = rule->FirstChildElement(); op; op = op->NextSiblingElement()) {
            for (TiXmlElement* tab = op->FirstChildElement(); tab; tab = tab->NextSiblingElement())
                annotate(tab, kDiversityFile);
            const TiXmlElement* tab = op->FirstChildElement();
            if (tab && tab->Attribute("key")) known.insert(tab->Attribute("key"));
        }
    }
    const std::string annotatedStyle = print(style);

    Finding bytes;
    if (nonUtf8Finding(m_inputs.stylePath, m_inputs.styleText, bytes)) m_findings.push_back(bytes);
    if (nonUtf8Finding(m_inputs.diversityPath, m_inputs.diversityText, bytes)) m_findings.push_back(bytes);

    const bool savedBeaway = getshowBeawayFalg();
    setshowBeawayFalg(m_inputs.showBeaway);
    checkRules(annotatedStyle, diversity, known);
    checkMerged(merge(annotatedStyle, print(diversity)));
    StyleResult result;
    // What the library makes of the documents as given, without origins.
    const std::string merged = merge(m_inputs.styleText, m_inputs.diversityText);
    result.adjusted = adjust(merged);
    result.factory = factorySet(merged);
    setshowBeawayFalg(savedBeaway);

    // Style findings first, each file in line order.
    const std::string& stylePath = m_inputs.stylePath;
    std::stable_sort(m_findings.begin(), m_findings.end(), [&stylePath](const Finding& a, const Finding& b) {
        const bool aStyle = a.file == stylePath, bStyle = b.file == stylePath;
        return aStyle != bStyle ? aStyle : a.line < b.line;
    });
    result.findings = m_findings;
    return result;
}

// Each rule is tried against the probe by itself, so the result depends on its conditions and the
// detail text and not on the rules before it.
std::vector<RuleFiring> Checker::rulesFired(const TiXmlDocument& diversity) {
    std::vector<RuleFiring> rules;
    for (const TiXmlElement* rule = diversity.RootElement(); rule; rule = rule->NextSiblingElement())
        rules.push_back({rule->Value(), rule->Row(), ruleApplies(rule)});
    return rules;
}

bool nonUtf8Finding(const std::string& path, const std::string& text, Finding& finding) {
    const size_t first = invalidUtf8At(text);
    if (first == std::string::npos) return false;
    const size_t lineStart = text.rfind('\n', first) == std::string::npos ? 0 : text.rfind('\n', first) + 1;
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(first), '\n'));
    // The further lines that hold such bytes.
    int more = 0;
    for (size_t at = text.find('\n', first); at != std::string::npos;) {
        const size_t bad = invalidUtf8At(text, at);
        if (bad == std::string::npos) break;
        ++more;
        at = text.find('\n', bad);
    }
    char byte[8];
    snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned char>(text[first]));
    finding = Finding{path, line, Severity::Warning,
                      std::string("byte ") + byte + " at column " + std::to_string(first - lineStart + 1) +
                          " is not UTF-8" +
                          (more ? " (" + std::to_string(more) + (more == 1 ? " more line holds" : " more lines hold") +
                                      " such bytes)"
                                : std::string()) +
                          ": the library passes such bytes on as they are, a page shows U+FFFD for each and "
                          "torvane's JSON writes U+FFFD"};
    return true;
}

StyleResult checkStyle(const StyleInputs& inputs) {
    Checker checker(inputs);
    return checker.run();
}

std::vector<RuleFiring> firedRules(const std::string& diversityText, const std::string& detail) {
    // Only the diversity text and the detail text matter for the probe; the other inputs keep
    // their defaults. The struct is declared before the checker, which holds a reference to it.
    StyleInputs inputs;
    inputs.diversityText = diversityText;
    inputs.detail = detail;
    TiXmlDocument diversity;
    parse(diversity, diversityText);
    Checker checker(inputs);
    return checker.rulesFired(diversity);
}
