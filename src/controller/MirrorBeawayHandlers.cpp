// Mirror and beaway: the two keys are applied as a pair. While beaway is on,
// mirror modes 1 and 2 are exchanged before they leave the controller; the
// cache keeps the values as applied, only what is sent out is exchanged.
#include "controller/ISensorController.h"

#include "controller/SensorKeys.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

// The mirror value that goes out: 1 and 2 swap places while beaway is on.
u32 effectiveMirror(u32 mirror, u32 beaway) {
    if (beaway == 0) return mirror;
    if (mirror == 1) return 2;
    if (mirror == 2) return 1;
    return mirror;
}

}  // namespace

// KEY_MIRROR: the effective mirror value, formed with the beaway value of the
// scheme in force, goes to the video module and then to the ISP. Returns the
// ISP's status.
int ISensorController::doMirror(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doMirror, p_nKey, p_nDir, p_pVal);
    u32 nGiven = *static_cast<u32*>(p_pVal);
    u32 nBeaway = 0;
    getKeyValFromCache(m_nCurScheme, KEY_BEAWAY, nBeaway);
    int nMirror = static_cast<int>(effectiveMirror(nGiven, nBeaway));
    SNS_DBG("nMirror(%u --> %u), nBeaway:%u\n", nGiven, static_cast<u32>(nMirror), nBeaway);
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, nMirror));
    return doIaCmd(p_nKey, p_nDir, &nMirror);
}

// KEY_BEAWAY: held at 0 (written back into the record being applied) while the
// process-wide show-beaway flag is off. Otherwise the video module learns the
// effective mirror value and then the beaway value, and the ISP the beaway
// value; the ISP's mirror setting is not sent again here.
int ISensorController::doBeaway(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doBeaway, p_nKey, p_nDir, p_pVal);
    int* pnValue = static_cast<int*>(p_pVal);
    if (!getshowBeawayFalg()) {
        *pnValue = 0;
        return 0;
    }
    int nBeaway = *pnValue;
    u32 nCachedMirror = 0;
    getKeyValFromCache(m_nCurScheme, KEY_MIRROR, nCachedMirror);
    int nMirror = static_cast<int>(effectiveMirror(nCachedMirror, static_cast<u32>(nBeaway)));
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(IA_CMD_UI_MIRROR, nMirror));
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, nBeaway));
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

// The cached (never the exchanged) value, or the ISP's when not cached.
bool ISensorController::getMirrorValue(int& mirror) {
    SNS_TRACE_CALL(getMirrorValue, mirror);
    return getParameter(KEY_MIRROR, mirror);
}

bool ISensorController::getBeaway(int& beaway) {
    SNS_TRACE_CALL(getBeaway, beaway);
    return getParameter(KEY_BEAWAY, beaway);
}

// Applies and records the mirror mode, then saves the scheme in force. Only
// the application decides the result; a save that writes nothing (factory
// row, invalid time window) still counts as done.
bool ISensorController::setMirrorMode(int mirror) {
    SNS_TRACE_CALL(setMirrorMode, mirror);
    if (SNS_SUCCESS != setParameter(KEY_MIRROR, mirror, true)) return false;
    flush();
    return true;
}
