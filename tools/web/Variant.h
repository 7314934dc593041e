// Variant: the variant panel's view of the documents in force: the
// module configuration's detail text and the detail fields the diversity
// rules test, each with the values a variant can give it (files/
// DiversityFields, the same reading as torvane style-matrix's): those the
// rules test, the one in force, and the one the camera first started with,
// so that an author can always come back to it.
#ifndef TORVANE_TOOLS_WEB_VARIANT_H
#define TORVANE_TOOLS_WEB_VARIANT_H

#include <string>
#include <vector>

#include "files/DiversityFields.h"
#include "web/StyleDocuments.h"

struct WebVariant {
    std::string detail;                          // the module's detail text in force
    std::vector<DiversityField> fields;          // of every channel's diversity document
    std::vector<std::vector<DetailValue>> choices;   // per field
    std::string error;                           // why there is none (documents not read)
};

// firstDetail: the detail text the camera first started with.
WebVariant variantOf(const StyleDocuments& documents, const std::string& firstDetail);

#endif
