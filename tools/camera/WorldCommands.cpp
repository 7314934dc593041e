// WorldCommands: the commands that steer the world around the camera
// (the simulated ISP, the device clock, the sensor threads' pace, the debug
// switch file) or show it (error log, ISP call log, video module), and the
// session's own commands.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "camera/Handlers.h"
#include "common/KeyNames.h"
#include "diag/TraceItem.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/KyDeviceTime.h"
#include "platform/ia_ioctrl.h"

namespace fs = std::filesystem;

namespace {

// Carries out the commands that change or show the simulated surroundings of the camera. A handler
// gets the session and the words typed after the command, acts on the simulators, the files on the
// device paths or the session, and reports through the session; bad input is refused before
// anything is changed. The day/night, clock, speed and debug commands share one shape: with an
// argument they set the state, then run on into the code that reads it back and shows it. The wait
// commands work either with free-running sensor threads, by polling, or with stepped passes, which
// they drive themselves.
const char kDebugSwitch[] = "/mnt/mtd/sign/Debug.sign";
const char kErrorLog[] = "/mnt/mtd/log/SensorError.log";
// The error log keeps this many rotated files beside it (SensorError.log.1 ...).
const int kErrorLogFiles = 3;
// A wait that sees no progress for this long gives up.
const int kWatchdogSeconds = 60;

// ISP commands without a key of their own.
struct NamedCommand {
    u32 cmd;
    const char* name;
};
const NamedCommand kIspCommands[] = {
    {IA_CMD_DN_STATE, "day/night state"},
    {IA_CMD_PTZ_RUN_STATE, "pan/tilt state"},
    {IA_CMD_AF_STATISTIC, "auto-focus statistic"},
    {IA_CMD_CAMERA_VERSION, "camera version"},
    {IA_CMD_SENSOR_CHECK, "sensor check"},
    {IA_CMD_DYNAMIC_PARAMS_CMDS_GET, "command list"},
};

// The options of ia_ioctrl_v2 by name, indexed by their value.
const char* const kOptions[] = {"set", "get", "range", "correct", "status"};
const int kOptionCount = sizeof(kOptions) / sizeof(kOptions[0]);

// The short list above is tried first, then the key table by its ISP command; a number found in
// neither is shown as "?".
std::string commandName(u32 cmd) {
    for (const NamedCommand& named : kIspCommands)
        if (named.cmd == cmd) return named.name;
    for (const KeyInfo& info : keyTable())
        if (info.ia_cmd == cmd) return info.name;
    return "?";
}

// Negative values stand for any option, as cmdFail uses -1. A value beyond the table keeps its
// number: 7 becomes "option 7".
std::string optionName(int opt) {
    if (opt < 0) return "any option";
    return opt < kOptionCount ? kOptions[opt] : "option " + std::to_string(opt);
}

// The name of an option as a word: "set", ..., or its number.
std::string optionWord(int opt) {
    // Unlike optionName, a negative value is written as its number here, so -1 stays "-1".
    return opt >= 0 && opt < kOptionCount ? kOptions[opt] : std::to_string(opt);
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file;
// callers that must tell them apart have to check for the file themselves.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The ISP channels the controllers of the session address.
std::set<int> ispChannels(EmuSession& s) {
    // A set, so controllers that share an ISP channel yield it once. A negative ispChannel is left
    // out.
    std::set<int> channels;
    for (EmuSession::Channel& ch : s.channels())
        if (ch.ispChannel >= 0) channels.insert(ch.ispChannel);
    return channels;
}

std::string channelList(const std::set<int>& channels) {
    std::string text;
    for (int ch : channels) text += (text.empty() ? "" : ", ") + std::to_string(ch);
    return text;
}

// Gives a deadline counted from the moment of the call, so a caller extends its wait by calling
// again. The steady clock keeps it unaffected by changes to the system time.
std::chrono::steady_clock::time_point watchdog() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(kWatchdogSeconds);
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// The host stand-in counts the sleeps of every thread together: N passes of
// each channel's thread are N sleeps per channel. For a switch that must have
// happened, wait scheme N is exact.
void waitPasses(EmuSession& s, int passes) {
    // With stepped passes nothing advances by itself, so the passes are run here; polling the
    // sleep count would wait for progress that this thread has to cause.
    if (hostsim::steppedPasses()) {
        hostsim::runPasses(passes);
        s.note("waited " + std::to_string(passes) + " passes of each sensor thread");
        s.reportSchemeChanges();
        return;
    }
    // The goal is relative to the count at this moment: 3 passes with 2 channels end 6 sleeps from
    // now. cmdWait has already refused an empty channel list and limited passes to 10000.
    unsigned long long target =
        hostsim::sleepCount() + static_cast<unsigned long long>(passes) * s.channels().size();
    unsigned long long seen = hostsim::sleepCount();
    std::chrono::steady_clock::time_point limit = watchdog();
    while (hostsim::sleepCount() < target) {
        // Each change of the count renews the deadline, so the limit applies to a standstill and
        // not to the whole wait. A long wait at a slow speed may take far more than a minute.
        if (hostsim::sleepCount() != seen) {
            seen = hostsim::sleepCount();
            limit = watchdog();
        } else if (std::chrono::steady_clock::now() > limit) {
            s.fail("the sensor threads made no pass for " + std::to_string(kWatchdogSeconds) +
                   " s; status shows the controllers");
            return;
        }
        pause();
    }
    s.note("waited " + std::to_string(passes) + " passes of each sensor thread");
    s.reportSchemeChanges();
}

void waitScheme(EmuSession& s, int scheme) {
    // Thirty passes, and at least ten seconds.
    double speed = s.setup().speed;
    // Speed 1 gives 30 seconds and speed 100 gives 10, since 0.3 is below the minimum. Speed 0
    // means no sleeping at all and must not be divided by, so it also gets 10.
    double seconds = speed > 0 ? std::max(10.0, 30.0 / speed) : 10.0;
    std::chrono::steady_clock::time_point limit =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    int current = -1;
    int passes = 0;
    const int kMaxPasses = 30;
    // The comma reads the scheme anew before each comparison. A scheme already in force ends the
    // loop without any wait, and so does one that comes into force with the thirtieth stepped
    // pass.
    while (s.controller().getParamScheme(current), current != scheme) {
        // Stepped passes: one pass of each thread at a time, thirty at most.
        bool stepped = hostsim::steppedPasses();
        if (stepped && passes < kMaxPasses) {
            hostsim::runPasses(1);
            ++passes;
            continue;
        }
        // In stepped mode this is reached only once the thirty passes are used up, and it then
        // fails without looking at the clock.
        if (stepped || std::chrono::steady_clock::now() > limit) {
            s.fail("scheme " + std::to_string(scheme) + " not in force after " +
                   std::to_string(static_cast<int>(seconds)) +
                   " s; KEY_SCHEME_MODE of the scheme in force and mode decide what the sensor "
                   "thread chooses");
            return;
        }
        pause();
    }
    // setParamMode waits while a scheme is being applied: the switch seen
    // above has finished when it returns (the mode stays as it is).
    int mode = 0;
    s.controller().getParamMode(mode);
    s.controller().setParamMode(mode);
    EmuSession::Channel& ch = s.channel();
    s.say("scheme " + std::to_string(scheme) + " in force" +
          (ch.shownScheme != scheme ? " (was " + std::to_string(ch.shownScheme) + ")" : ""));
    // Must follow the message, which compares the new scheme with the one shown last to decide
    // whether to add the "was" part.
    ch.shownScheme = scheme;
}

}  // namespace

// The tail character catches text after the minutes. "07:59" leaves it at 0 and passes with second
// 0; "07:59:30" puts ':' in it and is scanned again with seconds; "07:59x" fails that second scan.
// The outputs may have been changed even when the result is false, so callers use them only after
// true.
bool parseClockText(const std::string& text, int& hour, int& minute, int& second) {
    char tail = 0;
    second = 0;
    return sscanf(text.c_str(), "%d:%d%c", &hour, &minute, &tail) >= 2 &&
           (tail == 0 || sscanf(text.c_str(), "%d:%d:%d%c", &hour, &minute, &second, &tail) == 3) &&
           hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// Has two forms: the recording's item when names are not wanted and all the words fit, otherwise a
// line built here. That line is cut after maxWords words: ten words with a limit of 8 show the
// first eight and ",...".
std::string describeIspCall(const ispsim::Call& call, bool named, size_t maxWords) {
    if (!named && maxWords >= call.words.size()) {
        // The recording's item, written as the library's trace writes it.
        traceitem::IspItem item = {call.channel, call.cmd, call.opt, false, {}, call.words, call.status};
        return traceitem::ispText(item);
    }
    std::ostringstream line;
    line << "ch" << call.channel << " " << call.cmd << " ";
    if (named) line << commandName(call.cmd) << " " << optionName(call.opt);
    else line << optionWord(call.opt) << " ";
    size_t shown = std::min<size_t>(call.words.size(), maxWords);
    // Without names the option word has already written its trailing space, so only the named form
    // puts one before the first word.
    for (size_t w = 0; w < shown; ++w) line << (w ? "," : named ? " " : "") << call.words[w];
    if (shown < call.words.size()) line << ",...";
    if (!named && call.words.empty()) line << "-";
    line << " -> " << call.status;
    return line.str();
}

void cmdDayNight(EmuSession& s, const EmuArgs& a) {
    std::set<int> channels = ispChannels(s);
    // With no ISP channel in use, channel 0 is set and shown, so the state can still be steered
    // while no controller addresses one.
    if (channels.empty()) channels.insert(0);
    if (!a.empty()) {
        int state = 0;
        if (a[0] == "day") state = 0;
        else if (a[0] == "night") state = 1;
        else if (!readInt(s, a[0], "day/night state", state)) return;
        for (int ch : channels) ispsim::setDNState(ch, state);
    }
    for (int ch : channels) {
        // Reads the state back from the simulator for each channel, so the text shows what the
        // simulator holds and not what was typed.
        int32_t state = 0;
        ispsim::getValue(ch, IA_CMD_DN_STATE, state);
        s.note("simulated day/night state " + std::to_string(state) +
               (state == 0 ? " (day)" : " (night)") + " on ISP channel " + std::to_string(ch));
    }
}

void cmdClock(EmuSession& s, const EmuArgs& a) {
    if (!a.empty()) {
        int hour = 0, minute = 0, second = 0;
        // The choice of clock is made here; the second test for "system" only picks the message
        // and returns before a time is printed.
        if (a[0] == "system") hostsim::useSystemClock();
        else if (parseClockText(a[0], hour, minute, second)) hostsim::setDeviceTime(hour, minute, second);
        else {
            s.fail("\"" + a[0] + "\" is not a time; type e.g. clock 07:59 or clock system");
            return;
        }
        if (a[0] == "system") {
            s.note("the device clock follows the system clock");
            return;
        }
    }
    // The time is read through KyDeviceTime and not echoed from the input, so a time just set is
    // shown as that class reports it.
    KyTime now = KyDeviceTime::getCurrentTime();
    char text[32];
    snprintf(text, sizeof(text), "%02u:%02u:%02u", now.hour, now.minute, now.second);
    s.note(std::string("device clock ") + text);
}

void cmdSpeed(EmuSession& s, const EmuArgs& a) {
    if (!a.empty()) {
        char* end = NULL;
        double speed = a[0] == "max" ? 0.0 : strtod(a[0].c_str(), &end);
        // The word max is tested first because end stays null for it. Negating speed > 0 refuses
        // 0, negative numbers and NaN together; the pace without sleeps, held as 0, is reached
        // only by typing max.
        if (a[0] != "max" && (end == a[0].c_str() || *end != '\0' || !(speed > 0))) {
            s.fail("\"" + a[0] + "\" is not a speed; type e.g. speed 100, speed 1 or speed max");
            return;
        }
        s.setSpeed(speed);
    }
    double speed = s.setup().speed;
    std::ostringstream text;
    if (speed > 0) text << "the sensor threads sleep " << speed << " times faster than real time";
    else text << "the sensor threads do not sleep at all";
    s.note(text.str());
}

void cmdWait(EmuSession& s, const EmuArgs& a) {
    if (s.channels().empty()) {
        s.fail("no controller is running; restart starts the device again");
        return;
    }
    // Two words can only be the scheme form. One word is a number of seconds when it ends in 's'
    // and a pass count otherwise; no word means 2 passes.
    if (a.size() == 2) {
        int scheme = 0;
        if (a[0] != "scheme") s.fail("type wait scheme N, wait PASSES or wait SECONDSs");
        else if (readInt(s, a[1], "scheme", scheme)) waitScheme(s, scheme);
        return;
    }
    std::string arg = a.empty() ? "2" : a[0];
    // A lone "s" has no number in it, so the length test sends it on to the pass count.
    if (arg.size() > 1 && arg.back() == 's') {
        char* end = NULL;
        // The number has to stop at the 's': "2s" does, "2xs" stops at the 'x' and is refused.
        // Negative values, NaN and more than an hour are refused too. With stepped passes the
        // seconds are rounded to the nearest count, so 2.5s runs 3 passes and 0.4s runs none.
        double seconds = strtod(arg.c_str(), &end);
        if (*end != 's' || !(seconds >= 0) || seconds > 3600) {
            s.fail("\"" + arg + "\" is not a time; type e.g. wait 2s");
            return;
        }
        // Stepped passes: a pass for each second of the camera's time.
        if (hostsim::steppedPasses()) hostsim::runPasses(static_cast<int>(seconds + 0.5));
        else std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        s.note("waited " + arg);
        s.reportSchemeChanges();
        return;
    }
    int passes = 0;
    if (!readInt(s, arg, "pass count", passes)) return;
    if (passes < 1 || passes > 10000) {
        s.fail("give 1 to 10000 passes, e.g. wait 3");
        return;
    }
    waitPasses(s, passes);
}

// The switch file holds the level on its first line and 1 or 0 for assertions on the second:
// "debug 6 assert" writes 6 and 1. A level without assert writes 0, and so turns assertions off.
void cmdDebug(EmuSession& s, const EmuArgs& a) {
    std::error_code error;
    if (a.size() == 1 && a[0] == "off") {
        // The error code form does not throw, so switching off works as well when there is no
        // file.
        fs::remove(kDebugSwitch, error);
        s.note("debug switch file removed: level 1, assertions off");
        return;
    }
    if (!a.empty()) {
        int level = 0;
        if (!readInt(s, a[0], "debug level", level)) return;
        if (a.size() == 2 && a[1] != "assert") {
            s.fail("\"" + a[1] + "\" is not assert; type e.g. debug 6 assert");
            return;
        }
        fs::create_directories(fs::path(kDebugSwitch).parent_path(), error);
        std::ofstream out(kDebugSwitch, std::ios::trunc);
        out << level << "\n" << (a.size() == 2 ? 1 : 0) << "\n";
        // Closing flushes the buffered text, so the check after it also catches a write that
        // failed only at that point, for instance on a full disk.
        out.close();
        if (!out) {
            s.fail(std::string("cannot write ") + kDebugSwitch);
            return;
        }
    }
    if (!fs::exists(kDebugSwitch)) {
        s.note("no debug switch file: level 1, assertions off");
        return;
    }
    std::istringstream in(readWhole(kDebugSwitch));
    std::string level, assertion;
    std::getline(in, level);
    std::getline(in, assertion);
    // An empty first line counts as level 1 and a missing second line as assertions off, which
    // matches what is shown when there is no file.
    s.note(std::string(kDebugSwitch) + ": level " + (level.empty() ? "1" : std::to_string(atoi(level.c_str()))) +
           ", assertions " + (!assertion.empty() && atoi(assertion.c_str()) != 0 ? "on (fatal)" : "off"));
}

void cmdErrLog(EmuSession& s, const EmuArgs& a) {
    std::error_code error;
    if (!a.empty()) {
        if (a[0] != "clear") {
            s.fail("errlog takes only \"clear\"");
            return;
        }
        // Clears the log together with its rotated files .1 to .3. Errors are collected and
        // ignored, because any of these files may not exist.
        fs::remove(kErrorLog, error);
        for (int n = 1; n <= kErrorLogFiles; ++n)
            fs::remove(std::string(kErrorLog) + "." + std::to_string(n), error);
        s.note("error log cleared");
        return;
    }
    std::string log = readWhole(kErrorLog);
    if (log.empty()) {
        s.note("the error log is empty");
        return;
    }
    s.note(std::string(kErrorLog) + ":\n" + log);
}

void cmdIspLog(EmuSession& s, const EmuArgs& a) {
    size_t count = 10;
    if (!a.empty()) {
        if (a[0] == "clear") {
            ispsim::clearLog();
            s.note("ISP call log cleared");
            return;
        }
        int n = 0;
        // The largest size_t exceeds any log's length, so "all" needs no case of its own below.
        if (a[0] == "all") count = static_cast<size_t>(-1);
        else if (!readInt(s, a[0], "call count", n)) return;
        else if (n < 1) {
            s.fail("give a positive count, e.g. isplog 5, or isplog all");
            return;
        } else count = static_cast<size_t>(n);
    }
    std::vector<ispsim::Call> calls = ispsim::callLog();
    // Comparing before subtracting keeps the unsigned result from wrapping when the log is shorter
    // than count. With 25 calls and count 10, first is 15 and the heading says 16 to 25.
    size_t first = calls.size() > count ? calls.size() - count : 0;
    std::string lines;
    for (size_t i = first; i < calls.size(); ++i) {
        lines += "  " + describeIspCall(calls[i], true, 8) + "\n";
    }
    s.note("ISP calls " + std::to_string(first + 1) + " to " + std::to_string(calls.size()) +
           " since the log was cleared:\n" + lines);
}

// Reads the first word without a check, so it must be called with at least one argument.
void cmdFail(EmuSession& s, const EmuArgs& a) {
    if (a[0] == "clear") {
        ispsim::clearFailures();
        s.note("no ISP command fails any more");
        return;
    }
    // These values hold for the words left out: status -1, any option, and no limit on the number
    // of failures.
    int cmd = 0, status = -1, opt = -1, times = -1;
    if (!readInt(s, a[0], "command", cmd)) return;
    if (a.size() > 1 && !readInt(s, a[1], "status", status)) return;
    if (a.size() > 2) {
        // Here -2 marks a word that is not an option name. "get" gives 1 from its place in the
        // table, "any" gives -1, and other words must be numbers.
        opt = -2;
        for (int o = 0; o < kOptionCount; ++o)
            if (a[2] == kOptions[o]) opt = o;
        if (a[2] == "any") opt = -1;
        if (opt == -2 && !readInt(s, a[2], "option", opt)) return;
    }
    if (a.size() > 3 && !readInt(s, a[3], "times", times)) return;
    ispsim::failCommand(static_cast<u32>(cmd), status, opt, times);
    s.note("ISP command " + std::to_string(cmd) + " (" + commandName(static_cast<u32>(cmd)) +
           ") fails with status " + std::to_string(status) + " on " + optionName(opt) + ", " +
           (times < 0 ? std::string("every time") : std::to_string(times) + " time(s)"));
}

void cmdVideo(EmuSession& s, const EmuArgs& a) {
    EmuVideoModule& video = *s.channel().video;
    if (!a.empty()) {
        if (a[0] != "clear") s.fail("video takes only \"clear\"");
        else {
            video.clear();
            s.say("video module log cleared");
        }
        return;
    }
    // log() hands out a copy made under the module's lock, so notifications that the sensor thread
    // adds meanwhile cannot disturb the listing.
    std::vector<EmuVideoModule::Notification> log = video.log();
    std::string lines;
    for (const EmuVideoModule::Notification& note : log)
        lines += "  " + describeNotification(note) + (note.fromHost ? "" : " by the sensor thread") + "\n";
    s.say("the video module was told " + std::to_string(log.size()) + " key(s)\n" + lines);
}

void cmdChannel(EmuSession& s, const EmuArgs& a) {
    if (!a.empty()) {
        int id = 0;
        if (!readInt(s, a[0], "channel", id)) return;
        if (!s.selectChannel(id)) {
            // The set puts the ids in ascending order for the message; the selection is not
            // changed by this code.
            std::set<int> ids;
            for (EmuSession::Channel& ch : s.channels()) ids.insert(ch.id);
            s.fail("no channel " + a[0] + "; this device has channel(s) " + channelList(ids));
            return;
        }
        s.say("selected");
        return;
    }
    std::string text;
    // The selected channel is found by address, so this needs channel() to refer to an element of
    // channels() itself, not to a copy. With no channels the loop body never asks for the selected
    // one.
    for (EmuSession::Channel& ch : s.channels())
        text += (text.empty() ? "" : ", ") + std::to_string(ch.id) +
                (&ch == &s.channel() ? " (selected)" : "");
    s.note("channels: " + (text.empty() ? std::string("none") : text));
}

void cmdStatus(EmuSession& s, const EmuArgs&) {
    if (s.channels().empty()) {
        s.note("no controller is running");
        return;
    }
    for (EmuSession::Channel& ch : s.channels()) {
        // These starting values are what the line shows if a getter leaves its argument untouched.
        int scheme = -1, mode = 0;
        ch.controller->getParamScheme(scheme);
        ch.controller->getParamMode(mode);
        std::ostringstream line;
        line << "[ch" << ch.id << "] status " << ch.controller->getSensorStatus() << ", sensor type "
             << ch.controller->getSensorType() << ", ISP channel " << ch.ispChannel << ", scheme "
             << scheme << ", automatic switching " << (mode ? "on" : "off");
        s.print(line.str());
    }
}

void cmdRestart(EmuSession& s, const EmuArgs&) {
    // Announced first, so the message stands ahead of anything the restart itself prints.
    s.note("restart: uinit of every channel, ISP power cycle, start-up");
    s.restart();
}

void cmdEcho(EmuSession& s, const EmuArgs& a) {
    // The words arrive already split, so they are joined by single spaces whatever was typed
    // between them; without words an empty text is printed.
    std::string text;
    for (const std::string& word : a) text += (text.empty() ? "" : " ") + word;
    s.print(text);
}
