// SchemeChoice: which rule the sensor thread follows to choose the scheme
// due, and the scheme of a day/night state. Inline, so the thread's pass and
// the tools that explain it (the emulator's why) compile the same text.
#ifndef TORVANE_CONTROLLER_SCHEMECHOICE_H
#define TORVANE_CONTROLLER_SCHEMECHOICE_H

enum SchemeRule {
    SCHEME_RULE_OFF,            // parameter mode 0: no automatic switching
    SCHEME_RULE_FIXED,          // neither mode flag: the host's choice stands
    SCHEME_RULE_DAY_NIGHT,      // day/night state: 0 by day, 1 otherwise
    SCHEME_RULE_SCHEDULE,       // daily window of row 1: 1 inside, 2 outside
    SCHEME_RULE_LPR_SCHEDULE    // the number-plate camera's schedule
};

// KEY_SCHEME_MODE values: 1 follows the time of day, 2 the day/night state,
// any other value is fixed.
inline bool isScheduleSchemeMode(int mode) { return mode == 1; }
inline bool isDayNightSchemeMode(int mode) { return mode == 2; }

// The day/night mode takes precedence over the schedule mode when both flags
// are set.
inline SchemeRule schemeRule(int paramMode, bool dnSwitch, bool scheduleSwitch, bool lprDevice) {
    if (paramMode == 0) return SCHEME_RULE_OFF;
    if (dnSwitch) return SCHEME_RULE_DAY_NIGHT;
    if (!scheduleSwitch) return SCHEME_RULE_FIXED;
    return lprDevice ? SCHEME_RULE_LPR_SCHEDULE : SCHEME_RULE_SCHEDULE;
}

// Scheme of the day/night mode: 0 while the ISP reports day (state 0), 1 for
// any other state.
inline int schemeOfDayNightState(int state) { return state == 0 ? 0 : 1; }

#endif
