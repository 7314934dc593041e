// ThreadFault: the armed failure of the next GThread's body holder.
#include "ThreadFault.h"

#include "hostsim.h"

namespace {

int g_nArmed = 0;

}  // namespace

namespace threadfault {

bool take() { return __atomic_exchange_n(&g_nArmed, 0, __ATOMIC_ACQ_REL) != 0; }

void clear() { __atomic_store_n(&g_nArmed, 0, __ATOMIC_RELEASE); }

}  // namespace threadfault

namespace hostsim {

void failNextThreadBody() { __atomic_store_n(&g_nArmed, 1, __ATOMIC_RELEASE); }

}  // namespace hostsim
