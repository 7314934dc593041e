// Recording: an emulator session as a line-oriented text that a person can
// read and diff, written by torvane emu --record and played back by torvane
// replay.
//
// Format, version 1 (one item per line; a line starting with # is a comment):
//   torvane-recording 1                 version line, always the first
//   device NAME                         the sample device (its folder name)
//   channels ID[,ID...]                 the host's channels, in start-up order
//   then one block per command, the start-up first (command 0):
//   command N ch ID clock HH:MM:SS dn S[,S...] : TEXT
//                                       N counts from 0; the selected channel,
//                                       the device clock and each channel's
//                                       day/night state as the command began;
//                                       TEXT the command line ("(start-up)")
//   isp chC CMD OPTION WORDS -> STATUS  each ISP call it caused, in order:
//                                       ISP channel, command, option (set,
//                                       get, range, correct, status or a
//                                       number), the data words after the call
//                                       (comma-separated, - for none), status
//   video ch ID KEY=VALUE channel N host|thread
//                                       each video notification, by the
//                                       session's channel: the key, value and
//                                       channel the library told the video
//                                       module, on the host's or the sensor
//                                       thread's call
//   out TEXT                            each line the emulator printed: the
//                                       library's results as the commands
//                                       report them
//   end                                 closes the block
//   end-of-recording N                  the last line: N commands after the
//                                       start-up; a file without it is
//                                       truncated
// While recording, the sensor threads make passes only inside wait commands
// (stepped passes, sim/host/hostsim.h), so a recording does not depend on
// real time; the device clock is fixed at its time when recording begins.
#ifndef TORVANE_TOOLS_CAMERA_RECORDING_H
#define TORVANE_TOOLS_CAMERA_RECORDING_H

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "camera/Session.h"

enum { kRecordingVersion = 1 };

struct RecordedCommand {
    int number = 0;
    int line = 0;                  // of its command line in the file (0: not read)
    int channel = 0;               // selected host channel
    std::string clock;             // HH:MM:SS
    std::vector<int> dnStates;     // by channel, in channel order
    std::string text;              // the command line
    std::vector<std::string> events;   // isp, video and out lines, as written
};

struct Recording {
    std::string device;
    int deviceLine = 0;            // line of the device line
    std::vector<int> channels;
    int channelsLine = 0;
    std::vector<RecordedCommand> commands;   // the start-up first
};

// Reads a recording. False with "FILE:LINE: reason" in *error for an
// unreadable file, another version, a line that does not parse, a block out
// of place or a truncated file.
bool readRecording(const std::string& path, Recording& recording, std::string* error);

void writeRecordingHeader(std::ostream& out, const std::string& device, const std::vector<int>& channels);
void writeRecordedCommand(std::ostream& out, const RecordedCommand& command);
void writeRecordingEnd(std::ostream& out, int commands);

// Watches a session and hands each finished command, with the ISP calls,
// video notifications and printed lines it caused, to the sink. The start-up
// is bracketed by beginStartUp and endStartUp around EmuSession::start.
class EmuRecorder : public EmuObserver {
public:
    typedef std::function<void(const RecordedCommand&)> Sink;
    EmuRecorder(EmuSession& session, Sink sink);

    void beginStartUp();
    void endStartUp();

    void commandBegins(const std::string& line) override;
    void printed(const std::string& text) override;
    void commandEnds() override;

private:
    void begin(const std::string& text);
    void finish();

    EmuSession& m_session;
    Sink m_sink;
    bool m_bOpen = false;
    int m_nNext = 0;
    RecordedCommand m_current;
    unsigned long m_nCallsBefore = 0;
    int m_nPowerOnsBefore = 0;
    std::map<int, std::pair<const void*, size_t>> m_videoBefore;   // channel -> module, log size
    std::vector<std::string> m_out;
};

#endif
