// EmuSession: one run of the emulated camera. Given the device's files at
// their device paths (inside the sandbox), it plays the host: for every
// channel it constructs a controller, calls setChannelID,
// setVideoStreamModule and init, then runs the commands it reads, and at the
// end calls uinit and destroys the controllers. It keeps no global state of
// its own, so a restart is a second session on the same files.
#ifndef TORVANE_TOOLS_CAMERA_SESSION_H
#define TORVANE_TOOLS_CAMERA_SESSION_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "camera/VideoModule.h"
#include "controller/ISensorController.h"
#include "platform/MachineInfo.h"

struct EmuSetup {
    std::string name;            // shown in the start-up lines, e.g. "camera"
    std::vector<int> channels;   // host channels, 1-based, in start-up order
    std::string ispConfig;       // ISP configuration loaded at every power-on; "" none
    double speed = 1;            // the sensor threads sleep this many times faster; 0 not at all
    bool stepped = false;        // the sensor threads pass only when a wait lets them
};

// Watches a session's commands (the recorder of camera/Recording.h): told
// when a command line begins and ends, and given every text it prints.
class EmuObserver {
public:
    virtual ~EmuObserver() {}
    virtual void commandBegins(const std::string& line) = 0;
    virtual void printed(const std::string& text) = 0;
    virtual void commandEnds() = 0;
};

// The machine information file of the device, as the host reads it.
MachineInfo emuMachineInfo();

class EmuSession {
public:
    EmuSession(const EmuSetup& setup, std::ostream& out);
    ~EmuSession();

    // Powers the ISP on (reset and configuration) and starts every channel.
    // False when the ISP configuration cannot be loaded.
    bool start();
    // uinit and destruction of every controller; safe to call twice.
    void stop();

    // Runs one command line. False when the line asks to quit.
    bool execute(const std::string& line);
    // Reads and runs lines until the end of input or quit. With echo, each
    // line is printed after the prompt first, so the output reads as a
    // transcript.
    void run(std::istream& in, bool echo);

    // The interactive prompt: the channel selected and its scheme in force.
    std::string prompt();
    // Number of commands that reported an error so far.
    int errors() const { return m_nErrors; }

    // --- for the command handlers (CommandTable.cpp) ---
    struct Channel {
        int id;                      // host channel given to setChannelID
        int ispChannel;              // ISP channel the controller addresses
        int shownScheme;             // scheme last reported to the user
        std::unique_ptr<EmuVideoModule> video;
        std::unique_ptr<ISensorController> controller;
    };
    ISensorController& controller() { return *m_channels[m_nSelected].controller; }
    Channel& channel() { return m_channels[m_nSelected]; }
    std::vector<Channel>& channels() { return m_channels; }
    bool selectChannel(int id);
    // A line of the selected channel: "[ch1] text".
    void say(const std::string& text);
    // A line of the emulator itself: "[emu] text".
    void note(const std::string& text);
    // An error line; the command counts as failed.
    void fail(const std::string& text);
    // Writes text (a line, or several) and ends it with a newline, in one
    // write: the library's threads print to the same stream, and a line of
    // the emulator's is never cut by theirs.
    void print(const std::string& text);
    // Reports every channel whose scheme in force changed since it was last
    // shown, and remembers the new one.
    void reportSchemeChanges();
    // Remembers the scheme in force of every channel as shown.
    void syncSchemes();
    // Restart: stop, then start again.
    bool restart();
    const EmuSetup& setup() const { return m_setup; }
    // Paces the sensor threads' sleeps (EmuSetup::speed).
    void setSpeed(double speed);
    // The observer of every command from now on; NULL none.
    void setObserver(EmuObserver* observer) { m_pObserver = observer; }
    // Number of power-ons (start) so far: each resets the simulated ISP.
    int powerOns() const { return m_nPowerOns; }

private:
    EmuSession(const EmuSession&);
    EmuSession& operator=(const EmuSession&);

    void startChannel(Channel& ch);

    EmuSetup m_setup;
    std::ostream& m_out;
    std::vector<Channel> m_channels;
    size_t m_nSelected;
    int m_nErrors;
    bool m_bFailed;   // the command being run reported an error
    EmuObserver* m_pObserver = NULL;
    int m_nPowerOns = 0;
};

#endif
