/// @file
/// Style merge: the base style document and the per-model diversity rules,
/// matched against the module configuration's detail fields.
///
/// Detail fields are "(name=value)" groups in the module's detail text. A
/// diversity rule is a top-level element whose attributes are conditions
/// (detail field name = accepted values separated by ","); its child elements
/// are operations ("Modify", "AddAfter", "Delete") on the style tab whose `key`
/// equals their `tab_key`, the first child element of an operation being the
/// new tab.
///
/// Locking: mergeStyle takes the process-wide merge lock, as the scratch file
/// "/tmp/merge_style.xml" is shared by every controller; the other functions
/// take no lock and work on the caller's texts and documents only.
#ifndef TORVANE_CONFIG_STYLEMERGE_H
#define TORVANE_CONFIG_STYLEMERGE_H

#include "config/sensor.h"
#include "diag/export.h"

class TiXmlDocument;
class TiXmlElement;

/// Size of a detail value buffer: values are cut to DETAIL_VALUE_LEN - 1
/// characters, so a zeroed buffer of this size stays terminated.
enum { DETAIL_VALUE_LEN = 10 };

/// @name Detail fields
/// Detail field look-up: the first occurrence of name anywhere in detail, the
/// first "=" after it and the first ")" after that. 0 when found, -1 otherwise
/// (output untouched). The text form copies the value, cut to
/// DETAIL_VALUE_LEN - 1 characters and without a NUL, into the caller's zeroed
/// buffer of DETAIL_VALUE_LEN characters; the number form converts the cut
/// value as atoi does.
//@{
TORVANE_API int getDetailFieldTou32(const char* detail, const char* name, u32* value);
TORVANE_API int getDetailFieldToStr(const char* detail, const char* name, char* value);
//@}

/// Applies the rules of ui_styleDiversity that match config's detail text to
/// the heap text *ui_style, in document order, each rule at most once, each on
/// the style as the rules before it left it. *ui_style is replaced by the
/// merged document (a new heap text; the old one is freed), which is also
/// written to "/tmp/merge_style.xml". Merges are serialised process-wide.
/// SNS_SUCCESS.
TORVANE_API int mergeStyle(ModuleConfig* config, char** ui_style, char* ui_styleDiversity);

/// One operation on the first tab (child of the root) whose `key` is tab_key:
/// "Modify" replaces it by a copy of new_tab, "AddAfter" inserts a copy of
/// new_tab after it, "Delete" removes it; anything else, a missing tab or a
/// missing new_tab changes nothing. 0.
TORVANE_API int updateStyleTab(TiXmlDocument* doc_style, const char* operation,
                               const char* tab_key, const TiXmlElement* new_tab);

#endif
