// Schemes: putting a row of the scheme cache in force (switch_to and the
// number-plate variant), the daily window of the schedule mode, and the host's
// scheme and parameter-mode accessors.
//
// Rows 0 .. nSchemeSum - 1 are the user schemes, row nSchemeSum the factory
// row. Every caller of switch_to and LPR_switch_to holds the cache lock
// (m_objCacheMutex), so no host operation reads or writes the cache while a
// row is applied, and none ever sees switching_flag set by another thread.
// A whole-scheme application is claimed on the flag word before it
// starts (SensorFlags::tryClaim): the host side waits for its claim here, the
// sensor thread skips its pass when the claim fails, so two applications never
// interleave and the ISP never holds a mixture of two schemes.
#include "controller/ISensorController.h"

#include <string.h>

#include "controller/BusyWait.h"
#include "controller/DailyWindow.h"
#include "controller/SchemeChoice.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/KyDeviceTime.h"

namespace {

// Row holding the daily window of the schedule mode, and the schemes that
// mode uses inside and outside it.
const u32 kWindowRow = 1;
const int kSchemeInsideWindow = 1;
const int kSchemeOutsideWindow = 2;

// True when `scheme` names a row of the cache (user schemes and the factory
// row). Every application of a whole row checks it first, so a scheme number
// from the host, the mode logic or a small scheme count never indexes past
// the cache.
bool isCachedScheme(int scheme, KeyVal** cache, u32 schemeSum) {
    return cache != NULL && scheme >= 0 && static_cast<u32>(scheme) <= schemeSum;
}

// Lends setParameters the row a normal switch is leaving and takes it back
// when the scope ends, however it ends: a notification that throws must not
// leave a later application comparing with that row (or with a row that a
// start-up left by the throw has freed).
class SwitchFromRowScope {
public:
    SwitchFromRowScope(const KeyVal*& slot, const KeyVal* row) : m_slot(slot) { m_slot = row; }
    ~SwitchFromRowScope() { m_slot = NULL; }

private:
    SwitchFromRowScope(const SwitchFromRowScope&);
    SwitchFromRowScope& operator=(const SwitchFromRowScope&);
    const KeyVal*& m_slot;
};

}  // namespace

// Puts `p_nScheme` in force. Normal switch (p_bForce false): the row is
// applied incrementally against the previous scheme, so only the keys whose
// values differ reach the ISP (all of them on the first switch), and a
// handler failure is reported. Forced switch: every key is applied and the
// cache is not written. The new scheme stays in force whatever the handlers
// answered. switching_flag is set for the duration; callers that run beside
// the sensor thread claim it beforehand. Returns SNS_SUCCESS, or -1 without
// any change when the scheme is not a row of the cache.
int ISensorController::switch_to(int p_nScheme, bool p_bForce) {
    SNS_TRACE_CALL(switch_to, p_nScheme, p_bForce);
    SensorFlagScope objSwitching(m_nFlags, SensorFlags::switching_flag);
    if (!isCachedScheme(p_nScheme, m_ppUserKeyVal, m_stSysConf.nSchemeSum)) return -1;
    SNS_DBG("switch_to(): %d -> %d\n", m_nCurScheme.load(), p_nScheme);
    // The scheme numbers change before any key is applied, so handlers that
    // read sibling keys from the cache read the new scheme's.
    m_nFlags.set(SensorFlags::switching_flag);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;
    if (p_bForce) {
        setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, false);
    } else {
        // The row being left, when it holds the factory order, is compared
        // position by position (setParameters); every record that differs
        // goes on to its handler as before.
        SwitchFromRowScope objLeft(m_pSwitchFromRow, orderedRow(m_nLastScheme));
        SNS_ASSERT_MSG(SNS_SUCCESS == setParameters(m_ppUserKeyVal[m_nCurScheme], m_nKeyValSum, true),
                       "m_nCurScheme(%d) m_nKeyValSum(%d)\n", m_nCurScheme.load(), m_nKeyValSum);
    }
    return SNS_SUCCESS;
}

const KeyVal* ISensorController::orderedRow(int scheme) const {
    if (!isCachedScheme(scheme, m_ppUserKeyVal, m_stSysConf.nSchemeSum)) return NULL;
    u32 row = static_cast<u32>(scheme);
    return row < m_vecRowInOrder.size() && m_vecRowInOrder[row] ? m_ppUserKeyVal[row] : NULL;
}

// Number-plate switch: applies a copy of the scheme's row with the day/night
// mode forced to 0, every key, cache untouched (the row keeps its stored
// mode). Returns SNS_SUCCESS, or -1 without any change when the scheme is not
// a row of the cache.
int ISensorController::LPR_switch_to(int p_nScheme) {
    SNS_TRACE_CALL(LPR_switch_to, p_nScheme);
    SensorFlagScope objSwitching(m_nFlags, SensorFlags::switching_flag);
    if (!isCachedScheme(p_nScheme, m_ppUserKeyVal, m_stSysConf.nSchemeSum)) return -1;
    m_nFlags.set(SensorFlags::switching_flag);
    m_nLastScheme = m_nCurScheme.load();
    m_nCurScheme = p_nScheme;
    memcpy(m_pstLprKeyVal, m_ppUserKeyVal[p_nScheme], m_nKeyValSum * sizeof(KeyVal));
    for (u32 i = 0; i < m_nKeyValSum; ++i) {
        if (m_pstLprKeyVal[i].key == KEY_DN_MODE) {
            m_pstLprKeyVal[i].value = 0;
            break;
        }
    }
    setParameters(m_pstLprKeyVal, m_nKeyValSum, false);
    return SNS_SUCCESS;
}

// Scheme due by the time of day: 1 when the device's local time lies inside
// the window held by row 1 (start inclusive, end exclusive, no wrap past
// midnight), 2 otherwise, also when row 1 does not exist or is too short to
// hold a window. The schedule state is always 1. Returns SNS_SUCCESS.
int ISensorController::judgeCurScheme(int& p_nScheme, int& p_nSchedule) {
    SNS_TRACE_CALL(judgeCurScheme, p_nScheme, p_nSchedule);
    SNS_LOCK_CACHE(m_objCacheMutex);
    KyTime stNow = KyDeviceTime::getCurrentTime();
    SNS_TRACE(clock(stNow));
    u32 nNow = timeOfDay(stNow.hour, stNow.minute);
    p_nScheme = kSchemeOutsideWindow;
    u32 nStart = 0;
    u32 nEnd = 0;
    if (getDailyWindow(kWindowRow, nStart, nEnd) && nStart <= nNow && nNow < nEnd)
        p_nScheme = kSchemeInsideWindow;
    p_nSchedule = 1;
    return SNS_SUCCESS;
}

// Host selection of a scheme, 0 .. nSchemeSum (the factory row included).
// Waits, holding the mutex, in 500 ms steps until it can claim the switch
// (no reset, reload or thread switch running), then switches normally.
// Returns true once the switch has run; false after the report for a scheme
// outside the cache, which is left untouched.
bool ISensorController::setParamScheme(int p_nScheme) {
    SNS_TRACE_CALL(setParamScheme, p_nScheme);
    SNS_LOCK(m_objMutex);
    SNS_ASSERT_MSG(p_nScheme >= 0 && (u32)p_nScheme <= m_stSysConf.nSchemeSum, "p_nScheme(%d)\n",
                   p_nScheme);
    if (!isCachedScheme(p_nScheme, m_ppUserKeyVal, m_stSysConf.nSchemeSum)) return false;
    // switch_to clears the claim however it ends; a second clear here, after
    // the cache lock, could take away the sensor thread's next claim.
    claimWhenFree(m_nFlags, SensorFlags::switching_flag);
    SNS_LOCK_CACHE(m_objCacheMutex);
    return SNS_SUCCESS == switch_to(p_nScheme, false);
}

// The scheme in force (-1 before the first switch); always true.
bool ISensorController::getParamScheme(int& p_nScheme) {
    SNS_TRACE_CALL(getParamScheme, p_nScheme);
    SNS_LOCK(m_objMutex);
    p_nScheme = m_nCurScheme;
    return true;
}

// Parameter mode: 0 stops automatic switching, 1 lets the sensor thread
// switch by the scheme mode. Another value is reported and stored all the
// same. Waits until no whole scheme is being applied, so a switch started by
// the thread has finished when this returns. Always true.
bool ISensorController::setParamMode(int p_nMode) {
    SNS_TRACE_CALL(setParamMode, p_nMode);
    SNS_LOCK(m_objMutex);
    SNS_ASSERT_MSG(0 == p_nMode || 1 == p_nMode, "p_nMode(%d)\n", p_nMode);
    waitWhileBusy(m_nFlags);
    m_nParamMode = p_nMode;
    return true;
}

bool ISensorController::getParamMode(int& p_nMode) {
    SNS_TRACE_CALL(getParamMode, p_nMode);
    SNS_LOCK(m_objMutex);
    p_nMode = m_nParamMode;
    return true;
}

// The daily window of cache row `row` (controller/DailyWindow.h).
bool ISensorController::getDailyWindow(u32 row, u32& start, u32& end) const {
    if (m_ppUserKeyVal == NULL || row > m_stSysConf.nSchemeSum) return false;
    return getRowDailyWindow(m_ppUserKeyVal[row], m_nKeyValSum, start, end);
}

// 1 follows the time of day, 2 the day/night state, any other value is fixed.
void ISensorController::setSchemeModeFlags(int mode) {
    m_bScheduleSwitch = isScheduleSchemeMode(mode);
    m_bDNSwitch = isDayNightSchemeMode(mode);
}
