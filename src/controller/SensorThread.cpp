// Sensor thread: one pass of the background thread "SensorThread", which the
// host framework calls again and again while the thread runs (and start-up
// once on its own thread). A pass sleeps a second (a few milliseconds during
// a factory reset), then switches to the scheme due by the ISP's day/night
// state or by the time of day.
#include "controller/ISensorController.h"

#include <atomic>

#include "controller/SchemeChoice.h"
#include "diag/KyMutexManager.h"
#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "platform/TavrelTime.h"

namespace {

// The wait of a pass during a factory reset: one short step instead of the
// second, so the thread acts at once when the reset ends, without turning
// into a busy loop (a full processor, and a day/night read on every turn)
// while the restart waits for the host's video module.
const long kResetPassStepMicroseconds = 5000;

// The wait at the start of a pass.
void waitBeforePass(const SensorFlags& flags) {
    TavrelTime objWait = flags.test(SensorFlags::resetting_flag) ? TavrelTime(0, kResetPassStepMicroseconds)
                                                                  : TavrelTime(1, 0);
    objWait.wait();
    SNS_TRACE(wait(objWait.getSeconds(), objWait.getMicroseconds()));
}

// Scheme of the ISP's day/night state (controller/SchemeChoice.h). A failed
// read is not detected: the state stays 0 unless the ISP wrote it, so an
// unanswered read counts as day.
int schemeOfDNState(ISensorController& controller) {
    int nState = 0;
    controller.getDNState(nState);
    return schemeOfDayNightState(nState);
}

// Claims the switch of a pass: fails while a reset, a reload or another
// switch applies a scheme, and once shut-down has begun, so no switch starts
// after uinit has set uninitializing_flag. switch_to / LPR_switch_to release
// the claim when they end.
bool claimPassSwitch(SensorFlags& flags) {
    return flags.tryClaim(SensorFlags::switching_flag,
                          static_cast<u32>(SensorFlags::busy_mask) | SensorFlags::uninitializing_flag);
}

// Counts a pass as running for its whole length, so uinit can tell whether
// one is still in progress (on another thread, or the very pass that called
// it).
class PassScope {
public:
    explicit PassScope(std::atomic<int>& running) : m_running(running) { ++m_running; }
    ~PassScope() { --m_running; }

private:
    PassScope(const PassScope&);
    PassScope& operator=(const PassScope&);
    std::atomic<int>& m_running;
};

}  // namespace

// One pass; always 0. Takes no lock of the host's: it coordinates with the
// host's operations through the claim on the flag word, made after the
// scheme due has been compared with the scheme in force, and holds the cache
// lock from its claim to the end of its switch. A pass counts itself as
// running before it looks at uninitializing_flag and touches nothing once
// that flag is set, so after uinit has set the flag and seen no pass running,
// none can reach the buffers.
int ISensorController::sensorThread() {
    SNS_TRACE_PASS(sensorThread);
    waitBeforePass(m_nFlags);
    PassScope objPass(m_nPassesRunning);
    if (m_nFlags.test(SensorFlags::uninitializing_flag)) return 0;
    if (0 == m_nParamMode) return 0;

    int nScheme = 0;
    int nSchedule = 0;
    // The schedule of a number-plate camera: a change of the schedule state
    // forces the whole scheme onto the ISP (the first switch after
    // construction always does), and schedule state 0 hands the choice to
    // the day/night state with the number-plate switch.
    SchemeRule eRule = schemeRule(m_nParamMode, m_bDNSwitch, m_bScheduleSwitch, m_bLprDevice);
    bool bLprSchedule = eRule == SCHEME_RULE_LPR_SCHEDULE;
    if (eRule == SCHEME_RULE_DAY_NIGHT) {
        nScheme = schemeOfDNState(*this);
    } else if (eRule != SCHEME_RULE_SCHEDULE && !bLprSchedule) {
        return 0;
    } else {
        SNS_ASSERT_MSG(SNS_SUCCESS == judgeCurScheme(nScheme, nSchedule), "nScheme(%d)\n", nScheme);
    }
    if (bLprSchedule && 0 == nSchedule) nScheme = schemeOfDNState(*this);
    // A scheme due that the switch refused (not a row of the cache: a scheme
    // count too small for the mode) was reported once; it is not tried and
    // reported again on every pass, only once another scheme has been due
    // or start-up has loaded a new configuration.
    if (nScheme == m_nRefusedScheme) return 0;
    m_nRefusedScheme = kNoRefusedScheme;
    if (bLprSchedule) {
        if (nSchedule == m_nLastSchedule && nScheme == m_nCurScheme) return 0;
    } else if (nScheme == m_nCurScheme) {
        return 0;
    }
    SNS_LOCK_CACHE(m_objCacheMutex);
    // The claim is cleared by the switch (switch_to, LPR_switch_to), however
    // it ends.
    if (!claimPassSwitch(m_nFlags)) return 0;
    if (bLprSchedule && 0 == nSchedule) {
        LPR_switch_to(nScheme);
    } else {
        SNS_DBG("SCHEME: auto switch_to(%d)\n", nScheme);
        if (!bLprSchedule || nSchedule == m_nLastSchedule) {
            SNS_ASSERT_MSG(SNS_SUCCESS == switch_to(nScheme), "nScheme(%d)\n", nScheme);
        } else {
            SNS_ASSERT_MSG(SNS_SUCCESS == switch_to(nScheme, true), "nScheme(%d)\n", nScheme);
        }
    }
    // A switch puts the scheme in force unless it refuses it; under the
    // cache lock no host switch can have come in between.
    if (m_nCurScheme != nScheme) m_nRefusedScheme = nScheme;
    if (bLprSchedule) m_nLastSchedule = nSchedule;
    return 0;
}
