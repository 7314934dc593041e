// Image path: the keys that the host's video module must learn of as well as,
// or instead of, the ISP. One family of handlers of the common handler form;
// each works on the one value it is given and reads nothing from the cache:
//
//   handler             guard                  order                       reported       result
//   doHwdr              WDR offered, else 0    2370=0, video, ISP, 2370=1  ISP failure    video's answer
//   doImageAdjust       none                   ISP, then video             ISP failure    video's answer
//   doDIS               none                   video, then ISP             video failure  ISP status
//   doIaCmd_PanoTuning  none                   video only                  video failure  0
//
// A reported failure is an assertion report after which the handler goes on.
#include "controller/ISensorController.h"

#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"

namespace {

// Video notification without a key, framing a WDR mode change: 0 before, 1 after.
const int kWdrChangeNotification = 2370;

}  // namespace

// KEY_WDR_MODE. While WDR is not offered the record being applied is held at 0
// and nothing is sent.
int ISensorController::doHwdr(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doHwdr, p_nKey, p_nDir, p_pVal);
    if (!m_bShowWDRFalg) {
        *static_cast<int*>(p_pVal) = 0;
        return 0;
    }
    notifyToVideo(kWdrChangeNotification, 0);
    int nRet = notifyToVideo(p_nKey, *static_cast<int*>(p_pVal));
    SNS_ASSERT(SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal));
    notifyToVideo(kWdrChangeNotification, 1);
    return nRet;
}

// Capture offset direction and current positions: the video module is told
// the value as the ISP left it.
int ISensorController::doImageAdjust(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doImageAdjust, p_nKey, p_nDir, p_pVal);
    SNS_ASSERT(SNS_SUCCESS == doIaCmd(p_nKey, p_nDir, p_pVal));
    return notifyToVideo(p_nKey, *static_cast<int*>(p_pVal));
}

// KEY_ANTI_SHAKE_SWITCH.
int ISensorController::doDIS(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doDIS, p_nKey, p_nDir, p_pVal);
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(p_nKey, *(u32*)p_pVal));
    return doIaCmd(p_nKey, p_nDir, p_pVal);
}

// Panorama tuning keys belong to the video pipeline alone; never fails.
int ISensorController::doIaCmd_PanoTuning(u32 p_nKey, u32 p_nDir, void* p_pVal) {
    SNS_TRACE_CALL(doIaCmd_PanoTuning, p_nKey, p_nDir, p_pVal);
    int nKey = static_cast<int>(p_nKey);
    int nVal = *static_cast<int*>(p_pVal);
    SNS_ASSERT(SNS_SUCCESS == notifyToVideo(nKey, nVal));
    return 0;
}
