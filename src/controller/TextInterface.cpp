// Text interface: the host's pair texts and key lists in round brackets, the
// single-key read, the dump of the scheme in force, the ISP's execution
// status and the sensor check.
#include "controller/ISensorController.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "controller/IspRecordRoom.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "keyval/SensorKeyVal.h"
#include "platform/StringHandler.h"
#include "platform/ia_ioctrl.h"

namespace {

// Infrared keys answered from the cache only, never read back from the ISP.
const int kCacheOnlyInfraredKeys[] = {KEY_IR_SWITCH, KEY_IR_MODE, KEY_IR_MANUAL_STRG_NEAR,
                                      KEY_IR_MANUAL_STRG_MEDIUM, KEY_IR_MANUAL_STRG_FAR};
const int kUncachedInfraredValue = -1;

// The sensor check's second number that asks for a read.
const int kSensorCheckRead = 2;
const size_t kSensorCheckNumbers = 3;

// A key list that does not parse; printed on standard output whatever the
// debug level.
void printKeyListFailure(int line, const std::string& text) {
    const char* slash = strrchr(__FILE__, '/');
    printf("%s%d getParameters fail p_strIds = %s \n", slash ? slash + 1 : __FILE__, line,
           text.c_str());
}

// One number of a key list: leading blanks skipped, trailing characters
// ignored, 0 without digits. A number beyond 32 bits gives the nearest
// 32-bit limit.
int itemToInt(const std::string& item) { return keyval_number(item.c_str()); }

}  // namespace

// Applies a pair text under m_objMutex; the status of the list form. The
// pairs are read into m_pstKeyValTmp, whose m_nKeyValSum records bound the
// text: the pairs beyond them are refused with an assertion report and the
// ones that fit are applied.
int ISensorController::setParameters(const std::string& text, bool incremental) {
    SNS_TRACE_CALL_AS(setParameters, int (ISensorController::*)(const std::string&, bool), text, incremental);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    SNS_DBG("p_Parameters1111111111(%s)\n", text.c_str());
    u32 count = 0;
    u32 capacity = m_pstKeyValTmp != NULL ? m_nKeyValSum : 0;
    keyval_str2st_bounded(text, m_pstKeyValTmp, capacity, &count);
    return setParameters(m_pstKeyValTmp, count, incremental);
}

// Reads the keys of a key list, "(k1,k2,...)", into "(key,value)" pieces in
// request order, leaving out the keys that cannot be read. False, with
// result untouched, when the list does not parse. Locks once per key.
bool ISensorController::getParameters(const std::string& keys, std::string& result) {
    SNS_TRACE_CALL(getParameters, keys, result);
    std::vector<std::string> items;
    if (!parseSensorParameter(keys, items)) {
        printKeyListFailure(__LINE__, keys);
        return false;
    }
    // The pieces are gathered in request order and written in one go.
    std::vector<KeyVal> pieces;
    pieces.reserve(items.size());
    int value = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        int key = itemToInt(items[i]);
        if (!getParameter(key, value)) continue;
        KeyVal piece = {static_cast<u32>(key), value};
        pieces.push_back(piece);
    }
    result.clear();
    if (!pieces.empty()) keyval_st2str(result, &pieces[0], static_cast<u32>(pieces.size()));
    printf("@@ out_Parameters = %s @@\n", result.c_str());
    return true;
}

// One key's value: from the scheme in force; -1 for the cache-only infrared
// keys it does not hold; otherwise read from the ISP with the key as the
// command. False when the ISP refuses the read.
bool ISensorController::getParameter(int p_nKey, int& p_nVal) {
    SNS_TRACE_CALL(getParameter, p_nKey, p_nVal);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    SNS_DBG("p_nKey(%d)\n", p_nKey);
    u32 cached = 0;
    if (-1 != getKeyValFromCache(static_cast<u32>(m_nCurScheme.load()), static_cast<u32>(p_nKey),
                                 cached)) {
        p_nVal = static_cast<int>(cached);
        return true;
    }
    const int* infraredEnd = kCacheOnlyInfraredKeys +
                             sizeof(kCacheOnlyInfraredKeys) / sizeof(kCacheOnlyInfraredKeys[0]);
    if (std::find(kCacheOnlyInfraredKeys, infraredEnd, p_nKey) != infraredEnd) {
        p_nVal = kUncachedInfraredValue;
        return true;
    }
    // The ISP writes into room for any record; the value is its first word,
    // and what the caller's variable held stays when the ISP writes nothing.
    IspRecordRoom room = ispRecordRoom(p_nVal);
    // The detail arguments are evaluated only when the read fails, and then
    // also mark the answer as not delivered.
    bool delivered = true;
    {
        // The report names the read as the caller sees it.
        int& p_nVal = room.value;
        SNS_ASSERT_MSG(SNS_SUCCESS == doIaCmd(p_nKey, IA_CMD_OPT_GET, &p_nVal),
                       "get key(%d) val from 2a err", (delivered = false, p_nKey));
    }
    p_nVal = room.value;
    return delivered;
}

// Corrects the scheme in force to the ISP's run-time values (in the cache
// only) and appends it to text as a pair text. While no scheme is in force
// there is nothing to dump: text is left as it was and the result is false.
bool ISensorController::getAllParameters(std::string& text) {
    SNS_TRACE_CALL(getAllParameters, text);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    int scheme = m_nCurScheme.load();
    if (m_ppUserKeyVal == NULL || scheme < 0 || static_cast<u32>(scheme) > m_stSysConf.nSchemeSum)
        return false;
    SNS_ASSERT_MSG(SNS_SUCCESS == keyval_correct(m_nCameraID-1,m_ppUserKeyVal[m_nCurScheme],
                                                 m_nKeyValSum),
                   "m_nCurScheme(%d) m_nKeyValSum(%d)\n", scheme, m_nKeyValSum);
    keyval_st2str(text, m_ppUserKeyVal[scheme], m_nKeyValSum);
    SNS_DBG("current scheme: %d\n%s\n", scheme, text.c_str());
    return true;
}

// Splits a key list "(a,b,...)" into its items. False unless the text starts
// with its only "(" ... the first ")" is its last character, at least one
// character stands between them, and there is at least one item.
bool ISensorController::parseSensorParameter(const std::string& keys,
                                             std::vector<std::string>& items) {
    SNS_TRACE_CALL(parseSensorParameter, keys, items);
    items.clear();
    if (keys.empty()) return false;
    if (keys.find('(') != 0) return false;
    std::string::size_type close = keys.find(')');
    if (close == std::string::npos || close != keys.size() - 1 || close <= 1) return false;
    StringHandler::split(keys.substr(1, close - 1), items, ",");
    return !items.empty();
}

// The ISP's execution status of cmd into status; false when the ISP refuses.
bool ISensorController::getCmdExecStatus(int cmd, int& status) {
    SNS_TRACE_CALL(getCmdExecStatus, cmd, status);
    if (doIaCmd(cmd, IA_CMD_OPT_GET_EXEC_STATUS, &status) != SNS_SUCCESS) return false;
    SNS_DBG("=================  get exec status cmd(0x%x)       value(%d)   ======================\n",
            cmd, status);
    return true;
}

// Passes "(a,b,c)" straight to the ISP's sensor check (no lock test, no
// traces): a read when b is 2, which replaces request with the result word,
// else a set. Returns the ISP's status; 0 without an ISP call when the text
// does not parse or holds fewer than three numbers.
int ISensorController::SensorCheck(std::string& request) {
    SNS_TRACE_CALL(SensorCheck, request);
    std::vector<std::string> items;
    if (!parseSensorParameter(request, items) || items.size() < kSensorCheckNumbers) {
        printKeyListFailure(__LINE__, request);
        return 0;
    }
    sensor_check_st check;
    for (size_t i = 0; i < kSensorCheckNumbers; ++i) check.arg[i] = itemToInt(items[i]);
    check.result = 0;
    bool read = (check.arg[1] == kSensorCheckRead);
    int ret = ia_ioctrl_v2(m_nCameraID - 1, IA_CMD_SENSOR_CHECK,
                           read ? IA_CMD_OPT_GET : IA_CMD_OPT_SET, &check);
    if (read) {
        char number[16];
        snprintf(number, sizeof(number), "%d", check.result);
        request = number;
    }
    return ret;
}
