// ThreadFault: the one-shot failure of a GThread's body holder that
// hostsim::failNextThreadBody() arms and the GThread constructor takes.
#ifndef TORVANE_HOSTSIM_THREADFAULT_H
#define TORVANE_HOSTSIM_THREADFAULT_H

namespace threadfault {

// True once after the fault was armed; disarms it.
bool take();
// Disarms it.
void clear();

}  // namespace threadfault

#endif
