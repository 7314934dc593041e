// PassGate: the stand-in's stepped passes (hostsim::setSteppedPasses). While
// they are on, every GThread calls its body only when a pass has been granted
// to it, so a driver decides exactly how many passes each thread makes, in
// which order and when, and no pass runs beside the driver's own calls.
#ifndef TORVANE_HOSTSIM_PASSGATE_H
#define TORVANE_HOSTSIM_PASSGATE_H

namespace hostsim {
namespace gate {

// A thread joins the gate when it is started (before it runs) and leaves it
// when it has been stopped; the order of joining is the order of its passes.
void join(const void* owner);
void leave(const void* owner);
// Before each call of the body: true when the body may run (a pass granted,
// or stepping off), false once *stopFlag is set.
bool awaitPass(const void* owner, const volatile int* stopFlag);
// After a body call has returned.
void passDone(const void* owner);
// Wakes every waiting thread, so one whose stop flag was set returns.
void wake();

}  // namespace gate
}  // namespace hostsim

#endif
