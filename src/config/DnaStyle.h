// Dynamic-parameter style: the style adjusted to the value lists that the ISP
// reports at run time.
#ifndef TORVANE_CONFIG_DNASTYLE_H
#define TORVANE_CONFIG_DNASTYLE_H

#include <string>

#include "diag/export.h"
#include "platform/ia_ioctrl.h"

class TiXmlElement;

TORVANE_API int getDnaStyle(int p_channelID, const char* p_szStyle, std::string& strDnaStyle,
                            bool p_bShowWDRFalg);
TORVANE_API int doDnaStyle(TiXmlElement* element, int cmd, const ia_dynamic_params_attr_st* attr);
TORVANE_API int getDnaValbyCmdId(TiXmlElement* element, int cmd, int& value);
TORVANE_API int getNodebyCmdId(TiXmlElement* element, int cmd, TiXmlElement*& node);
TORVANE_API int DeleteNode(TiXmlElement* root, TiXmlElement* node);
TORVANE_API int ModifyNodebyCmdId(TiXmlElement* element, int cmd);

#endif
