// Record and replay: a recording that cannot be read or does not fit its
// device is refused with its file and line before anything starts; a session
// recorded in-process replays identically, also with two channels' sensor
// threads switching; a recording that no longer matches the library shows
// the first difference of each command, expected beside actual.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/Device.h"
#include "camera/Session.h"
#include "camera/Recording.h"
#include "replay/Replay.h"
#include "ispsim.h"
#include "support/DeviceFs.h"

namespace {

const char kFile[] = "/tmp/session.rec";

// The smallest recording with two blocks. The cases below address it by line: 1 to 3 are the
// header, 4 to 6 the start-up block, 7 to 10 command 1, and 11 the end. The number on the last
// line is that of the last command, not the number of blocks, so two blocks end with 1.
const char kValid[] =
    "torvane-recording 1\n"
    "device camera\n"
    "channels 1\n"
    "command 0 ch 1 clock 12:00:00 dn 0 : (start-up)\n"
    "out [ch1] started\n"
    "end\n"
    "command 1 ch 1 clock 12:00:00 dn 0 : get 34\n"
    "isp ch0 34 get 50 -> 0\n"
    "video ch 1 2384=1 channel 1 host\n"
    "end\n"
    "end-of-recording 1\n";

std::string golden(const std::string& name) {
    return std::string(TORVANE_SOURCE_DIR) + "/tests/tools/replay/" + name + ".rec";
}

// A file that cannot be opened gives an empty text and no error, so the caller has to check for
// that.
std::string readWhole(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// kValid with one line replaced (1-based), or cut after a line.
std::string withLine(int line, const std::string& text) {
    // Line numbers after the replaced line stay the same as long as the text is a single line.
    std::istringstream in(kValid);
    std::string out, current;
    for (int n = 1; std::getline(in, current); ++n) out += (n == line ? text : current) + "\n";
    return out;
}
// cutAfter(6) ends cleanly behind the start-up block, while cutAfter(8) stops inside command 1,
// before its end line.
std::string cutAfter(int line) {
    std::istringstream in(kValid);
    std::string out, current;
    for (int n = 1; n <= line && std::getline(in, current); ++n) out += current + "\n";
    return out;
}

// kValid recorded, as it says, on channels 1 and 2.
std::string twoChannels() {
    std::string text = withLine(3, "channels 1,2");
    for (size_t at = text.find(" dn 0 :"); at != std::string::npos; at = text.find(" dn 0 :", at))
        text.replace(at, 7, " dn 0,0 :");
    return text;
}

class ReplayTest : public DeviceFsTest {};

TEST_F(ReplayTest, BadInputIsRefusedWithFileAndLineAndNothingStarts) {
    // One unusable recording. The message starts with the line number, which the reader puts
    // directly after the file name and a colon.
    struct Case {
        const char* what;
        std::string content;    // "" and missing: no file at all
        bool missing;
        std::string device;
        std::string message;    // after "FILE:"
    };
    const Case cases[] = {
        {"no file", "", true, "", "0: cannot read the recording"},
        {"empty file", "", false, "", "0: empty file: not a recording"},
        {"no version line", "hello\n", false, "", "1: not a recording"},
        {"unknown version", withLine(1, "torvane-recording 2"), false, "", "1: recording version 2 is not known"},
        {"truncated between blocks", cutAfter(6), false, "", "6: truncated"},
        {"truncated inside a block", cutAfter(8), false, "", "8: truncated"},
        {"event that does not parse", withLine(8, "isp ch0 34 get"), false, "", "8: cannot read the line"},
        {"unknown line", withLine(5, "hello"), false, "", "5: cannot read the line"},
        {"command line that does not parse", withLine(7, "command 1 ch one clock 12:00:00 dn 0 : get 34"),
         false, "", "7: cannot read the command line"},
        {"clock that is no time", withLine(7, "command 1 ch 1 clock 25:00:00 dn 0 : get 34"), false, "",
         "7: cannot read the command line"},
        {"commands out of order", withLine(7, "command 2 ch 1 clock 12:00:00 dn 0 : get 34"), false, "",
         "7: command 2 where command 1 was expected"},
        {"block without end", withLine(6, "out more"), false, "", "7: command block begins before"},
        {"wrong command count", withLine(11, "end-of-recording 5"), false, "", "11: end-of-recording does not give"},
        {"text after the end", std::string(kValid) + "out late\n", false, "", "12: text after the end-of-recording"},
        {"another device given", kValid, false, "lpr", "2: recorded on device camera, not lpr"},
        {"device not there", withLine(2, "device no-such-device"), false, "",
         "2: no sample device"},
        {"channels the device lacks", twoChannels(), false, "", "3: the device"},
    };
    for (const Case& c : cases) {
        // A file left by the previous case, or by an earlier run, would otherwise stand in for the
        // missing one.
        testfs::removeFile(kFile);
        if (!c.missing) testfs::writeFile(kFile, c.content);
        ReplayOptions options;
        options.file = kFile;
        options.device = c.device;
        Recording recording;
        std::string folder, error;
        // Compared after the refusal. An unchanged count of ISP calls shows that no part of the
        // library was started on the device.
        unsigned long calls = ispsim::callCount();
        EXPECT_EQ(kReplayUnreadable, prepareReplay(options, recording, folder, &error)) << c.what;
        // Position 0 makes this a prefix match, so the wording after the expected part is left
        // open.
        EXPECT_EQ(0u, error.find(std::string(kFile) + ":" + c.message)) << c.what << ": " << error;
        EXPECT_EQ(calls, ispsim::callCount()) << c.what << ": the ISP was reached";
    }
}

TEST_F(ReplayTest, AValidRecordingReadsAsWritten) {
    testfs::writeFile(kFile, kValid);
    Recording recording;
    std::string error;
    ASSERT_TRUE(readRecording(kFile, recording, &error)) << error;
    // The start-up block counts as command 0, so the get is at index 1.
    ASSERT_EQ(2u, recording.commands.size());
    const RecordedCommand& c = recording.commands[1];
    // The command keeps its line in the file, so that a later difference can be traced back to the
    // recording.
    EXPECT_EQ(7, c.line);
    EXPECT_EQ("get 34", c.text);
    EXPECT_EQ("12:00:00", c.clock);
    std::vector<std::string> events = {"isp ch0 34 get 50 -> 0", "video ch 1 2384=1 channel 1 host"};
    EXPECT_EQ(events, c.events);
    std::ostringstream out;
    // Writes what was read and reads it again. The events must survive the round trip unchanged,
    // since a replay compares them as text.
    writeRecordingHeader(out, recording.device, recording.channels);
    for (const RecordedCommand& command : recording.commands) writeRecordedCommand(out, command);
    writeRecordingEnd(out, 1);
    testfs::writeFile(kFile, out.str());
    Recording again;
    ASSERT_TRUE(readRecording(kFile, again, &error)) << error;
    EXPECT_EQ(events, again.commands[1].events);
}

// Records the script on the device in-process, as torvane emu --record does.
std::string recordSession(const std::string& device, const std::vector<std::string>& script) {
    // Installed before the session is built, because the session runs on the files that this puts
    // in place.
    testfs::installDevice(device);
    std::string folder = std::string(TORVANE_SOURCE_DIR) + "/device/" + device;
    EmuSetup setup;
    setup.name = device;
    setup.speed = 0;
    setup.stepped = true;
    // The simulator's settings come from the device folder in the source tree, not from the
    // installed files.
    setup.ispConfig = folder + "/isp.conf";
    std::string error;
    // The header written next names the channels, so they must be known by then.
    EXPECT_TRUE(emudevice::channels(folder, setup.channels, &error)) << error;
    std::ostringstream file, transcript;
    writeRecordingHeader(file, device, setup.channels);
    // Follows the number of the latest command written, which the closing line of the recording
    // has to give.
    int last = 0;
    testfs::captureStdout([&] {
        EmuSession session(setup, transcript);
        // Called by the recorder with a finished command, which is appended to the recording
        // straight away.
        EmuRecorder recorder(session, [&](const RecordedCommand& c) {
            writeRecordedCommand(file, c);
            last = c.number;
        });
        // The observer is attached and the start-up block opened before start(), so that what the
        // start causes is recorded as command 0 and not lost.
        session.setObserver(&recorder);
        recorder.beginStartUp();
        EXPECT_TRUE(session.start());
        recorder.endStartUp();
        for (const std::string& line : script) session.execute(line);
        // The recorder is declared after the session and is therefore destroyed first. Detaching
        // it keeps the session from calling a dead observer while it shuts down.
        session.setObserver(NULL);
    });
    writeRecordingEnd(file, last);
    return file.str();
}

// Takes the recording through a file, the way a replay reads it, and hands back the status and the
// report.
int replay(const std::string& text, const std::string& device, std::string& report) {
    testfs::writeFile(kFile, text);
    ReplayOptions options;
    options.file = kFile;
    options.device = device;
    Recording recording;
    std::string folder, error;
    int status = prepareReplay(options, recording, folder, &error);
    EXPECT_EQ(0, status) << error;
    // Without a usable recording there is nothing to play, so report is left as the caller had it.
    if (status != 0) return status;
    std::ostringstream out;
    // What the library prints is caught here, while the report goes to out, so the two do not mix.
    testfs::captureStdout([&] { status = playRecording(recording, kFile, folder, out); });
    report = out.str();
    return status;
}

TEST_F(ReplayTest, ASessionRecordedInProcessReplaysIdentically) {
    struct Case {
        const char* device;
        std::vector<std::string> script;
    };
    // The scripts cover different ground: camera has a flush and a restart in the middle, thermal
    // changes between two channels, and lpr moves the clock from 07:59 to 08:00 and asks why.
    const Case cases[] = {
        {"camera",
         {"set KEY_BRIGHTNESS=70", "scheme 1", "mode 0", "set KEY_SCHEME_MODE=2", "scheme 0",
          "set KEY_SCHEME_MODE=2", "mode 1", "daynight night", "wait scheme 1", "daynight day", "wait 3",
          "flush", "restart", "get KEY_BRIGHTNESS"}},
        // Two sensor threads switching in the same waits.
        {"thermal",
         {"set KEY_SCHEME_MODE=2", "channel 2", "set KEY_SCHEME_MODE=2", "daynight night", "wait 2",
          "channel 1", "wait scheme 1", "daynight day", "wait 2s"}},
        {"lpr", {"clock 07:59", "wait 2", "clock 08:00", "wait 2", "why"}},
    };
    for (const Case& c : cases) {
        std::string recording = recordSession(c.device, c.script);
        std::string report;
        // Recording and replay run on the same library, so a difference here means that a session
        // does not come out the same twice. The report is printed to show where.
        EXPECT_EQ(kReplayIdentical, replay(recording, c.device, report)) << c.device << ":\n" << report;
        EXPECT_NE(std::string::npos, report.find("0 differ")) << report;
    }
}

TEST_F(ReplayTest, ADifferenceIsShownInContextForEachCommand) {
    // The golden demo with what the ISP was told changed in two commands.
    std::string text = readWhole(golden("demo"));
    // Catches a golden file that could not be read, which readWhole returns as an empty text.
    ASSERT_FALSE(text.empty());
    const std::string first = "isp ch0 34 set 70 -> 0\n";
    size_t at = text.find(first);
    ASSERT_NE(std::string::npos, at);
    // The recording now claims 71 while the library still sets 70. The recording is the expected
    // side and the library the actual one, so the report must show 71 above 70.
    text.replace(at, first.size(), "isp ch0 34 set 71 -> 0\n");
    const std::string printed = "out [ch1] KEY_BRIGHTNESS (34) = 70\n";
    size_t out = text.find(printed);
    ASSERT_NE(std::string::npos, out);
    // Removes the whole line with its newline, so the recording stays readable and merely lacks an
    // event.
    text.replace(out, printed.size(), "");
    std::string report;
    EXPECT_EQ(kReplayDiffers, replay(text, "camera", report));
    EXPECT_NE(std::string::npos, report.find(": set KEY_BRIGHTNESS=70\n  expected: isp ch0 34 set 71 -> 0\n"
                                             "  actual:   isp ch0 34 set 70 -> 0\n"))
        << report;
    // The removed line was the last event of its command, so the recorded side has run out when
    // the library prints it.
    EXPECT_NE(std::string::npos, report.find("  expected: (nothing more)\n  actual:   out [ch1] KEY_BRIGHTNESS (34) = 70\n"))
        << report;
    // Both changes are counted, which shows that the replay goes on after the first command that
    // differs.
    EXPECT_NE(std::string::npos, report.find(", 2 differ\n")) << report;
}

}  // namespace
