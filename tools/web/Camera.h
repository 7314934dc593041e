// WebCamera: the emulated camera behind torvane web. It owns one EmuSession
// (the same session as the emulator's prompt) and the one lock through which
// every request of the multi-threaded HTTP server reaches it: the session
// and its controllers are driven by one request at a time, as the host's
// single thread drives them on the camera. The sensor threads run beside it
// as they always do.
//
// It also keeps the device files start-up read (StyleDocuments) and what
// style-check found in them. A change of those files (seen by --watch, or
// written by the variant panel) is checked first: when the files are usable
// the camera restarts on them (the session's restart: uinit of every
// channel, ISP power cycle, init; the scheme files stay), otherwise it runs
// on as it was and the change's findings are kept for the page. Each start
// runs on the flash of the module variant in force (VariantFlash).
#ifndef TORVANE_TOOLS_WEB_CAMERA_H
#define TORVANE_TOOLS_WEB_CAMERA_H

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "camera/Session.h"
#include "web/StyleDocuments.h"
#include "web/VariantFlash.h"

class WebCamera {
public:
    // root: the device tree whose files start-up reads (a state folder), ""
    // for the device paths themselves.
    explicit WebCamera(const EmuSetup& setup, const std::string& root = "");
    ~WebCamera();

    // Reads the device files and powers the camera on; false (with the
    // reason in *error) when the session could not start.
    bool start(std::string* error);
    // Where the command's own lines go ("[web] restarted ..."); NULL nowhere.
    void setLog(std::ostream* log) { m_pLog = log; }
    // uinit of every channel; safe to call twice.
    void stop();

    // The lock every request holds while it uses the session; while it
    // holds it, its thread is the host's (the video module's notifications
    // made on it count as the host's, not the sensor thread's).
    class Hold {
    public:
        explicit Hold(WebCamera& camera);
    private:
        std::lock_guard<std::mutex> m_guard;
    };
    // --- with a Hold ---
    EmuSession& session() { return m_session; }
    // The channel with host id `id`, or NULL.
    EmuSession::Channel* channel(int id);
    // Runs one emulator command line on channel `id` (it becomes the
    // selected one) and returns what it printed; false when the command
    // reported an error (the error line is then the text).
    bool command(int id, const std::string& line, std::string& text);

    // The files start-up read for the camera running now, and the findings
    // of the last change that was not used (none: the last change was used).
    const StyleDocuments& documents() const { return m_inForce; }
    const std::vector<WebFinding>& refused() const { return m_refused; }
    const std::string& root() const { return m_root; }
    // A path below root as the user named root (the state folder as given
    // on the command line), for the page and the log.
    void setShownRoot(const std::string& shown);
    std::string shown(const std::string& path) const;
    // The finding with its file so shown.
    Finding shown(const Finding& finding) const;
    // The module's detail text when the camera first started.
    const std::string& firstDetail() const { return m_firstDetail; }
    // Whether the device files are watched (--watch), for the page.
    void setWatching(bool watching) { m_bWatching = watching; }
    bool watching() const { return m_bWatching; }
    // Changes checked, and restarts they made.
    unsigned checks() const { return m_nChecks; }
    unsigned restarts() const { return m_nRestarts; }
    // The variant panel's change (with a Hold): the documents with detail
    // text `detail` are checked first; usable, it is written into the
    // module configuration below root (the state folder, never the sample
    // device) and the camera restarts as that variant. False with the
    // reason in *error (and the findings that stop it in *findings), and
    // nothing written, when it is not usable or cannot be written.
    bool restartAsVariant(const std::string& detail, std::vector<WebFinding>* findings, std::string* error);

    // The flash in use (VariantFlash): each variant of the module keeps
    // its own scheme files below root, chosen at every start by the module
    // configuration's detail text; and why it could not be changed, if so.
    const VariantFlash& flash() const { return m_flash; }
    const std::string& flashError() const { return m_flashError; }

    // Reads the device files again and restarts when they changed and are
    // usable (see above). Takes the lock itself; the watch's handler.
    // Returns the files to watch.
    std::vector<std::string> reloadDocuments();

    // What the open pages watch: a counter that every change made through
    // the page moves on, each channel's scheme in force, the camera's starts
    // and the findings' revision.
    void changed() { ++m_nRevision; }
    struct Snapshot {
        unsigned revision = 0;
        std::vector<int> schemes;   // per channel, in channel order
        std::vector<int> dnStates;  // the ISP's day/night state per channel
        int starts = 0;             // power-ons of the session
        unsigned checks = 0;        // changes checked
        bool operator==(const Snapshot& o) const {
            return revision == o.revision && schemes == o.schemes && dnStates == o.dnStates &&
                   starts == o.starts && checks == o.checks;
        }
    };
    // Takes the lock itself.
    Snapshot snapshot();

private:
    WebCamera(const WebCamera&);
    WebCamera& operator=(const WebCamera&);

    void log(const std::string& line);
    bool restartOn(StyleDocuments documents, const std::string& why);
    std::vector<StyleChannel> styleChannels();
    void readInForce();
    bool powerOn();
    // The machine information below root; false with the reason.
    bool readMachineInfo(MachineInfo& info, std::string* error) const;

    std::mutex m_lock;
    std::ostringstream m_out;   // the session's lines, read by command()
    EmuSession m_session;
    std::atomic<unsigned> m_nRevision;
    std::string m_root;
    std::string m_shownRoot;
    std::ostream* m_pLog = NULL;
    StyleDocuments m_inForce;
    std::vector<WebFinding> m_refused;
    unsigned m_nChecks = 0;
    unsigned m_nRestarts = 0;
    bool m_bWatching = false;
    std::string m_firstDetail;
    VariantFlash m_flash;
    std::string m_flashError;
};

#endif
