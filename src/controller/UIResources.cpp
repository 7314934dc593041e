// Ranges and UI resources: the permitted values of a run-time listed key, the
// style document as the web interface should show it now, and the language
// and common resource texts.
#include "controller/ISensorController.h"

#include <stdio.h>
#include <string.h>

#include "config/DnaStyle.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "keyval/IspCmdList.h"
#include "platform/ia_ioctrl.h"

namespace {

// The keys whose permitted values may be asked for.
const int kRangeKeys[] = {KEY_MAX_SHUTTER, KEY_FIX_SHUTTER, KEY_IRIS_POSITION, KEY_AUTO_FOCUS_NEAR_LIMIT};

u32 atMost(u32 count, u32 capacity) { return count < capacity ? count : capacity; }

bool isRangeKey(int key) {
    for (size_t i = 0; i < sizeof(kRangeKeys) / sizeof(kRangeKeys[0]); ++i)
        if (kRangeKeys[i] == key) return true;
    return false;
}

// Whether the ISP's command list names cmd; a count beyond the list's
// capacity is cut to it.
bool isListed(const ia_dynamic_params_cmds_st& list, int cmd) {
    u32 nCount = cmdListCount(list);
    for (u32 i = 0; i < nCount; ++i)
        if (list.cmd_list[i] == static_cast<u32>(cmd)) return true;
    return false;
}

// The resource entry of a language: the first with that id, else the first
// entry; NULL when there is none.
const UIResource* findUIResource(const SysConfig& conf, int languageId) {
    if (conf.pUIResource == NULL || conf.nUIResourceSum == 0) return NULL;
    for (u32 i = 0; i < conf.nUIResourceSum; ++i)
        if (conf.pUIResource[i].nLanguageId == languageId) return &conf.pUIResource[i];
    return &conf.pUIResource[0];
}

// One text field of a language's entry; empty when there is no entry or the
// text is unset.
std::string uiResourceText(const SysConfig& conf, int languageId, char* UIResource::*field) {
    const UIResource* pEntry = findUIResource(conf, languageId);
    if (pEntry == NULL || pEntry->*field == NULL) return std::string();
    return std::string(pEntry->*field);
}

}  // namespace

// The permitted values of p_nCmd, one of the four range keys, as the ISP
// lists them: nDefault receives the default and the values are appended to
// strRange, separated by single blanks. False (outputs untouched) for any
// other key or a key the ISP does not list; true with the outputs untouched
// when the record carries no list.
// Takes no lock.
bool ISensorController::getSensorParamRange(int p_nCmd, int& nDefault, std::string& strRange) {
    SNS_TRACE_CALL(getSensorParamRange, p_nCmd, nDefault, strRange);
    ia_dynamic_params_cmds_st dnaCmdList;
    memset(&dnaCmdList, 0, sizeof(dnaCmdList));
    SNS_ASSERT_MSG(SNS_SUCCESS == ia_ioctrl_v2(m_nCameraID-1, IA_CMD_DYNAMIC_PARAMS_CMDS_GET,
                                               IA_CMD_OPT_GET, (void*)(&dnaCmdList)),
                   "%s", clearUndeliveredCmdList(dnaCmdList));
    if (!isListed(dnaCmdList, p_nCmd) || !isRangeKey(p_nCmd)) return false;

    ia_dynamic_params_attr_st stDynamicParam;
    memset(&stDynamicParam, 0, sizeof(stDynamicParam));
    // A record the ISP cannot give stays zeroed: default 0 and no values.
    SNS_ASSERT(SNS_SUCCESS ==
               doIaCmd(p_nCmd, IA_CMD_OPT_GET_PARAM_RNAGE, (void*)(&stDynamicParam)));
    if (stDynamicParam.type != 0) return true;

    nDefault = stDynamicParam.def_val;
    u32 nItems = atMost(stDynamicParam.items_cnt, IA_DYNAMIC_ITEMS_MAX);
    char szItem[16];
    for (u32 i = 0; i < nItems; ++i) {
        snprintf(szItem, sizeof(szItem), i == 0 ? "%d" : " %d", stDynamicParam.item[i]);
        strRange += szItem;
    }
    printf("cmd=%d DefaltParam=%d strParamRange=%s\n", p_nCmd, nDefault, strRange.c_str());
    return true;
}

// The merged style adjusted afresh to the ISP's current value lists; the
// stored style is not changed.
std::string ISensorController::getUIStyleFile() {
    SNS_TRACE_CALL0(getUIStyleFile);
    SNS_LOCK(m_objMutex);
    std::string strTmp;
    SNS_ASSERT(SNS_SUCCESS == getDnaStyle(m_nCameraID,m_stSysConf.szUIStyle, strTmp,m_bShowWDRFalg));
    SNS_INFO("%s\n", strTmp.c_str());
    return strTmp;
}

std::string ISensorController::getUILanguageFile(int languageId) {
    SNS_TRACE_CALL(getUILanguageFile, languageId);
    SNS_LOCK(m_objMutex);
    SNS_DBG("LanguageId(%d)\n", languageId);
    return uiResourceText(m_stSysConf, languageId, &UIResource::szLanguageFile);
}

std::string ISensorController::getUICommonFile(int languageId) {
    SNS_TRACE_CALL(getUICommonFile, languageId);
    SNS_LOCK(m_objMutex);
    SNS_DBG("LanguageId(%d)\n", languageId);
    return uiResourceText(m_stSysConf, languageId, &UIResource::szCommonFile);
}
