// ISensorController: the one class the host sees, one object per camera
// channel. The host constructs it, calls setChannelID, setVideoStreamModule
// and init, then sets and reads image parameters until uinit and destruction.
//
// Each operation is documented once, where it is defined; this header is the
// index of the interface. The member functions are split over sources named
// for their concern:
//   ISensorController.cpp     object, ISP and video entry points, accessors
//   KeyCmdTable.cpp           key-command table
//   ParameterApply.cpp        parameter lists, scheme cache, flush
//   TextInterface.cpp         pair-text and key-list operations
//   Schemes.cpp               scheme switching, scheme and mode accessors
//   SensorThread.cpp          background thread pass
//   Startup.cpp               init and uinit
//   MirrorBeawayHandlers.cpp  mirror and beaway keys
//   DayNightHandlers.cpp      day/night keys and state
//   ImagePathHandlers.cpp     WDR, capture offset, stabilisation, panorama
//   RestoreReset.cpp          restore, reload, factory reset, window check
//   LensControls.cpp          zoom, focus, iris, shutter, illumination
//   UIResources.cpp           ranges, UI style and resource texts
//   SchemeView.cpp            read-only copy of the scheme state for tools
#ifndef TORVANE_CONTROLLER_ISENSORCONTROLLER_H
#define TORVANE_CONTROLLER_ISENSORCONTROLLER_H

#include <stddef.h>

#include <atomic>

#include <string>
#include <vector>

#include "config/sensor.h"
#include "controller/SensorFlags.h"
#include "controller/keycmd.h"
#include "diag/export.h"
#include "keyval/KeyVal.h"
#include "platform/KyMutex.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/SensorZoomFocusParam.h"
#include "platform/VideoStreamModule.h"

class GThread;

class ISensorController {
public:
    // --- object (ISensorController.cpp) ---
    TORVANE_API ISensorController();
    TORVANE_API ~ISensorController();
    TORVANE_API void setChannelID(int id);
    TORVANE_API void setVideoStreamModule(const VideoStreamModule* module);
    TORVANE_API int doIaCmd(u32 cmd, u32 dir, void* data);
    TORVANE_API int doIaCmd_User(u32 cmd, u32 dir, void* data);
    TORVANE_API int notifyToVideo(int key, int value);
    TORVANE_API int getSensorType();
    TORVANE_API int getSensorStatus();
    TORVANE_API void printDebugMsg();
    TORVANE_API void setShowWDRFalg(bool show);
    TORVANE_API bool getShowWDRFalg(bool& show);
    TORVANE_API void setShowBeawayFalg(bool show);
    TORVANE_API bool getShowBeawayFalg(bool& show);
    TORVANE_API int getSensorZoomFocusParam(SensorZoomFocusParam& param);
    TORVANE_API int setSensorZoomFocusParam(SensorZoomFocusParam& param);

    // --- start-up and shut-down (Startup.cpp) ---
    TORVANE_API bool init(const ModuleConfigure& configure);
    TORVANE_API void uinit();

    // --- key-command table (KeyCmdTable.cpp) ---
    TORVANE_API int findFromKeyCmdMap(const keycmd* table, u32 key, keycmd& row);

    // --- parameter application (ParameterApply.cpp) ---
    TORVANE_API int setParameters(KeyVal* list, u32 count, bool incremental);
    TORVANE_API int setParameter(int key, int value, bool incremental);
    TORVANE_API bool isKeyValSame(const KeyVal& entry);
    TORVANE_API int setKeyValToCache(u32 row, u32 key, u32 value, bool force);
    TORVANE_API int getKeyValFromCache(u32 row, u32 key, u32& value);
    TORVANE_API int flush();

    // --- sensor thread (SensorThread.cpp) ---
    TORVANE_API int sensorThread();

    // --- text interface (TextInterface.cpp) ---
    // A pair text applies at most m_nKeyValSum pairs (the scratch list); the
    // pairs beyond are refused with an assertion report.
    TORVANE_API int setParameters(const std::string& text, bool incremental);
    TORVANE_API bool getParameters(const std::string& keys, std::string& result);
    TORVANE_API bool getParameter(int key, int& value);
    // False, text untouched, while no scheme is in force.
    TORVANE_API bool getAllParameters(std::string& text);
    TORVANE_API bool parseSensorParameter(const std::string& keys, std::vector<std::string>& items);
    TORVANE_API bool getCmdExecStatus(int cmd, int& status);
    TORVANE_API int SensorCheck(std::string& request);

    // --- schemes (Schemes.cpp) ---
    TORVANE_API int switch_to(int scheme, bool force = false);
    TORVANE_API bool setParamScheme(int scheme);
    TORVANE_API bool getParamScheme(int& scheme);
    TORVANE_API bool setParamMode(int mode);
    TORVANE_API bool getParamMode(int& mode);
    TORVANE_API int judgeCurScheme(int& scheme, int& schedule);
    TORVANE_API int LPR_switch_to(int scheme);

    // --- mirror and beaway (MirrorBeawayHandlers.cpp) ---
    TORVANE_API int doMirror(u32 cmd, u32 dir, void* data);
    TORVANE_API int doBeaway(u32 cmd, u32 dir, void* data);
    TORVANE_API bool getBeaway(int& beaway);
    TORVANE_API bool getMirrorValue(int& mirror);
    TORVANE_API bool setMirrorMode(int mirror);

    // --- day/night (DayNightHandlers.cpp) ---
    TORVANE_API int doDNThr(u32 cmd, u32 dir, void* data);
    TORVANE_API int doDNTime(u32 cmd, u32 dir, void* data);
    TORVANE_API bool getDNMode(int& mode);
    TORVANE_API bool setDNMode(int mode);
    TORVANE_API bool getDNState(int& state);

    // --- image path (ImagePathHandlers.cpp) ---
    TORVANE_API int doHwdr(u32 cmd, u32 dir, void* data);
    TORVANE_API int doImageAdjust(u32 cmd, u32 dir, void* data);
    TORVANE_API int doDIS(u32 cmd, u32 dir, void* data);
    TORVANE_API int doIaCmd_PanoTuning(u32 cmd, u32 dir, void* data);

    // --- restore and reset (RestoreReset.cpp) ---
    TORVANE_API int restore(int key);
    TORVANE_API bool restoreAeMode();
    TORVANE_API bool resetToLastParameters();
    TORVANE_API bool resetParameters();
    TORVANE_API int paramCheck();

    // --- lens and exposure (LensControls.cpp) ---
    TORVANE_API bool focusFar();
    TORVANE_API bool focusNear();
    TORVANE_API bool zoomIn();
    TORVANE_API bool zoomOut();
    TORVANE_API bool setZoomValue(int position);
    TORVANE_API bool getZoomValue(int& position, int& ratio);
    TORVANE_API bool setFocusValue(int position);
    TORVANE_API bool getFocusValue(int& position);
    TORVANE_API bool setFocusMode(int mode);
    TORVANE_API bool getFocusMode(int& mode);
    TORVANE_API bool getAFStatistic(unsigned int& statistic);
    TORVANE_API bool setPTZRunState(int state);
    TORVANE_API bool getWDR(int& mode);
    TORVANE_API bool getCameraVerInf(std::string& text);
    TORVANE_API bool irisUp();
    TORVANE_API bool irisDown();
    TORVANE_API bool getIrisValue(int& value);
    TORVANE_API bool setIrisValue(int value);
    TORVANE_API bool getIRSwitch(int& state);
    TORVANE_API bool getWhiteSwitch(int& state);
    TORVANE_API bool getWhiteMode(int& mode);
    TORVANE_API bool setIRSwitch(int state);
    TORVANE_API bool setWhiteSwitch(int state);
    TORVANE_API bool setWhiteMode(int mode);
    TORVANE_API bool getShutterValue(int& index);
    TORVANE_API bool setShutterValue(int index);
    TORVANE_API bool shutterUp();
    TORVANE_API bool shutterDown();

    // --- ranges and UI resources (UIResources.cpp) ---
    TORVANE_API bool getSensorParamRange(int p_nCmd, int& nDefault, std::string& strRange);
    TORVANE_API std::string getUIStyleFile();
    TORVANE_API std::string getUILanguageFile(int languageId);
    TORVANE_API std::string getUICommonFile(int languageId);

private:
    ISensorController(const ISensorController&);
    ISensorController& operator=(const ISensorController&);

    // Tests reach the state through this friend (tests/support).
    friend struct SensorControllerTestAccess;
    // The tools' read-only view of the schemes (controller/SchemeView.h).
    friend struct SensorSchemeView;

    // Name of scheme file `scheme`: the thermal pattern on channel 2.
    void formatSchemeFileName(int scheme, char* name, size_t size) const;
    // The device type of the machine information read at construction.
    bool isDualSensorThermal() const;
    // Parses the machine information file into info; the result is not
    // checked (a failed parse leaves the record's defaults).
    static void parseMachineInfo(MachineInfo& info);

    // KeyCmdTable.cpp: fills m_pKeyCmdMap (allocated with m_nKeyCmdNum rows).
    void buildKeyCmdMap();
    // DayNightHandlers.cpp: the words of the ISP record that key cmd is sent
    // in (controller/KeyRecords.h), from the new value and the cache.
    void fillKeyRecord(u32 cmd, const void* data, u32* words);
    // Schemes.cpp: the scheme mode value (KEY_SCHEME_MODE) as the two mode flags.
    void setSchemeModeFlags(int mode);
    // Schemes.cpp: the daily window of a row, read by position, as
    // hour * 100 + minute; false when the row is missing or too short.
    bool getDailyWindow(u32 row, u32& start, u32& end) const;
    // Startup.cpp: removes the scheme files of every channel.
    void removeAllSchemeFiles();

    SysConfig m_stSysConf;
    int m_nCameraID;
    KyMutex m_objMutex;
    // The scheme cache's own lock. The sensor thread takes only this one,
    // for its switches and its look at the daily window; host operations
    // take it after m_objMutex while they read or write the cache, and never
    // while they wait for a busy claim, so neither side can block the other
    // for longer than one operation.
    KyMutex m_objCacheMutex;
    GThread* m_pSensorThread;
    // Read by the sensor thread while host threads change them: atomic, so a
    // pass always sees a whole value.
    std::atomic<int> m_nLastScheme;
    std::atomic<int> m_nCurScheme;
    std::atomic<int> m_nParamMode;
    KeyVal** m_ppUserKeyVal;
    KeyVal* m_pstKeyValTmp;
    KeyVal* m_pFctKeyVal;
    u32 m_nKeyValSum;
    KeyVal* m_pstLprKeyVal;
    keycmd* m_pKeyCmdMap;
    u32 m_nVersion;
    VideoStreamModule* m_pVideoStreamModule;
    MachineInfo m_objMachineInfo;
    SensorFlags m_nFlags;
    u32 m_nKeyCmdNum;
    int m_nLastSchedule;
    bool m_bLprDevice;
    std::atomic<bool> m_bShowWDRFalg;
    std::atomic<bool> m_bScheduleSwitch;
    std::atomic<bool> m_bDNSwitch;
    SensorZoomFocusParam m_objZoomFocusParam;
    // SensorThread.cpp / Startup.cpp: passes of sensorThread in progress;
    // uinit frees no buffer while one runs.
    std::atomic<int> m_nPassesRunning{0};
};

#endif
