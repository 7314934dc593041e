/// @file
/// ISensorController: the one class the host sees, one object per camera
/// channel. The host constructs it, calls setChannelID, setVideoStreamModule
/// and init, then sets and reads image parameters until uinit and destruction.
///
/// Each operation's contract (what it does, what it returns, which locks it
/// takes) is documented here, in the header; the sources explain how. The
/// member functions are split over sources named for their concern:
/// @verbatim
///   ISensorController.cpp     object, ISP and video entry points, accessors
///   KeyCmdTable.cpp           key-command table
///   ParameterApply.cpp        parameter lists, scheme cache, flush
///   TextInterface.cpp         pair-text and key-list operations
///   Schemes.cpp               scheme switching, scheme and mode accessors
///   SensorThread.cpp          background thread pass
///   Startup.cpp               init and uinit
///   MirrorBeawayHandlers.cpp  mirror and beaway keys
///   DayNightHandlers.cpp      day/night keys and state
///   ImagePathHandlers.cpp     WDR, capture offset, stabilisation, panorama
///   RestoreReset.cpp          restore, reload, factory reset, window check
///   LensControls.cpp          zoom, focus, iris, shutter, illumination
///   UIResources.cpp           ranges, UI style and resource texts
///   SchemeView.cpp            read-only copy of the scheme state for tools
/// @endverbatim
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
#include "keyval/KeyIndex.h"
#include "keyval/KeyVal.h"
#include "platform/KyMutex.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/SensorZoomFocusParam.h"
#include "platform/VideoStreamModule.h"

class GThread;

/// One camera channel's image pipeline: its parameters, schemes, sensor
/// thread and user-interface style.
///
/// Lifecycle: construct, setChannelID, setVideoStreamModule, init, any
/// operations, uinit, destroy. init and uinit take no lock: the host calls no
/// other operation of the controller while they run.
///
/// Locks. Each controller has two: its mutex, which the host operations that
/// read or change the parameters hold for their whole call, and the lock of
/// its scheme cache, which they take after the mutex and which the sensor
/// thread holds through a scheme switch (it never takes the mutex). Neither
/// is taken twice by one thread. Every operation below says which it takes:
/// - "takes the controller's mutex (then the cache lock)": serialised with
///   the other locked operations; it may wait for a switch of the sensor
///   thread to end.
/// - "waits in 500 ms steps": setParamScheme, setParamMode,
///   resetToLastParameters and resetParameters hold the mutex while they wait
///   for a switch, reload or factory reset in progress to end, so the other
///   locked operations wait as long.
/// - "none": no lock and no wait; direct ISP commands and accessors, which
///   may run beside anything, the sensor thread's switches included.
///
/// The video module's callback. The library calls
/// VideoStreamModule::notifySensorParam from its key handlers while it holds
/// its locks: the mutex and the cache lock when a host operation sets a key,
/// the cache lock when the sensor thread switches schemes, the mutex during
/// a factory reset. From inside that callback (and from getAVStreamParams,
/// which init calls) the host may use only the operations documented as safe
/// from the video module's callback: those that take no lock and never wait.
/// Any other would take a lock its own thread holds, or wait for the very
/// switch that is calling it.
class ISensorController {
public:
    // --- object (ISensorController.cpp) ---
    /// Creates the controller: channel 1, no scheme in force, the sensor thread
    /// created but not started, the machine information read from
    /// "/mnt/mtd/code/factory_setting/machineinfo.ini". Throws KyRuntimeError when
    /// the thread body cannot be wrapped. Locking: none; the object is not shared yet.
    TORVANE_API ISensorController();
    /// Stops and deletes the sensor thread (the stop waits for a running pass to
    /// end). Call uinit first: the destructor releases nothing that init built.
    /// Locking: none; the host must not call any other operation meanwhile, and
    /// never from the video module's callback or the sensor thread.
    TORVANE_API ~ISensorController();
    /// Sets the 1-based camera channel; on the dual-sensor thermal camera
    /// (device type 13) the controller always drives channel 2. Call before init.
    /// Locking: none; before init, like the constructor.
    TORVANE_API void setChannelID(int id);
    /// Sets the host's video module, which is told of the keys that belong to the
    /// video pipeline and asked for its streams at start-up. It must outlive the
    /// controller. Call before init. Locking: none; before init.
    TORVANE_API void setVideoStreamModule(const VideoStreamModule* module);
    /// Sends one ISP command (`dir` is the ISP option: set, get, range...) with
    /// `data` on the controller's channel, the path of every handler to the ISP.
    /// Returns the ISP's status unchanged (0 success), or 0 without calling the
    /// ISP when the zoom/focus lock suppresses commands 1536..1616 (data is then
    /// left untouched, reads included).
    /// Locking: none, no wait; safe from the video module's callback.
    TORVANE_API int doIaCmd(u32 cmd, u32 dir, void* data);
    /// doIaCmd for one-shot user actions (iris and zoom steps, focus steps, single
    /// auto-focus, lens reset...): returns 0 and sends nothing while start-up, a
    /// factory reset, a reload or a scheme switch is applying a whole scheme, so a
    /// stored action is never replayed; otherwise doIaCmd's result.
    /// Locking: none, no wait; safe from the video module's callback.
    TORVANE_API int doIaCmd_User(u32 cmd, u32 dir, void* data);
    /// Passes a key and its value to the video module
    /// (VideoStreamModule::notifySensorParam; channel 1 on the thermal camera, else
    /// the controller's). Returns the module's result (0 success), or 0 when no
    /// module is set. Locking: takes none itself; the library calls it from key
    /// handlers with its locks held, which is why the module's callback may only
    /// use the operations marked safe from it.
    TORVANE_API int notifyToVideo(int key, int value);
    /// The module id of the module configuration that start-up copied; 0 before
    /// the first init. During a factory reset, the id of the configuration
    /// before it until the restart has copied the new one.
    /// Locking: none (one atomic read); safe from the video module's callback.
    TORVANE_API int getSensorType();
    /// 1 while the controller is initialised (from the end of init to uinit),
    /// else 0. Locking: none (one atomic read); safe from the video module's
    /// callback.
    TORVANE_API int getSensorStatus();
    /// Does nothing; kept for hosts that call it. Locking: none; safe anywhere.
    TORVANE_API void printDebugMsg();
    /// Sets whether the user interface offers wide dynamic range (init decides it
    /// from the video streams; the style and the WDR handler follow it).
    /// Locking: none (atomic); safe from the video module's callback.
    TORVANE_API void setShowWDRFalg(bool show);
    /// Writes the wide-dynamic-range offer into `show`; returns true.
    /// Locking: none (atomic); safe from the video module's callback.
    TORVANE_API bool getShowWDRFalg(bool& show);
    /// Sets the process-wide beaway offer (setshowBeawayFalg), shared by every
    /// controller of the process. Locking: none (atomic); safe from the video
    /// module's callback.
    TORVANE_API void setShowBeawayFalg(bool show);
    /// Writes the process-wide beaway offer into `show`; returns true.
    /// Locking: none (atomic); safe from the video module's callback.
    TORVANE_API bool getShowBeawayFalg(bool& show);
    /// Copies the host's zoom/focus lock settings into `param`; returns 0.
    /// Locking: the settings' own lock, held only for the copy; safe from the
    /// video module's callback.
    TORVANE_API int getSensorZoomFocusParam(SensorZoomFocusParam& param);
    /// Stores the host's zoom/focus lock settings; they take effect at the next
    /// doIaCmd. Returns 0. Locking: the settings' own lock, held only for the
    /// copy; safe from the video module's callback. The lock that doIaCmd
    /// tests is atomic, so it may change while other threads (the sensor
    /// thread's switches among them) send commands.
    TORVANE_API int setSensorZoomFocusParam(SensorZoomFocusParam& param);

    // --- start-up and shut-down (Startup.cpp) ---
    /// Starts the controller from the host's module configuration (kept by the
    /// controller): configuration and merged style, factory set, scheme cache,
    /// scheme files on flash (created from the factory set where missing), the
    /// key-command table, the scheme in force, one pass of the sensor thread and
    /// the thread itself, and the WDR and beaway offers from the video module's
    /// streams. A failed step is an assertion report and start-up goes on;
    /// returns true, and getSensorStatus then reports 1. On a controller that
    /// is started already (until uinit) it changes nothing: an assertion
    /// report, and true. When a call of the video module throws (its
    /// getAVStreamParams, or a notification during the first switch), what
    /// init built is released, the thread stopped, and the exception goes on
    /// to the caller: the controller is stopped as after uinit, and init may
    /// run again.
    /// Locking: takes neither lock; the host must call no other operation of this
    /// controller meanwhile. It calls VideoStreamModule::getAVStreamParams.
    TORVANE_API bool init(const ModuleConfigure& configure);
    /// Stops the sensor thread (waiting for a running pass) and releases what init
    /// built; getSensorStatus then reports 0 and init may run again. Does nothing
    /// on a controller that is not initialised. If the thread cannot be stopped,
    /// or uinit is called from inside a pass, everything is kept and a later
    /// uinit retries.
    /// Locking: takes neither lock; the host must call no other operation of this
    /// controller meanwhile, and never from the video module's callback.
    TORVANE_API void uinit();

    // --- key-command table (KeyCmdTable.cpp) ---
    /// Looks `key` up in `table` (the controller's key-command table layout, over
    /// its 138 rows): the index of the first matching row, copied into `row`, or
    /// -1 with `row` untouched (also before init).
    /// Locking: none, reads only `table`; safe from the video module's callback.
    TORVANE_API int findFromKeyCmdMap(const keycmd* table, u32 key, keycmd& row);

    // --- parameter application (ParameterApply.cpp) ---
    /// Applies list[0..count-1] in order through the key-command table. With
    /// `incremental`, entries equal to the cache are skipped and every applied
    /// entry is recorded in the scheme in force. Returns 0, or the negated key of
    /// the first entry whose handler failed (the entries after it are not
    /// applied), negated modulo 2^32: key 2^31 gives INT_MIN, a key above it
    /// a positive result.
    /// Locking: takes no lock: the library calls it with the controller's mutex
    /// and the cache lock held (host path) or the cache lock held (the sensor
    /// thread's switch). A host that calls it directly must keep every other
    /// operation of the controller away meanwhile; prefer setParameter or the
    /// text form. Not from the video module's callback.
    TORVANE_API int setParameters(KeyVal* list, u32 count, bool incremental);
    /// Applies one key (as the list form of setParameters). Returns 0, or -key
    /// when its handler failed.
    /// Locking: takes the controller's mutex, then the cache lock, for the whole
    /// call (handlers and ISP calls included); not from the video module's
    /// callback.
    TORVANE_API int setParameter(int key, int value, bool incremental);
    /// True when the cache holds `entry`'s value for its key: in the scheme being
    /// left while a switch runs (so a switch sends only the differing keys),
    /// otherwise in the scheme in force.
    /// Locking: none; reads the cache, so the caller holds the cache lock as the
    /// library's own callers do.
    TORVANE_API bool isKeyValSame(const KeyVal& entry);
    /// Stores `value` for `key` in cache row `row` (not sent to the ISP, not
    /// saved). Returns the entry's index, -1 when the row has no such key, -2 for
    /// a read-only row (the factory row needs `force`; rows beyond it never).
    /// Locking: none; writes the cache, so the caller holds the cache lock as the
    /// library's own callers do.
    TORVANE_API int setKeyValToCache(u32 row, u32 key, u32 value, bool force);
    /// Reads `key`'s value in cache row `row` (the factory row included): the
    /// entry's index, or -1 with `value` untouched.
    /// Locking: none; reads the cache, so the caller holds the cache lock as the
    /// library's own callers do.
    TORVANE_API int getKeyValFromCache(u32 row, u32 key, u32& value);
    /// Saves the scheme in force to its scheme file on flash. Returns 0 without
    /// writing for the factory row or before any scheme; paramCheck's code
    /// (505..507) when the scheme's daily window is invalid; otherwise
    /// keyValToFile's status: 0 when the file and its folder entry are on the
    /// device, SENSOR_SAVE_FAILED (-1, after an assertion report) when the
    /// save failed.
    /// Locking: takes the controller's mutex, then the cache lock; not from the
    /// video module's callback.
    TORVANE_API int flush();

    // --- sensor thread (SensorThread.cpp) ---
    /// One pass of the sensor thread: waits a second (5 ms during a factory reset),
    /// then, in the automatic modes, switches to the scheme due by the day/night
    /// state or the daily window unless a whole scheme is being applied. Returns
    /// 0. Run by the controller's own thread (and once by init); hosts do not call
    /// it.
    /// Locking: takes the cache lock from its claim of the switch to the switch's
    /// end, never the controller's mutex; it sleeps, so never from the video
    /// module's callback.
    TORVANE_API int sensorThread();

    // --- text interface (TextInterface.cpp) ---
    /// Applies a pair text "(key,value)(key,value)..." as the list form does. At
    /// most as many pairs as a scheme has keys are read; the pairs beyond are
    /// refused with an assertion report and the ones that fit are applied.
    /// Returns the list form's status (0, or -key of the first failed entry).
    /// Locking: takes the controller's mutex, then the cache lock, for the whole
    /// call; not from the video module's callback.
    TORVANE_API int setParameters(const std::string& text, bool incremental);
    /// Reads the keys of a key list "(k1,k2,...)" and gives "(key,value)" for
    /// each key that can be read, in request order, in place of `result`'s old
    /// text. False, `result` untouched, when the list does not parse; true
    /// otherwise.
    /// Locking: takes the controller's mutex and the cache lock once per key
    /// (through getParameter), so other writers may come between the keys; not
    /// from the video module's callback.
    TORVANE_API bool getParameters(const std::string& keys, std::string& result);
    /// One key's value: from the scheme in force when it holds the key; -1 for the
    /// infrared keys that only the cache holds; otherwise read from the ISP with
    /// the key as the command. False when the ISP refuses the read.
    /// Locking: takes the controller's mutex, then the cache lock; not from the
    /// video module's callback.
    TORVANE_API bool getParameter(int key, int& value);
    /// Corrects the scheme in force to the ISP's run-time values (in the cache
    /// only) and appends it to `text` as a pair text; true. False, `text`
    /// untouched, while no scheme is in force.
    /// Locking: takes the controller's mutex, then the cache lock; not from the
    /// video module's callback.
    TORVANE_API bool getAllParameters(std::string& text);
    /// Splits a key list "(a,b,...)" into its items. False unless the text starts
    /// with its only "(", its first ")" is its last character, something stands
    /// between them and there is at least one item.
    /// Locking: none, touches no controller state; safe from the video module's
    /// callback.
    TORVANE_API bool parseSensorParameter(const std::string& keys, std::vector<std::string>& items);
    /// The ISP's execution status of `cmd` into `status`; false when the ISP
    /// refuses. Locking: none (one ISP call); safe from the video module's
    /// callback.
    TORVANE_API bool getCmdExecStatus(int cmd, int& status);
    /// Passes "(a,b,c)" to the ISP's sensor check: a read when b is 2 (`request`
    /// is then replaced by the result word), else a set. Returns the ISP's
    /// status; 0 without an ISP call when the text does not parse or holds fewer
    /// than three numbers. Locking: none (one ISP call); safe from the video
    /// module's callback.
    TORVANE_API int SensorCheck(std::string& request);

    // --- schemes (Schemes.cpp) ---
    /// Puts `scheme` in force. A normal switch applies the row incrementally
    /// against the previous scheme, so only the differing keys reach the ISP; a
    /// forced one applies every key and writes nothing to the cache. The scheme
    /// stays in force whatever the handlers answered. Returns 0 (SNS_SUCCESS), or
    /// -1 with nothing changed when the scheme is not a row of the cache.
    /// Locking: takes no lock; callers hold the cache lock and have claimed the
    /// switch (setParamScheme, the sensor thread). Hosts use setParamScheme.
    TORVANE_API int switch_to(int scheme, bool force = false);
    /// Selects scheme 0..nSchemeSum (the factory row included) and switches to it
    /// normally. Returns true once the switch has run; false, after an assertion
    /// report, for a scheme outside the cache (nothing changes).
    /// Locking: takes the controller's mutex and, holding it, waits in 500 ms
    /// steps until no factory reset, reload or sensor-thread switch is running,
    /// then takes the cache lock for the switch. Other locked operations wait as
    /// long. Never from the video module's callback (it would wait for ever on
    /// the switch that made the callback).
    TORVANE_API bool setParamScheme(int scheme);
    /// The scheme in force into `scheme` (-1 before the first switch); true.
    /// Locking: takes the controller's mutex; not from the video module's
    /// callback.
    TORVANE_API bool getParamScheme(int& scheme);
    /// Parameter mode: 0 stops automatic switching, 1 lets the sensor thread
    /// switch by the scheme mode (another value is reported and stored all the
    /// same). Returns true.
    /// Locking: takes the controller's mutex and, holding it, waits in 500 ms
    /// steps until no whole scheme is being applied, so a switch started by the
    /// thread has ended when it returns. Never from the video module's callback.
    TORVANE_API bool setParamMode(int mode);
    /// The parameter mode into `mode`; true. Locking: takes the controller's
    /// mutex; not from the video module's callback.
    TORVANE_API bool getParamMode(int& mode);
    /// The scheme due by the time of day: 1 when the device's local time lies in
    /// the daily window of row 1 (start inclusive, end exclusive, no wrap past
    /// midnight), 2 otherwise or when row 1 holds no window; `schedule` is set to
    /// 1. Returns 0 (SNS_SUCCESS).
    /// Locking: takes the cache lock; not from the video module's callback.
    TORVANE_API int judgeCurScheme(int& scheme, int& schedule);
    /// Number-plate camera switch: applies a copy of the scheme's row with the
    /// day/night mode forced to 0, every key, cache untouched. Returns 0, or -1
    /// with nothing changed when the scheme is not a row of the cache.
    /// Locking: as switch_to: no lock of its own; its caller, the sensor thread,
    /// holds the cache lock and the switch claim.
    TORVANE_API int LPR_switch_to(int scheme);

    // --- mirror and beaway (MirrorBeawayHandlers.cpp) ---
    /// Key handler of KEY_MIRROR (called through the key-command table): the
    /// mirror value formed with the beaway value of the scheme in force goes to
    /// the video module and then to the ISP. Returns the ISP's status.
    /// Locking: none of its own; runs under its caller's locks (see
    /// setParameters). Hosts set keys with setParameter instead.
    TORVANE_API int doMirror(u32 cmd, u32 dir, void* data);
    /// Key handler of KEY_BEAWAY: held at 0 (written back into *data) while the
    /// process-wide beaway offer is off; otherwise the video module learns the
    /// mirror and beaway values and the ISP the beaway value. Returns the ISP's
    /// status (0 while held).
    /// Locking: none of its own; runs under its caller's locks (see
    /// setParameters).
    TORVANE_API int doBeaway(u32 cmd, u32 dir, void* data);
    /// The beaway value of the scheme in force (getParameter of KEY_BEAWAY); its
    /// result. Locking: as getParameter (controller's mutex, then cache lock).
    TORVANE_API bool getBeaway(int& beaway);
    /// The mirror value of the scheme in force (getParameter of KEY_MIRROR); its
    /// result. Locking: as getParameter (controller's mutex, then cache lock).
    TORVANE_API bool getMirrorValue(int& mirror);
    /// Applies and records the mirror mode, then saves the scheme in force
    /// (flush). True when the mode was applied, whatever the save wrote.
    /// Locking: takes the controller's mutex and the cache lock twice in
    /// sequence (setParameter, then flush); not from the video module's callback.
    TORVANE_API bool setMirrorMode(int mirror);

    // --- day/night (DayNightHandlers.cpp) ---
    /// Key handler of the day/night threshold keys (145, 146, 154): sends the
    /// threshold record with the new value and the other threshold from the
    /// cache. Returns the ISP's status, but 0 while the saved scheme is being
    /// reloaded. Locking: none of its own; runs under its caller's locks (see
    /// setParameters).
    TORVANE_API int doDNThr(u32 cmd, u32 dir, void* data);
    /// Key handler of the day/night switching-time keys (149..152): sends the
    /// time record with the new value and the three others from the cache.
    /// Returns the ISP's status. Locking: none of its own; runs under its
    /// caller's locks (see setParameters).
    TORVANE_API int doDNTime(u32 cmd, u32 dir, void* data);
    /// The day/night mode of the scheme in force (the ISP's when the scheme lacks
    /// the key); always true. Locking: as getParameter (controller's mutex, then
    /// cache lock); not from the video module's callback.
    TORVANE_API bool getDNMode(int& mode);
    /// Applies and records the day/night mode (not saved); true when applied.
    /// Locking: as setParameter; not from the video module's callback.
    TORVANE_API bool setDNMode(int mode);
    /// The ISP's current day/night state (0 day) into `state`; true when the ISP
    /// answered. Locking: none (one ISP call); safe from the video module's
    /// callback, and what the sensor thread reads each pass.
    TORVANE_API bool getDNState(int& state);

    // --- image path (ImagePathHandlers.cpp) ---
    /// Key handler of KEY_WDR_MODE: while wide dynamic range is not offered,
    /// *data is held at 0 and nothing is sent; otherwise the video module is told
    /// of the change around the ISP call. Returns the video module's result (0
    /// when nothing is sent). Locking: none of its own; runs under its caller's
    /// locks (see setParameters).
    TORVANE_API int doHwdr(u32 cmd, u32 dir, void* data);
    /// Key handler of the capture offset keys: the ISP first, then the video
    /// module with the value as the ISP left it. Returns the video module's
    /// result. Locking: none of its own; runs under its caller's locks (see
    /// setParameters).
    TORVANE_API int doImageAdjust(u32 cmd, u32 dir, void* data);
    /// Key handler of KEY_ANTI_SHAKE_SWITCH: the video module first, then the
    /// ISP. Returns the ISP's status. Locking: none of its own; runs under its
    /// caller's locks (see setParameters).
    TORVANE_API int doDIS(u32 cmd, u32 dir, void* data);
    /// Key handler of the panorama tuning keys, which belong to the video
    /// pipeline alone: tells the video module; returns 0. Locking: none of its
    /// own; runs under its caller's locks (see setParameters).
    TORVANE_API int doIaCmd_PanoTuning(u32 cmd, u32 dir, void* data);

    // --- restore and reset (RestoreReset.cpp) ---
    /// Sends the cached value of `key` in the scheme in force to its handler
    /// again, without recording it. Returns the list form's status (0 or -key), or
    /// -1 when the scheme in force holds no such key or none is in force.
    /// Locking: takes the controller's mutex, then the cache lock; not from the
    /// video module's callback.
    TORVANE_API int restore(int key);
    /// Restores the focus mode and then, when that succeeded, the exposure mode;
    /// true when both restores returned 0. Locking: takes the controller's mutex once
    /// per restore, so another locked operation may come between the two keys;
    /// not from the video module's callback.
    TORVANE_API bool restoreAeMode();
    /// Reloads the scheme in force from its file and applies the records that
    /// differ from the cache. True when no user scheme is in force (nothing to
    /// reload) or the whole row was reloaded and applied; false when the file is
    /// missing or short (the records it holds are applied).
    /// Locking: takes the controller's mutex and, holding it, waits in 500 ms
    /// steps until it can claim the reload (no switch, reset or other reload
    /// running), then takes the cache lock. Never from the video module's
    /// callback.
    TORVANE_API bool resetToLastParameters();
    /// Factory reset: puts the factory row in force, removes every scheme file of
    /// every channel and restarts the controller (uinit and init) with the kept
    /// module configuration; scheme 0 is then in force. True, unless the sensor
    /// thread could not be stopped (the controller then runs on in the factory
    /// row). The restart recreates the scheme files before it calls the video
    /// module: when such a call throws, the files are in place, the
    /// controller is left stopped (see init) and the exception goes on; init
    /// or another reset starts it again.
    /// Locking: takes the controller's mutex for the whole reset and, holding it,
    /// waits in 500 ms steps until it can claim the reset; it stops and restarts
    /// the sensor thread meanwhile. Never from the video module's callback or
    /// the sensor thread.
    TORVANE_API bool resetParameters();
    /// Checks the daily window of the scheme in force (hour x 100 + minute):
    /// 0 when both ends lie within the day and start is before end; 505 start
    /// after 24:00 or no window in the row, 506 end after 24:00, 507 start not
    /// before end (see DailyWindowCheck).
    /// Locking: none; reads the cache, so the caller holds the cache lock as
    /// flush does.
    TORVANE_API int paramCheck();

    // --- lens and exposure (LensControls.cpp) ---
    /// Sets the focus mode for stepping, then steps the focus far; true when the
    /// step was sent (or suppressed by the zoom/focus lock).
    /// Locking: none, direct ISP commands; safe from the video module's callback.
    TORVANE_API bool focusFar();
    /// Sets the focus mode for stepping, then steps the focus near; true when
    /// the step was sent (or suppressed by the zoom/focus lock).
    /// Locking: none, direct ISP commands; safe from the video module's callback.
    TORVANE_API bool focusNear();
    /// One zoom step in; true when the ISP accepted it (or the zoom/focus lock
    /// suppressed it). Locking: none, direct ISP command; safe from the video
    /// module's callback.
    TORVANE_API bool zoomIn();
    /// One zoom step out; true when the ISP accepted it (or the zoom/focus lock
    /// suppressed it). Locking: none, direct ISP command; safe from the video
    /// module's callback.
    TORVANE_API bool zoomOut();
    /// Moves the zoom motor to `position`; true when the ISP accepted it.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool setZoomValue(int position);
    /// The zoom motor position and the zoom ratio in thousandths (1000 at or
    /// below 1x, interpolated up to 16000 at 16x, left as it was beyond); false
    /// when the read fails (`ratio` then untouched).
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getZoomValue(int& position, int& ratio);
    /// Moves the focus motor to `position`; true when the ISP accepted it.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool setFocusValue(int position);
    /// The focus motor position; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getFocusValue(int& position);
    /// Sets the auto-focus mode on the ISP (not recorded); true when accepted.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool setFocusMode(int mode);
    /// The ISP's auto-focus mode; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getFocusMode(int& mode);
    /// The ISP's auto-focus statistic; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getAFStatistic(unsigned int& statistic);
    /// Tells the ISP whether the pan/tilt/zoom mechanics are running; true when
    /// accepted. Locking: none, direct ISP command; safe from the video module's
    /// callback.
    TORVANE_API bool setPTZRunState(int state);
    /// The ISP's wide-dynamic-range mode; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getWDR(int& mode);
    /// The camera version text (at most 50 characters) into `text`; false, text
    /// untouched, when the ISP refuses. Locking: none, direct ISP command; safe
    /// from the video module's callback.
    TORVANE_API bool getCameraVerInf(std::string& text);
    /// Sets the exposure mode to manual iris (not recorded), then opens the iris
    /// one step; true when both were accepted. Locking: none, direct ISP
    /// commands; safe from the video module's callback.
    TORVANE_API bool irisUp();
    /// Sets the exposure mode to manual iris (not recorded), then closes the
    /// iris one step; true when both were accepted. Locking: none, direct ISP
    /// commands; safe from the video module's callback.
    TORVANE_API bool irisDown();
    /// The ISP's iris position; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getIrisValue(int& value);
    /// Sets the exposure mode to manual iris (not recorded), then the iris
    /// position (below 256 raised to 256; above 25600 sent as fully open); true
    /// when both were accepted. Locking: none, direct ISP commands; safe from
    /// the video module's callback.
    TORVANE_API bool setIrisValue(int value);
    /// The ISP's infrared switch state; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getIRSwitch(int& state);
    /// The ISP's white-light switch state; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getWhiteSwitch(int& state);
    /// The ISP's white-light mode; true when the ISP answered.
    /// Locking: none, direct ISP command; safe from the video module's callback.
    TORVANE_API bool getWhiteMode(int& mode);
    /// Sets and records the infrared switch; switching it on (1) first switches
    /// the white light off when it is on, and fails when that fails. True when
    /// applied. Locking: takes the controller's mutex and the cache lock once per
    /// setParameter (twice in sequence when the white light goes off first); not
    /// from the video module's callback.
    TORVANE_API bool setIRSwitch(int state);
    /// Sets and records the white-light switch; switching it on (1) first
    /// switches the infrared off when it is on, and fails when that fails. True
    /// when applied. Locking: as setIRSwitch; not from the video module's
    /// callback.
    TORVANE_API bool setWhiteSwitch(int state);
    /// Sets and records the white-light mode; true when applied.
    /// Locking: as setParameter; not from the video module's callback.
    TORVANE_API bool setWhiteMode(int mode);
    /// The position of the ISP's shutter value in its permitted list; false
    /// (`index` untouched) when the read fails or the value is not permitted.
    /// Locking: none, direct ISP commands; safe from the video module's callback.
    TORVANE_API bool getShutterValue(int& index);
    /// Sets and records the permitted shutter value at `index`; false for an
    /// index outside the list or when the application fails.
    /// Locking: as setParameter; not from the video module's callback.
    TORVANE_API bool setShutterValue(int index);
    /// Sets and records the next permitted shutter value (the last one stays);
    /// true when applied. Locking: as setParameter; not from the video module's
    /// callback.
    TORVANE_API bool shutterUp();
    /// Sets and records the previous permitted shutter value (the first one
    /// stays); true when applied. Locking: as setParameter; not from the video
    /// module's callback.
    TORVANE_API bool shutterDown();

    // --- ranges and UI resources (UIResources.cpp) ---
    /// The permitted values of `p_nCmd`, one of the four range keys, as the ISP
    /// lists them: `nDefault` receives the default and the values are appended to
    /// `strRange`, separated by single blanks. False (outputs untouched) for any
    /// other key or one the ISP does not list; true, outputs untouched, when the
    /// ISP gives no list.
    /// Locking: none, direct ISP commands; safe from the video module's callback.
    TORVANE_API bool getSensorParamRange(int p_nCmd, int& nDefault, std::string& strRange);
    /// The merged style document adjusted afresh to the ISP's current value
    /// lists (the stored style does not change).
    /// Locking: takes the controller's mutex; not from the video module's
    /// callback.
    TORVANE_API std::string getUIStyleFile();
    /// The language text of `languageId` (the first entry's when that language
    /// has none); empty when there is none.
    /// Locking: takes the controller's mutex; not from the video module's
    /// callback.
    TORVANE_API std::string getUILanguageFile(int languageId);
    /// The common text of `languageId` (the first entry's when that language has
    /// none); empty when there is none.
    /// Locking: takes the controller's mutex; not from the video module's
    /// callback.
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

    // KeyCmdTable.cpp: fills m_pKeyCmdMap (allocated with m_nKeyCmdNum rows)
    // and indexes it by key.
    void buildKeyCmdMap();
    // DayNightHandlers.cpp: the words of the ISP record that key cmd is sent
    // in (controller/KeyRecords.h), from the new value and the cache.
    void fillKeyRecord(u32 cmd, const void* data, u32* words);
    // KeyCmdTable.cpp: the row of m_pKeyCmdMap that the index gives for key,
    // or NULL when it gives none.
    const keycmd* indexedKeyCmd(u32 key) const;
    // ParameterApply.cpp: indexes the scheme cache by key, in the factory
    // row's order, and notes the rows that hold exactly that order.
    void indexSchemeCache();
    // ParameterApply.cpp: the first entry of row with key, or -1; hint is
    // where the key is likely to sit (entry hint of a list that is a cached
    // row), KeyIndex::npos when there is no such guess.
    int findInRow(u32 row, u32 key, u32 hint) const;
    // ParameterApply.cpp: isKeyValSame, getKeyValFromCache and
    // setKeyValToCache with that hint.
    bool isKeyValSameAt(const KeyVal& entry, u32 hint);
    int readCache(u32 row, u32 key, u32& value, u32 hint);
    int writeCache(u32 row, u32 key, u32 value, bool force, u32 hint);
    // Schemes.cpp: cache row `scheme` when it exists and holds the factory
    // order, else NULL.
    const KeyVal* orderedRow(int scheme) const;
    // Schemes.cpp: the scheme mode value (KEY_SCHEME_MODE) as the two mode flags.
    void setSchemeModeFlags(int mode);
    // Schemes.cpp: the daily window of a row, read by position, as
    // hour * 100 + minute; false when the row is missing or too short.
    bool getDailyWindow(u32 row, u32& start, u32& end) const;
    // Startup.cpp: removes the scheme files of every channel.
    void removeAllSchemeFiles();
    // Startup.cpp: the steps of init; what they built released again after
    // an exception; uinit's stop and release, false (everything kept) when
    // the sensor thread does not stop.
    void startUp(const ModuleConfigure& configure);
    void abandonStartUp();
    bool stopAndRelease();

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
    // Startup.cpp: m_stSysConf's module id, copied once the configuration is
    // loaded; getSensorType reads it without a lock.
    std::atomic<int> m_nSensorType{0};
    SensorZoomFocusParam m_objZoomFocusParam;
    // Held only while m_objZoomFocusParam is copied in or out.
    KyMutex m_objZoomFocusMutex;
    // The lock of m_objZoomFocusParam as doIaCmd tests it, from any thread.
    std::atomic<bool> m_bLockZoomFocus{false};
    // SensorThread.cpp / Startup.cpp: the scheme due that the last switch of
    // a pass refused (kNoRefusedScheme when none), so that one refusal is
    // reported once; start-up forgets it.
    enum { kNoRefusedScheme = -1 };
    std::atomic<int> m_nRefusedScheme{kNoRefusedScheme};
    // SensorThread.cpp / Startup.cpp: passes of sensorThread in progress;
    // uinit frees no buffer while one runs.
    std::atomic<int> m_nPassesRunning{0};
    // Built by start-up with the key-command table and the scheme cache,
    // released by uinit: where each key sits, so that applying a key does
    // not scan the table and the rows.
    KeyIndex m_objKeyCmdIndex;
    KeyIndex m_objRowIndex;
    std::vector<char> m_vecRowInOrder;  // per cache row: holds the factory order
    // Schemes.cpp / ParameterApply.cpp: while a normal switch applies its
    // row, the row being left when it holds the factory order (else NULL):
    // each record is then compared with the one at its own position.
    const KeyVal* m_pSwitchFromRow = NULL;
};

#endif
