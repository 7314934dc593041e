// EmuSession: the host's lifecycle for every channel, the reading of command
// lines and the lines the emulator prints.
#include "camera/Session.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "camera/CommandTable.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/ia_ioctrl.h"

namespace {

// Both files are opened at their device paths, so they resolve to the state folder's copies only
// once the process is inside the sandbox with those paths bound.
const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfig[] = "/hd1/moduleConfig/moduleConfig.xml";

// Words are split at white space alone: there is no quoting, and runs of blanks collapse. A blank
// line gives an empty list, which execute takes as nothing to do.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// The module configuration the host reads for this machine: the first
// module of the document that applies to it.
ModuleConfigure hostModule() {
    MachineInfo info = emuMachineInfo();
    std::vector<ModuleConfigure> modules;
    // The parser's own result is not looked at; what counts is the list. When no module applies,
    // the list stays empty and init receives a default-constructed ModuleConfigure.
    ModuleConfigureParser::parse(kModuleConfig, info.getHardwareModel(), info.getHardwareCode(),
                                 modules);
    return modules.empty() ? ModuleConfigure() : modules[0];
}

}  // namespace

MachineInfo emuMachineInfo() {
    MachineInfo info;
    SystemInfoParser::parseMachineInfo(kMachineInfo, info);
    return info;
}

// The setup is copied, so later speed changes stay in this session, but the stream is held by
// reference and must outlive it. No controller exists until start().
EmuSession::EmuSession(const EmuSetup& setup, std::ostream& out)
    : m_setup(setup), m_out(out), m_nSelected(0), m_nErrors(0), m_bFailed(false) {}

EmuSession::~EmuSession() { stop(); }

// Pace and stepping are set before any controller exists, so the sensor threads follow them from
// their first pass. A failed ISP configuration returns before any controller is built; after a
// restart this leaves the session with none, and execute then refuses the commands that need one.
bool EmuSession::start() {
    setSpeed(m_setup.speed);
    hostsim::setSteppedPasses(m_setup.stepped);
    ispsim::reset();
    ++m_nPowerOns;
    if (!m_setup.ispConfig.empty()) {
        std::string error;
        if (!ispsim::loadConfig(m_setup.ispConfig, &error)) {
            fail(error);   // names the file (and the line)
            return false;
        }
    }
    // Construct every controller and learn which ISP channel it addresses
    // (from the ISP's call log) before any sensor thread runs.
    m_channels.clear();
    for (int id : m_setup.channels) {
        Channel ch;
        ch.id = id;
        ch.ispChannel = -1;
        ch.shownScheme = -1;
        // The module takes the thread that constructs it as the host's thread, so start() has to
        // run on the thread that later runs the commands, unless setHostThread names another.
        ch.video.reset(new EmuVideoModule);
        ch.controller.reset(new ISensorController);
        ch.controller->setChannelID(id);
        ch.controller->setVideoStreamModule(ch.video.get());
        // With the log emptied first, the last call in it belongs to the query below. Only its
        // channel matters, the state is thrown away; if no call was logged, ispChannel stays -1.
        ispsim::clearLog();
        int32_t state = 0;
        ch.controller->doIaCmd(IA_CMD_DN_STATE, IA_CMD_OPT_GET, &state);
        std::vector<ispsim::Call> calls = ispsim::callLog();
        if (!calls.empty()) ch.ispChannel = calls.back().channel;
        m_channels.push_back(std::move(ch));
    }
    ispsim::clearLog();
    for (size_t i = 0; i < m_channels.size(); ++i) {
        // say() prefixes its lines with the selected channel, so the selection follows the channel
        // being started and goes back to the first one afterwards.
        m_nSelected = i;
        startChannel(m_channels[i]);
    }
    m_nSelected = 0;
    return true;
}

// The scheme found after init becomes the baseline for reportSchemeChanges, even when start-up
// failed. A failure here is only reported: the remaining channels still start and start() still
// returns true.
void EmuSession::startChannel(Channel& ch) {
    ch.controller->init(hostModule());
    int scheme = -1;
    ch.controller->getParamScheme(scheme);
    ch.shownScheme = scheme;
    if (ch.controller->getSensorStatus() != 1) {
        fail("start-up did not complete (getSensorStatus is 0); errlog shows the reports");
        return;
    }
    std::ostringstream line;
    line << "started on ISP channel " << ch.ispChannel << ": sensor type "
         << ch.controller->getSensorType() << ", scheme " << scheme << " in force";
    say(line.str());
}

// Channels go down in the reverse of their start order. Within one, uinit comes first, then the
// controller, then the video module, because the controller was given a raw pointer to that
// module. Clearing the list makes a second call do nothing.
void EmuSession::stop() {
    for (size_t i = m_channels.size(); i-- > 0;) {
        m_channels[i].controller->uinit();
        m_channels[i].controller.reset();
        m_channels[i].video.reset();
    }
    m_channels.clear();
    m_nSelected = 0;
}

bool EmuSession::restart() {
    stop();
    return start();
}

// The speed is a divisor of sleep time: 100 gives a scale of 0.01, and 0 gives 0, no sleep at all.
// Storing it in the setup lets it survive a restart.
void EmuSession::setSpeed(double speed) {
    m_setup.speed = speed;
    hostsim::setSleepScale(speed > 0 ? 1.0 / speed : 0.0);
}

bool EmuSession::selectChannel(int id) {
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (m_channels[i].id == id) {
            m_nSelected = i;
            return true;
        }
    return false;
}

// Without channels there is no selected one to index, so the line goes out as the emulator's own.
void EmuSession::say(const std::string& text) {
    if (m_channels.empty()) note(text);
    else print("[ch" + std::to_string(channel().id) + "] " + text);
}

void EmuSession::note(const std::string& text) { print("[emu] " + text); }

// A newline is added only when the text lacks one; empty text becomes a blank line. The observer
// receives exactly the characters written to the stream.
void EmuSession::print(const std::string& text) {
    const std::string line = text.empty() || text.back() != '\n' ? text + "\n" : text;
    if (m_pObserver) m_pObserver->printed(line);
    m_out << line << std::flush;
}

// The flag is cleared and counted by execute, so several errors in one command count once, and an
// error outside a command, as in the first start(), is printed but not counted.
void EmuSession::fail(const std::string& text) {
    print("[emu] error: " + text);
    m_bFailed = true;
}

// Only the scheme at the time of the call is compared: a switch from 1 to 2 and back between two
// calls goes unreported.
void EmuSession::reportSchemeChanges() {
    for (Channel& ch : m_channels) {
        int scheme = -1;
        ch.controller->getParamScheme(scheme);
        if (scheme == ch.shownScheme) continue;
        print("[ch" + std::to_string(ch.id) + "] scheme " + std::to_string(scheme) +
              " in force (was " + std::to_string(ch.shownScheme) + ")");
        ch.shownScheme = scheme;
    }
}

void EmuSession::syncSchemes() {
    for (Channel& ch : m_channels) ch.controller->getParamScheme(ch.shownScheme);
}

std::string EmuSession::prompt() {
    if (m_channels.empty()) return "torvane> ";
    int scheme = -1;
    controller().getParamScheme(scheme);
    std::ostringstream text;
    text << "ch" << channel().id << " scheme " << scheme << "> ";
    return text.str();
}

bool EmuSession::execute(const std::string& line) {
    std::vector<std::string> words = splitWords(line);
    // Blank lines and comments return before the observer is told, and so does quit below; none of
    // them touches the error count.
    if (words.empty() || words[0][0] == '#') return true;
    const std::string name = words[0];
    words.erase(words.begin());
    if (name == "quit" || name == "exit") return false;

    if (m_pObserver) m_pObserver->commandBegins(line);
    m_bFailed = false;
    const EmuCommand* command = findEmuCommand(name);
    if (command == NULL) {
        fail("unknown command \"" + name + "\"; help lists the commands");
    } else if (m_channels.empty() && command->needsController) {
        fail("no controller is running; restart starts the device again");
    } else if (static_cast<int>(words.size()) < command->minArgs ||
               (command->maxArgs >= 0 && static_cast<int>(words.size()) > command->maxArgs)) {
        fail(std::string("wrong number of arguments; usage: ") + command->name +
             (command->usage[0] ? " " : "") + command->usage + " (e.g. " + command->example + ")");
    } else {
        // What the host's own call told the video module of the channel
        // selected when the command began (if that channel still runs).
        EmuVideoModule* video = m_channels.empty() ? NULL : channel().video.get();
        int id = m_channels.empty() ? 0 : channel().id;
        // Remembering the log's length separates this command's notifications from earlier ones.
        // If the command empties the log, the loop below starts past its end and prints nothing.
        size_t notified = video ? video->log().size() : 0;
        command->run(*this, words);
        for (const Channel& ch : m_channels) {
            if (ch.video.get() != video) continue;
            std::vector<EmuVideoModule::Notification> log = video->log();
            for (size_t i = notified; i < log.size(); ++i)
                if (log[i].fromHost)
                    print("[ch" + std::to_string(id) + "] " + describeNotification(log[i]));
        }
    }
    if (m_bFailed) ++m_nErrors;
    if (m_pObserver) m_pObserver->commandEnds();
    return true;
}

void EmuSession::run(std::istream& in, bool echo) {
    std::string line;
    while (std::getline(in, line)) {
        // An echo command prints its own line.
        std::vector<std::string> words = splitWords(line);
        // The line is echoed before it runs, so its output follows it.
        if (echo && !(words.size() > 0 && words[0] == "echo")) print("> " + line);
        if (!execute(line)) break;
    }
}
