/// @file
/// Factory defaults: the factory parameter set read from the adjusted style.
///
/// Every element of the style that carries both an `id` and a `value` yields
/// one KeyVal (atoi of each), in document order, an element before its
/// children.
///
/// Locking: none; getFctData asks the ISP for its value lists through
/// getDnaStyle.
#ifndef TORVANE_CONFIG_FACTORYDEFAULTS_H
#define TORVANE_CONFIG_FACTORYDEFAULTS_H

#include "diag/export.h"
#include "keyval/KeyVal.h"

class TiXmlElement;

/// Capacity assumed by the forms without one: the number of keys of the
/// key-command table, which is also the smallest list start-up allocates.
enum { FCT_KEYVAL_CAPACITY_DEFAULT = 138 };

/// Fills p_pKeyVal from the style adjusted by getDnaStyle (p_channelID is the
/// camera id, p_bShowWDRFalg the controller's WDR display flag);
/// *p_pnKeyValNum receives the number of entries written. At most
/// p_nKeyValCapacity entries are written; qualifying elements beyond them are
/// dropped and reported. SNS_SUCCESS.
TORVANE_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal,
                           u32* p_pnKeyValNum, bool p_bShowWDRFalg, u32 p_nKeyValCapacity);
/// The same for an array of FCT_KEYVAL_CAPACITY_DEFAULT entries.
TORVANE_API int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal,
                           u32* p_pnKeyValNum, bool p_bShowWDRFalg);

/// Appends the qualifying elements of the subtree under element at index
/// *p_pnKeyValNum onwards, advancing the count, while the count is below
/// p_nKeyValCapacity. 0, or -1 when elements did not fit.
TORVANE_API int style2KeyVal(TiXmlElement* element, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
                             u32 p_nKeyValCapacity);
/// The same for an array of FCT_KEYVAL_CAPACITY_DEFAULT entries.
TORVANE_API int style2KeyVal(TiXmlElement* element, KeyVal* p_pKeyVal, u32* p_pnKeyValNum);

#endif
