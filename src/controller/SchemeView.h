/// @file
/// SchemeView: a read-only look at a started controller's schemes, for the
/// tools that explain them (the emulator's why and diff). Exported beside the
/// host interface, like the key-table copy; it changes nothing, calls no
/// handler and reaches neither the ISP nor the video module. Each call holds
/// the scheme cache's lock, as the sensor thread does for a switch, so what
/// it returns is never half of a switch.
///
/// Locking: every call takes the controller's scheme-cache lock (not its
/// mutex); not from the video module's callback, which may run inside a
/// switch that holds that lock.
#ifndef TORVANE_CONTROLLER_SCHEMEVIEW_H
#define TORVANE_CONTROLLER_SCHEMEVIEW_H

#include <vector>

#include "diag/export.h"
#include "keyval/KeyVal.h"

class ISensorController;

/// The scheme state of a controller as SensorSchemeView::state reads it.
struct SchemeViewState {
    bool started;          ///< the cache exists (between init and uinit)
    int cameraId;          ///< the host's channel
    int curScheme;         ///< the scheme in force, -1 before the first switch
    int lastScheme;        ///< the scheme before it
    int paramMode;         ///< 0: no automatic switching
    bool scheduleSwitch;   ///< the schedule mode flag
    bool dnSwitch;         ///< the day/night mode flag
    bool lprDevice;        ///< number-plate camera
    int lastSchedule;      ///< schedule state of the last number-plate switch, 255 none
    u32 schemeSum;         ///< user schemes; the factory row is row schemeSum
    u32 keyValSum;         ///< records per row
};

/// The read-only view of a controller's schemes.
struct SensorSchemeView {
    /// A copy of the controller's scheme state; `started` is false before init
    /// and after uinit.
    TORVANE_API static SchemeViewState state(ISensorController& controller);
    /// The records of cache row `row` (0 .. schemeSum, the factory row last),
    /// in row order; false, records emptied, when there is no such row.
    TORVANE_API static bool row(ISensorController& controller, u32 row, std::vector<KeyVal>& records);
};

#endif
