// Style merge: the base style document and the per-model diversity rules,
// matched against the module configuration's detail fields.
#ifndef TORVANE_CONFIG_STYLEMERGE_H
#define TORVANE_CONFIG_STYLEMERGE_H

#include "config/sensor.h"
#include "diag/export.h"

class TiXmlDocument;
class TiXmlElement;

// Detail field look-up: "(name=value)" anywhere in detail. 0 when found, -1
// otherwise (output untouched). The text form copies the value without a NUL
// into a zeroed 10-character buffer, cut to 9 characters.
TORVANE_API int getDetailFieldTou32(const char* detail, const char* name, u32* value);
TORVANE_API int getDetailFieldToStr(const char* detail, const char* name, char* value);

// Applies the matching rules of ui_styleDiversity to *ui_style, replacing the
// heap text by the merged document; SNS_SUCCESS.
TORVANE_API int mergeStyle(ModuleConfig* config, char** ui_style, char* ui_styleDiversity);

// One operation ("Modify", "AddAfter", "Delete") on the tab keyed tabKey; 0.
TORVANE_API int updateStyleTab(TiXmlDocument* style, const char* operation,
                               const char* tabKey, const TiXmlElement* newTab);

#endif
