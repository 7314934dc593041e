// CommandTable: the command table, the help built from it, and the argument
// readers and texts the handlers share.
#include "camera/CommandTable.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <ostream>
#include <sstream>

#include "camera/Handlers.h"
#include "common/KeyNames.h"
#include "keyval/SensorKeyVal.h"

namespace {

// Turns command names into handlers and builds the help from the same table, so a new row appears
// in both. Handlers get the session and the argument words and use the readers below: readInt(),
// readKey() and readSwitch() store a value and return true, or report the problem through the
// session and return false, so that a handler can simply return. The group titles here are also
// the identity of a group, because printHelp() compares their addresses.
const char kParams[] = "parameters";
const char kSchemes[] = "schemes";
const char kImage[] = "image and UI";
const char kLens[] = "lens, iris, shutter, illumination";
const char kWorld[] = "the world around the camera";
const char kSession[] = "session";

// Rows of one group appear in the help in the order they have here. The two numbers are the least
// and most arguments: wait takes 0 to 2, set at least 1 without a limit. Take the group from the
// constants above, not from a new literal with the same text.
const EmuCommand kCommands[] = {
    {"set", kParams, "KEY=VALUE... | (KEY,VALUE)...", "set parameters (pair text, incremental)",
     "set KEY_BRIGHTNESS=50", 1, -1, true, cmdSet},
    {"apply", kParams, "KEY=VALUE... | (KEY,VALUE)...",
     "send parameters even when unchanged, without recording them", "apply 34=50", 1, -1, true,
     cmdApply},
    {"get", kParams, "KEY... | (KEY,KEY...)", "read parameter values", "get KEY_BRIGHTNESS 35", 1,
     -1, true, cmdGet},
    {"dump", kParams, "[raw]", "every key of the scheme in force", "dump", 0, 1, true, cmdDump},
    {"flush", kParams, "", "save the scheme in force to flash", "flush", 0, 0, true, cmdFlush},
    {"restore", kParams, "KEY | ae", "send a key's cached value again (ae: focus and exposure modes)",
     "restore 34", 1, 1, true, cmdRestore},
    {"reload", kParams, "", "reload the scheme in force from its file", "reload", 0, 0, true,
     cmdReload},
    {"factory-reset", kParams, "", "remove every scheme file and restart the controller",
     "factory-reset", 0, 0, true, cmdFactoryReset},
    {"exec-status", kParams, "CMD", "the ISP's execution status of a command", "exec-status 34",
     1, 1, true, cmdExecStatus},
    {"sensor-check", kParams, "A,B,C", "pass a sensor check request to the ISP (B=2 reads)",
     "sensor-check 5,2,0", 1, 1, true, cmdSensorCheck},
    {"notify", kParams, "KEY VALUE", "pass a key to the host's video module", "notify 2384 1", 2,
     2, true, cmdNotify},
    {"ia", kParams, "get|set|user CMD [VALUE]", "one raw ISP command through the controller",
     "ia get 34", 2, 3, true, cmdIa},

    {"scheme", kSchemes, "[N]", "show or select the scheme in force", "scheme 1", 0, 1, true,
     cmdScheme},
    {"mode", kSchemes, "[0|1]", "show or set automatic scheme switching (0 off, 1 on)", "mode 0",
     0, 1, true, cmdMode},
    {"window", kSchemes, "", "check the daily window and show the scheme the clock chooses",
     "window", 0, 0, true, cmdWindow},
    {"why", kSchemes, "", "the scheme due now and the rule that chose it", "why", 0, 0, true, cmdWhy},
    {"diff", kSchemes, "A B", "keys that differ between schemes A and B (a number or factory), and "
     "which a switch from A to B sends", "diff 1 2", 2, 2, true, cmdDiff},

    {"mirror", kImage, "[MODE]", "show or set the mirror mode", "mirror 1", 0, 1, true, cmdMirror},
    {"beaway", kImage, "", "show the beaway value", "beaway", 0, 0, true, cmdBeaway},
    {"dnmode", kImage, "[MODE]", "show or set the day/night mode", "dnmode 2", 0, 1, true,
     cmdDnMode},
    {"dnstate", kImage, "", "the day/night state as the controller reads it", "dnstate", 0, 0,
     true, cmdDnState},
    {"wdr", kImage, "", "the ISP's wide dynamic range mode", "wdr", 0, 0, true, cmdWdr},
    {"flags", kImage, "[wdr|beaway on|off]", "show or set whether the UI offers WDR and beaway",
     "flags wdr off", 0, 2, true, cmdFlags},
    {"style", kImage, "", "the UI style document, adjusted to the ISP's lists", "style", 0, 0,
     true, cmdStyle},
    {"ui", kImage, "language|common ID", "the UI resource texts of a language", "ui language 1",
     2, 2, true, cmdUi},
    {"range", kImage, "KEY", "default and permitted values (keys 49, 50, 82, 1537)", "range 49", 1,
     1, true, cmdRange},
    {"version", kImage, "", "the camera version text", "version", 0, 0, true, cmdVersion},

    {"zoom", kLens, "[in|out|POSITION]", "show the zoom position and ratio, or move", "zoom in", 0,
     1, true, cmdZoom},
    {"focus", kLens, "[near|far|POSITION]", "show the focus position, or move", "focus far", 0, 1,
     true, cmdFocus},
    {"focus-mode", kLens, "[MODE]", "show or set the focus mode", "focus-mode 1", 0, 1, true,
     cmdFocusMode},
    {"af-stat", kLens, "", "the auto-focus statistic", "af-stat", 0, 0, true, cmdAfStat},
    {"lock", kLens, "[on|off]", "show or set the host's zoom/focus lock", "lock on", 0, 1, true,
     cmdLock},
    {"ptz", kLens, "STATE", "tell the ISP the pan/tilt running state", "ptz 1", 1, 1, true,
     cmdPtz},
    {"iris", kLens, "[up|down|VALUE]", "show the iris value, step it or set it", "iris 1000", 0, 1,
     true, cmdIris},
    {"shutter", kLens, "[up|down|INDEX]", "show the shutter index, step it or set it",
     "shutter up", 0, 1, true, cmdShutter},
    {"ir", kLens, "[STATE]", "show or set the infrared switch", "ir 1", 0, 1, true, cmdIr},
    {"white", kLens, "[STATE]", "show or set the white-light switch", "white 0", 0, 1, true,
     cmdWhite},
    {"white-mode", kLens, "[MODE]", "show or set the white-light mode", "white-mode 1", 0, 1, true,
     cmdWhiteMode},

    {"daynight", kWorld, "[day|night|STATE]", "show or set the simulated ISP's day/night state",
     "daynight night", 0, 1, false, cmdDayNight},
    {"clock", kWorld, "[HH:MM[:SS]|system]", "show or set the device clock", "clock 07:59", 0, 1,
     false, cmdClock},
    {"speed", kWorld, "[FACTOR|max]", "run the sensor threads' sleeps FACTOR times faster",
     "speed 100", 0, 1, false, cmdSpeed},
    {"wait", kWorld, "[PASSES | SECONDSs | scheme N]",
     "let the sensor threads run (default 2 passes each), then show their switches",
     "wait scheme 1", 0, 2, false, cmdWait},
    {"debug", kWorld, "[LEVEL [assert]|off]", "show or write the debug switch file", "debug 6", 0,
     2, false, cmdDebug},
    {"errlog", kWorld, "[clear]", "show (or empty) the error log", "errlog", 0, 1, false,
     cmdErrLog},
    {"isplog", kWorld, "[N|all|clear]", "the ISP's last N calls (default 10)", "isplog 5", 0, 1,
     false, cmdIspLog},
    {"fail", kWorld, "CMD [STATUS [set|get|OPT [TIMES]]] | clear",
     "make an ISP command fail (default status -1, any option, always)", "fail 34 -5 set 1", 1, 4,
     false, cmdFail},
    {"video", kWorld, "[clear]", "what the video module of the channel was told", "video", 0, 1,
     true, cmdVideo},

    {"channel", kSession, "[N]", "show the channels or select one", "channel 2", 0, 1, false,
     cmdChannel},
    {"status", kSession, "", "every controller's state", "status", 0, 0, false, cmdStatus},
    {"restart", kSession, "", "power the camera off and on (uinit, ISP reset, init)", "restart", 0,
     0, false, cmdRestart},
    {"echo", kSession, "TEXT", "print a line", "echo hello", 0, -1, false, cmdEcho},
    {"help", kSession, "[COMMAND]", "list the commands, or explain one", "help set", 0, 1, false,
     cmdHelp},
    {"quit", kSession, "", "stop every controller and leave (also exit, end of input)", "quit", 0,
     0, false, NULL},
};

// The order of the groups in the full help. Rows of a group that is not listed here would be left
// out of that list, though help with their name would still explain them.
const char* const kGroups[] = {kParams, kSchemes, kImage, kLens, kWorld, kSession};

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. The quit row
// has no handler and gives NULL just like an unknown name, so a caller has to recognise quit by
// itself.
const EmuCommand* findEmuCommand(const std::string& name) {
    for (const EmuCommand& command : kCommands)
        if (name == command.name && command.run != NULL) return &command;
    return NULL;
}

// Explains one command when topic is given, else lists them all by group. It searches the table
// directly rather than through findEmuCommand(), so that help quit works although that row has no
// handler.
void printHelp(EmuSession& s, const std::string& topic) {
    std::ostringstream out;
    if (!topic.empty()) {
        for (const EmuCommand& c : kCommands)
            if (topic == c.name) {
                // An empty usage text adds no space after the name.
                out << c.name << (c.usage[0] ? " " : "") << c.usage << "\n    " << c.summary
                    << "\n    example: " << c.example << "\n";
                s.print(out.str());
                return;
            }
        s.fail("no command \"" + topic + "\"; help lists the commands");
        return;
    }
    out << "Commands (KEY is a key number or name: 34, KEY_BRIGHTNESS or brightness):\n";
    for (const char* group : kGroups) {
        out << group << ":\n";
        for (const EmuCommand& c : kCommands) {
            // This compares pointers, not text. It works because the rows and kGroups use the same
            // constants.
            if (c.group != group) continue;
            std::string head = std::string(c.name) + (c.usage[0] ? " " : "") + c.usage;
            out << "  " << head;
            // Pads the name and arguments to 47 characters so that the summaries line up. The head
            // of set has 33 characters and gets 14 spaces; that of fail has exactly 47 and gets
            // none. A longer head would push its own summary to the right.
            for (size_t n = head.size(); n < 47; ++n) out << ' ';
            out << " " << c.summary << "  (" << c.example << ")\n";
        }
    }
    s.print(out.str());
}

// Reads a decimal number that fits 32 bits and leaves value untouched when it returns false. For
// "50x" the conversion stops at the x, so the text is refused rather than read as 50.
bool wholeNumber(const std::string& token, int& value) {
    char* end = NULL;
    // strtoll() sets errno on overflow but does not clear it on success, so an old error would
    // make a good number fail.
    errno = 0;
    long long n = strtoll(token.c_str(), &end, 10);
    // Empty text needs its own test, since the conversion ends at the terminator there as it does
    // after a good number. The range test catches values such as 2147483648, which fit a long long
    // but not an int.
    if (token.empty() || *end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

// Like wholeNumber(), but reports a refused token to the user; what names the argument at the
// start of the message.
bool readInt(EmuSession& s, const std::string& token, const char* what, int& value) {
    if (wholeNumber(token, value)) return true;
    s.fail(std::string(what) + " \"" + token + "\" is not a whole number; give one such as 50");
    return false;
}

// Tries the token as typed, then once more as a name without its prefix. When both fail, the
// message is that of the first try, so it speaks of what the user typed and not of the lengthened
// name.
bool readKey(EmuSession& s, const std::string& token, u32& key) {
    std::string error;
    if (parseKeyToken(token, key, &error)) return true;
    // A name may leave out its KEY_ prefix.
    std::string unused;
    // Only a token with some character other than a digit is tried again: brightness becomes
    // KEY_brightness, while a refused number such as 99999999999 goes straight to the error. An
    // empty token is not retried either.
    if (strncasecmp(token.c_str(), "KEY_", 4) != 0 &&
        token.find_first_not_of("0123456789") != std::string::npos &&
        parseKeyToken("KEY_" + token, key, &unused))
        return true;
    s.fail(error);
    return false;
}

// Accepts exactly on, off, 1 and 0, in lower case; for other text it reports the token and leaves
// the switch as it was.
bool readSwitch(EmuSession& s, const std::string& token, bool& on) {
    if (token == "on" || token == "1") on = true;
    else if (token == "off" || token == "0") on = false;
    else {
        s.fail("\"" + token + "\" is neither on nor off");
        return false;
    }
    return true;
}

// keyval_str2st() is given no buffer size, so the vector has to be large enough before the call. A
// record takes at least one character of text, so the text's length is enough, and the extra one
// keeps the buffer from being empty for empty text. The vector is then cut to the count that was
// read.
std::vector<KeyVal> readPairs(const std::string& text) {
    std::vector<KeyVal> records(text.size() + 1);   // at least one per "("
    u32 count = 0;
    keyval_str2st(text, records.data(), &count);
    records.resize(count);
    return records;
}

// Keys without a table entry are still described, by number, so messages can be built for them
// too.
std::string describeKey(u32 key) {
    const KeyInfo* info = findKey(key);
    std::ostringstream text;
    if (info) text << info->name << " (" << key << ")";
    else text << "key " << key;
    return text.str();
}

std::string describeNotification(const EmuVideoModule::Notification& note) {
    std::ostringstream text;
    text << "video module told: " << describeKey(static_cast<u32>(note.key)) << " = " << note.value
         << " (channel " << note.channel << ")";
    return text.str();
}

// An empty topic asks printHelp() for the full list; the table row allows at most one argument.
void cmdHelp(EmuSession& s, const EmuArgs& a) { printHelp(s, a.empty() ? "" : a[0]); }
