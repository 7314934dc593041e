// SimClock: the stand-in's internal view of the clock state that hostsim.h
// steers; used by TavrelTime and KyDeviceTime.
#ifndef TORVANE_HOSTSIM_SIMCLOCK_H
#define TORVANE_HOSTSIM_SIMCLOCK_H

namespace hostsim {
namespace clock {

// Counts one wait of the given span and returns the factor to sleep it by.
double noteWait(unsigned long long microseconds);

// True while the device clock is fixed; then fills the fixed time of day.
bool fixedTime(int* hour, int* minute, int* second);

}  // namespace clock
}  // namespace hostsim

#endif
