// Start-up and shut-down: init turns a constructed controller into a working
// one (configuration, factory set, scheme cache, scheme files, key-command
// table, scheme in force, sensor thread, WDR and beaway offers); uinit stops
// the thread and releases what init built.
#include "controller/ISensorController.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "config/FactoryDefaults.h"
#include "controller/SensorKeys.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/DeviceType.h"
#include "platform/GThread.h"
#include "platform/sy_system.h"
#include "storage/SensorFile.h"

namespace {

// Removes the scheme files of every channel (the version file stays).
const char kRemoveSchemeFiles[] = "rm -rf /mnt/mtd/code/config*/sensor*";
const int kRemoveTimeoutSeconds = 30;

// Night scheme of a number-plate camera: the factory values with these
// changes, each on the first record with the key.
const KeyVal kLprNightChanges[] = {
    {KEY_DN_MODE, 0},
    {KEY_MAX_SHUTTER, 18},
    {KEY_METER_AREA, 1},
    {KEY_IR_MODE, 2},
    {KEY_IR_MANUAL_STRG_NEAR, 40},
};
const u32 kLprNightScheme = 1;

// Streams that rule out the WDR offer, and the beaway limits of the
// hardware models whose small encoded streams cannot carry it.
const int kWdrExcludingFrameRates[] = {50, 60};
const char* const kBeawayLimitedModels[] = {"Hi3516AV200", "Hi3516AV200Thermal"};
const int kBeawayLimitedEncoder = 1;
const int kBeawayMinVideoHeight = 256;

// Length of a scheme file name.
const size_t kSchemeFileNameMax = 128;

KeyVal* allocKeyVals(u32 count) {
    return static_cast<KeyVal*>(calloc(count ? count : 1, sizeof(KeyVal)));
}

void applyLprNightChanges(KeyVal* list, u32 count) {
    for (size_t c = 0; c < sizeof(kLprNightChanges) / sizeof(kLprNightChanges[0]); ++c) {
        for (u32 i = 0; i < count; ++i) {
            if (list[i].key == kLprNightChanges[c].key) {
                list[i].value = kLprNightChanges[c].value;
                break;
            }
        }
    }
}

// A number-plate camera: the number-plate device type and a module detail
// text that does not say whether the camera has infrared.
bool isLprDevice(int deviceType, const char* detail) {
    DeviceType objDeviceType;
    objDeviceType.setDeviceTypeId(deviceType);
    return objDeviceType.getDeviceTypeId() == DeviceType::LPR && strstr(detail, "(isInfrared=0)") == NULL &&
           strstr(detail, "(isInfrared=1)") == NULL;
}

bool excludesWdr(const AVStreamParam& stream) {
    for (size_t i = 0; i < sizeof(kWdrExcludingFrameRates) / sizeof(kWdrExcludingFrameRates[0]); ++i)
        if (stream.getFrameRate() == kWdrExcludingFrameRates[i]) return true;
    return false;
}

bool excludesBeaway(const AVStreamParam& stream, const std::string& hardwareModel) {
    bool bLimited = false;
    for (size_t i = 0; i < sizeof(kBeawayLimitedModels) / sizeof(kBeawayLimitedModels[0]); ++i)
        if (hardwareModel == kBeawayLimitedModels[i]) bLimited = true;
    return bLimited && stream.getVideoEncoderType() == kBeawayLimitedEncoder &&
           stream.getVideoHeight() < kBeawayMinVideoHeight;
}

}  // namespace

// Starts the controller from the host's module configuration. Every failed
// step is reported as an assertion and start-up goes on; returns true, and
// getSensorStatus then reports 1. Takes no lock: the host must not call other
// operations meanwhile.
//
// A controller that is started already (or starting, for an init called
// from the video module's callback) is left as it is: rebuilding its
// configuration and cache would pull them from under the running sensor
// thread and lose the first buffers. The call is reported and returns true,
// so a host that calls init twice keeps a working controller.
//
// initializing_flag is claimed in one step and held like the busy bits: it
// is cleared however start-up ends. A start-up left by an exception (the
// host's video module throwing from getAVStreamParams, or from a
// notification during the first switch) releases what it built before the
// exception goes on, so the controller is stopped as after uinit and a
// later init starts it afresh.
bool ISensorController::init(const ModuleConfigure& p_objModuleConfigure) {
    SNS_TRACE_START(this, m_nCameraID, m_pVideoStreamModule != NULL);
    SNS_TRACE_CALL(init, p_objModuleConfigure);
    const bool bStarted = !m_nFlags.tryClaim(SensorFlags::initializing_flag,
                                             SensorFlags::initialized_flag | SensorFlags::initializing_flag);
    SNS_ASSERT_MSG(!bStarted, "init on a started controller changes nothing; uinit comes first\n");
    if (bStarted) return true;
    SensorFlagScope objInitializing(m_nFlags, SensorFlags::initializing_flag);
    try {
        startUp(p_objModuleConfigure);
    } catch (...) {
        abandonStartUp();
        throw;
    }
    return true;
}

// The steps of init, with initializing_flag held by the caller. The machine
// information is read afresh here: the device type decides the number-plate
// camera and the hardware model the beaway offer.
void ISensorController::startUp(const ModuleConfigure& p_objModuleConfigure) {
    m_nRefusedScheme = kNoRefusedScheme;  // a new configuration: report again
    m_nFlags.clear(SensorFlags::initialized_flag);

    SNS_ASSERT(SNS_SUCCESS == initSysConf(m_nCameraID,p_objModuleConfigure, &m_stSysConf));
    m_nSensorType = m_stSysConf.moduleConfig.nModuleId;
    const u32 nSchemeSum = m_stSysConf.nSchemeSum;

    // Factory set, at most m_nKeyCmdNum keys (150 the first time, 138 after).
    m_pFctKeyVal = allocKeyVals(m_nKeyCmdNum);
    m_pstLprKeyVal = allocKeyVals(m_nKeyCmdNum);
    SNS_ASSERT_MSG(SNS_SUCCESS == getFctData(m_nCameraID,m_stSysConf.szUIStyle, m_pFctKeyVal, &m_nKeyValSum,m_bShowWDRFalg),
                   "m_nKeyValSum(%d)\n", m_nKeyValSum);

    // Scheme cache: one block of nSchemeSum + 1 rows, the factory row last.
    KeyVal* pBlock = allocKeyVals((nSchemeSum + 1) * m_nKeyValSum);
    m_ppUserKeyVal = static_cast<KeyVal**>(calloc(nSchemeSum + 1, sizeof(KeyVal*)));
    for (u32 s = 0; s <= nSchemeSum; ++s) m_ppUserKeyVal[s] = pBlock + s * m_nKeyValSum;
    SNS_DBG("m_nKeyCmdNum(%d), m_nKeyValNum(%d)\n", m_nKeyCmdNum, m_nKeyValSum);
    const size_t nRowBytes = m_nKeyValSum * sizeof(KeyVal);
    memcpy(m_ppUserKeyVal[nSchemeSum], m_pFctKeyVal, nRowBytes);
    free(m_pFctKeyVal);
    m_pFctKeyVal = m_ppUserKeyVal[nSchemeSum];

    // Files of another parameter-format version are positional records of
    // another factory set: remove them all, they are recreated below.
    u32 nStoredVersion = 0;
    if (0 != getVersion(&nStoredVersion) || nStoredVersion != m_nVersion) {
        SNS_WARN("check the sensor version,   local(%u) --> libtorvane.so(%u), source the cmd: %s\n",
                 nStoredVersion, m_nVersion, kRemoveSchemeFiles);
        removeAllSchemeFiles();
    }

    MachineInfo objMachineInfo;
    parseMachineInfo(objMachineInfo);
    if (isLprDevice(objMachineInfo.getDeviceType(), m_stSysConf.moduleConfig.szDetail)) m_bLprDevice = true;

    for (u32 s = 0; s < nSchemeSum; ++s) {
        char szName[kSchemeFileNameMax];
        formatSchemeFileName(static_cast<int>(s), szName, sizeof(szName));
        if (access(szName, F_OK) != 0) {
            if (m_bLprDevice && s == kLprNightScheme) {
                memcpy(m_pstLprKeyVal, m_pFctKeyVal, nRowBytes);
                applyLprNightChanges(m_pstLprKeyVal, m_nKeyValSum);
                keyValToFile(szName, m_pstLprKeyVal, m_nKeyValSum);
            } else {
                // Scheme 0 of an ordinary camera starts in the fixed mode;
                // the files created after it in this start-up inherit it.
                if (!m_bLprDevice && s == 0) setKeyValToCache(nSchemeSum, KEY_SCHEME_MODE, 0, true);
                keyValToFile(szName, m_pFctKeyVal, m_nKeyValSum);
            }
        }
        // A short or unreadable file leaves the factory values in the
        // records it lacks.
        memcpy(m_ppUserKeyVal[s], m_pFctKeyVal, nRowBytes);
        keyValFromFile(szName, m_ppUserKeyVal[s], m_nKeyValSum);
        if (s == 0) {
            u32 nMode = 0;
            if (-1 != getKeyValFromCache(0, KEY_SCHEME_MODE, nMode)) {
                setSchemeModeFlags(static_cast<int>(nMode));
            }
        }
    }
    SNS_ASSERT_MSG(SNS_SUCCESS == setVersion(m_nVersion), "m_nVersion(%d)\n", m_nVersion);
    indexSchemeCache();

    m_pKeyCmdMap = static_cast<keycmd*>(calloc(m_nKeyCmdNum, sizeof(keycmd)));
    buildKeyCmdMap();
    m_pstKeyValTmp = allocKeyVals(m_nKeyValSum);

    // The fixed mode starts in scheme 0; the automatic modes get their first
    // scheme from the pass below. The thread is not running yet, so neither
    // needs to claim the switch.
    if (!m_bDNSwitch && !m_bScheduleSwitch) {
        SNS_LOCK_CACHE(m_objCacheMutex);
        switch_to(0, false);
    }
    sensorThread();
    SNS_ASSERT(m_pSensorThread->start());

    m_bShowWDRFalg = true;
    setshowBeawayFalg(true);
    if (m_pVideoStreamModule != NULL) {
        std::vector<AVStreamParam> streams;
        int nStreams = 0;
        try {
            nStreams = m_pVideoStreamModule->getAVStreamParams(streams);
        } catch (...) {
            SNS_TRACE(videoThrew(true, 0, 0, 0));
            throw;
        }
        SNS_TRACE(streams(nStreams, streams));
        for (size_t i = 0; i < streams.size(); ++i) {
            if (excludesWdr(streams[i])) m_bShowWDRFalg = false;
            if (excludesBeaway(streams[i], objMachineInfo.getHardwareModel())) setshowBeawayFalg(false);
        }
    }

    // initialized_flag is set before init clears initializing_flag, so no
    // other init can claim the controller in between.
    m_nFlags.set(SensorFlags::initialized_flag);
    SNS_DBG("ISensorController::initSensor  success\n");
}

// After an exception in startUp: releases what it built, the sensor thread
// stopped first when it was started. Before the factory row is made, the
// factory list is start-up's own block. A thread that will not stop keeps
// everything, and the controller stays initialised with
// uninitializing_flag set, as after such a uinit, so uinit retries.
void ISensorController::abandonStartUp() {
    if (m_ppUserKeyVal == NULL) {
        free(m_pFctKeyVal);
        m_pFctKeyVal = NULL;
    }
    if (!stopAndRelease()) m_nFlags.set(SensorFlags::initialized_flag);
}

// Stops the controller: the sensor thread first, then everything init built.
// Does nothing on a controller that is not initialised.
void ISensorController::uinit() {
    SNS_TRACE_CALL0(uinit);
    if (!m_nFlags.test(SensorFlags::initialized_flag)) return;
    stopAndRelease();
}

// uninitializing_flag is set before the thread is stopped, so a pass that
// starts from then on returns at once. The buffers are freed only when the
// thread has stopped and no pass is running; otherwise (a stop that failed,
// or a uinit called from inside a pass) everything is kept, the flag stays
// set, so passes stay idle, and the result is false; a later uinit retries.
bool ISensorController::stopAndRelease() {
    m_nFlags.set(SensorFlags::uninitializing_flag);
    // The detail is evaluated only when the stop fails, and then records it.
    bool bStopped = true;
    SNS_ASSERT_MSG(m_pSensorThread->stop(), "%s", (bStopped = false, ""));
    if (!bStopped || m_nPassesRunning != 0) {
        SNS_WARN("SensorThread is still running, its buffers are kept\n");
        return false;
    }

    free(m_pstKeyValTmp);
    free(m_pKeyCmdMap);
    if (m_ppUserKeyVal != NULL) free(m_ppUserKeyVal[0]);
    free(m_ppUserKeyVal);
    free(m_pstLprKeyVal);
    m_pstKeyValTmp = NULL;
    m_pKeyCmdMap = NULL;
    m_ppUserKeyVal = NULL;
    m_pstLprKeyVal = NULL;
    m_objKeyCmdIndex.clear();
    m_objRowIndex.clear();
    std::vector<char>().swap(m_vecRowInOrder);
    uinitSysConf(&m_stSysConf);

    m_nParamMode = 1;
    m_nLastScheme = -1;
    m_nCurScheme = -1;
    m_nKeyValSum = 0;
    m_pFctKeyVal = NULL;
    m_nFlags.clear(SensorFlags::uninitializing_flag | SensorFlags::initialized_flag);
    return true;
}

// The version file stays; the factory reset uses this too.
void ISensorController::removeAllSchemeFiles() {
    int nRemoved = sy_system(kRemoveSchemeFiles, kRemoveTimeoutSeconds);
    SNS_TRACE(shell(kRemoveSchemeFiles, nRemoved));
}
