// WebCamera: the session behind the page and the lock around it, and the
// restarts on changed device files.
#include "web/Camera.h"

#include <ostream>
#include <thread>

#include "controller/SchemeView.h"
#include "files/DiversityFields.h"
#include "files/StyleCheck.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"

// Runs one emulator session behind a mutex and restarts it when the device files change. A change
// comes in through reloadDocuments or restartAsVariant; both read and check the documents first
// and hand usable ones to restartOn, which stops the session and powers it on again. Whatever the
// session prints lands in m_out, which is emptied before each use so that the text read back
// belongs to one operation. A Hold also makes its thread the host thread of every channel's video
// module, which the plain lock in start, stop and snapshot does not.
WebCamera::Hold::Hold(WebCamera& camera) : m_guard(camera.m_lock) {
    for (EmuSession::Channel& ch : camera.m_session.channels())
        ch.video->setHostThread(std::this_thread::get_id());
}

// m_session writes to m_out, so m_out has to stay declared before it: members are built in that
// order and destroyed in reverse.
WebCamera::WebCamera(const EmuSetup& setup, const std::string& root)
    : m_session(setup, m_out), m_nRevision(0), m_root(root) {}

WebCamera::~WebCamera() { stop(); }

bool WebCamera::start(std::string* error) {
    // The mutex is not recursive: calling start, stop, snapshot or reloadDocuments from a thread
    // that has a Hold would deadlock.
    std::lock_guard<std::mutex> hold(m_lock);
    m_out.str("");
    bool ok = powerOn();
    if (!ok) *error = m_out.str().empty() ? "the camera did not start" : m_out.str();
    if (ok) readInForce();
    // Set only while still empty, so later restarts as other variants leave the first detail text
    // in place.
    if (ok && m_firstDetail.empty() && !m_inForce.inputs.empty()) m_firstDetail = m_inForce.inputs[0].detail;
    return ok;
}

bool WebCamera::readMachineInfo(MachineInfo& info, std::string* error) const {
    const std::string path = m_root + kMachineInfoFile;
    if (SystemInfoParser::parseMachineInfo(path, info)) return true;
    *error = shown(path) + ": cannot read machine information";
    return false;
}

// Starts every channel on the flash of the variant the module configuration
// names; a flash that cannot be changed is said, and the camera starts on
// the one there is.
bool WebCamera::powerOn() {
    MachineInfo info;
    std::string detail;
    m_flashError.clear();
    // Each step needs the one before: model and code select the detail text, and that text selects
    // the flash. A failure ends the chain with its reason in m_flashError but does not make
    // powerOn fail.
    if (readMachineInfo(info, &m_flashError) &&
        readModuleDetail(m_root + kModuleConfigFile, info.getHardwareModel(), info.getHardwareCode(), detail,
                         &m_flashError))
        useVariantFlash(m_root, detail, m_flash, &m_flashError);
    if (!m_flashError.empty()) log("the flash of the variant in force is not used: " + m_flashError);
    // A session that starts without a single channel counts as a failed start.
    return m_session.start() && !m_session.channels().empty();
}

std::vector<StyleChannel> WebCamera::styleChannels() {
    std::vector<StyleChannel> channels;
    for (const EmuSession::Channel& ch : m_session.channels()) channels.push_back({ch.id, ch.camera()});
    return channels;
}

// The documents of the controllers that run now (which documents a channel
// reads is known once its controller runs), checked: the rules read the
// ISP's lists, which the power-on has configured.
void WebCamera::readInForce() {
    m_inForce = readStyleDocuments(m_root, styleChannels());
    checkStyleDocuments(m_inForce);
}

void WebCamera::setShownRoot(const std::string& shown) {
    m_shownRoot = shown;
    while (m_shownRoot.size() > 1 && m_shownRoot.back() == '/') m_shownRoot.pop_back();
}

std::string WebCamera::shown(const std::string& path) const {
    // The slash is part of the comparison, so with root /tmp/s the path /tmp/s/etc/f matches and
    // /tmp/state/f does not. With shown root "s" the first becomes s/etc/f.
    if (m_root.empty() || m_shownRoot.empty() || path.compare(0, m_root.size() + 1, m_root + "/") != 0)
        return path;
    return m_shownRoot + path.substr(m_root.size());
}

Finding WebCamera::shown(const Finding& finding) const {
    Finding f = finding;
    f.file = shown(f.file);
    return f;
}

void WebCamera::log(const std::string& line) {
    if (m_pLog) *m_pLog << "[web] " << line << '\n' << std::flush;
}

// The caller must hold the lock. The new documents stay in force even when the power-on fails, so
// the next reload compares against them.
bool WebCamera::restartOn(StyleDocuments documents, const std::string& why) {
    m_inForce = std::move(documents);
    m_refused.clear();
    ++m_nRestarts;
    m_out.str("");
    m_session.stop();
    // Taken before powerOn, which may switch m_flash; the log line below needs both values.
    const std::string variantBefore = m_flash.variant;
    bool ok = powerOn();
    std::string lines = m_out.str();
    m_out.str("");
    // A new machine information can give a channel other documents.
    if (ok && !(styleChannels() == m_inForce.channels)) readInForce();
    const std::string files = m_flash.variant == variantBefore ? "scheme files kept"
                              : m_flash.fresh ? "a new flash for " + m_flash.variant + " (its factory values)"
                                              : "the flash of " + m_flash.variant + " back";
    log("restart " + std::to_string(m_nRestarts) + " (" + why + "): " +
        (ok ? "uinit and init of every channel, " + files : "the camera did not start: " + lines));
    // Moves the revision after a failed start too, so open pages get an event either way.
    changed();
    return ok;
}

bool WebCamera::restartAsVariant(const std::string& detail, std::vector<WebFinding>* findings,
                                 std::string* error) {
    StyleDocuments candidate = readStyleDocuments(m_root, styleChannels());
    // The new detail text is put in only in memory, so the check can refuse it while the module
    // configuration is still untouched.
    for (StyleInputs& inputs : candidate.inputs) inputs.detail = detail;
    checkStyleDocuments(candidate);
    if (!candidate.usable()) {
        *findings = candidate.findings;
        *error = "the variant " + detail + " is not usable (see its findings); nothing was written";
        return false;
    }
    MachineInfo info;
    if (!readMachineInfo(info, error)) return false;
    if (!writeModuleDetail(m_root + kModuleConfigFile, info.getHardwareModel(), info.getHardwareCode(), detail,
                           error))
        return false;
    // Read again from disk so that m_inForce will hold the text just written. A watch that then
    // reports this write finds equal contents in reloadDocuments and does not restart a second
    // time.
    StyleDocuments now = readStyleDocuments(m_root, styleChannels());
    checkStyleDocuments(now);
    if (!now.usable()) {
        // Changed again in the meantime: as the watch treats a change.
        m_refused = now.findings;
        *findings = now.findings;
        *error = "the device files changed while the variant was written; the camera runs on as it was";
        changed();
        return false;
    }
    if (restartOn(std::move(now), "variant " + detail)) return true;
    *error = "the camera did not start as the variant " + detail;
    return false;
}

std::vector<std::string> WebCamera::reloadDocuments() {
    Hold hold(*this);
    StyleDocuments now = readStyleDocuments(m_root, styleChannels());
    // Counted before the comparison, so a file rewritten unchanged also alters the next snapshot.
    ++m_nChecks;
    // Copied now because restartOn takes over the documents by move.
    std::vector<std::string> files = now.files;
    if (now.contents == m_inForce.contents) {
        // Written again as it was, or put back after a change that was not used.
        m_refused.clear();
        return files;
    }
    checkStyleDocuments(now);
    if (now.usable()) {
        restartOn(std::move(now), "the device files changed");
        return files;
    }
    m_refused = now.findings;
    for (const WebFinding& f : m_refused)
        if (f.finding.severity == Severity::Error) {
            log("the change is not used, the camera runs on as it was: " + formatFinding(shown(f.finding)));
            break;
        }
    return files;
}

void WebCamera::stop() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_session.stop();
}

EmuSession::Channel* WebCamera::channel(int id) {
    for (EmuSession::Channel& ch : m_session.channels())
        if (ch.id == id) return &ch;
    return NULL;
}

bool WebCamera::command(int id, const std::string& line, std::string& text) {
    m_session.selectChannel(id);
    // The session's error count is compared before and after the line; any difference means the
    // command failed.
    int errors = m_session.errors();
    m_out.str("");
    m_session.execute(line);
    text = m_out.str();
    m_out.str("");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return m_session.errors() == errors;
}

WebCamera::Snapshot WebCamera::snapshot() {
    std::lock_guard<std::mutex> hold(m_lock);
    Snapshot snap;
    snap.revision = m_nRevision;
    snap.starts = m_session.powerOns();
    snap.checks = m_nChecks;
    for (EmuSession::Channel& ch : m_session.channels()) {
        // Both vectors are filled in the same pass, so one index means the same channel in each.
        snap.schemes.push_back(SensorSchemeView::state(*ch.controller).curScheme);
        int32_t state = 0;
        // A negative ISP channel is read as channel 0.
        ispsim::getValue(ch.ispChannel < 0 ? 0 : ch.ispChannel, IA_CMD_DN_STATE, state);
        snap.dnStates.push_back(state);
    }
    return snap;
}
