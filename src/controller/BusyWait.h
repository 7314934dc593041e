// BusyWait: how the host-side operations wait for a whole-scheme application
// (a factory reset, a reload or a switch) to end: in steps of 500 ms, holding
// the controller's mutex. setParamScheme, setParamMode, resetToLastParameters
// and resetParameters all wait this way.
#ifndef TORVANE_CONTROLLER_BUSYWAIT_H
#define TORVANE_CONTROLLER_BUSYWAIT_H

#include "controller/SensorFlags.h"

// Waits in 500 ms steps while any bit of the busy mask is set.
void waitWhileBusy(const SensorFlags& flags);

// Waits in 500 ms steps until `bit` is claimed (SensorFlags::tryClaim: no
// other whole-scheme application runs). For a switch, whose switch_to clears
// the bit however it ends.
void claimWhenFree(SensorFlags& flags, u32 bit);

// claimWhenFree, then holds the bit until the scope ends: a reload and a
// reset, which clear it themselves.
class BusyClaim : public SensorFlagScope {
public:
    BusyClaim(SensorFlags& flags, u32 bit);
};

#endif
