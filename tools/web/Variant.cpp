// Variant: the detail fields of every diversity document in force.
#include "web/Variant.h"

#include <algorithm>

namespace {

// The fields of every diversity document of `documents`, each read once,
// for a module with detail text `detail`.
bool fieldsOf(const StyleDocuments& documents, const std::string& detail, std::vector<DiversityField>& fields,
              std::string* error) {
    std::vector<std::string> read;
    for (const StyleInputs& inputs : documents.inputs) {
        if (std::find(read.begin(), read.end(), inputs.diversityPath) != read.end()) continue;
        read.push_back(inputs.diversityPath);
        if (!addDiversityFields(inputs.diversityPath, inputs.diversityText, detail, fields, error)) return false;
    }
    return true;
}

}  // namespace

WebVariant variantOf(const StyleDocuments& documents, const std::string& firstDetail) {
    WebVariant variant;
    if (!documents.readable || documents.inputs.empty()) {
        variant.error = "the device files in force were not read";
        return variant;
    }
    variant.detail = documents.inputs[0].detail;
    std::vector<DiversityField> first;
    if (!fieldsOf(documents, variant.detail, variant.fields, &variant.error) ||
        !fieldsOf(documents, firstDetail, first, &variant.error))
        return variant;
    for (const DiversityField& field : variant.fields) {
        std::vector<DetailValue> choices = field.choices();
        // The fields are matched by name: two detail texts can give a
        // different list (a condition found inside a longer field name in
        // one reads that field, in the other its own). A field the first
        // text does not give has no value of the start to come back to.
        auto before = std::find_if(first.begin(), first.end(),
                                   [&](const DiversityField& f) { return f.name == field.name; });
        if (before != first.end() && std::find(choices.begin(), choices.end(), before->own) == choices.end())
            choices.push_back(before->own);
        variant.choices.push_back(choices);
    }
    return variant;
}
