// Factory defaults: the walk of the adjusted style that yields the factory
// parameter set.
#include "config/FactoryDefaults.h"

#include <stdlib.h>

#include <string>

#include "config/DnaStyle.h"
#include "config/XmlDocument.h"
#include "diag/SensorDebug.h"

// The count is shared through the pointer by the whole recursion, so a child's entries follow its
// parent's without any index being passed.
int style2KeyVal(TiXmlElement* element, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
                 u32 p_nKeyValCapacity) {
    if (NULL == element) return 0;
    int nRet = 0;
    const char* szId = element->Attribute("id");
    const char* szValue = element->Attribute("value");
    // Non-numeric text still yields an entry, as atoi gives 0, and a repeated id yields one entry
    // per element. With a count of 3, id "49" and value "60" fill slot 3 and leave the count at 4.
    if (szId && szValue) {
        if (*p_pnKeyValNum < p_nKeyValCapacity) {
            p_pKeyVal[*p_pnKeyValNum].key = static_cast<u32>(atoi(szId));
            p_pKeyVal[*p_pnKeyValNum].value = atoi(szValue);
            ++*p_pnKeyValNum;
        } else {
            // The walk goes on after this, but the count stays at capacity, so later pairs are
            // dropped too.
            nRet = -1;
        }
    }
    for (TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (0 != style2KeyVal(child, p_pKeyVal, p_pnKeyValNum, p_nKeyValCapacity)) nRet = -1;
    }
    return nRet;
}

int style2KeyVal(TiXmlElement* element, KeyVal* p_pKeyVal, u32* p_pnKeyValNum) {
    // The capacity is measured from the start of the array, not from the current count.
    return style2KeyVal(element, p_pKeyVal, p_pnKeyValNum, FCT_KEYVAL_CAPACITY_DEFAULT);
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
               bool p_bShowWDRFalg, u32 p_nKeyValCapacity) {
    std::string strDnaStyle;
    // The condition does the work itself, so it must be evaluated in every build.
    SNS_ASSERT(SNS_SUCCESS == getDnaStyle(p_channelID,p_szStyle, strDnaStyle,p_bShowWDRFalg));
    XmlDocument objDnaStyleDoc;
    SNS_ASSERT(objDnaStyleDoc.LoadMem(strDnaStyle.c_str(), TIXML_ENCODING_UTF8));
    *p_pnKeyValNum = 0;
    TiXmlElement* pRootNode = objDnaStyleDoc.RootElement();
    SNS_ASSERT_MSG(SNS_SUCCESS == style2KeyVal(pRootNode, p_pKeyVal, p_pnKeyValNum, p_nKeyValCapacity),
                   "p_pnKeyValNum(%u)\n", *p_pnKeyValNum);
    return SNS_SUCCESS;
}

int getFctData(int p_channelID, char* p_szStyle, KeyVal* p_pKeyVal, u32* p_pnKeyValNum,
               bool p_bShowWDRFalg) {
    return getFctData(p_channelID, p_szStyle, p_pKeyVal, p_pnKeyValNum, p_bShowWDRFalg,
                      FCT_KEYVAL_CAPACITY_DEFAULT);
}
