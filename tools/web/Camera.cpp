// WebCamera: the session behind the page and the lock around it.
#include "web/Camera.h"

#include <thread>

#include "controller/SchemeView.h"
#include "ispsim.h"
#include "platform/ia_ioctrl.h"

// The guard takes the lock before the body touches the channels. The host thread is not put back
// on release; the next Hold overwrites it.
WebCamera::Hold::Hold(WebCamera& camera) : m_guard(camera.m_lock) {
    for (EmuSession::Channel& ch : camera.m_session.channels())
        ch.video->setHostThread(std::this_thread::get_id());
}

// m_out is declared before m_session, so it exists before the session receives it and outlives it.
WebCamera::WebCamera(const EmuSetup& setup) : m_session(setup, m_out), m_nRevision(0) {}

WebCamera::~WebCamera() { stop(); }

bool WebCamera::start(std::string* error) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_out.str("");
    // A session that starts without channels also counts as a failure.
    bool ok = m_session.start() && !m_session.channels().empty();
    if (!ok) *error = m_out.str().empty() ? "the camera did not start" : m_out.str();
    return ok;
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

// Needs the caller's Hold, as it takes no lock. Failure shows as a moved error count: 2 before and
// 3 after gives false.
bool WebCamera::command(int id, const std::string& line, std::string& text) {
    m_session.selectChannel(id);
    int errors = m_session.errors();
    m_out.str("");
    m_session.execute(line);
    text = m_out.str();
    m_out.str("");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return m_session.errors() == errors;
}

// Locks without a Hold, so the host thread stays unchanged; a thread already holding the lock must
// not call this.
WebCamera::Snapshot WebCamera::snapshot() {
    std::lock_guard<std::mutex> hold(m_lock);
    Snapshot snap;
    snap.revision = m_nRevision;
    for (EmuSession::Channel& ch : m_session.channels()) {
        snap.schemes.push_back(SensorSchemeView::state(*ch.controller).curScheme);
        int32_t state = 0;
        // A negative ispChannel reads ISP channel 0.
        ispsim::getValue(ch.ispChannel < 0 ? 0 : ch.ispChannel, IA_CMD_DN_STATE, state);
        snap.dnStates.push_back(state);
    }
    return snap;
}
