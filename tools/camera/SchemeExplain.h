// SchemeExplain: why a controller has the scheme it has, and what a switch
// between two schemes would change. Both read the controller through its
// read-only scheme view and decide with the library's own rules (the scheme
// rule and day/night scheme of the sensor thread, judgeCurScheme and the
// daily window, the parameter application's key routes and the records the
// handlers build), so they say what the library does, not what a second copy
// of it would. The results are plain structs, with one line per fact, for
// the emulator's why and diff and for any front end that shows them as data.
#ifndef TORVANE_TOOLS_CAMERA_SCHEMEEXPLAIN_H
#define TORVANE_TOOLS_CAMERA_SCHEMEEXPLAIN_H

#include <string>
#include <vector>

#include "keyval/KeyVal.h"

class ISensorController;

// What the emulator knows of the world around the controller.
struct SchemeWorld {
    int hour = 0, minute = 0;   // the device clock
    int dnState = 0;            // the ISP's day/night state (0 day)
};

struct SchemeExplanation {
    bool started = false;       // false: no scheme cache, nothing else is filled
    int channel = 0;            // the controller's channel (2 for both of a thermal camera)
    int schemeInForce = -1;
    int paramMode = 0;          // 0: no automatic switching
    int schemeMode = 0;         // as the controller follows it: 0 fixed, 1 schedule, 2 day/night
    int schemeModeOfRow0 = -1;  // KEY_SCHEME_MODE stored in scheme 0 (start-up reads it); -1 none
    int schemeModeInForce = -1; // KEY_SCHEME_MODE of the scheme in force; -1 none
    std::string rule;           // "off", "fixed", "day/night", "schedule", "number-plate schedule"
    int schemeDue = -1;         // the scheme the sensor thread would put in force; -1 none
    bool switchDue = false;     // schemeDue differs from the scheme in force
    // The schedule: row 1's daily window and the device clock, hour * 100 + minute.
    bool hasWindow = false;
    unsigned windowStart = 0, windowEnd = 0, now = 0;
    int windowCheck = 0;        // DailyWindowCheck of the window (flush's rule)
    std::string clockPlace;     // "before the window", "inside the window", ...
    // The day/night rule.
    int dnState = -1;           // the state the rule read; -1 not used
    // The number-plate camera.
    bool lprDevice = false;
    int schedule = -1;          // the schedule state judgeCurScheme gives; -1 not used
    int lastSchedule = -1;      // of the last number-plate switch (255 none yet)
    bool forcedSwitch = false;  // the next switch applies every key, recording nothing

    std::vector<std::string> facts;   // one line each
    std::string text() const;         // the facts, one per line
};

// The scheme due now on controller c and the rule that chose it.
SchemeExplanation explainScheme(ISensorController& c, const SchemeWorld& world);

// One key whose value differs between the two schemes (or that the scheme
// left lacks).
struct SchemeDiffKey {
    u32 key = 0;
    std::string name;              // "KEY_BRIGHTNESS", "?" outside the key table
    int position = 0;              // in the row of the scheme put in force
    bool inFrom = false;           // the scheme left holds the key
    int fromValue = 0, toValue = 0;
    bool sent = false;             // a switch from -> to hands it to a handler
    std::string route;             // what the switch does with it
    u32 command = 0;               // the command its handler is given
    std::string handler;           // "&ISensorController::doIaCmd"
    std::string record;            // the ISP record it travels in, "" a plain value
    std::vector<u32> recordKeys;   // the keys whose values fill that record
};

struct SchemeDiff {
    int from = -1, to = -1;
    std::string error;             // set when the diff could not be made
    std::vector<SchemeDiffKey> keys;
    std::vector<std::string> lines;   // one per fact
    std::string text() const;
};

// The keys that differ between cache rows from and to (0 .. the scheme count,
// which is the factory row) and which of them a normal switch from `from` to
// `to` would send on, as the controller's switch does it. False with
// diff.error set when a row does not exist.
bool diffSchemes(ISensorController& c, int from, int to, SchemeDiff& diff);

#endif
