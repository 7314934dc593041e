// Isp: the ISP's answers checked call by call, each call timed.
#include "probe/Isp.h"

#include <signal.h>
#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <map>
#include <sstream>

#include "common/KeyNames.h"
#include "keyval/KeyVal.h"
#include "platform/ia_ioctrl.h"

namespace {

// Bytes after each record that the ISP must leave as they were.
const size_t kGuardBytes = 16;
// A pattern other than zero, so that an ISP clearing memory past its record is noticed too: zeros
// written over zeros would leave no trace.
const unsigned char kGuardByte = 0xa5;
const size_t kSlowestShown = 10;
// A sensor check read: the second request word 2 asks for a read.
const int32_t kSensorCheckRead = 2;

// How the probe reads (and may write) the command of a key-table row, by the
// row's handler. Rows of other handlers reach the video pipeline, not the ISP.
// One-shot actions (iris up, focus once...) are only ever set by the library:
// their GET failing is a warning, and a SET would act, so they are not written.
enum class Shape { Value, ThrRecord, TimeRecord };
// checkGets compares handler with the key table's text character for character, so the leading &
// and the class name count. A writable row must have Shape::Value, because checkGets keeps its
// answer as an int32_t and checkWrites sets it as one.
struct HandlerUse {
    const char* handler;
    Shape shape;
    bool oneShot;
    bool writable;     // a SET of the value read changes nothing
};
const HandlerUse kHandlerUses[] = {
    {"&ISensorController::doIaCmd", Shape::Value, false, true},
    {"&ISensorController::doIaCmd_User", Shape::Value, true, false},
    {"&ISensorController::doDNThr", Shape::ThrRecord, false, false},
    {"&ISensorController::doDNTime", Shape::TimeRecord, false, false},
};

// The bytes an answer may fill. guardedCall puts its guard right behind them, so a size too small
// here would show up as an overrun by the ISP.
size_t shapeSize(Shape shape) {
    switch (shape) {
    case Shape::ThrRecord: return sizeof(dn_thr_st);
    case Shape::TimeRecord: return sizeof(dn_time_st);
    default: return sizeof(int32_t);
    }
}

// Indexed by the option number given to call, so the order has to follow ia_cmd_opt_e, and the 5
// in optionName has to follow the number of entries. A number outside the table, such as 7, prints
// as "option 7".
const char* const kOptionNames[] = {"SET", "GET", "RANGE", "CORRECT", "EXEC_STATUS"};

std::string optionName(int opt) {
    return opt >= 0 && opt < 5 ? kOptionNames[opt] : "option " + std::to_string(opt);
}

std::string commandName(u32 cmd) {
    const KeyInfo* key = findKey(cmd);
    return std::to_string(cmd) + (key ? " (" + key->name + ")" : "");
}

// Three decimals below 10 ms, one from there on: 0.4217 prints as 0.422 ms and 12.34 as 12.3 ms.
std::string milliseconds(double ms) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(ms < 10 ? 3 : 1);
    text << ms << " ms";
    return text.str();
}

std::string joined(const std::vector<u32>& values) {
    std::string text;
    for (u32 v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
    return text;
}

// The records' layout as this build sees it against the layout of the ISP's
// control library (the same on a 32-bit camera and on the PC).
struct LayoutRow {
    const char* record;
    const char* field;     // NULL: the record's size
    size_t actual;
    size_t expected;
};
// checkLayout begins a new detail line at each row whose field is NULL, so a record's size row has
// to stand before the rows of its fields.
const LayoutRow kLayout[] = {
    {"ia_dynamic_params_cmds_st", NULL, sizeof(ia_dynamic_params_cmds_st), 68},
    {"ia_dynamic_params_cmds_st", "cmd_cnt", offsetof(ia_dynamic_params_cmds_st, cmd_cnt), 0},
    {"ia_dynamic_params_cmds_st", "cmd_list", offsetof(ia_dynamic_params_cmds_st, cmd_list), 4},
    {"ia_dynamic_params_attr_st", NULL, sizeof(ia_dynamic_params_attr_st), 276},
    {"ia_dynamic_params_attr_st", "type", offsetof(ia_dynamic_params_attr_st, type), 0},
    {"ia_dynamic_params_attr_st", "def_val", offsetof(ia_dynamic_params_attr_st, def_val), 4},
    {"ia_dynamic_params_attr_st", "items_cnt", offsetof(ia_dynamic_params_attr_st, items_cnt), 16},
    {"ia_dynamic_params_attr_st", "item", offsetof(ia_dynamic_params_attr_st, item), 20},
    {"sensor_check_st", NULL, sizeof(sensor_check_st), 16},
    {"sensor_check_st", "result", offsetof(sensor_check_st, result), 12},
    {"dn_thr_st", NULL, sizeof(dn_thr_st), 12},
    {"dn_time_st", NULL, sizeof(dn_time_st), 16},
    {"KeyVal", NULL, sizeof(KeyVal), 8},
    {"KeyVal", "value", offsetof(KeyVal, value), 4},
};

// The signal handler's mark: the type a handler may store to on every ABI.
// (std::atomic<int> is lock-free only at run time on ARMv5, where its store
// may be a library call, which a handler must not make.) The probe asks the
// ISP from one thread, the one the mark is read on.
volatile std::sig_atomic_t g_signal = 0;

// Stores the number and nothing more; interrupted looks at it between two commands, where stopping
// leaves no command half done. A second signal replaces the first one's number.
extern "C" void noteSignal(int number) { g_signal = number; }

// The actions found at construction, in the order of kGuardedSignals. There is one set for the
// whole process, so two guards must not live at once: the second would save noteSignal over the
// caller's handlers, and those could not be put back.
struct sigaction g_previous[2];
const int kGuardedSignals[] = {SIGINT, SIGTERM};

}  // namespace

// While a guard lives, SIGINT and SIGTERM no longer end the process, which gives checkWrites the
// chance to put the camera's values back. The mark is cleared before the handlers are set, so a
// signal caught from now on is not wiped out.
InterruptGuard::InterruptGuard() {
    g_signal = 0;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kGuardedSignals[i], &action, &g_previous[i]);
}

// The old handlers return before the mark is cleared, so noteSignal cannot set it again
// afterwards.
InterruptGuard::~InterruptGuard() {
    for (int i = 0; i < 2; ++i) sigaction(kGuardedSignals[i], &g_previous[i], NULL);
    g_signal = 0;
}

int InterruptGuard::signal() { return g_signal; }

// Cameras count from 1 and the ISP's channels from 0, hence camera - 1. Each call is recorded for
// checkTiming whatever its status, so a command that fails slowly is still measured. The steady
// clock keeps a change of the system time out of the figures.
int IspProbe::call(int camera, u32 cmd, int opt, void* data) {
    const auto start = std::chrono::steady_clock::now();
    int status = ia_ioctrl_v2(camera - 1, cmd, static_cast<ia_cmd_opt_e>(opt), data);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    m_calls.push_back({camera, cmd, opt, took.count()});
    return status;
}

// The call with a buffer of size bytes followed by guard bytes; *overrun
// tells whether the ISP wrote past the record.
int IspProbe::guardedCall(int camera, u32 cmd, int opt, std::vector<unsigned char>& data, size_t size,
                          bool* overrun) {
    // resize keeps what the caller has put into data and adds zeros, which is how checkSensorCheck
    // hands its request over; an empty vector gives a record of zeros. For a 4-byte value the
    // buffer has 20 bytes, the last 16 of them guard.
    data.resize(size + kGuardBytes, 0);
    std::fill(data.begin() + size, data.end(), kGuardByte);
    int status = call(camera, cmd, opt, data.data());
    *overrun = std::any_of(data.begin() + size, data.end(), [](unsigned char c) { return c != kGuardByte; });
    return status;
}

// Compares numbers fixed when the program was built, so it needs no answer from the ISP. details
// describes every record, one line each, and goes along with the Ok line or with each fault, so
// that a fault can be read against the whole layout.
void IspProbe::checkLayout() {
    std::vector<std::string> details, wrong;
    std::string text;
    for (const LayoutRow& row : kLayout) {
        // A size row closes the line of the record before it; the last record has no row after it,
        // so its line is added behind the loop.
        if (row.field == NULL) {
            if (!text.empty()) details.push_back(text);
            text = std::string(row.record) + " " + std::to_string(row.actual) + " bytes";
        } else {
            text += std::string(", ") + row.field + " at " + std::to_string(row.actual);
        }
        if (row.actual != row.expected)
            wrong.push_back(std::string(row.field ? "offset of " : "size of ") + row.record +
                            (row.field ? std::string(".") + row.field : "") + " is " + std::to_string(row.actual) +
                            ", the ISP's is " + std::to_string(row.expected));
    }
    details.push_back(text);
    if (wrong.empty())
        m_report.add(ProbeStatus::Ok, 0, "layout", "the ISP records as this build lays them out", details);
    for (const std::string& w : wrong) m_report.add(ProbeStatus::Fail, 0, "layout", w, details);
}

// Returns the commands that checkRanges will ask about. A failed GET gives an empty list, which
// leaves the range checks nothing to do; an overrun, a count too high or an unknown command is
// reported, but the list is used all the same.
std::vector<u32> IspProbe::checkList(int camera) {
    std::vector<u32> listed;
    std::vector<unsigned char> data;
    bool overrun = false;
    int status = guardedCall(camera, IA_CMD_DYNAMIC_PARAMS_CMDS_GET, IA_CMD_OPT_GET, data,
                             sizeof(ia_dynamic_params_cmds_st), &overrun);
    if (status != 0) {
        m_report.add(ProbeStatus::Fail, camera, "isp.list",
                     "GET of the command list (" + std::to_string(IA_CMD_DYNAMIC_PARAMS_CMDS_GET) +
                         ") failed with status " + std::to_string(status));
        return listed;
    }
    ia_dynamic_params_cmds_st list;
    memcpy(&list, data.data(), sizeof(list));
    if (overrun)
        m_report.add(ProbeStatus::Fail, camera, "isp.list",
                     "the command list answer wrote past its " + std::to_string(sizeof(list)) + "-byte record");
    const u32 room = IA_DYNAMIC_CMDS_MAX;
    if (list.cmd_cnt > room)
        m_report.add(ProbeStatus::Fail, camera, "isp.list",
                     "the command list counts " + std::to_string(list.cmd_cnt) + " commands, its record holds " +
                         std::to_string(room) + ": the library reads the first " + std::to_string(room));
    // The count comes from the ISP and may be larger than the array, so room bounds the loop as
    // well: the bytes behind the record are no commands.
    for (u32 i = 0; i < list.cmd_cnt && i < room; ++i) listed.push_back(list.cmd_list[i]);
    bool known = true;
    for (u32 cmd : listed) {
        if (findKey(cmd) != NULL) continue;
        known = false;
        m_report.add(ProbeStatus::Fail, camera, "isp.list",
                     "listed command " + std::to_string(cmd) + " is not a key of the key table: no style "
                     "element or scheme record can carry it");
    }
    if (known && list.cmd_cnt <= room)
        m_report.add(ProbeStatus::Ok, camera, "isp.list",
                     std::to_string(listed.size()) + " listed commands" + (listed.empty() ? "" : ": " + joined(listed)));
    return listed;
}

// Keeps the item lists of type 0 in m_lists for checkCorrections, cleared first so that no camera
// is tested with another's lists. A list is kept even when a fault was found in it, since its
// items can still be compared with a corrected value.
void IspProbe::checkRanges(int camera, const std::vector<u32>& listed) {
    m_lists.clear();
    for (u32 cmd : listed) {
        std::vector<unsigned char> data;
        bool overrun = false;
        int status = guardedCall(camera, cmd, IA_CMD_OPT_GET_PARAM_RNAGE, data, sizeof(ia_dynamic_params_attr_st),
                                 &overrun);
        const std::string name = "range of " + commandName(cmd);
        if (status != 0) {
            m_report.add(ProbeStatus::Fail, camera, "isp.range", name + ": failed with status " + std::to_string(status));
            continue;
        }
        ia_dynamic_params_attr_st attr;
        memcpy(&attr, data.data(), sizeof(attr));
        std::vector<std::string> faults;
        if (overrun) faults.push_back("the answer wrote past its " + std::to_string(sizeof(attr)) + "-byte record");
        const u32 room = IA_DYNAMIC_ITEMS_MAX;
        if (attr.items_cnt > room)
            faults.push_back("counts " + std::to_string(attr.items_cnt) + " items, its record holds " +
                             std::to_string(room));
        // Cut to the array's room: a count that is too high is reported above but not followed
        // past the record.
        const std::vector<int32_t> items(attr.item, attr.item + std::min(attr.items_cnt, room));
        if (attr.type == 0) {
            if (!items.empty() && std::find(items.begin(), items.end(), attr.def_val) == items.end())
                faults.push_back("default " + std::to_string(attr.def_val) + " is not among its " +
                                 std::to_string(items.size()) + " items");
            // seen takes an item the first time, twice each time after that. Both are sets, so an
            // item is named once however often it repeats, in ascending order: 3, 1, 3, 1, 3 gives
            // "1, 3".
            std::set<int32_t> seen, twice;
            for (int32_t item : items)
                if (!seen.insert(item).second) twice.insert(item);
            std::string repeated;
            for (int32_t item : twice) repeated += (repeated.empty() ? "" : ", ") + std::to_string(item);
            if (!twice.empty())
                faults.push_back((twice.size() == 1 ? "item " + repeated + " is" : "items " + repeated + " are") +
                                 " listed more than once");
            m_lists.push_back(std::make_pair(cmd, items));
        }
        for (const std::string& fault : faults) m_report.add(ProbeStatus::Fail, camera, "isp.range", name + ": " + fault);
        if (!faults.empty()) continue;
        if (attr.type != 0)
            m_report.add(ProbeStatus::Ok, camera, "isp.range",
                         name + ": type " + std::to_string(attr.type) + ", default " + std::to_string(attr.def_val) +
                             " (no list: the style keeps its choices)");
        else if (items.empty())
            m_report.add(ProbeStatus::Warn, camera, "isp.range",
                         name + ": type 0 with no items: the style will offer no choice");
        else
            m_report.add(ProbeStatus::Ok, camera, "isp.range",
                         name + ": type 0, default " + std::to_string(attr.def_val) + ", " +
                             std::to_string(items.size()) + " items");
    }
}

// Sends one GET per command and fills two results: answers, which FilesProbe holds against the
// factory set, and m_values, which checkWrites sets and puts back. One-shot commands stay out of
// both: the library only sets them, and a SET would act.
void IspProbe::checkGets(int camera, IspAnswers& answers) {
    m_values.clear();
    std::set<u32> asked;
    size_t readable = 0;
    for (const KeyInfo& key : keyTable()) {
        const HandlerUse* use = NULL;
        for (const HandlerUse& u : kHandlerUses)
            if (key.handler == u.handler) use = &u;
        // The order of the tests matters: a row without a usable handler or command is dismissed
        // before its command enters asked, so a later row with the same command still gets its
        // turn. Where several usable rows share a command, the first one is asked and gives its
        // name to the messages.
        if (use == NULL || key.ia_cmd == 0 || !asked.insert(key.ia_cmd).second) continue;
        std::vector<unsigned char> data;
        bool overrun = false;
        const size_t size = shapeSize(use->shape);
        int status = guardedCall(camera, key.ia_cmd, IA_CMD_OPT_GET, data, size, &overrun);
        const std::string name = "GET of " + std::to_string(key.ia_cmd) + " (" + key.name + ")";
        if (status != 0 && use->oneShot) {
            m_report.add(ProbeStatus::Warn, camera, "isp.get",
                         name + " failed with status " + std::to_string(status) +
                             ": a one-shot action, which the library only sets");
            continue;
        }
        if (!use->oneShot) answers.asked.insert(key.ia_cmd);
        if (status != 0) {
            m_report.add(ProbeStatus::Fail, camera, "isp.get", name + " failed with status " + std::to_string(status));
            continue;
        }
        if (overrun) {
            m_report.add(ProbeStatus::Fail, camera, "isp.get",
                         name + " wrote past its " + std::to_string(size) + "-byte " +
                             (use->shape == Shape::Value ? "value" : "record"));
            continue;
        }
        if (!use->oneShot) answers.answered.insert(key.ia_cmd);
        ++readable;
        if (use->writable) {
            int32_t value;
            memcpy(&value, data.data(), sizeof(value));
            m_values.push_back(std::make_pair(key.ia_cmd, value));
        }
    }
    // The two are equal when no GET failed or wrote too far. A one-shot action that failed with a
    // warning is in asked too, so it also holds this line back.
    if (readable == asked.size())
        m_report.add(ProbeStatus::Ok, camera, "isp.get",
                     std::to_string(readable) + " commands of the key table answer a GET " +
                         "(values and the day/night records in their sizes)");
}

void IspProbe::checkSensorCheck(int camera) {
    std::vector<unsigned char> data;
    sensor_check_st check;
    memset(&check, 0, sizeof(check));
    // This GET takes input: the request is laid into data before the call, and guardedCall leaves
    // it there while adding the guard behind it.
    check.arg[1] = kSensorCheckRead;
    data.resize(sizeof(check));
    memcpy(data.data(), &check, sizeof(check));
    bool overrun = false;
    int status = guardedCall(camera, IA_CMD_SENSOR_CHECK, IA_CMD_OPT_GET, data, sizeof(check), &overrun);
    const std::string name = "sensor check read (" + std::to_string(IA_CMD_SENSOR_CHECK) + ")";
    if (status != 0)
        m_report.add(ProbeStatus::Fail, camera, "isp.get", name + " failed with status " + std::to_string(status));
    else if (overrun)
        m_report.add(ProbeStatus::Fail, camera, "isp.get",
                     name + " wrote past its " + std::to_string(sizeof(check)) + "-byte record");
    else
        m_report.add(ProbeStatus::Ok, camera, "isp.get", name + " answers in its " + std::to_string(sizeof(check)) +
                                                             "-byte record");
}

void IspProbe::checkVersion(int camera) {
    std::vector<unsigned char> data;
    bool overrun = false;
    int status = guardedCall(camera, IA_CMD_CAMERA_VERSION, IA_CMD_OPT_GET, data, IA_CAMERA_VERSION_LEN, &overrun);
    if (status != 0) {
        m_report.add(ProbeStatus::Fail, camera, "isp.version",
                     "GET of the version text (" + std::to_string(IA_CMD_CAMERA_VERSION) + ") failed with status " +
                         std::to_string(status));
        return;
    }
    // The search stops at the text's own length, as a plain string search would run on into the
    // guard bytes when no null is found. The text is printed as a C string in the last branch
    // alone, where a null is known to be inside.
    const unsigned char* end = static_cast<const unsigned char*>(memchr(data.data(), 0, IA_CAMERA_VERSION_LEN));
    if (overrun)
        m_report.add(ProbeStatus::Fail, camera, "isp.version",
                     "the version text was written past its " + std::to_string(IA_CAMERA_VERSION_LEN) + " bytes");
    else if (end == NULL)
        m_report.add(ProbeStatus::Fail, camera, "isp.version",
                     "the version text is not terminated within its " + std::to_string(IA_CAMERA_VERSION_LEN) +
                         " bytes");
    else
        m_report.add(ProbeStatus::Ok, camera, "isp.version",
                     "\"" + std::string(reinterpret_cast<const char*>(data.data())) + "\"");
}

void IspProbe::checkDayNight(int camera) {
    int32_t state = 0;
    int status = call(camera, IA_CMD_DN_STATE, IA_CMD_OPT_GET, &state);
    if (status != 0)
        m_report.add(ProbeStatus::Fail, camera, "isp.daynight",
                     "GET of the day/night state (" + std::to_string(IA_CMD_DN_STATE) + ") failed with status " +
                         std::to_string(status));
    else if (state != 0 && state != 1)
        m_report.add(ProbeStatus::Warn, camera, "isp.daynight",
                     "state " + std::to_string(state) + " is neither 0 (day) nor 1 (night): the library takes it "
                     "for night");
    else
        m_report.add(ProbeStatus::Ok, camera, "isp.daynight", std::string("state ") + (state ? "1 (night)" : "0 (day)"));
}

// Asked before each command; true tells the caller to start no more. The first hit is reported and
// later ones just answer true, so checkWrites and checkCorrections stopping for the same signal
// give one line between them.
bool IspProbe::interrupted(int camera, const std::string& phase, size_t done, size_t total) {
    if (InterruptGuard::signal() == 0) return false;
    if (!m_interruptReported)
        m_report.add(ProbeStatus::Fail, camera, "interrupted",
                     "signal " + std::to_string(InterruptGuard::signal()) + " during the " + phase + " after " +
                         std::to_string(done) + " of " + std::to_string(total) + " commands");
    m_interruptReported = true;
    return true;
}

// Sets each value checkGets read, checks that it reads back the same, and at the end sets all of
// them once more. An ISP that rounds a value or lets one command alter another would otherwise be
// left changed. m_values holds one camera's values, so checkGets must have run for this camera
// just before.
void IspProbe::checkWrites(int camera) {
    // What was touched, in order, with the value found.
    std::vector<std::pair<u32, int32_t> > touched;
    bool clean = true;
    size_t done = 0;
    for (const auto& found : m_values) {
        // break and not return: a signal stops further SETs, but the values already touched still
        // have to be put back below.
        if (interrupted(camera, "SET checks", done, m_values.size())) break;
        ++done;
        const u32 cmd = found.first;
        int32_t value = found.second;
        // Noted before the SET, because a call that reports failure may still have changed the
        // value.
        touched.push_back(found);
        // The call gets a copy by pointer and could write to it, so the comparison below uses
        // found.second.
        int status = call(camera, cmd, IA_CMD_OPT_SET, &value);
        const std::string name = "SET of " + commandName(cmd) + " to " + std::to_string(found.second);
        if (status != 0) {
            clean = false;
            m_report.add(ProbeStatus::Fail, camera, "isp.set", name + " failed with status " + std::to_string(status));
            continue;
        }
        int32_t back = 0;
        status = call(camera, cmd, IA_CMD_OPT_GET, &back);
        if (status != 0 || back != found.second) clean = false;
        if (status != 0)
            m_report.add(ProbeStatus::Fail, camera, "isp.set",
                         name + ": the GET after it failed with status " + std::to_string(status));
        else if (back != found.second)
            m_report.add(ProbeStatus::Fail, camera, "isp.set",
                         name + " did not stick: the GET after it answers " + std::to_string(back));
    }
    // After an interruption done is smaller than the number of values, so a partial run gets no Ok
    // line.
    if (clean && done == m_values.size())
        m_report.add(ProbeStatus::Ok, camera, "isp.set",
                     std::to_string(done) + " plain values keep a SET of the value read");

    // Put back what was found, newest first, and read it back.
    std::vector<std::string> lost;
    // With A touched before B, B is put back first and A last, so a change that B's SET made to A
    // is undone as well. A signal does not stop this loop: interrupted is not asked here.
    for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
        int32_t value = it->second;
        int32_t back = 0;
        if (call(camera, it->first, IA_CMD_OPT_SET, &value) != 0 ||
            call(camera, it->first, IA_CMD_OPT_GET, &back) != 0 || back != it->second)
            lost.push_back(commandName(it->first) + " was " + std::to_string(it->second) + ", now reads " +
                           std::to_string(back));
    }
    for (const std::string& l : lost) m_report.add(ProbeStatus::Fail, camera, "isp.restore", "not put back: " + l);
    if (lost.empty())
        m_report.add(ProbeStatus::Ok, camera, "isp.restore",
                     std::to_string(touched.size()) + " values touched, every one put back as found");
}

// Sends each command a value that is not in its list and expects one of the items in its place.
// The lists are those checkRanges kept for this camera; a signal ends the method without an Ok
// line.
void IspProbe::checkCorrections(int camera) {
    size_t done = 0;
    bool clean = true;
    for (const auto& list : m_lists) {
        if (interrupted(camera, "CORRECT checks", done, m_lists.size())) return;
        ++done;
        const std::vector<int32_t>& items = list.second;
        if (items.empty()) continue;
        // A value above the largest item (below the smallest at the top of the range).
        const int32_t high = *std::max_element(items.begin(), items.end());
        // Items 0, 1 and 5 give 6. When the largest item is INT32_MAX, adding one would overflow,
        // so items 0 and INT32_MAX give -1 instead.
        const int32_t outside = high < INT32_MAX ? high + 1 : *std::min_element(items.begin(), items.end()) - 1;
        int32_t value = outside;
        // value is question and answer in one: the ISP overwrites it with its correction, and
        // outside keeps the value sent for the message.
        int status = call(camera, list.first, IA_CMD_OPT_CORRECT_PARAM, &value);
        const std::string name = "CORRECT of " + commandName(list.first) + " with " + std::to_string(outside);
        if (status != 0) {
            clean = false;
            m_report.add(ProbeStatus::Fail, camera, "isp.correct", name + " failed with status " + std::to_string(status));
        } else if (std::find(items.begin(), items.end(), value) == items.end()) {
            clean = false;
            m_report.add(ProbeStatus::Fail, camera, "isp.correct",
                         name + " answered " + std::to_string(value) + ", not one of its items");
        }
    }
    if (clean)
        m_report.add(ProbeStatus::Ok, camera, "isp.correct",
                     std::to_string(done) + " listed commands correct a value outside their items to one of them");
}

// The order follows the data: checkList names the commands for checkRanges, which fills m_lists
// for checkCorrections, and checkGets fills m_values for checkWrites. The writing checks come
// last, when the options ask for them and no signal has arrived, so that the reading checks see
// this camera before the probe sets anything on it.
IspAnswers IspProbe::checkCamera(int camera) {
    IspAnswers answers;
    const std::vector<u32> listed = checkList(camera);
    checkRanges(camera, listed);
    checkGets(camera, answers);
    checkSensorCheck(camera);
    checkVersion(camera);
    checkDayNight(camera);
    if (m_options.write && !interrupted(camera, "read checks", 0, 0)) {
        checkWrites(camera);
        checkCorrections(camera);
    }
    return answers;
}

// Looks at all calls recorded so far, of every camera, so it belongs after the last checkCamera. A
// command is judged by its slowest call for each option: GETs of 3, 12 and 7 ms against a limit of
// 10 give one Fail line, with 12.0 ms. A time equal to the limit passes.
void IspProbe::checkTiming() {
    std::map<std::pair<u32, int>, double> slowest;    // per command and option
    for (const Call& c : m_calls) {
        double& ms = slowest[std::make_pair(c.cmd, c.opt)];
        ms = std::max(ms, c.ms);
    }
    for (const auto& entry : slowest)
        if (entry.second > m_options.slowMs)
            m_report.add(ProbeStatus::Fail, 0, "isp.timing",
                         optionName(entry.first.second) + " of " + commandName(entry.first.first) + " took " +
                             milliseconds(entry.second) + ", the limit is " + milliseconds(m_options.slowMs));
    std::vector<Call> calls = m_calls;
    // Sorts a copy, slowest first; the stable sort leaves calls of equal time in the order they
    // were made.
    std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.ms > b.ms; });
    if (calls.size() > kSlowestShown) calls.resize(kSlowestShown);
    std::vector<std::string> details;
    for (const Call& c : calls)
        details.push_back(milliseconds(c.ms) + "  camera " + std::to_string(c.camera) + " " + optionName(c.opt) +
                          " " + commandName(c.cmd));
    m_report.add(ProbeStatus::Ok, 0, "isp.timing",
                 std::to_string(m_calls.size()) + " calls; the slowest " + std::to_string(calls.size()) + ":", details);
}
