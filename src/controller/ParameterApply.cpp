// Parameter application: applies KeyVal lists through the key-command table,
// records them in the scheme cache, and writes the scheme in force to flash.
#include "controller/ISensorController.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <iterator>

#include "controller/IspRecordRoom.h"
#include "controller/KeyRoute.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

// Handler statuses worth an error trace.
const int kTracedFailures[] = {-1, -4, -5};

// The result of a failed entry: its key negated modulo 2^32, computed on the
// unsigned key, as negating the key taken as an int overflows for 2^31 (a
// pair text's -2147483648). A key up to INT_MAX gives -key, a larger one the
// int whose negation it is (4294967295 gives 1), and 2^31 gives INT_MIN: its
// negation wraps onto itself. So every failing key but 0 gives a non-zero
// result of its own, from which the host takes the key back as its negation.
int negatedKey(u32 key) {
    const u32 nNegated = 0u - key;
    if (nNegated <= static_cast<u32>(INT_MAX)) return static_cast<int>(nNegated);
    return -static_cast<int>(~nNegated) - 1;  // nNegated - 2^32, without overflow
}

}  // namespace

// Applies list[0..count-1] in order; returns 0, or the negated key of the
// first entry whose handler failed (the entries after it are not touched).
// With incremental, entries equal to the cache are skipped and every applied
// entry is recorded in the scheme in force. Takes no lock: host-side callers
// hold m_objMutex and the cache lock, the sensor thread's switch holds the
// cache lock alone.
int ISensorController::setParameters(KeyVal* p_pKeyval, u32 count, bool incremental) {
    SNS_TRACE_CALL_AS(setParameters, int (ISensorController::*)(KeyVal*, u32, bool), p_pKeyval, count, incremental);
    // A normal switch from a row in the factory order: an entry whose key sits
    // at its own position there is compared in place, as the look-up would
    // find it; any other entry is looked up.
    const KeyVal* pLeft = incremental ? m_pSwitchFromRow : NULL;
    for (u32 i = 0; i < count; ++i) {
        u32 k = p_pKeyval[i].key;
        int32_t& v = p_pKeyval[i].value;

        bool bSame = pLeft != NULL && i < m_nKeyValSum && pLeft[i].key == k
                         ? pLeft[i].value == v
                         : incremental && isKeyValSameAt(p_pKeyval[i], i);
        if (bSame) {
            SNS_PRINT(0, 0,
                      "ignore, (%u,%u) is newest, m_nFlags.switching_flag(%d), m_nLastScheme(%d), "
                      "m_nCurScheme(%d)!!!\n",
                      k, static_cast<u32>(v), m_nFlags.test(SensorFlags::switching_flag) ? 1 : 0,
                      m_nLastScheme.load(), m_nCurScheme.load());
            continue;
        }

        // Keys the application treats itself (controller/KeyRoute.h).
        KeyRoute route = keyRoute(k, m_nCameraID, m_bDNSwitch, m_nCurScheme.load());
        bool apply = route == KEY_ROUTE_TABLE || route == KEY_ROUTE_DN_SHARED;
        if (route == KEY_ROUTE_THERMAL_HANDLER) {
            // The thermal channel's own routes; their results never fail the list.
            if (k == KEY_MIRROR) doMirror(k, IA_CMD_OPT_SET, &v);
            else doDIS(k, IA_CMD_OPT_SET, &v);
        } else if (route == KEY_ROUTE_THERMAL_VIDEO) {
            notifyToVideo(static_cast<int>(k), v);
        } else if (route == KEY_ROUTE_SCHEME_MODE) {
            // Read by the sensor thread on its next pass.
            setSchemeModeFlags(v);
        } else if (route == KEY_ROUTE_DN_SHARED) {
            // Applied only while the day scheme is in force, and copied to the
            // night scheme's row.
            setKeyValToCache(keyroute::kNightScheme, k, static_cast<u32>(v), true);
        }

        if (apply) {
            // The table's row is used in place. A key missing from the table
            // goes to the ISP as the command of the same number: the look-up
            // that reports the miss leaves stKeyCmdTmp untouched, so its null
            // handler tells the miss apart (every row reached here that the
            // table holds has a handler).
            const keycmd* pKeyCmd = indexedKeyCmd(k);
            keycmd stKeyCmdTmp;
            if (pKeyCmd == NULL || pKeyCmd->handler == NULL) {
                memset(&stKeyCmdTmp, 0, sizeof(stKeyCmdTmp));
                SNS_ASSERT_MSG(-1 != findFromKeyCmdMap(m_pKeyCmdMap, p_pKeyval[i].key, stKeyCmdTmp),
                               "p_pKeyval[%u].key(%u)", i, p_pKeyval[i].key);
                if (stKeyCmdTmp.handler == NULL) {
                    SNS_PRINT(0, 32, "not find (%d) \n", k);
                    stKeyCmdTmp.key = k;
                    stKeyCmdTmp.ia_cmd = k;
                    stKeyCmdTmp.handler = &ISensorController::doIaCmd;
                    snprintf(stKeyCmdTmp.key_name, sizeof(stKeyCmdTmp.key_name), "unknow key");
                    snprintf(stKeyCmdTmp.handler_name, sizeof(stKeyCmdTmp.handler_name),
                             "ISensorController::doIaCmd");
                }
                pKeyCmd = &stKeyCmdTmp;
            }

            SNS_PRINT(0, 31,
                      "====================== set %s (%d,%d) func:%s ia_cmd:%d "
                      "=====================\n",
                      pKeyCmd->key_name, k, v, pKeyCmd->handler_name, pKeyCmd->ia_cmd);
            // The handler gets a copy of the value; a key missing from the
            // table, whose command may be a record command, gets room for a
            // whole record (see IspRecordRoom.h). A value the handler changes
            // goes back into the list; an unchanged one is not written, as
            // the list may be a cached row that others read.
            int32_t nValue = v;
            int32_t* pData = &nValue;
            IspRecordRoom room;
            if (pKeyCmd == &stKeyCmdTmp) {
                room = ispRecordRoom(v);
                pData = &room.value;
            }
            int ret = (this->*pKeyCmd->handler)(pKeyCmd->ia_cmd, IA_CMD_OPT_SET, pData);
            if (*pData != v) v = *pData;
            if (ret != 0) {
                if (std::find(std::begin(kTracedFailures), std::end(kTracedFailures), ret) !=
                    std::end(kTracedFailures)) {
                    SNS_ERR("set %s (%d,%d) func:%s ia_cmd:%d ~~~failed ia_ret=%d\n",
                            pKeyCmd->key_name, pKeyCmd->key, v, pKeyCmd->handler_name,
                            pKeyCmd->ia_cmd, ret);
                }
                return negatedKey(pKeyCmd->key);
            }
        }

        if (incremental &&
            -1 == writeCache(static_cast<u32>(m_nCurScheme.load()), k, static_cast<u32>(v), false, i)) {
            SNS_DBG("SET_KEY_VAL FAILED, m_nCurScheme(%d), p_pKeyval[%d].key(%d), "
                    "p_pKeyval[%d].value(%d),  maybe jixin\n",
                    m_nCurScheme.load(), i, k, i, v);
        }
    }
    printf("\n");
    return 0;
}

int ISensorController::setParameter(int key, int value, bool incremental) {
    SNS_TRACE_CALL(setParameter, key, value, incremental);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    SNS_DBG("p_Parameters22222222222(%d, %d)\n", key, value);
    KeyVal entry;
    entry.key = static_cast<u32>(key);
    entry.value = value;
    return setParameters(&entry, 1, incremental);
}

// True when the cache holds entry's value for its key: in the scheme being
// left while a switch runs (so a switch applies only the differing keys),
// otherwise in the scheme in force.
bool ISensorController::isKeyValSame(const KeyVal& entry) {
    SNS_TRACE_CALL(isKeyValSame, entry);
    return isKeyValSameAt(entry, KeyIndex::npos);
}

inline bool ISensorController::isKeyValSameAt(const KeyVal& entry, u32 hint) {
    int row = m_nFlags.test(SensorFlags::switching_flag) ? m_nLastScheme.load()
                                                          : m_nCurScheme.load();
    u32 cached = 0;
    if (-1 == readCache(static_cast<u32>(row), entry.key, cached, hint)) return false;
    return static_cast<int32_t>(cached) == entry.value;
}

// Stores value for key in row: the entry's index, -1 when the row has no such
// key, -2 for a read-only row (the factory row needs force; beyond it never).
int ISensorController::setKeyValToCache(u32 row, u32 key, u32 value, bool force) {
    SNS_TRACE_CALL(setKeyValToCache, row, key, value, force);
    return writeCache(row, key, value, force, KeyIndex::npos);
}

inline int ISensorController::writeCache(u32 row, u32 key, u32 value, bool force, u32 hint) {
    u32 schemes = m_stSysConf.nSchemeSum;
    if (force ? row > schemes : row >= schemes) return -2;
    int index = findInRow(row, key, hint);
    if (index != -1) m_ppUserKeyVal[row][index].value = static_cast<int32_t>(value);
    return index;
}

// Reads key's value in row (the factory row included): the entry's index, or
// -1 with value untouched.
int ISensorController::getKeyValFromCache(u32 row, u32 key, u32& value) {
    SNS_TRACE_CALL(getKeyValFromCache, row, key, value);
    return readCache(row, key, value, KeyIndex::npos);
}

inline int ISensorController::readCache(u32 row, u32 key, u32& value, u32 hint) {
    if (row > m_stSysConf.nSchemeSum) {
        SNS_PRINT(0, 0, "can not find val, invalid sheme(%d) \n", static_cast<int>(row));
        return -1;
    }
    int index = findInRow(row, key, hint);
    if (index != -1) value = static_cast<u32>(m_ppUserKeyVal[row][index].value);
    return index;
}

// A factory set that holds a key twice (a style that lists it twice) leaves
// every row unindexed: rows are then searched from the start, so the first
// entry of a key still wins.
void ISensorController::indexSchemeCache() {
    const u32 nRows = m_stSysConf.nSchemeSum + 1;
    m_objRowIndex.build(m_pFctKeyVal, m_nKeyValSum);
    bool bUnique = true;
    for (u32 i = 0; i < m_nKeyValSum && bUnique; ++i) bUnique = m_objRowIndex.find(m_pFctKeyVal[i].key) == i;
    m_vecRowInOrder.assign(nRows, 0);
    for (u32 r = 0; r < nRows && bUnique; ++r) {
        u32 i = 0;
        while (i < m_nKeyValSum && m_ppUserKeyVal[r][i].key == m_pFctKeyVal[i].key) ++i;
        m_vecRowInOrder[r] = i == m_nKeyValSum;
    }
}

// Index of the first entry of row with key, or -1 (also while there is no
// cache yet). row must not exceed the factory row. A row in the factory
// order holds each key once, where the factory row has it: found at the
// hint or through the index; any other row, and a key found neither way, is
// searched from the start.
inline int ISensorController::findInRow(u32 row, u32 key, u32 hint) const {
    if (m_ppUserKeyVal == NULL) return -1;
    const KeyVal* pRow = m_ppUserKeyVal[row];
    if (row < m_vecRowInOrder.size() && m_vecRowInOrder[row]) {
        if (hint < m_nKeyValSum && pRow[hint].key == key) return static_cast<int>(hint);
        u32 nIndexed = m_objRowIndex.find(key);
        if (nIndexed < m_nKeyValSum && pRow[nIndexed].key == key) return static_cast<int>(nIndexed);
    }
    return findKeyInRow(pRow, m_nKeyValSum, key);
}

// Writes the scheme in force to its file. 0 without writing for the factory
// row or before any scheme; paramCheck's code when the scheme's time window
// is invalid; otherwise keyValToFile's status (SENSOR_SAVE_FAILED when the
// file could not be stored).
int ISensorController::flush() {
    SNS_TRACE_CALL0(flush);
    SNS_LOCK(m_objMutex);
    SNS_LOCK_CACHE(m_objCacheMutex);
    int scheme = m_nCurScheme.load();
    if (static_cast<u32>(scheme) >= m_stSysConf.nSchemeSum) return 0;
    int check = paramCheck();
    if (check != 0) return check;
    char name[128];
    formatSchemeFileName(scheme, name, sizeof(name));
    return keyValToFile(name, m_ppUserKeyVal[scheme], m_nKeyValSum);
}
