// Factory defaults: the factory parameter set read from the adjusted style.
#ifndef TORVANE_CONFIG_FACTORYDEFAULTS_H
#define TORVANE_CONFIG_FACTORYDEFAULTS_H

#include "diag/export.h"
#include "keyval/KeyVal.h"

class TiXmlElement;

// Capacity of the caller's array: entries beyond it are never written.
TORVANE_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal,
                           u32* p_pnKeyValNum, bool p_bShowWDRFalg);
TORVANE_API int style2KeyVal(TiXmlElement* element, KeyVal* p_pKeyVal, u32* p_pnKeyValNum);

#endif
