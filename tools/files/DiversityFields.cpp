// DiversityFields: the rules' conditions gathered by field, with the
// library's detail look-up and the framework's splitter doing the reading.
#include "files/DiversityFields.h"

#include <algorithm>

#include <tinyxml.h>

#include "config/StyleMerge.h"
#include "files/StyleCheck.h"
#include "platform/StringHandler.h"

namespace {

const char kConditionSeparator[] = ",";

// The value the library reads for field name in detail.
DetailValue readField(const std::string& detail, const std::string& name) {
    char value[DETAIL_VALUE_LEN] = {0};
    if (0 != getDetailFieldToStr(detail.c_str(), name.c_str(), value)) return std::nullopt;
    return std::string(value);
}

// What the library reads of a value written into a detail text.
DetailValue asRead(const DetailValue& value) {
    if (!value) return value;
    return value->substr(0, DETAIL_VALUE_LEN - 1);
}

void addOnce(std::vector<std::string>& values, const std::string& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

}  // namespace

std::vector<DetailValue> DiversityField::choices() const {
    std::vector<DetailValue> values(tested.begin(), tested.end());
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
                fields.push_back({condition->Name(), {}, readField(detail, condition->Name())});
                field = fields.end() - 1;
            }
            std::vector<std::string> pieces;
            StringHandler::split(condition->ValueStr(), pieces, kConditionSeparator);
            if (pieces.empty()) pieces.push_back(condition->ValueStr());
            for (const std::string& piece : pieces) addOnce(field->tested, piece);
        }
    }
    return true;
}

bool setDetailField(std::string& detail, const std::string& name, const DetailValue& value) {
    if (name.empty()) return false;
    if (value && value->find_first_of("()") != std::string::npos) return false;
    std::string changed = detail;
    // A field whose name holds name may be found first: removal goes on
    // until the look-up finds nothing (each turn removes one group).
    for (size_t turn = 0; turn <= detail.size(); ++turn) {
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
    if (readField(changed, name) != asRead(value)) return false;
    detail = changed;
    return true;
}

std::string detailChoiceText(const std::string& name, const DetailValue& value) {
    return value ? name + "=" + *value : name + " absent";
}
