// Recording: reading and writing the recording format, and the recorder
// that turns a session's commands into recorded blocks.
#include "camera/Recording.h"

#include <stdio.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "camera/Handlers.h"
#include "diag/TraceItem.h"
#include "ispsim.h"
#include "platform/KyDeviceTime.h"
#include "platform/ia_ioctrl.h"

namespace {

const char kVersionWord[] = "torvane-recording";
const char kStartUpText[] = "(start-up)";

// The inverse of splitInts: {1, 2} gives "1,2", and an empty list gives an empty text, which
// splitInts refuses.
std::string joinInts(const std::vector<int>& values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
    return text;
}

// "1,2" -> {1, 2}; false on anything else.
bool splitInts(const std::string& text, std::vector<int>& values) {
    // Cleared first, so old values never mix with new ones; after a false return the list holds
    // the items read before the bad one.
    values.clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = NULL;
        long n = strtol(item.c_str(), &end, 10);
        // strtol stops at the terminator for an empty item as well, so the item in "1,,2" has to
        // be caught by its own test. Any leftover character, as in "2x", leaves end short of the
        // terminator.
        if (item.empty() || *end != '\0') return false;
        values.push_back(static_cast<int>(n));
    }
    return !values.empty();
}

bool isClock(const std::string& text) {
    unsigned h = 0, m = 0, s = 0;
    char tail = 0;
    // The trailing %c catches what the length test lets through: "1:02:03x" has 8 characters, but
    // the x makes sscanf return 4 instead of 3.
    return text.size() == 8 && sscanf(text.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &tail) == 3 && h < 24 &&
           m < 60 && s < 60;
}

// The device clock in the form isClock accepts, two digits to each part, so that a written block
// can be read back.
std::string nowClock() {
    KyTime now = KyDeviceTime::getCurrentTime();
    char text[32];
    snprintf(text, sizeof(text), "%02u:%02u:%02u", now.hour, now.minute, now.second);
    return text;
}

// "command N ch ID clock HH:MM:SS dn S,S : TEXT"
bool parseCommandLine(const std::string& line, RecordedCommand& c) {
    // The first " : " separates the fields from the command, so the command text may itself hold "
    // : ".
    size_t colon = line.find(" : ");
    if (colon == std::string::npos) return false;
    std::istringstream in(line.substr(0, colon));
    std::string word, ch, clockWord, dnWord, dn, extra;
    // The fields are read as blank-separated words, so the dn list must have no blank in it: "dn
    // 0,1" passes, while "dn 0, 1" leaves an extra word and is refused.
    if (!(in >> word >> c.number >> ch >> c.channel >> clockWord >> c.clock >> dnWord >> dn) || (in >> extra))
        return false;
    c.text = line.substr(colon + 3);
    return word == "command" && ch == "ch" && clockWord == "clock" && dnWord == "dn" && isClock(c.clock) &&
           splitInts(dn, c.dnStates) && c.number >= 0;
}

// An event line: "isp chC CMD OPT WORDS -> STATUS",
// "video ch ID K=V channel N host|thread", "out TEXT".
bool isEventLine(const std::string& line) {
    // Tested before any splitting into words, because printed text is free. A bare "out" is how
    // EmuRecorder::printed stores an empty line.
    if (line.compare(0, 4, "out ") == 0 || line == "out") return true;
    std::istringstream in(line);
    std::string kind, a, b, c, d, e, extra;
    in >> kind;
    if (kind == "isp") {
        std::vector<std::string> tokens;
        traceitem::IspItem item;
        // Parsing starts at token 1, past the word "isp". An item that carries a before value is
        // refused.
        return traceitem::tokenize(line, tokens) && traceitem::parseIsp(tokens, 1, item) && !item.hasBefore;
    }
    if (kind == "video") {
        std::string f;
        // For "video ch 1 2384=1 channel 1 host" the six words land in a to f: ch, 1, 2384=1,
        // channel, 1, host. A seventh word refuses the line.
        if (!(in >> a >> b >> c >> d >> e >> f) || (in >> extra)) return false;
        return a == "ch" && c.find('=') != std::string::npos && d == "channel" && (f == "host" || f == "thread");
    }
    return false;
}

}  // namespace

// Reads line by line in a fixed order: version, then device and channels in either order, then
// command blocks, then the end line. The first fault stops it with "path:line: reason" in *error,
// and rec then holds whatever was read up to there.
bool readRecording(const std::string& path, Recording& rec, std::string* error) {
    rec = Recording();
    std::ifstream in(path);
    auto fail = [&](int line, const std::string& reason) {
        if (error) *error = path + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    if (!in) return fail(0, "cannot read the recording");
    std::string line;
    int n = 0;
    bool versionSeen = false, ended = false, inBlock = false;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // file.
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped everywhere, even inside a block or after the end line. Printed text that begins
        // with # is not lost, since it is stored behind "out ".
        if (line.empty() || line[0] == '#') continue;
        if (ended) return fail(n, "text after the end-of-recording line");
        if (!versionSeen) {
            std::istringstream words(line);
            std::string word, extra;
            int version = 0;
            if (!(words >> word >> version) || word != kVersionWord || (words >> extra))
                return fail(n, "not a recording: the first line must be \"" + std::string(kVersionWord) + " " +
                                   std::to_string(kRecordingVersion) + "\"");
            if (version != kRecordingVersion)
                return fail(n, "recording version " + std::to_string(version) + " is not known; this torvane reads version " +
                                   std::to_string(kRecordingVersion));
            versionSeen = true;
            continue;
        }
        // Taken once and only before the first command. A second device line falls through to the
        // last return of the loop and is refused there; the channels line below works the same
        // way.
        if (line.compare(0, 7, "device ") == 0 && rec.deviceLine == 0 && rec.commands.empty()) {
            rec.device = line.substr(7);
            rec.deviceLine = n;
            if (rec.device.empty() || rec.device.find(' ') != std::string::npos)
                return fail(n, "the device line names no device");
            continue;
        }
        if (line.compare(0, 9, "channels ") == 0 && rec.channelsLine == 0 && rec.commands.empty()) {
            if (!splitInts(line.substr(9), rec.channels)) return fail(n, "the channels line lists no channels");
            rec.channelsLine = n;
            continue;
        }
        if (line.compare(0, 8, "command ") == 0) {
            if (inBlock) return fail(n, "command block begins before the previous one ended (no end line)");
            if (rec.deviceLine == 0 || rec.channelsLine == 0)
                return fail(n, "command block before the device and channels lines");
            RecordedCommand c;
            if (!parseCommandLine(line, c))
                return fail(n, "cannot read the command line; expected command N ch ID clock HH:MM:SS dn S[,S...] : TEXT");
            // Blocks are numbered from 0 without gaps, so the count of blocks read so far is the
            // number expected next. Block 0 is the start-up.
            if (c.number != static_cast<int>(rec.commands.size()))
                return fail(n, "command " + std::to_string(c.number) + " where command " +
                                   std::to_string(rec.commands.size()) + " was expected");
            // One day/night state for each listed channel, which is why the channels line must
            // come before the blocks.
            if (c.dnStates.size() != rec.channels.size())
                return fail(n, "the dn list has " + std::to_string(c.dnStates.size()) + " states for " +
                                   std::to_string(rec.channels.size()) + " channels");
            c.line = n;
            rec.commands.push_back(c);
            inBlock = true;
            continue;
        }
        if (line == "end") {
            if (!inBlock) return fail(n, "end line outside a command block");
            inBlock = false;
            continue;
        }
        if (line.compare(0, 17, "end-of-recording ") == 0) {
            if (inBlock) return fail(n, "the recording ends inside command " + std::to_string(rec.commands.back().number));
            std::vector<int> count;
            // The start-up is not counted: blocks 0 to 3 need "end-of-recording 3", as 3 + 1
            // equals the 4 blocks held.
            if (!splitInts(line.substr(17), count) || count.size() != 1 ||
                count[0] + 1 != static_cast<int>(rec.commands.size()))
                return fail(n, "end-of-recording does not give the " + std::to_string(rec.commands.size() - 1) +
                                   " commands the file holds");
            ended = true;
            continue;
        }
        if (inBlock && isEventLine(line)) {
            // The line is kept word for word, as writeRecordedCommand puts it out again.
            rec.commands.back().events.push_back(line);
            continue;
        }
        return fail(n, inBlock ? "cannot read the line; expected isp, video, out or end"
                               : "cannot read the line; expected device, channels, command or end-of-recording");
    }
    if (!versionSeen) return fail(n, "empty file: not a recording");
    // Tells a file that was cut off between blocks, or inside one, from a complete recording.
    if (!ended) return fail(n, "truncated: the recording stops without its end-of-recording line");
    // Reached when the end line gives -1 and there are no blocks, since -1 + 1 matches the count
    // of 0.
    if (rec.commands.empty()) return fail(n, "the recording holds no start-up");
    return true;
}

void writeRecordingHeader(std::ostream& out, const std::string& device, const std::vector<int>& channels) {
    out << kVersionWord << " " << kRecordingVersion << "\n"
        << "# torvane emu --record: each command with the ISP calls, video notifications and lines it\n"
        << "# caused; torvane replay plays it back (format: tools/Recording.h)\n"
        << "device " << device << "\n"
        << "channels " << joinInts(channels) << "\n";
}

// Writes the block in the form readRecording takes. The flush after "end" hands each finished
// block to the file at once, so an interrupted run keeps the commands completed before it.
void writeRecordedCommand(std::ostream& out, const RecordedCommand& c) {
    out << "command " << c.number << " ch " << c.channel << " clock " << c.clock << " dn " << joinInts(c.dnStates)
        << " : " << c.text << "\n";
    for (const std::string& event : c.events) out << event << "\n";
    out << "end\n" << std::flush;
}

// The number given leaves out the start-up, so it equals the number of the last block.
void writeRecordingEnd(std::ostream& out, int commands) { out << "end-of-recording " << commands << "\n" << std::flush; }

EmuRecorder::EmuRecorder(EmuSession& session, Sink sink) : m_session(session), m_sink(sink) {}

void EmuRecorder::beginStartUp() { begin(kStartUpText); }

void EmuRecorder::endStartUp() { finish(); }

void EmuRecorder::commandBegins(const std::string& line) { begin(line); }

void EmuRecorder::commandEnds() { finish(); }

void EmuRecorder::printed(const std::string& text) {
    // Text printed between blocks belongs to no command and is dropped.
    if (!m_bOpen) return;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) m_current.events.push_back(line.empty() ? "out" : "out " + line);
}

// Takes the state before the command runs: clock, selected channel, day/night states, and marks in
// the ISP and video logs. finish compares against these marks, so this must run before the command
// has any effect.
void EmuRecorder::begin(const std::string& text) {
    m_current = RecordedCommand();
    m_current.number = m_nNext++;
    m_current.text = text;
    m_current.clock = nowClock();
    std::vector<EmuSession::Channel>& channels = m_session.channels();
    m_current.channel = channels.empty() ? 0 : m_session.channel().id;
    m_videoBefore.clear();
    for (EmuSession::Channel& ch : channels) {
        int32_t state = 0;
        // A channel with a negative ISP channel reads ISP channel 0, as emuWorld does.
        ispsim::getValue(ch.ispChannel < 0 ? 0 : ch.ispChannel, IA_CMD_DN_STATE, state);
        m_current.dnStates.push_back(state);
        // The module's address is kept beside its log length, so that finish can tell a replaced
        // module, whose log starts anew, from the same one with a longer log.
        m_videoBefore[ch.id] = std::make_pair(static_cast<const void*>(ch.video.get()), ch.video->log().size());
    }
    // Before the start-up: one state per channel of the setup.
    if (channels.empty())
        for (size_t i = 0; i < m_session.setup().channels.size(); ++i) m_current.dnStates.push_back(0);
    if (channels.empty() && !m_session.setup().channels.empty()) m_current.channel = m_session.setup().channels[0];
    m_nCallsBefore = ispsim::callCount();
    m_nPowerOnsBefore = m_session.powerOns();
    m_bOpen = true;
}

void EmuRecorder::finish() {
    if (!m_bOpen) return;
    // Closed before the sink is called, so text printed from there on does not enter this block; a
    // second finish does nothing.
    m_bOpen = false;
    // The ISP's calls since the command began; a power-on reset the count.
    unsigned long count = ispsim::callCount();
    const bool poweredOn = m_session.powerOns() != m_nPowerOnsBefore;
    // With 100 calls before and 130 now, the command made 30. After a power-on a count of 12
    // stands for itself, and subtracting 100 would wrap around, as the type is unsigned.
    unsigned long made = poweredOn ? count : count - m_nCallsBefore;
    std::vector<ispsim::Call> calls = ispsim::callLog();
    // The command's calls are the last ones in the log: with 500 entries and 30 made, reading
    // starts at 470. If the log holds fewer than were made, all of it is taken.
    size_t first = calls.size() > made ? calls.size() - made : 0;
    std::vector<std::string> events;
    // The limit is the call's own word count, so a recording holds every word and is never
    // shortened with ",...".
    for (size_t i = first; i < calls.size(); ++i)
        events.push_back("isp " + describeIspCall(calls[i], false, calls[i].words.size()));
    for (EmuSession::Channel& ch : m_session.channels()) {
        std::vector<EmuVideoModule::Notification> log = ch.video->log();
        size_t from = 0;
        std::map<int, std::pair<const void*, size_t>>::const_iterator before = m_videoBefore.find(ch.id);
        // A power-on made new video modules: all of their log is new.
        if (!poweredOn && before != m_videoBefore.end() && before->second.first == ch.video.get() &&
            before->second.second <= log.size())
            from = before->second.second;
        for (size_t i = from; i < log.size(); ++i)
            events.push_back("video ch " + std::to_string(ch.id) + " " + std::to_string(log[i].key) + "=" +
                             std::to_string(log[i].value) + " channel " + std::to_string(log[i].channel) +
                             (log[i].fromHost ? " host" : " thread"));
    }
    // The block lists ISP calls first, then video notifications channel by channel, then printed
    // lines. The order within each kind is kept, but not how the kinds followed one another in
    // time.
    events.insert(events.end(), m_current.events.begin(), m_current.events.end());
    m_current.events = events;
    m_sink(m_current);
}
