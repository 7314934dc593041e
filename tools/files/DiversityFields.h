// DiversityFields: the detail fields that the rules of a diversity document
// test, the values they test, and the device's own value of each, read the
// way the library's merge reads them; and the detail text of a variant.
//
// A rule tests a field for each of its attributes: the attribute's name is
// looked up in the module's detail text by the library's own look-up
// (getDetailFieldToStr: the first occurrence of the name, even inside a
// longer field name), and its value is split at "," by the host framework's
// splitter, as the merge splits it. An attribute whose name the look-up
// finds inside a longer field name (num inside sensor_num), or that lies
// inside the name of another tested field the detail text lacks, reads that
// field: its values are that field's, and the attribute is named among the
// field's aliases. A rule's operations apply when one of the
// values it tests agrees with the detail value on their first five
// characters.
#ifndef TORVANE_TOOLS_FILES_DIVERSITYFIELDS_H
#define TORVANE_TOOLS_FILES_DIVERSITYFIELDS_H

#include <optional>
#include <string>
#include <vector>

// A value a variant gives a detail field; std::nullopt: the field is not in
// the detail text at all (no rule testing it applies).
typedef std::optional<std::string> DetailValue;

struct DiversityField {
    std::string name;                  // as the rules name it (an attribute's name)
    std::vector<std::string> tested;   // the values the rules test, in document order, each once
    DetailValue own;                   // the device's value, as the library reads it
    DetailValue written;               // the device's value as the detail text holds it (uncut)
    std::vector<std::string> aliases;  // the rules' attributes that read this field under a shorter name

    // The values a variant can give the field: the tested ones, then the
    // device's own when it is none of them.
    std::vector<DetailValue> choices() const;
    // A variant's value as its detail text holds it: the device's own as
    // written, any other as given.
    DetailValue writtenAs(const DetailValue& value) const;
};

// Adds the fields that the rules of diversity document `text` (read from
// `path`) test, for a module with detail text `detail`, to `fields`, in the
// order the rules name them; a field already there (named by another
// document) gains the values it lacks. An empty attribute value tests the
// empty value. False, with `fields` unchanged and the reason in *error
// ("<path>:<line>: ..."), when the text is not a document the library
// accepts (style-check's xmlFault).
bool addDiversityFields(const std::string& path, const std::string& text, const std::string& detail, std::vector<DiversityField>& fields,
                        std::string* error);

// Where the library's look-up of field `name` in detail text `detail` lands:
// the first occurrence of the name as plain text, which may lie inside a
// longer field name ("num" inside "(sensor_num=2)").
struct DetailLookup {
    bool found = false;       // the library reads a value for name
    std::string value;        // that value, as the library reads it (cut)
    std::string written;      // the same value as written (uncut)
    std::string field;        // the name of the field whose group holds the occurrence
    std::string group;        // that "(field=value)" group as written
};
DetailLookup lookUpDetailField(const std::string& detail, const std::string& name);

// Sets field `name` of detail text `detail` to `value` (std::nullopt removes
// it): the value of its first occurrence is replaced, or a "(name=value)"
// group is appended when the text has none. True when the library then
// reads `value` (cut as it cuts values) for `name`; false, with `detail`
// unchanged, when it would read something else (a value holding "(" or ")",
// or another field whose name holds `name` coming first).
bool setDetailField(std::string& detail, const std::string& name, const DetailValue& value);

// "name=value", or "name absent".
std::string detailChoiceText(const std::string& name, const DetailValue& value);

// Where the library cuts a detail value it reads (it keeps the first nine
// characters); std::string::npos when it reads the whole value.
size_t detailValueCut(const std::string& value);

// The module configuration document at `path` (a device's
// "/hd1/moduleConfig/moduleConfig.xml", or that file below a device or
// state folder): the detail text of the module that the machine with
// hardware model and code `model` and `code` uses (the first that applies,
// as the host's parser picks it). False with the reason in *error.
bool readModuleDetail(const std::string& path, const std::string& model, const std::string& code,
                      std::string& detail, std::string* error);
// Replaces that module's detail text by `detail` (the rest of the document
// kept as the XML library writes it), through a temporary file renamed onto
// the document, and checks that the host's parser reads it back. False with
// the document unchanged and the reason in *error.
bool writeModuleDetail(const std::string& path, const std::string& model, const std::string& code,
                       const std::string& detail, std::string* error);

#endif
