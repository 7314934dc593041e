// BusyWait: the host side's waits for a whole-scheme application to end.
#include "controller/BusyWait.h"

#include "platform/TavrelTime.h"

namespace {

void waitBusyStep() { TavrelTime(0, 500000).wait(); }

}  // namespace

void waitWhileBusy(const SensorFlags& flags) {
    while (flags.test(SensorFlags::busy_mask)) waitBusyStep();
}

void claimWhenFree(SensorFlags& flags, u32 bit) {
    while (!flags.tryClaim(bit)) waitBusyStep();
}

BusyClaim::BusyClaim(SensorFlags& flags, u32 bit) : SensorFlagScope(flags, bit) { claimWhenFree(flags, bit); }
