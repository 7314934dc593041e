// DiversityFields: the rules' conditions gathered by field, with the
// library's detail look-up and the framework's splitter doing the reading.
#include "files/DiversityFields.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include <tinyxml.h>

#include "config/StyleMerge.h"
#include "files/StyleCheck.h"
#include "platform/ModuleConfigure.h"
#include "platform/StringHandler.h"

namespace {

// Collects the attribute values that rules test, field by field, beside the value a device's
// detail text gives for the same field, and edits such a text one field at a time. Field values
// are read through getDetailFieldToStr, so they are seen as the library sees them. A changed text
// reaches the module file through writeModuleDetail, which writes a sibling file, reads it back
// with the module parser and only then renames it over the old one.
const char kConditionSeparator[] = ",";
const char kModuleElement[] = "module";
const char kDetailElement[] = "detail";
const char kTempSuffix[] = ".torvane-new";

bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// A module's hardware attributes, when present, must be the machine's (the
// host's parser picks the first module that agrees).
bool moduleApplies(const TiXmlElement& module, const std::string& model, const std::string& code) {
    // A missing attribute agrees with any machine, so a module with neither one applies to all.
    const char* m = module.Attribute("hardwareModel");
    const char* c = module.Attribute("hardwareCode");
    return (m == NULL || model == m) && (c == NULL || code == c);
}

// The value the library reads for field name in detail.
DetailValue readField(const std::string& detail, const std::string& name) {
    char value[DETAIL_VALUE_LEN] = {0};
    // A failed look-up becomes nullopt, which stays distinct from a field present with an empty
    // value.
    if (0 != getDetailFieldToStr(detail.c_str(), name.c_str(), value)) return std::nullopt;
    return std::string(value);
}

// What the library reads of a value written into a detail text.
DetailValue asRead(const DetailValue& value) {
    if (!value) return value;
    // Cut to what fits readField's buffer beside the terminating zero, so that setDetailField
    // compares like with like.
    return value->substr(0, DETAIL_VALUE_LEN - 1);
}

void addOnce(std::vector<std::string>& values, const std::string& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

DiversityField fieldOf(const std::string& detail, const std::string& name) {
    DiversityField field;
    field.name = name;
    field.own = readField(detail, name);
    const DetailLookup found = lookUpDetailField(detail, name);
    if (found.found) field.written = found.written;
    return field;
}

// The field that field `name` reads, when it is another: the field in whose
// longer name the look-up finds it, or, when the detail text lacks it, a
// tested field whose name holds it; "" when it reads its own.
std::string hostOf(const std::vector<DiversityField>& fields, const std::string& name, const std::string& detail) {
    const DetailLookup found = lookUpDetailField(detail, name);
    if (found.found) return found.field != name && found.field.find(name) != std::string::npos ? found.field : "";
    for (const DiversityField& f : fields)
        if (f.name != name && f.name.find(name) != std::string::npos) return f.name;
    return "";
}

// Folds each field that reads another into that one.
void foldShadowed(std::vector<DiversityField>& fields, const std::string& detail) {
    for (size_t i = 0; i < fields.size();) {
        const std::string host = hostOf(fields, fields[i].name, detail);
        // A host reads its own value, so each fold leaves one field less to fold.
        if (host.empty() || !hostOf(fields, host, detail).empty()) {
            ++i;
            continue;
        }
        DiversityField shadowed = fields[i];
        auto into = std::find_if(fields.begin(), fields.end(), [&](const DiversityField& f) { return f.name == host; });
        if (into == fields.end()) fields[i] = fieldOf(detail, host);
        else fields.erase(fields.begin() + static_cast<long>(i));
        DiversityField& field = *std::find_if(fields.begin(), fields.end(),
                                              [&](const DiversityField& f) { return f.name == host; });
        for (const std::string& value : shadowed.tested) addOnce(field.tested, value);
        addOnce(field.aliases, shadowed.name);
        for (const std::string& alias : shadowed.aliases) addOnce(field.aliases, alias);
        i = 0;
    }
}

}  // namespace

DetailLookup lookUpDetailField(const std::string& detail, const std::string& name) {
    DetailLookup lookup;
    const DetailValue value = readField(detail, name);
    if (!value || name.empty()) return lookup;
    lookup.found = true;
    lookup.value = *value;
    const size_t at = detail.find(name);
    const size_t open = detail.rfind('(', at);
    const size_t begin = open == std::string::npos ? 0 : open;
    const size_t close = detail.find(')', at);
    const size_t equals = detail.find('=', at);
    lookup.written = detail.substr(equals + 1, detail.find(')', equals) - equals - 1);
    lookup.group = detail.substr(begin, close == std::string::npos ? std::string::npos : close + 1 - begin);
    const size_t nameStart = open == std::string::npos ? 0 : 1;
    lookup.field = lookup.group.substr(nameStart, lookup.group.find('=') - nameStart);
    return lookup;
}

DetailValue DiversityField::writtenAs(const DetailValue& value) const {
    return value == own && written ? written : value;
}

std::vector<DetailValue> DiversityField::choices() const {
    std::vector<DetailValue> values(tested.begin(), tested.end());
    // The device's own value is added unless already tested: tested 1 and 2 with own 2 give two
    // choices; with own absent they give three, the last being nullopt.
    if (!own || std::find(tested.begin(), tested.end(), *own) == tested.end()) values.push_back(own);
    return values;
}

bool addDiversityFields(const std::string& path, const std::string& text, const std::string& detail,
                        std::vector<DiversityField>& fields, std::string* error) {
    const std::string fault = xmlFault(path, text, false);
    if (!fault.empty()) {
        if (error) *error = fault;
        return false;
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str(), 0, TIXML_ENCODING_UTF8);
    for (const TiXmlElement* rule = doc.RootElement(); rule; rule = rule->NextSiblingElement()) {
        for (const TiXmlAttribute* condition = rule->FirstAttribute(); condition; condition = condition->Next()) {
            auto field = std::find_if(fields.begin(), fields.end(),
                                      [&](const DiversityField& f) { return f.name == condition->Name(); });
            if (field == fields.end()) {
                fields.push_back(fieldOf(detail, condition->Name()));
                field = fields.end() - 1;
            }
            std::vector<std::string> pieces;
            StringHandler::split(condition->ValueStr(), pieces, kConditionSeparator);
            if (pieces.empty()) pieces.push_back(condition->ValueStr());
            for (const std::string& piece : pieces) addOnce(field->tested, piece);
        }
    }
    foldShadowed(fields, detail);
    return true;
}

bool setDetailField(std::string& detail, const std::string& name, const DetailValue& value) {
    if (name.empty()) return false;
    // Parentheses bound a group, so a value holding one would blur where its group ends.
    if (value && value->find_first_of("()") != std::string::npos) return false;
    std::string changed = detail;
    // A field whose name holds name may be found first: removal goes on
    // until the look-up finds nothing (each turn removes one group).
    for (size_t turn = 0; turn <= detail.size(); ++turn) {
        // With detail (a=1)(b=2) and name b, at is 6, equals 7 and close 9: the value 5 gives
        // (a=1)(b=5), and no value erases positions 5 to 9, leaving (a=1). A missing name, = or )
        // leaves close at npos, which means there is no group to change.
        const size_t at = changed.find(name);
        const size_t equals = at == std::string::npos ? at : changed.find('=', at);
        const size_t close = equals == std::string::npos ? equals : changed.find(')', equals);
        if (close == std::string::npos) {
            if (value) changed += "(" + name + "=" + *value + ")";
            break;
        }
        if (value) {
            changed.replace(equals + 1, close - equals - 1, *value);
            break;
        }
        const size_t open = changed.rfind('(', at);
        const size_t begin = open == std::string::npos ? at : open;
        changed.erase(begin, close + 1 - begin);
    }
    // detail is assigned only after the library's own look-up returns the wanted value, so a
    // failed edit leaves the caller's text as it was.
    if (readField(changed, name) != asRead(value)) return false;
    detail = changed;
    return true;
}

std::string detailChoiceText(const std::string& name, const DetailValue& value) {
    return value ? name + "=" + *value : name + " absent";
}

size_t detailValueCut(const std::string& value) {
    return value.size() > DETAIL_VALUE_LEN - 1 ? DETAIL_VALUE_LEN - 1 : std::string::npos;
}

bool readModuleDetail(const std::string& path, const std::string& model, const std::string& code,
                      std::string& detail, std::string* error) {
    std::vector<ModuleConfigure> modules;
    if (!ModuleConfigureParser::parse(path, model, code, modules))
        return fail(error, path + ": not a module configuration (<moduleConfig><module id=...>)");
    if (modules.empty()) return fail(error, path + ": no module for hardware model " + model + ", code " + code);
    detail = modules[0].getDetail();
    return true;
}

bool writeModuleDetail(const std::string& path, const std::string& model, const std::string& code,
                       const std::string& detail, std::string* error) {
    std::string before;
    if (!readModuleDetail(path, model, code, before, error)) return false;
    TiXmlDocument doc;
    if (!doc.LoadFile(path.c_str())) return fail(error, path + ": cannot read: " + doc.ErrorDesc());
    TiXmlElement* module = doc.RootElement() ? doc.RootElement()->FirstChildElement(kModuleElement) : NULL;
    while (module && !moduleApplies(*module, model, code)) module = module->NextSiblingElement(kModuleElement);
    if (module == NULL) return fail(error, path + ": no module for hardware model " + model + ", code " + code);
    TiXmlElement* element = module->FirstChildElement(kDetailElement);
    if (element == NULL) element = module->InsertEndChild(TiXmlElement(kDetailElement))->ToElement();
    // Drops the old text, else the new one would be added after it.
    element->Clear();
    element->InsertEndChild(TiXmlText(detail));

    // Beside the target, so the rename stays within one filesystem and swaps the file whole.
    const std::string temp = path + kTempSuffix;
    std::string after;
    if (!doc.SaveFile(temp.c_str())) {
        remove(temp.c_str());
        return fail(error, temp + ": cannot write: " + strerror(errno));
    }
    if (!readModuleDetail(temp, model, code, after, error) || after != detail) {
        remove(temp.c_str());
        return fail(error, path + ": the detail text " + detail + " does not read back");
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first, since remove can change errno.
        const std::string reason = strerror(errno);
        remove(temp.c_str());
        return fail(error, path + ": cannot replace: " + reason);
    }
    return true;
}
