// Day/night handlers: the threshold and switching-time keys reach the ISP as
// whole records built from the new value and the cached siblings of the
// scheme in force; the day/night mode key and the ISP's day/night state.
#include "controller/ISensorController.h"

#include <string.h>

#include "controller/KeyRecords.h"
#include "controller/SensorKeys.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/ia_ioctrl.h"

namespace {

u32 newValue(const void* data) {
    int32_t value = 0;
    memcpy(&value, data, sizeof(value));
    return static_cast<u32>(value);
}

static_assert(sizeof(dn_thr_st) == 3 * sizeof(u32), "dn_thr_st is three words");
static_assert(sizeof(dn_time_st) == 4 * sizeof(u32), "dn_time_st is four words");

}  // namespace

// The record of key `cmd` (controller/KeyRecords.h) as words: the new value
// in the key's own field, each sibling's value cached in the scheme in force
// (0 when the scheme lacks it), 0 in a field of no key.
void ISensorController::fillKeyRecord(u32 cmd, const void* data, u32* words) {
    const KeyRecord* record = findKeyRecord(cmd);
    const u32 nCurScheme = static_cast<u32>(m_nCurScheme.load());
    for (u32 i = 0; record != NULL && i < record->fieldCount; ++i) {
        words[i] = 0;
        if (record->fields[i] == cmd) words[i] = newValue(data);
        else if (record->fields[i] != 0) getKeyValFromCache(nCurScheme, record->fields[i], words[i]);
    }
}

// Threshold keys (145, 146, 154) as one dn_thr_st: the new value in the
// command's field, the other threshold from the cache; fields the command
// does not carry, or whose key the scheme lacks, are sent as 0. Returns the
// ISP status, but 0 while the saved scheme is being reloaded, so a refused
// threshold does not stop the reload.
int ISensorController::doDNThr(u32 cmd, u32 dir, void* data) {
    SNS_TRACE_CALL(doDNThr, cmd, dir, data);
    u32 words[3] = {0, 0, 0};
    fillKeyRecord(cmd, data, words);
    dn_thr_st stThr;
    memcpy(&stThr, words, sizeof(stThr));
    SNS_DBG("m_nCurScheme(%u) dn_thr_st.d2n_thr(%u) dn_thr_st.n2d_thr(%u)  dn_thr_st.dn_sensitivity(%u)\n",
            static_cast<u32>(m_nCurScheme.load()), stThr.d2n_thr, stThr.n2d_thr, stThr.dn_sensitivity);
    int nRet = doIaCmd(cmd, dir, &stThr);
    if (m_nFlags.test(SensorFlags::reloading_flag)) return 0;
    return nRet;
}

// Switching-time keys (149 .. 152) as one dn_time_st: the new value in the
// command's field, the three others from the cache (0 when the scheme lacks
// the key). Returns the ISP status.
int ISensorController::doDNTime(u32 cmd, u32 dir, void* data) {
    SNS_TRACE_CALL(doDNTime, cmd, dir, data);
    u32 words[4] = {0, 0, 0, 0};
    fillKeyRecord(cmd, data, words);
    dn_time_st stTime;
    memcpy(&stTime, words, sizeof(stTime));
    SNS_DBG("m_nCurScheme(%u) dn_time_st.d2n_hour(%u) dn_time_st.d2n_min(%u) dn_time_st.n2d_hour(%u) dn_time_st.n2d_min(%u) \n",
            static_cast<u32>(m_nCurScheme.load()), stTime.d2n_hour, stTime.d2n_min, stTime.n2d_hour, stTime.n2d_min);
    return doIaCmd(cmd, dir, &stTime);
}

// The day/night mode of the scheme in force (the ISP's when the scheme lacks
// the key); true whether or not the read succeeded.
bool ISensorController::getDNMode(int& mode) {
    SNS_TRACE_CALL(getDNMode, mode);
    getParameter(KEY_DN_MODE, mode);
    return true;
}

// Applies and caches the day/night mode (not saved); true when applied.
bool ISensorController::setDNMode(int mode) {
    SNS_TRACE_CALL(setDNMode, mode);
    return SNS_SUCCESS == setParameter(KEY_DN_MODE, mode, true);
}

// The ISP's current day/night state (0 day); true when the ISP answered.
bool ISensorController::getDNState(int& state) {
    SNS_TRACE_CALL(getDNState, state);
    return SNS_SUCCESS == doIaCmd(IA_CMD_DN_STATE, IA_CMD_OPT_GET, &state);
}
