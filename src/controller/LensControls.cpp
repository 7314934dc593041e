// Lens and exposure controls: zoom, focus and iris stepping and positioning,
// shutter stepping over the ISP's permitted values, infrared and white-light
// switching, and a few direct reads. Two paths:
//   direct     an ISP command through doIaCmd: the command that the
//              key-command table gives the key (KEY_IRIS_UP goes as 83,
//              KEY_WHITE_SWITCH as 168), or one of the few commands without
//              a key; nothing cached or saved, and subject to the zoom/focus
//              lock (commands 1536..1616: not sent, a read leaves the
//              caller's variable, success reported);
//   parameter  a key through setParameter, incremental: applied through the
//              key-command table, recorded in the scheme in force, skipped
//              as success when unchanged.
#include "controller/ISensorController.h"

#include <string.h>

#include "controller/SensorKeys.h"
#include "controller/keycmd.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/StringHandler.h"
#include "platform/ia_ioctrl.h"

namespace {

// Exposure mode set before an iris step or position; focus mode set before a
// focus step; the value of a step command.
const int kIrisExposeMode = 3;
const int kFocusStepMode = 1;
const int kStep = 1;

// Iris values below the first bound are raised to it; values above the
// second are sent as kIrisAboveMax.
const int kIrisMin = 256;
const int kIrisMax = 25600;
const int kIrisAboveMax = 0x100000;

// Motor position reached at each whole zoom ratio, 1x to 16x.
const u32 kZoomPositions[] = {16384, 24576, 27264, 28672, 29056, 29440, 29728, 30016,
                              30208, 30400, 30560, 30720, 30912, 31104, 31232, 31424};
const u32 kZoomSteps = sizeof(kZoomPositions) / sizeof(kZoomPositions[0]);

// At most this many permitted shutter values are used.
const size_t kShutterListMax = 30;

bool sendCommand(ISensorController& c, u32 cmd, int value) {
    return SNS_SUCCESS == c.doIaCmd(cmd, IA_CMD_OPT_SET, &value);
}

// The direct path of a key: its command in the key-command table.
bool sendValue(ISensorController& c, u32 key, int value) { return sendCommand(c, keyCmdOf(key), value); }

bool readValue(ISensorController& c, u32 key, int& value) {
    return SNS_SUCCESS == c.doIaCmd(keyCmdOf(key), IA_CMD_OPT_GET, &value);
}

// Zoom ratio in thousandths for a motor position, interpolated linearly
// between the whole ratios in unsigned arithmetic. At or below the 1x
// position: 1000; above the 16x position the ratio is left as it was.
void zoomRatio(u32 position, int& ratio) {
    if (position <= kZoomPositions[0]) {
        ratio = 1000;
        return;
    }
    for (u32 k = 1; k < kZoomSteps; ++k) {
        u32 nLow = kZoomPositions[k - 1], nHigh = kZoomPositions[k];
        if (nLow < position && position <= nHigh) {
            ratio = static_cast<int>((k + 1) * 1000 - (nHigh - position) * 1000 / (nHigh - nLow));
            return;
        }
    }
}

// The permitted shutter values, in the order of the range text of
// KEY_MAX_SHUTTER, at most kShutterListMax: each piece before a blank, and
// the non-empty rest after the last one.
std::vector<int> shutterList(ISensorController& c) {
    int nDefault = 0;
    std::string strRange;
    c.getSensorParamRange(KEY_MAX_SHUTTER, nDefault, strRange);
    std::vector<int> values;
    size_t nStart = 0;
    while (values.size() < kShutterListMax && nStart < strRange.size()) {
        size_t nBlank = strRange.find(' ', nStart);
        if (nBlank == std::string::npos) nBlank = strRange.size();
        values.push_back(StringHandler::str2type<int>(strRange.substr(nStart, nBlank - nStart)));
        nStart = nBlank + 1;
    }
    return values;
}

// Position of the ISP's current shutter value in the permitted list; false
// when the read fails or the value is not permitted.
bool currentShutterIndex(ISensorController& c, const std::vector<int>& values, size_t& index) {
    int nValue = 0;
    if (!readValue(c, KEY_MAX_SHUTTER, nValue)) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == nValue) {
            index = i;
            return true;
        }
    }
    return false;
}

// Sets the permitted shutter value next to the current one (step +1 or -1),
// staying at the current one at either end of the list.
bool stepShutter(ISensorController& c, int step) {
    std::vector<int> values = shutterList(c);
    size_t nIndex = 0;
    if (!currentShutterIndex(c, values, nIndex)) return false;
    if (step > 0 && nIndex + 1 < values.size()) ++nIndex;
    if (step < 0 && nIndex > 0) --nIndex;
    return SNS_SUCCESS == c.setParameter(KEY_MAX_SHUTTER, values[nIndex], true);
}

// Sets one of the two lights (infrared, white light) to state through its
// key. They are never switched on together: switching one on (state 1) first
// switches the other off when it reads on, and fails when that read or switch
// fails.
bool switchLight(ISensorController& c, u32 key, int state,
                 bool (ISensorController::*getOther)(int&), bool (ISensorController::*setOther)(int)) {
    if (1 == state) {
        int nOther = 0;
        if (!(c.*getOther)(nOther)) return false;
        if (1 == nOther && !(c.*setOther)(0)) return false;
    }
    return SNS_SUCCESS == c.setParameter(key, state, true);
}

}  // namespace

// Focus steps: the focus mode is set first (its result does not matter).
bool ISensorController::focusFar() {
    SNS_TRACE_CALL0(focusFar);
    sendValue(*this, KEY_AUTO_FOCUS_MODE, kFocusStepMode);
    return sendValue(*this, KEY_FOCUS_FAR, kStep);
}

bool ISensorController::focusNear() {
    SNS_TRACE_CALL0(focusNear);
    sendValue(*this, KEY_AUTO_FOCUS_MODE, kFocusStepMode);
    return sendValue(*this, KEY_FOCUS_NEAR, kStep);
}

bool ISensorController::zoomIn() {
    SNS_TRACE_CALL0(zoomIn);
    return sendValue(*this, KEY_ZOOM_IN, kStep);
}

bool ISensorController::zoomOut() {
    SNS_TRACE_CALL0(zoomOut);
    return sendValue(*this, KEY_ZOOM_OUT, kStep);
}

bool ISensorController::setZoomValue(int position) {
    SNS_TRACE_CALL(setZoomValue, position);
    return sendValue(*this, KEY_MZ_POSITION, position);
}

// The zoom motor position and the zoom ratio in thousandths. On a failed read
// the ratio is untouched.
bool ISensorController::getZoomValue(int& position, int& ratio) {
    SNS_TRACE_CALL(getZoomValue, position, ratio);
    if (!readValue(*this, KEY_MZ_POSITION, position)) return false;
    zoomRatio(static_cast<u32>(position), ratio);
    return true;
}

bool ISensorController::setFocusValue(int position) {
    SNS_TRACE_CALL(setFocusValue, position);
    return sendValue(*this, KEY_MF_POSITION, position);
}

bool ISensorController::getFocusValue(int& position) {
    SNS_TRACE_CALL(getFocusValue, position);
    return readValue(*this, KEY_MF_POSITION, position);
}

bool ISensorController::setFocusMode(int mode) {
    SNS_TRACE_CALL(setFocusMode, mode);
    return sendValue(*this, KEY_AUTO_FOCUS_MODE, mode);
}

bool ISensorController::getFocusMode(int& mode) {
    SNS_TRACE_CALL(getFocusMode, mode);
    return readValue(*this, KEY_AUTO_FOCUS_MODE, mode);
}

bool ISensorController::getAFStatistic(unsigned int& statistic) {
    SNS_TRACE_CALL(getAFStatistic, statistic);
    return SNS_SUCCESS == doIaCmd(IA_CMD_AF_STATISTIC, IA_CMD_OPT_GET, &statistic);
}

bool ISensorController::setPTZRunState(int state) {
    SNS_TRACE_CALL(setPTZRunState, state);
    return sendCommand(*this, IA_CMD_PTZ_RUN_STATE, state);
}

bool ISensorController::getWDR(int& mode) {
    SNS_TRACE_CALL(getWDR, mode);
    return readValue(*this, KEY_WDR_MODE, mode);
}

// The camera version text (at most 50 characters); untouched on failure.
bool ISensorController::getCameraVerInf(std::string& text) {
    SNS_TRACE_CALL(getCameraVerInf, text);
    char szVersion[IA_CAMERA_VERSION_LEN];
    memset(szVersion, 0, sizeof(szVersion));
    if (SNS_SUCCESS != doIaCmd(IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, szVersion)) return false;
    text.assign(szVersion, strnlen(szVersion, sizeof(szVersion)));
    return true;
}

// Iris steps and position: the exposure mode goes to 3 first (not recorded);
// the iris command is sent only when that succeeded.
bool ISensorController::irisUp() {
    SNS_TRACE_CALL0(irisUp);
    return sendValue(*this, KEY_EXPOSE_MODE, kIrisExposeMode) && sendValue(*this, KEY_IRIS_UP, kStep);
}

bool ISensorController::irisDown() {
    SNS_TRACE_CALL0(irisDown);
    return sendValue(*this, KEY_EXPOSE_MODE, kIrisExposeMode) &&
           sendValue(*this, KEY_IRIS_DOWN, kStep);
}

bool ISensorController::getIrisValue(int& value) {
    SNS_TRACE_CALL(getIrisValue, value);
    return readValue(*this, KEY_IRIS_POSITION, value);
}

bool ISensorController::setIrisValue(int value) {
    SNS_TRACE_CALL(setIrisValue, value);
    if (value < kIrisMin) value = kIrisMin;
    if (value > kIrisMax) value = kIrisAboveMax;
    return sendValue(*this, KEY_EXPOSE_MODE, kIrisExposeMode) &&
           sendValue(*this, KEY_IRIS_POSITION, value);
}

bool ISensorController::getIRSwitch(int& state) {
    SNS_TRACE_CALL(getIRSwitch, state);
    return readValue(*this, KEY_IR_SWITCH, state);
}

bool ISensorController::getWhiteSwitch(int& state) {
    SNS_TRACE_CALL(getWhiteSwitch, state);
    return readValue(*this, KEY_WHITE_SWITCH, state);
}

bool ISensorController::getWhiteMode(int& mode) {
    SNS_TRACE_CALL(getWhiteMode, mode);
    return readValue(*this, KEY_WHITE_MODE, mode);
}

bool ISensorController::setIRSwitch(int state) {
    SNS_TRACE_CALL(setIRSwitch, state);
    return switchLight(*this, KEY_IR_SWITCH, state, &ISensorController::getWhiteSwitch,
                       &ISensorController::setWhiteSwitch);
}

bool ISensorController::setWhiteSwitch(int state) {
    SNS_TRACE_CALL(setWhiteSwitch, state);
    return switchLight(*this, KEY_WHITE_SWITCH, state, &ISensorController::getIRSwitch,
                       &ISensorController::setIRSwitch);
}

bool ISensorController::setWhiteMode(int mode) {
    SNS_TRACE_CALL(setWhiteMode, mode);
    return SNS_SUCCESS == setParameter(KEY_WHITE_MODE, mode, true);
}

// Position of the ISP's shutter value in the permitted list; false (index
// untouched) when the value is not permitted.
bool ISensorController::getShutterValue(int& index) {
    SNS_TRACE_CALL(getShutterValue, index);
    std::vector<int> values = shutterList(*this);
    size_t nIndex = 0;
    if (!currentShutterIndex(*this, values, nIndex)) return false;
    index = static_cast<int>(nIndex);
    return true;
}

bool ISensorController::setShutterValue(int index) {
    SNS_TRACE_CALL(setShutterValue, index);
    std::vector<int> values = shutterList(*this);
    if (index < 0 || static_cast<size_t>(index) >= values.size()) return false;
    return SNS_SUCCESS == setParameter(KEY_MAX_SHUTTER, values[index], true);
}

bool ISensorController::shutterUp() {
    SNS_TRACE_CALL0(shutterUp);
    return stepShutter(*this, 1);
}

bool ISensorController::shutterDown() {
    SNS_TRACE_CALL0(shutterDown);
    return stepShutter(*this, -1);
}
