// HostCommands: the commands that call the selected channel's controller
// through its host interface, and print what it answered.
#include <sstream>
#include <vector>

#include "camera/Handlers.h"
#include "keyval/SensorKeyVal.h"
#include "platform/ia_ioctrl.h"
#include "platform/SensorZoomFocusParam.h"

namespace {

// Checks of paramCheck that refuse a save, with what they mean.
struct WindowCheck {
    // Result number as both paramCheck and flush return it; cmdWindow and cmdFlush look it up in
    // the same table.
    int code;
    // Phrase written to end a sentence, since callers append it after "is invalid, " or after a
    // colon.
    const char* meaning;
};
const WindowCheck kWindowChecks[] = {
    {0, "valid"},
    {505, "its start lies after 24:00"},
    {506, "its end lies after 24:00"},
    {507, "its start is not before its end"},
};

// Searches the table for the code. The fallback text doubles as a signal: cmdFlush compares
// against "unknown result" to tell a refused window from other failures, so the two strings must
// stay identical.
std::string windowMeaning(int code) {
    for (const WindowCheck& check : kWindowChecks)
        if (check.code == code) return check.meaning;
    return "unknown result";
}

std::string str(int value) { return std::to_string(value); }

// The pair the library reads for a record, in its own pair-text form.
std::string pairOf(KeyVal record) {
    std::string text;
    keyval_st2str(text, &record, 1);
    return text;
}

// Warns, one line a group, of each group of a typed pair text whose key or
// value is not a whole number, with the pair that the library reads for it
// (its own reading, a number carried over from the group before included).
// The groups are those the library reads: from a "(" to the next ")".
void warnOfNonNumbers(EmuSession& s, const std::string& text) {
    // The records and the text are walked in step, so the loop relies on one record per "(...)"
    // group, in the order of the text.
    std::vector<KeyVal> read = readPairs(text);
    std::string::size_type pos = 0;
    // For "(34,50)(x,7)" the first pass finds the parentheses at 0 and 6 and leaves pos at 7; the
    // second takes "(x,7)" from 7 to 11 and warns that the key "x" is not a number.
    for (const KeyVal& record : read) {
        std::string::size_type open = text.find('(', pos);
        std::string::size_type close = text.find(')', open + 1);
        std::string group = text.substr(open, close - open + 1);
        std::string inside = text.substr(open + 1, close - open - 1);
        // Splits at the first comma only, so "34,5,6" has the value "5,6" and is warned about.
        // Without a comma the whole inside counts as the key, because substr up to npos takes
        // everything.
        std::string::size_type comma = inside.find(',');
        std::string key = inside.substr(0, comma);
        int unused = 0;
        std::string fault;
        // One fault a group, key first: "(x)" is told about its key, not about the missing value.
        if (!wholeNumber(key, unused)) fault = "the key \"" + key + "\" is not a number";
        else if (comma == std::string::npos) fault = "the value is missing";
        else if (!wholeNumber(inside.substr(comma + 1), unused))
            fault = "the value \"" + inside.substr(comma + 1) + "\" is not a number";
        if (!fault.empty())
            s.note("warning: " + group + ": " + fault + "; the library reads " + pairOf(record));
        // Continues after this group's ")", so the next search cannot find the same group again.
        pos = close + 1;
    }
}

// The pair text of KEY=VALUE arguments, or the argument itself when it is
// already a pair text. False (reported) on a malformed argument.
bool pairText(EmuSession& s, const EmuArgs& a, std::string& text) {
    // Only a lone argument is taken as pair text; "(34,50) (35,60)" typed as two arguments goes on
    // to the KEY=VALUE reader and fails for want of "=". An empty argument is harmless here, as
    // index 0 of an empty string reads as a null character.
    if (a.size() == 1 && a[0][0] == '(') {
        text = a[0];
        warnOfNonNumbers(s, text);
        return true;
    }
    // Builds the whole text before anything is sent, so one malformed argument leaves the
    // controller uncalled. KEY_BRIGHTNESS=50 and 35=60 become "(34,50)(35,60)".
    std::ostringstream out;
    for (const std::string& arg : a) {
        // The first "=" separates key and value; in "34=5=6" the value is "5=6", which readInt
        // refuses as no whole number.
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            s.fail("\"" + arg + "\" is not KEY=VALUE; type e.g. set KEY_BRIGHTNESS=50");
            return false;
        }
        u32 key = 0;
        int value = 0;
        if (!readKey(s, arg.substr(0, eq), key)) return false;
        if (!readInt(s, arg.substr(eq + 1), "value", value)) return false;
        out << "(" << key << "," << value << ")";
    }
    // Assigned only once every argument has been read; after a failure in the loop the caller's
    // text is unchanged.
    text = out.str();
    return true;
}

// Shared by set and apply, which differ only in the incremental flag handed to setParameters and
// in the word of the answer.
void setPairs(EmuSession& s, const EmuArgs& a, bool incremental) {
    std::string text;
    if (!pairText(s, a, text)) return;
    // A nonzero status is the negated number of the key that was refused: -34 names key 34, hence
    // the sign change before describeKey.
    int status = s.controller().setParameters(text, incremental);
    if (status != 0) {
        s.fail(describeKey(static_cast<u32>(-status)) +
               " was refused by its handler (ISP or video module); the pairs after it were not "
               "applied");
        return;
    }
    // The answer is read back from the text that was sent, not from the controller, so it shows
    // the pairs as the library reads them. A text without pairs gives "set nothing" or "applied
    // nothing".
    std::string done;
    for (const KeyVal& kv : readPairs(text))
        done += " " + describeKey(kv.key) + " = " + str(kv.value);
    s.say((incremental ? "set" : "applied") + (done.empty() ? std::string(" nothing") : done));
}

void sayValue(EmuSession& s, u32 key, int value) { s.say(describeKey(key) + " = " + str(value)); }

// Shows a value read by a getter, or the failure.
// `value` is a reference: it is read after the getter that is the `ok`
// argument has filled it.
void showRead(EmuSession& s, bool ok, const std::string& what, const int& value) {
    if (ok) s.say(what + " " + str(value));
    else s.fail(what + ": the read failed");
}

void showDone(EmuSession& s, bool ok, const std::string& what) {
    if (ok) s.say(what + ": done");
    else s.fail(what + ": refused");
}

// A control that is read without argument, stepped with two words and set
// with a number (no words: only read and set).
typedef ISensorController C;
// Each step word and its method are either both set or both NULL. runControl tests just the word
// before calling the method, so a word without a method would call through a null member pointer.
struct Control {
    // Starts every answer of the control and names the number in readInt's error.
    const char* what;
    bool (C::*get)(int&);
    const char* upWord;
    bool (C::*up)();
    const char* downWord;
    bool (C::*down)();
    bool (C::*set)(int);
};
// The up and down slots are merely the first and second step; for the focus they hold near and
// far.
const Control kFocus = {"focus position", &C::getFocusValue, "near", &C::focusNear, "far",
                        &C::focusFar, &C::setFocusValue};
const Control kFocusMode = {"focus mode", &C::getFocusMode, NULL, NULL, NULL, NULL, &C::setFocusMode};
const Control kIris = {"iris value", &C::getIrisValue, "up", &C::irisUp, "down", &C::irisDown,
                       &C::setIrisValue};
const Control kShutter = {"shutter index", &C::getShutterValue, "up", &C::shutterUp, "down",
                          &C::shutterDown, &C::setShutterValue};
const Control kInfrared = {"infrared switch", &C::getIRSwitch, NULL, NULL, NULL, NULL, &C::setIRSwitch};
const Control kWhite = {"white-light switch", &C::getWhiteSwitch, NULL, NULL, NULL, NULL,
                        &C::setWhiteSwitch};
const Control kWhiteMode = {"white-light mode", &C::getWhiteMode, NULL, NULL, NULL, NULL,
                            &C::setWhiteMode};

// Table-driven body of the simple controls. No argument reads, a step word steps, and anything
// else must be a number to set; readInt reports it if it is not. Arguments after the first are
// ignored.
void runControl(EmuSession& s, const EmuArgs& a, const Control& control) {
    C& c = s.controller();
    int value = 0;
    // The NULL test of each word comes before its comparison, because comparing a std::string with
    // a null pointer is undefined.
    if (a.empty()) showRead(s, (c.*control.get)(value), control.what, value);
    else if (control.upWord && a[0] == control.upWord)
        showDone(s, (c.*control.up)(), std::string(control.what) + " " + a[0]);
    else if (control.downWord && a[0] == control.downWord)
        showDone(s, (c.*control.down)(), std::string(control.what) + " " + a[0]);
    else if (readInt(s, a[0], control.what, value))
        showDone(s, (c.*control.set)(value), std::string(control.what) + " " + str(value));
}

}  // namespace

void cmdSet(EmuSession& s, const EmuArgs& a) { setPairs(s, a, true); }

void cmdApply(EmuSession& s, const EmuArgs& a) { setPairs(s, a, false); }

void cmdGet(EmuSession& s, const EmuArgs& a) {
    // A "(34,35)" list goes to the controller as one request, and its answer comes back as pair
    // text, which readPairs takes apart for printing.
    if (a.size() == 1 && a[0][0] == '(') {
        std::string result;
        if (!s.controller().getParameters(a[0], result)) {
            s.fail("\"" + a[0] + "\" is not a key list; type e.g. get (34,35)");
            return;
        }
        for (const KeyVal& kv : readPairs(result)) sayValue(s, kv.key, kv.value);
        return;
    }
    // All names are resolved before the first read, so a mistyped key stops the command with no
    // values printed.
    std::vector<u32> keys;
    for (const std::string& arg : a) {
        u32 key = 0;
        if (!readKey(s, arg, key)) return;
        keys.push_back(key);
    }
    // A key that cannot be read is reported and the loop goes on with the rest.
    for (u32 key : keys) {
        int value = 0;
        if (s.controller().getParameter(static_cast<int>(key), value)) sayValue(s, key, value);
        else s.fail(describeKey(key) + ": not in the scheme in force, and the ISP refused the read");
    }
}

void cmdDump(EmuSession& s, const EmuArgs& a) {
    // Any argument counts as raw at first; the next test refuses every word but "raw".
    bool raw = !a.empty();
    if (raw && a[0] != "raw") {
        s.fail("dump takes only \"raw\"; type dump or dump raw");
        return;
    }
    std::string text;
    if (!s.controller().getAllParameters(text)) {
        s.fail("no scheme is in force");
        return;
    }
    // The call's result is not looked at; -1 is what gets printed if it leaves the number unset.
    int scheme = -1;
    s.controller().getParamScheme(scheme);
    if (raw) {
        s.say("scheme " + str(scheme) + ": " + text);
        return;
    }
    std::vector<KeyVal> records = readPairs(text);
    std::string lines;
    for (const KeyVal& kv : records) lines += "  " + describeKey(kv.key) + " = " + str(kv.value) + "\n";
    s.say("scheme " + str(scheme) + ", " + str(static_cast<int>(records.size())) + " keys:\n" + lines);
}

void cmdFlush(EmuSession& s, const EmuArgs&) {
    // The scheme number is fetched before the flush so that all three outcomes can name it.
    int scheme = -1;
    s.controller().getParamScheme(scheme);
    int status = s.controller().flush();
    // Zero has to be tested first: it is in the window table too, as "valid", and would otherwise
    // be reported as a refusal.
    if (status == 0) s.say("flush of scheme " + str(scheme) + ": done");
    else if (windowMeaning(status) != "unknown result")
        s.fail("flush refused (" + str(status) + "): the daily window of scheme " + str(scheme) +
               " is invalid, " + windowMeaning(status) + "; correct KEY_SCHEME_START_HOUR.."
               "KEY_SCHEME_END_MIN");
    else s.fail("flush of scheme " + str(scheme) + " failed with status " + str(status));
}

void cmdRestore(EmuSession& s, const EmuArgs& a) {
    // Tested ahead of readKey, so "ae" is never looked up as a key name. Needs at least one
    // argument, as a[0] is read without a size check.
    if (a[0] == "ae") {
        showDone(s, s.controller().restoreAeMode(), "restore of the focus and exposure modes");
        return;
    }
    u32 key = 0;
    if (!readKey(s, a[0], key)) return;
    // Here -1 means that the scheme holds no such key, not a negated key number as in setPairs;
    // any other nonzero status is a refusal by the handler.
    int status = s.controller().restore(static_cast<int>(key));
    if (status == 0) s.say("restored " + describeKey(key));
    else if (status == -1) s.fail("the scheme in force holds no " + describeKey(key));
    else s.fail(describeKey(key) + " was refused by its handler");
}

void cmdReload(EmuSession& s, const EmuArgs&) {
    showDone(s, s.controller().resetToLastParameters(), "reload of the scheme in force");
    // Done after a refused reload as well, as showDone only prints the outcome.
    s.syncSchemes();
}

void cmdFactoryReset(EmuSession& s, const EmuArgs&) {
    showDone(s, s.controller().resetParameters(), "factory reset");
    // The scheme and status are read after the reset and shown even when it was refused, so the
    // user sees what is in force either way.
    int scheme = -1;
    s.controller().getParamScheme(scheme);
    s.say("scheme " + str(scheme) + " in force, status " + str(s.controller().getSensorStatus()));
    s.syncSchemes();
}

void cmdExecStatus(EmuSession& s, const EmuArgs& a) {
    int cmd = 0, status = 0;
    if (!readInt(s, a[0], "command", cmd)) return;
    showRead(s, s.controller().getCmdExecStatus(cmd, status),
             "execution status of command " + str(cmd) + ":", status);
}

void cmdSensorCheck(EmuSession& s, const EmuArgs& a) {
    // Accepts the list with or without its parentheses: 34,35 is sent as "(34,35)".
    std::string request = a[0][0] == '(' ? a[0] : "(" + a[0] + ")";
    // SensorCheck gets a copy because it may rewrite its argument; comparing the copy with the
    // request decides whether a reading is shown.
    std::string text = request;
    int status = s.controller().SensorCheck(text);
    s.say("sensor check " + request + ": ISP status " + str(status) +
          (text != request ? ", read " + text : ""));
}

void cmdNotify(EmuSession& s, const EmuArgs& a) {
    u32 key = 0;
    int value = 0;
    // The value is not looked at when the key is bad, so only one error is reported.
    if (!readKey(s, a[0], key) || !readInt(s, a[1], "value", value)) return;
    int status = s.controller().notifyToVideo(static_cast<int>(key), value);
    s.say("notifyToVideo returned " + str(status));
}

void cmdIa(EmuSession& s, const EmuArgs& a) {
    int cmd = 0, value = 0;
    if (!readInt(s, a[1], "command", cmd)) return;
    // "user" counts as a set: it needs a value and sends the set option, and differs only in going
    // through doIaCmd_User.
    bool set = a[0] == "set" || a[0] == "user";
    if (a[0] != "get" && !set) {
        s.fail("\"" + a[0] + "\" is not get, set or user; type e.g. ia set 34 50");
        return;
    }
    // Demands three arguments exactly when setting. "ia set 34" gives true against false and "ia
    // get 34 5" false against true, so both are refused.
    if (set != (a.size() == 3)) {
        s.fail(set ? "give the value to send: ia set CMD VALUE" : "ia get takes no value");
        return;
    }
    if (set && !readInt(s, a[2], "value", value)) return;
    u32 opt = set ? IA_CMD_OPT_SET : IA_CMD_OPT_GET;
    // The same variable carries the value out for a set and in for a get; a get that writes
    // nothing shows the initial 0, so the status must be read with it.
    int status = a[0] == "user" ? s.controller().doIaCmd_User(cmd, opt, &value)
                                : s.controller().doIaCmd(cmd, opt, &value);
    s.say("ISP command " + str(cmd) + " " + a[0] + ": status " + str(status) +
          (set ? "" : ", value " + str(value)));
}

void cmdScheme(EmuSession& s, const EmuArgs& a) {
    if (!a.empty()) {
        int scheme = 0;
        if (!readInt(s, a[0], "scheme", scheme)) return;
        if (!s.controller().setParamScheme(scheme)) {
            s.fail("scheme " + str(scheme) + " refused: schemes are 0 up to the scheme count "
                   "(max_scheme; that number itself is the factory row)");
            return;
        }
    }
    // Reached with and without an argument, and asks the controller for the scheme and mode
    // instead of repeating what was typed. A refused scheme returns earlier and skips syncSchemes
    // too.
    int scheme = -1, mode = 0;
    s.controller().getParamScheme(scheme);
    s.controller().getParamMode(mode);
    s.say("scheme " + str(scheme) + " in force, automatic switching " + (mode ? "on" : "off"));
    s.syncSchemes();
}

void cmdMode(EmuSession& s, const EmuArgs& a) {
    int mode = 0;
    if (!a.empty()) {
        if (!readInt(s, a[0], "mode", mode)) return;
        s.controller().setParamMode(mode);
    }
    // The mode is read back because setParamMode's result is not checked; a mode that was not
    // taken shows here as the old number.
    s.controller().getParamMode(mode);
    s.say("parameter mode " + str(mode) + " (automatic switching " + (mode ? "on" : "off") + ")");
}

void cmdWindow(EmuSession& s, const EmuArgs&) {
    int check = s.controller().paramCheck();
    int scheme = 0, schedule = 0;
    // Asks only what the schedule would choose and prints it beside the window check; the second
    // result, schedule, is not shown.
    s.controller().judgeCurScheme(scheme, schedule);
    s.say("daily window of the scheme in force: " + windowMeaning(check) + " (" + str(check) +
          "); by the device clock the schedule chooses scheme " + str(scheme));
}

void cmdMirror(EmuSession& s, const EmuArgs& a) {
    int mirror = 0;
    if (!a.empty()) {
        if (!readInt(s, a[0], "mirror mode", mirror)) return;
        showDone(s, s.controller().setMirrorMode(mirror), "mirror mode " + str(mirror));
        return;
    }
    showRead(s, s.controller().getMirrorValue(mirror), "mirror", mirror);
}

void cmdBeaway(EmuSession& s, const EmuArgs&) {
    int beaway = 0;
    showRead(s, s.controller().getBeaway(beaway), "beaway", beaway);
}

void cmdDnMode(EmuSession& s, const EmuArgs& a) {
    int mode = 0;
    if (!a.empty()) {
        if (!readInt(s, a[0], "day/night mode", mode)) return;
        showDone(s, s.controller().setDNMode(mode), "day/night mode " + str(mode));
        return;
    }
    showRead(s, s.controller().getDNMode(mode), "day/night mode", mode);
}

void cmdDnState(EmuSession& s, const EmuArgs&) {
    int state = 0;
    showRead(s, s.controller().getDNState(state), "day/night state", state);
}

void cmdWdr(EmuSession& s, const EmuArgs&) {
    int mode = 0;
    showRead(s, s.controller().getWDR(mode), "WDR mode", mode);
}

void cmdFlags(EmuSession& s, const EmuArgs& a) {
    // No argument shows the flags and two change one; a single argument is ambiguous and refused.
    if (a.size() == 1) {
        s.fail("give the flag and on or off; type e.g. flags wdr off");
        return;
    }
    if (a.size() == 2) {
        // The switch is read before the flag name is checked, so when both are wrong the switch is
        // what gets reported.
        bool on = false;
        if (!readSwitch(s, a[1], on)) return;
        if (a[0] == "wdr") s.controller().setShowWDRFalg(on);
        else if (a[0] == "beaway") s.controller().setShowBeawayFalg(on);
        else {
            s.fail("\"" + a[0] + "\" is not a flag; type flags wdr on or flags beaway off");
            return;
        }
    }
    // Both flags are read back after a change as well, so the answer also shows the one that was
    // not touched.
    bool wdr = false, beaway = false;
    s.controller().getShowWDRFalg(wdr);
    s.controller().getShowBeawayFalg(beaway);
    s.say(std::string("the UI offers WDR ") + (wdr ? "on" : "off") + ", beaway " +
          (beaway ? "on" : "off"));
}

void cmdStyle(EmuSession& s, const EmuArgs&) {
    std::string style = s.controller().getUIStyleFile();
    // The size counts bytes, so a character encoded in several bytes counts more than once.
    s.say("UI style, " + str(static_cast<int>(style.size())) + " characters:\n" + style);
}

void cmdUi(EmuSession& s, const EmuArgs& a) {
    // The language id is read before the kind of text is checked; both arguments must be present.
    int id = 0;
    if (!readInt(s, a[1], "language id", id)) return;
    std::string text;
    if (a[0] == "language") text = s.controller().getUILanguageFile(id);
    else if (a[0] == "common") text = s.controller().getUICommonFile(id);
    else {
        s.fail("\"" + a[0] + "\" is neither language nor common; type e.g. ui language 1");
        return;
    }
    s.say(a[0] + " text of language " + str(id) + ": " + (text.empty() ? "(empty)" : text));
}

void cmdRange(EmuSession& s, const EmuArgs& a) {
    u32 key = 0;
    if (!readKey(s, a[0], key)) return;
    int def = 0;
    std::string range;
    if (!s.controller().getSensorParamRange(static_cast<int>(key), def, range)) {
        s.fail(describeKey(key) + " has no range: only keys 49, 50, 82 and 1537 that the ISP "
               "lists have one");
        return;
    }
    s.say(describeKey(key) + ": default " + str(def) + ", permitted " +
          (range.empty() ? "(none)" : range));
}

void cmdVersion(EmuSession& s, const EmuArgs&) {
    std::string text;
    if (s.controller().getCameraVerInf(text)) s.say("camera version \"" + text + "\"");
    else s.fail("the camera version read failed");
}

void cmdZoom(EmuSession& s, const EmuArgs& a) {
    ISensorController& c = s.controller();
    if (a.empty()) {
        int position = 0, ratio = 0;
        if (!c.getZoomValue(position, ratio)) {
            s.fail("the zoom position read failed");
            return;
        }
        std::ostringstream text;
        // The ratio is in thousandths and its decimals are written digit by digit to keep zeros:
        // 1050 gives 1, then 0, 5 and 0, so "1.050x", where printing the remainder 50 would give
        // "1.50x".
        text << "zoom position " << position << ", ratio " << ratio / 1000 << "." << ratio % 1000 / 100
             << ratio % 100 / 10 << ratio % 10 << "x";
        s.say(text.str());
    } else if (a[0] == "in") showDone(s, c.zoomIn(), "zoom in");
    else if (a[0] == "out") showDone(s, c.zoomOut(), "zoom out");
    else {
        // No range is checked here; a position that setZoomValue turns down is reported as
        // refused.
        int position = 0;
        if (readInt(s, a[0], "zoom position", position))
            showDone(s, c.setZoomValue(position), "zoom to " + str(position));
    }
}

void cmdFocus(EmuSession& s, const EmuArgs& a) { runControl(s, a, kFocus); }

void cmdFocusMode(EmuSession& s, const EmuArgs& a) { runControl(s, a, kFocusMode); }

void cmdAfStat(EmuSession& s, const EmuArgs&) {
    unsigned int statistic = 0;
    // Read in a statement of its own: the cast below makes a temporary, so showRead's reference
    // could not follow a getter called among its arguments and might show the initial 0.
    bool ok = s.controller().getAFStatistic(statistic);
    showRead(s, ok, "auto-focus statistic", static_cast<int>(statistic));
}

void cmdLock(EmuSession& s, const EmuArgs& a) {
    // The whole parameter set is fetched, the lock alone changed and the set handed back, so the
    // other settings in it keep their values.
    SensorZoomFocusParam param;
    s.controller().getSensorZoomFocusParam(param);
    if (!a.empty()) {
        bool on = false;
        if (!readSwitch(s, a[0], on)) return;
        param.setLockZoomFocusEnable(on);
        s.controller().setSensorZoomFocusParam(param);
    }
    // Printed from the local copy, so after a change this is the state that was sent, not one read
    // back.
    s.say(std::string("zoom/focus lock ") + (param.getLockZoomFocusEnable() ? "on" : "off"));
}

void cmdPtz(EmuSession& s, const EmuArgs& a) {
    int state = 0;
    if (readInt(s, a[0], "pan/tilt state", state))
        showDone(s, s.controller().setPTZRunState(state), "pan/tilt running state " + str(state));
}

void cmdIris(EmuSession& s, const EmuArgs& a) { runControl(s, a, kIris); }

void cmdShutter(EmuSession& s, const EmuArgs& a) { runControl(s, a, kShutter); }

void cmdIr(EmuSession& s, const EmuArgs& a) { runControl(s, a, kInfrared); }

void cmdWhite(EmuSession& s, const EmuArgs& a) { runControl(s, a, kWhite); }

void cmdWhiteMode(EmuSession& s, const EmuArgs& a) { runControl(s, a, kWhiteMode); }
