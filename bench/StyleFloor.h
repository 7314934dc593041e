// The style work of the floors, done with TinyXML as the style documents'
// operations are defined: the diversity rules' edits of a merge, the
// adjustment of a style to the ISP's dynamic value lists, and the factory
// set read from an adjusted style. Shared by the floors of getUIStyleFile,
// mergeStyle and init.
#ifndef TORVANE_BENCH_STYLEFLOOR_H
#define TORVANE_BENCH_STYLEFLOOR_H

#include <string>
#include <vector>

#include <tinyxml.h>

#include "keyval/KeyVal.h"
#include "platform/ia_ioctrl.h"

// The ISP's dynamic command list and the value record of each listed
// command, read once when a case is prepared (the floor's replay makes the
// same ISP calls; the edits use these copies).
struct DynamicParams {
    std::vector<int> cmds;
    std::vector<ia_dynamic_params_attr_st> attrs;
};
DynamicParams readDynamicParams(int channel);

// Applies the rules of the diversity document to the style document for the
// module's detail text: each rule whose condition holds has its Modify,
// AddAfter and Delete operations done on the style's tabs.
void applyDiversityRules(TiXmlDocument& style, const TiXmlDocument& diversity, const char* detail);

// Adjusts the style to the dynamic lists: for each listed command its
// elements get the default value and keep only the permitted combo items
// (the current value kept as the default for the shutter and near-limit
// keys when permitted); the placeholders 10 and 11 removed when WDR and
// beaway are shown.
void adjustStyle(TiXmlDocument& style, const DynamicParams& params, bool showWdr, bool showBeaway);

// The factory set of an adjusted style: every element with an id and a
// value, in document order (at most max records); returns the count.
size_t styleKeyVals(const TiXmlDocument& style, KeyVal* records, size_t max);

// A whole file read as the file helpers do it: its length through a KyFile,
// then a zeroed buffer of that size and one more filled through a second
// KyFile. The caller frees the buffer; NULL when the file cannot be opened.
char* readBack(const char* path);

// The merge as defined: both documents parsed, the rules applied, the style
// saved to the floors' scratch file by TinyXML and read back (with the
// switch-file check of the read's open trace). Returns the merged text in a
// heap buffer the caller frees.
char* mergeFloor(const std::string& style, const std::string& diversity, const char* detail);

// The document printed to text, as TinyXML prints it.
std::string printXml(const TiXmlDocument& document);

#endif
