// SchemeExplain: the scheme due and its rule, and the difference of two
// schemes as a switch would send it, from the controller's scheme view and
// the library's rule headers.
#include "camera/SchemeExplain.h"

#include <stdio.h>

#include <sstream>

#include "common/ClockText.h"
#include "common/KeyNames.h"
#include "controller/DailyWindow.h"
#include "controller/ISensorController.h"
#include "controller/KeyRecords.h"
#include "controller/KeyRoute.h"
#include "controller/SchemeChoice.h"
#include "controller/SchemeView.h"
#include "controller/SensorKeys.h"

namespace {

// Explains which scheme a camera channel is on, which one is due and why, and what a switch
// between two schemes would send. explainScheme reads the controller's state, finds the rule that
// applies and follows its branch, filling the result's fields and a list of sentences side by
// side; explainWindow adds the clock's place for the schedule rules. diffSchemes walks the new row
// in the order a switch applies it and routes each differing key, carrying the day/night flag
// along. Scheme rows and state come through SensorSchemeView, while the caller supplies the time
// and day/night state for the explanation.
const char* const kSchemeModeNames[] = {"fixed", "schedule", "day/night"};

struct RuleName {
    SchemeRule rule;
    const char* name;
};
const RuleName kRuleNames[] = {
    {SCHEME_RULE_OFF, "off"},
    {SCHEME_RULE_FIXED, "fixed"},
    {SCHEME_RULE_DAY_NIGHT, "day/night"},
    {SCHEME_RULE_SCHEDULE, "schedule"},
    {SCHEME_RULE_LPR_SCHEDULE, "number-plate schedule"},
};

// The schedule state no number-plate switch has had yet.
const int kNoSchedule = 255;

std::string str(long long n) { return std::to_string(n); }

std::string ruleName(SchemeRule rule) {
    for (const RuleName& r : kRuleNames)
        if (r.rule == rule) return r.name;
    // A rule without a row in the table prints as a question mark, so a new SchemeRule value needs
    // a name there.
    return "?";
}

std::string modeName(int mode) {
    if (isScheduleSchemeMode(mode)) return kSchemeModeNames[1];
    if (isDayNightSchemeMode(mode)) return kSchemeModeNames[2];
    // Fixed is the fallback for every value the two tests turn down, so an odd value stored in a
    // scheme still gets a name.
    return kSchemeModeNames[0];
}

// KEY_SCHEME_MODE of cache row `row`, or -1.
int schemeModeOfRow(ISensorController& c, int row) {
    std::vector<KeyVal> records;
    // A negative row is refused before the cast, which would turn -1 into a very large row number.
    if (row < 0 || !SensorSchemeView::row(c, static_cast<u32>(row), records)) return -1;
    int index = findKeyInRow(records.data(), static_cast<u32>(records.size()), KEY_SCHEME_MODE);
    return index < 0 ? -1 : records[index].value;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Where the clock stands in the window of row 1.
void explainWindow(ISensorController& c, const SchemeWorld& world, SchemeExplanation& e) {
    std::vector<KeyVal> row;
    u32 start = 0, end = 0;
    const u32 windowRow = 1;
    // Set before the early return, so the time is filled in even when there is no window.
    e.now = timeOfDay(world.hour, world.minute);
    if (!SensorSchemeView::row(c, windowRow, row) ||
        !getRowDailyWindow(row.data(), static_cast<u32>(row.size()), start, end)) {
        e.facts.push_back("scheme 1 holds no daily window: every time lies outside it");
        e.clockPlace = "outside the window";
        return;
    }
    e.hasWindow = true;
    e.windowStart = start;
    e.windowEnd = end;
    // The check result is only reported; the comparisons below decide the clock's place.
    e.windowCheck = checkDailyWindow(start, end);
    // The window is half open and does not wrap past midnight. With 08:00 to 18:00 the clock is
    // inside at 08:00 and out again at 18:00, while 22:00 to 06:00 holds no time at all. The empty
    // case must come first, or 12:00 would read as before the window in that second example.
    if (start >= end) e.clockPlace = "outside the window, which is empty (its start is not before its end)";
    else if (e.now < start) e.clockPlace = "before the window";
    else if (e.now < end) e.clockPlace = "inside the window";
    else e.clockPlace = "at or after the end of the window";
    e.facts.push_back("daily window of scheme 1 (positions " + str(WINDOW_START_HOUR_POS) + " to " +
                      str(WINDOW_END_MIN_POS) + "): " + clockText(start) + " to " + clockText(end) +
                      (e.windowCheck == WINDOW_VALID ? "" : ", which flush refuses (" + str(e.windowCheck) + ")"));
    e.facts.push_back("device clock " + clockText(e.now) + ": " + e.clockPlace);
}

}  // namespace

std::string SchemeExplanation::text() const { return joinLines(facts); }

std::string SchemeDiff::text() const { return joinLines(lines); }

SchemeExplanation explainScheme(ISensorController& c, const SchemeWorld& world) {
    SchemeExplanation e;
    SchemeViewState state = SensorSchemeView::state(c);
    e.channel = state.cameraId;
    e.started = state.started;
    // A channel that is not started gets its number, the flag and one sentence; the remaining
    // fields keep their initial values.
    if (!e.started) {
        e.facts.push_back("channel " + str(e.channel) + " is not started: it has no schemes");
        return e;
    }
    e.schemeInForce = state.curScheme;
    e.paramMode = state.paramMode;
    // Built from the flags the controller follows, not from the stored rows, with day/night
    // winning if both are set. The two row values below may differ from it, and the text shows all
    // three.
    e.schemeMode = state.dnSwitch ? 2 : state.scheduleSwitch ? 1 : 0;
    e.schemeModeOfRow0 = schemeModeOfRow(c, 0);
    e.schemeModeInForce = schemeModeOfRow(c, state.curScheme);
    e.lprDevice = state.lprDevice;
    SchemeRule rule = schemeRule(state.paramMode, state.dnSwitch, state.scheduleSwitch, state.lprDevice);
    e.rule = ruleName(rule);

    // The factory row comes right after the ordinary schemes: with a schemeSum of 4 it is row 4.
    e.facts.push_back("scheme " + str(e.schemeInForce) + " in force (controller channel " + str(e.channel) + ")" +
                      (static_cast<u32>(e.schemeInForce) == state.schemeSum ? " (the factory row)" : ""));
    e.facts.push_back("parameter mode " + str(e.paramMode) + ": automatic switching " +
                      (e.paramMode ? "on" : "off"));
    std::string origin = "KEY_SCHEME_MODE of scheme 0 is " + str(e.schemeModeOfRow0) +
                         ", of the scheme in force " + str(e.schemeModeInForce);
    e.facts.push_back("scheme mode " + str(e.schemeMode) + " (" + modeName(e.schemeMode) +
                      "), as the controller follows it; " + origin);

    // The off and fixed rules choose nothing and leave schemeDue alone, which the test after the
    // switch relies on.
    switch (rule) {
    case SCHEME_RULE_OFF:
        e.facts.push_back("rule: none, the scheme in force stays until the host selects another");
        break;
    case SCHEME_RULE_FIXED:
        e.facts.push_back("rule: fixed, the scheme in force stays until the host selects another");
        break;
    case SCHEME_RULE_DAY_NIGHT:
        // The state is the caller's reading, so the answer is only as fresh as that.
        e.dnState = world.dnState;
        e.schemeDue = schemeOfDayNightState(world.dnState);
        e.facts.push_back("rule: day/night, scheme 0 by day and 1 otherwise; the ISP reports state " +
                          str(world.dnState) + (world.dnState == 0 ? " (day)" : " (night)"));
        break;
    case SCHEME_RULE_SCHEDULE:
    case SCHEME_RULE_LPR_SCHEDULE: {
        int due = 0, schedule = 0;
        // The controller judges the schedule itself and is not handed world, while explainWindow
        // places world's time in the window. The caller should pass the device's own time, or the
        // scheme due and the explanation can disagree.
        c.judgeCurScheme(due, schedule);
        e.schemeDue = due;
        std::string line = "rule: " + e.rule + ", scheme 1 inside the daily window and 2 outside";
        if (rule == SCHEME_RULE_LPR_SCHEDULE) {
            e.schedule = schedule;
            e.lastSchedule = state.lastSchedule;
            // In state 0 the day/night state chooses, so the scheme judged above is replaced.
            if (schedule == 0) {
                e.dnState = world.dnState;
                e.schemeDue = schemeOfDayNightState(world.dnState);
                line = "rule: " + e.rule + " in schedule state 0: the day/night state " +
                       str(world.dnState) + " chooses, with the day/night mode sent as 0";
            }
            // A state other than the last one switched in forces a full switch, except state 0.
            // With 255 recorded, meaning no switch yet, state 1 is forced and state 0 is not.
            e.forcedSwitch = schedule != 0 && schedule != state.lastSchedule;
        }
        e.facts.push_back(line);
        explainWindow(c, world, e);
        if (rule == SCHEME_RULE_LPR_SCHEDULE)
            e.facts.push_back("number-plate schedule state " + str(schedule) + ", last switched in state " +
                              (state.lastSchedule == kNoSchedule ? std::string("none yet")
                                                                 : str(state.lastSchedule)) +
                              (e.forcedSwitch ? ": the next switch applies every key and records none" : ""));
        break;
    }
    }
    if (e.schemeDue >= 0) {
        // Under the number-plate rule a change of state is enough: with scheme 1 both due and in
        // force, state 1 now and 255 recorded, a switch is still due. State 0 counts here too,
        // although it does not set forcedSwitch.
        e.switchDue = e.schemeDue != e.schemeInForce ||
                      (rule == SCHEME_RULE_LPR_SCHEDULE && e.schedule != state.lastSchedule);
        e.facts.push_back("scheme due: " + str(e.schemeDue) +
                          (e.switchDue ? ", the sensor thread's next pass switches to it"
                                       : ", in force"));
    }
    return e;
}

bool diffSchemes(ISensorController& c, int from, int to, SchemeDiff& diff) {
    // Cleared first, so a SchemeDiff can be used again; on failure it holds the two numbers and
    // the error.
    diff = SchemeDiff();
    diff.from = from;
    diff.to = to;
    SchemeViewState state = SensorSchemeView::state(c);
    std::vector<KeyVal> a, b;
    // The signs are tested before the casts to u32. The factory row is allowed on either side, so
    // both numbers may go up to and include schemeSum.
    if (from < 0 || to < 0 || !SensorSchemeView::row(c, static_cast<u32>(from), a) ||
        !SensorSchemeView::row(c, static_cast<u32>(to), b)) {
        diff.error = "schemes are 0 to " + str(state.schemeSum) + " (" + str(state.schemeSum) +
                     " is the factory row)" + (state.started ? "" : "; the controller is not started");
        return false;
    }
    // The switch applies the new row in order and compares each record with
    // the first record of its key in the row left; a KEY_SCHEME_MODE record
    // it applies changes the mode flags for the records after it.
    bool dnSwitch = state.dnSwitch;
    // Only the new row is walked: a key found just in the old row is not listed, as the switch has
    // no record to apply for it.
    for (u32 i = 0; i < b.size(); ++i) {
        int j = findKeyInRow(a.data(), static_cast<u32>(a.size()), b[i].key);
        // If the old row's first record of a key is 5 and the new row holds that key twice, as 5
        // and then 7, only the 7 is listed.
        if (j >= 0 && a[j].value == b[i].value) continue;
        SchemeDiffKey d;
        d.key = b[i].key;
        d.name = keyName(d.key);
        d.position = static_cast<int>(i);
        d.inFrom = j >= 0;
        // The 0 is a filler for a key the old row lacks; inFrom tells it from a stored 0, and the
        // text prints "absent".
        d.fromValue = j >= 0 ? a[j].value : 0;
        d.toValue = b[i].value;
        // The route depends on the flag as it stands at this record, so records must be routed in
        // row order. The flag starts from the controller's current state, not from the mode stored
        // in the old row.
        KeyRoute route = keyRoute(d.key, state.cameraId, dnSwitch, to);
        const KeyInfo* info = findKey(d.key);
        switch (route) {
        case KEY_ROUTE_RECORD_ONLY: d.route = "recorded only"; break;
        case KEY_ROUTE_SCHEME_MODE:
            d.route = "recorded; the scheme mode becomes " + modeName(d.toValue);
            // Changed after this record's own route was found, so it bears on later records only.
            dnSwitch = isDayNightSchemeMode(d.toValue);
            break;
        case KEY_ROUTE_DN_HELD:
            d.route = "recorded only: the day/night settings of scheme 0 stay on the ISP";
            break;
        case KEY_ROUTE_THERMAL_VIDEO:
            d.sent = true;
            d.route = "to the video module only (thermal channel)";
            break;
        case KEY_ROUTE_THERMAL_HANDLER:
        case KEY_ROUTE_DN_SHARED:
        case KEY_ROUTE_TABLE:
            d.sent = true;
            // A key missing from the table serves as its own command number and goes through the
            // general doIaCmd handler.
            d.command = info ? info->ia_cmd : d.key;
            d.handler = info ? info->handler : "&ISensorController::doIaCmd";
            d.route = "sent as command " + str(d.command) + " by " + d.handler +
                      (info ? "" : " (not in the key table)") +
                      (route == KEY_ROUTE_DN_SHARED ? ", and copied to scheme 1" : "") +
                      (route == KEY_ROUTE_THERMAL_HANDLER ? " (thermal channel)" : "");
            break;
        }
        // A command may carry several keys in one record, so changing one key sends its companions
        // as well, even those whose values stay the same.
        const KeyRecord* record = d.sent ? findKeyRecord(d.command) : NULL;
        if (record != NULL) {
            d.record = record->record;
            std::string with;
            for (u32 f = 0; f < record->fieldCount; ++f) {
                if (record->fields[f] == 0) continue;
                d.recordKeys.push_back(record->fields[f]);
                // The key itself is kept in recordKeys, but the text after "with" names only its
                // companions.
                if (record->fields[f] == d.key) continue;
                // Companion values are taken from the new row, the scheme being entered; one that
                // is absent there is shown as 0.
                int k = findKeyInRow(b.data(), static_cast<u32>(b.size()), record->fields[f]);
                with += std::string(with.empty() ? "" : ", ") + keyName(record->fields[f]) + " (" +
                        str(record->fields[f]) + ") = " + (k >= 0 ? str(b[k].value) : "0 (not in the scheme)");
            }
            d.route += " in one " + d.record + (with.empty() ? "" : " with " + with);
        }
        diff.keys.push_back(d);
    }
    int sent = 0;
    // Counts keys, not commands: two changed keys that share one record add 2.
    for (const SchemeDiffKey& d : diff.keys) sent += d.sent ? 1 : 0;
    diff.lines.push_back("scheme " + str(from) + " -> " + str(to) + ": " + str(diff.keys.size()) +
                         " key(s) differ, a switch sends " + str(sent));
    for (const SchemeDiffKey& d : diff.keys)
        diff.lines.push_back("  " + d.name + " (" + str(d.key) + "): " +
                             (d.inFrom ? str(d.fromValue) : std::string("absent")) + " -> " +
                             str(d.toValue) + ": " + d.route);
    return true;
}
