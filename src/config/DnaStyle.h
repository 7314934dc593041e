/// @file
/// Dynamic-parameter style: the style adjusted to the value lists that the ISP
/// reports at run time, and the element searches it is built from.
///
/// The searches walk a subtree depth first, an element before its children,
/// starting with the element given; an element matches when its `id` is the
/// command. A match's children are not searched, the rest of the tree is.
///
/// Locking: none; they work on the caller's documents. getDnaStyle also asks
/// the ISP for its value lists (the controller calls it from init and, under
/// its mutex, from getUIStyleFile).
#ifndef TORVANE_CONFIG_DNASTYLE_H
#define TORVANE_CONFIG_DNASTYLE_H

#include <string>

#include "diag/export.h"
#include "platform/ia_ioctrl.h"

class TiXmlElement;

/// strDnaStyle receives a copy of p_szStyle in which every control of a command
/// that the ISP lists (channel p_channelID - 1) shows the ISP's default and
/// only its permitted choices; for 49, 50 and 1537 a style value that is
/// permitted (and not 100) stays the default. The WDR placeholder (id 10) is
/// removed when p_bShowWDRFalg is set, the beaway placeholder (id 11) when
/// beaway is offered. A command whose value record cannot be read is left as
/// the style has it. SNS_SUCCESS.
TORVANE_API int getDnaStyle(int p_channelID, const char* p_szStyle, std::string& strDnaStyle,
                            bool p_bShowWDRFalg);
/// Every match gets `value` = attr->def_val; when the record carries a list
/// (type 0) its combo items whose `index` is not permitted are removed. 0, or
/// -1 (walk stopped) when a combo item has no `index` or attr is absent.
TORVANE_API int doDnaStyle(TiXmlElement* element, int cmd, const ia_dynamic_params_attr_st* attr);
/// value = the `value` of the last match that has one; untouched without. 0.
TORVANE_API int getDnaValbyCmdId(TiXmlElement* element, int cmd, int& value);
/// node = the last match; untouched without. 0.
TORVANE_API int getNodebyCmdId(TiXmlElement* element, int cmd, TiXmlElement*& node);
/// Removes node from its parent element (never the root from the document).
/// 0, or -1 when either argument is absent.
TORVANE_API int DeleteNode(TiXmlElement* root, TiXmlElement* node);
/// Matches of 112 get enable_list "128", matches of 128 get "112"; other
/// commands change nothing. 0.
TORVANE_API int ModifyNodebyCmdId(TiXmlElement* element, int cmd);

#endif
