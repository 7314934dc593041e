// Dynamic-parameter style: the element searches over a style subtree and the
// adjustment of the style to the ISP's run-time value lists.
#include "config/DnaStyle.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "config/XmlDocument.h"
#include "diag/SensorDebug.h"
#include "storage/SensorFile.h"

namespace {

// Keys with a special part in the adjustment.
enum {
    KEY_EMPTY1 = 10,                  // placeholder shown instead of WDR
    KEY_EMPTY2 = 11,                  // placeholder shown instead of beaway
    KEY_MAX_SHUTTER = 49,
    KEY_FIX_SHUTTER = 50,
    KEY_HLC_SWITCH = 112,
    KEY_BLC_SWITCH = 128,
    KEY_AUTO_FOCUS_NEAR_LIMIT = 1537
};

// A style value of 100 for the keys whose style value may stay the default
// never does.
const int kStyleValueNotKept = 100;

// The id is read as TinyXML's QueryIntAttribute reads it ("%d", which
// converts with strtol and keeps an int), without its sscanf: the searches
// look at every element of the style once per listed command.
bool isMatch(const TiXmlElement* element, int cmd) {
    const char* szId = element->Attribute("id");
    if (NULL == szId) return false;
    char* pEnd = NULL;
    long nId = strtol(szId, &pEnd, 10);
    return pEnd != szId && static_cast<int>(nId) == cmd;
}

// The matches of cmd in the subtree, in document order; a match's children
// are not searched.
void collectMatches(TiXmlElement* element, int cmd, std::vector<TiXmlElement*>& matches) {
    if (NULL == element) return;
    if (isMatch(element, cmd)) {
        matches.push_back(element);
        return;
    }
    for (TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement())
        collectMatches(child, cmd, matches);
}

// Number of valid entries of a record's list, bounded by its capacity.
u32 itemCount(const ia_dynamic_params_attr_st* attr) {
    const u32 nMax = IA_DYNAMIC_ITEMS_MAX;
    return attr->items_cnt < nMax ? attr->items_cnt : nMax;
}

bool isPermitted(const ia_dynamic_params_attr_st* attr, int value) {
    for (u32 i = 0; i < itemCount(attr); ++i) {
        if (attr->item[i] == value) return true;
    }
    return false;
}

// Detail argument of an assertion: evaluated only when the assertion fails,
// so it records the failure for the code after it. The detail line stays
// empty, as for an assertion without detail.
const char* noteFailure(bool& ok) {
    ok = false;
    return "";
}

// For the shutter and near-limit keys, a style value that the ISP permits
// stays the default.
void keepStyleValue(TiXmlElement* root, int i, int cmd, ia_dynamic_params_attr_st& dnaParamList) {
    if (KEY_MAX_SHUTTER != cmd && KEY_FIX_SHUTTER != cmd && KEY_AUTO_FOCUS_NEAR_LIMIT != cmd) return;
    if (0 != dnaParamList.type) return;  // no list to look the value up in
    int nVal = 0;
    getDnaValbyCmdId(root, cmd, nVal);
    if (kStyleValueNotKept == nVal) return;
    printf("dnaCmdList.cmd_list[%d] = dnaParamList.items_cnt(%d)\n", i,
           static_cast<int>(dnaParamList.items_cnt));
    for (u32 j = 0; j < itemCount(&dnaParamList); ++j) {
        printf(" dnaParamList.item[%d] = %d nVal = %d \n", static_cast<int>(j),
               dnaParamList.item[j], nVal);
        if (dnaParamList.item[j] == nVal) {
            dnaParamList.def_val = nVal;
            break;
        }
    }
}

void deletePlaceholder(TiXmlElement* root, int cmd) {
    TiXmlElement* node = NULL;
    getNodebyCmdId(root, cmd, node);
    DeleteNode(root, node);
}

}  // namespace

int getDnaValbyCmdId(TiXmlElement* element, int cmd, int& value) {
    std::vector<TiXmlElement*> matches;
    collectMatches(element, cmd, matches);
    for (size_t i = 0; i < matches.size(); ++i) {
        const char* szValue = matches[i]->Attribute("value");
        if (szValue) value = atoi(szValue);
    }
    return 0;
}

int getNodebyCmdId(TiXmlElement* element, int cmd, TiXmlElement*& node) {
    std::vector<TiXmlElement*> matches;
    collectMatches(element, cmd, matches);
    if (!matches.empty()) node = matches.back();
    return 0;
}

int DeleteNode(TiXmlElement* root, TiXmlElement* node) {
    if (NULL == root || NULL == node) return -1;
    TiXmlNode* parent = node->Parent();
    if (parent && parent->ToElement()) parent->RemoveChild(node);
    return 0;
}

int ModifyNodebyCmdId(TiXmlElement* element, int cmd) {
    const char* szEnableList = NULL;
    if (KEY_HLC_SWITCH == cmd) szEnableList = "128";
    else if (KEY_BLC_SWITCH == cmd) szEnableList = "112";
    else return 0;
    std::vector<TiXmlElement*> matches;
    collectMatches(element, cmd, matches);
    for (size_t i = 0; i < matches.size(); ++i) matches[i]->SetAttribute("enable_list", szEnableList);
    return 0;
}

int doDnaStyle(TiXmlElement* element, int cmd, const ia_dynamic_params_attr_st* attr) {
    if (NULL == attr) return -1;
    std::vector<TiXmlElement*> matches;
    collectMatches(element, cmd, matches);
    for (size_t i = 0; i < matches.size(); ++i) {
        TiXmlElement* match = matches[i];
        SNS_DBG("_________________cmd(%d) default(%d)__________________\n", cmd, attr->def_val);
        match->SetAttribute("value", attr->def_val);
        // Only a record of type 0 lists the permitted values; filtering by
        // any other record would remove every choice.
        if (0 != attr->type) continue;
        TiXmlElement* item = match->FirstChildElement();
        while (item) {
            TiXmlElement* next = item->NextSiblingElement();
            const char* index = item->Attribute("index");
            if (NULL == index) return -1;
            if (!isPermitted(attr, atoi(index))) {
                SNS_DBG("_________________delete comboitem(%s)__________________\n", index);
                match->RemoveChild(item);
            }
            item = next;
        }
    }
    return 0;
}

int getDnaStyle(int p_channelID, const char* p_szStyle, std::string& strDnaStyle,
                bool p_bShowWDRFalg) {
    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    bool bListRead = true;
    SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, (void*)(&dnaCmdList)),
                   "%s", noteFailure(bListRead));
    // A list the ISP did not deliver may be half written: no commands.
    if (!bListRead) memset(&dnaCmdList, 0, sizeof(dnaCmdList));

    const char* szStyle = p_szStyle ? p_szStyle : "";
    XmlDocument objStyleXmlDoc;
    SNS_ASSERT(objStyleXmlDoc.LoadMem(szStyle, TIXML_ENCODING_UTF8));

    SNS_DBG("dnaCmdList.cmd_cnt(%d)\n", static_cast<int>(dnaCmdList.cmd_cnt));
    // Never read past the list's capacity, whatever count the ISP gave.
    const u32 nCmdMax = IA_DYNAMIC_CMDS_MAX;
    u32 nCmdCnt = dnaCmdList.cmd_cnt < nCmdMax ? dnaCmdList.cmd_cnt : nCmdMax;
    for (int i = 0; i < static_cast<int>(nCmdCnt); ++i) {
        int cmd = static_cast<int>(dnaCmdList.cmd_list[i]);
        SNS_DBG("dnaCmdList.cmd_list[%d] = cmd(%d)\n", i, cmd);
        ia_dynamic_params_attr_st dnaParamList;
        memset(&dnaParamList, 0, sizeof(dnaParamList));
        bool bRecordRead = true;
        SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(p_channelID-1, (ia_cmd_e)dnaCmdList.cmd_list[i], IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&dnaParamList)),
                       "%s", noteFailure(bRecordRead));
        // Without its record the command keeps what the style says.
        if (!bRecordRead) continue;
        keepStyleValue(objStyleXmlDoc.RootElement(), i, cmd, dnaParamList);
        SNS_ASSERT(SNS_SUCCESS == doDnaStyle(objStyleXmlDoc.RootElement(), dnaCmdList.cmd_list[i], &dnaParamList));
    }

    if (p_bShowWDRFalg) deletePlaceholder(objStyleXmlDoc.RootElement(), KEY_EMPTY1);
    if (getshowBeawayFalg()) deletePlaceholder(objStyleXmlDoc.RootElement(), KEY_EMPTY2);

    objStyleXmlDoc.getXmlString(strDnaStyle);
    return SNS_SUCCESS;
}
