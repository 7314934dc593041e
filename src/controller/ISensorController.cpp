// Controller object: construction and destruction, the channel number, the
// two ISP entry points every handler goes through, the video notification and
// the small accessors.
#include "controller/ISensorController.h"

#include <stdio.h>
#include <string.h>

#include "config/ThermalChannel.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/DeviceType.h"
#include "platform/GThread.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"

namespace {

// Zoom and focus commands suppressed while the host's zoom/focus lock is on.
const u32 kZoomFocusFirstCmd = 1536;
const u32 kZoomFocusLastCmd = 1616;

int firstWord(const void* data) {
    int value = 0;
    if (data) memcpy(&value, data, sizeof(value));
    return value;
}

}  // namespace

ISensorController::ISensorController()
    : m_nCameraID(1),
      m_pSensorThread(NULL),
      m_nLastScheme(-1),
      m_nCurScheme(-1),
      m_nParamMode(1),
      m_ppUserKeyVal(NULL),
      m_pstKeyValTmp(NULL),
      m_pFctKeyVal(NULL),
      m_nKeyValSum(0),
      m_pstLprKeyVal(NULL),
      m_pKeyCmdMap(NULL),
      m_nVersion(SENSOR_PARAM_VERSION),
      m_pVideoStreamModule(NULL),
      m_nKeyCmdNum(150),
      m_nLastSchedule(255),
      m_bLprDevice(false),
      m_bShowWDRFalg(true),
      m_bScheduleSwitch(false),
      m_bDNSwitch(false) {
    memset(&m_stSysConf, 0, sizeof(m_stSysConf));
    m_pSensorThread = new GThread(function<int>(this, &ISensorController::sensorThread),
                                  "SensorThread", function<int>(&GThread::emptyFun),
                                  function<int>(&GThread::emptyFun));
    m_nFlags.clearAll();
    parseMachineInfo(m_objMachineInfo);
}

void ISensorController::parseMachineInfo(MachineInfo& info) { parseMachineInfoFile(info); }

ISensorController::~ISensorController() {
    SNS_TRACE(controllerGone(this));
    if (m_pSensorThread) {
        m_pSensorThread->stop();
        delete m_pSensorThread;
        m_pSensorThread = NULL;
    }
}

bool ISensorController::isDualSensorThermal() const {
    return m_objMachineInfo.getDeviceType() == DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE;
}

// The channel is 1-based. The dual-sensor thermal camera's controller always
// drives channel 2, whatever the host passes.
void ISensorController::setChannelID(int id) {
    SNS_TRACE_CHANNEL(this, id);
    m_nCameraID = id;
    if (isDualSensorThermal()) m_nCameraID = THERMAL_CHANNEL;
}

// The module must outlive the controller.
void ISensorController::setVideoStreamModule(const VideoStreamModule* module) {
    m_pVideoStreamModule = const_cast<VideoStreamModule*>(module);
}

void ISensorController::formatSchemeFileName(int scheme, char* name, size_t size) const {
    formatSchemeFile(m_nCameraID, scheme, name, size);
}

// The single path to the ISP. Returns the ISP's status unchanged, or 0 without
// calling it when the zoom/focus lock suppresses the command (reads included:
// data is then left untouched).
int ISensorController::doIaCmd(u32 cmd, u32 dir, void* data) {
    SNS_TRACE_CALL(doIaCmd, cmd, dir, data);
    SNS_DBG("====================== cmd:%d dir:%d val:%d ======m_nCameraID=(%d)===============begin\n",
            cmd, dir, firstWord(data), m_nCameraID);
    if (m_bLockZoomFocus.load() && cmd >= kZoomFocusFirstCmd &&
        cmd <= kZoomFocusLastCmd)
        return 0;
    int ret = ia_ioctrl_v2(m_nCameraID - 1, cmd, static_cast<ia_cmd_opt_e>(dir), data);
    SNS_DBG("====================== cmd:%d dir:%d val:%d =====================end\n", cmd, dir,
            firstWord(data));
    return ret;
}

// One-shot user actions: ignored (success) while start-up, a reset, a reload or
// a switch applies a whole scheme, so a stored action is never replayed.
int ISensorController::doIaCmd_User(u32 cmd, u32 dir, void* data) {
    SNS_TRACE_CALL(doIaCmd_User, cmd, dir, data);
    if (m_nFlags.test(SensorFlags::user_command_mask)) {
        SNS_DBG("ignored auto focus once !!!\n");
        return 0;
    }
    return doIaCmd(cmd, dir, data);
}

// Passes a key to the host's video module; 0 when none is set.
int ISensorController::notifyToVideo(int key, int value) {
    SNS_TRACE_CALL(notifyToVideo, key, value);
    if (m_pVideoStreamModule == NULL) return 0;
    int channel = isDualSensorThermal() ? 1 : m_nCameraID;
    int ret = 0;
    try {
        ret = m_pVideoStreamModule->notifySensorParam(channel, key, value);
    } catch (...) {
        SNS_TRACE(videoThrew(false, channel, key, value));
        throw;
    }
    SNS_TRACE(videoNotified(channel, key, value, ret));
    return ret;
}

// The module id that start-up copied, kept apart from the configuration
// record so that it can be read without a lock, also from the video module's
// callback while a factory reset holds the mutex and rebuilds the record.
int ISensorController::getSensorType() {
    SNS_TRACE_CALL0(getSensorType);
    return m_nSensorType.load();
}

int ISensorController::getSensorStatus() {
    SNS_TRACE_CALL0(getSensorStatus);
    return m_nFlags.test(SensorFlags::initialized_flag) ? 1 : 0;
}

void ISensorController::printDebugMsg() {
    SNS_TRACE_CALL0(printDebugMsg);
}

void ISensorController::setShowWDRFalg(bool show) {
    SNS_TRACE_CALL(setShowWDRFalg, show);
    m_bShowWDRFalg = show;
}

bool ISensorController::getShowWDRFalg(bool& show) {
    SNS_TRACE_CALL(getShowWDRFalg, show);
    show = m_bShowWDRFalg;
    return true;
}

// The beaway flag is process-wide, shared by every controller.
void ISensorController::setShowBeawayFalg(bool show) {
    SNS_TRACE_CALL(setShowBeawayFalg, show);
    setshowBeawayFalg(show);
}

bool ISensorController::getShowBeawayFalg(bool& show) {
    SNS_TRACE_CALL(getShowBeawayFalg, show);
    show = getshowBeawayFalg();
    return true;
}

// The settings are copied in and out under their own lock, held only for
// the copy: a host thread may set them while another (the video module's
// callback, during a switch of the sensor thread) reads them.
int ISensorController::getSensorZoomFocusParam(SensorZoomFocusParam& param) {
    SNS_TRACE_CALL(getSensorZoomFocusParam, param);
    SNS_LOCK(m_objZoomFocusMutex);
    param = m_objZoomFocusParam;
    return 0;
}

// Takes effect at the next doIaCmd. The lock doIaCmd tests is an atomic copy
// of the settings' switch, so the sensor thread's switches may test it while
// a host thread changes it; it is stored with the settings, under their
// lock, so two host threads' settings never leave it disagreeing with them.
int ISensorController::setSensorZoomFocusParam(SensorZoomFocusParam& param) {
    SNS_TRACE_CALL(setSensorZoomFocusParam, param);
    SNS_LOCK(m_objZoomFocusMutex);
    m_objZoomFocusParam = param;
    m_bLockZoomFocus = param.getLockZoomFocusEnable();
    return 0;
}
