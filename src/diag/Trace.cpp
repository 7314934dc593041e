// Trace: the switch file, the process's trace file and its cap, the records
// of host calls and passes, and the items the boundary hooks add to them.
#include "diag/Trace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>

#include "diag/SensorDebug.h"
#include "diag/TraceCall.h"
#include "diag/TraceItem.h"

namespace sensortrace {

bool g_bOn = false;

namespace {

const char kDebugSwitchFile[] = "/mnt/mtd/sign/Debug.sign";
const char kDefaultFolder[] = "/tmp/torvane-trace";
const long kDefaultCapKiB = 1024;
const size_t kSwitchFileMax = 4096;
// A stored file larger than this is recorded by its first bytes only.
const size_t kStoredFileMax = 1 << 20;
const mode_t kFileMode = 0600;
const mode_t kFolderMode = 0700;
const int kVersion = 1;
const size_t kControllersMax = 16;

struct Controller {
    const void* object;
    int id;   // numbered from 1 in the order controllers first traced
};

// The channel each controller was given by the host (setChannelID), which
// the controller itself may have mapped to another.
struct GivenChannel {
    const void* object;
    int channel;
};

// One record being made by this thread.
struct RecordText {
    int controller;
    bool pass;
    bool changes;
    unsigned long number;   // its place in the order records began
    int boundaryItems;      // items other than a pass's wait and result
    std::string name;
    std::string head;       // the arguments of a call
    std::string body;
    std::map<std::string, std::string> files;  // path -> bytes recorded
};

__thread RecordText* tl_pRecord = NULL;
__thread int tl_nThread = 0;

struct Kept {
    std::string text;
    bool pass;
    bool changes;
};

// The process's trace: its file, what it holds and its cap.
class Writer {
public:
    Writer() : m_nDirFd(-1), m_nFd(-1), m_nCap(0), m_nBytes(0), m_nDropped(0), m_bStopped(false) {}

    bool ready() const { return m_nFd >= 0; }
    bool stopped() const { return m_bStopped; }
    bool start(const std::string& folder, size_t cap);
    void append(Kept& record);
    void stop(const char* reason, const std::string& detail);

private:
    std::string header() const;
    bool writeAll(int fd, const std::string& text);
    bool makeRoom(size_t size);
    bool rewrite();

    int m_nDirFd;
    int m_nFd;
    std::string m_strName;
    size_t m_nCap;
    size_t m_nBytes;
    unsigned long m_nDropped;
    bool m_bStopped;
    std::deque<Kept> m_records;
};

std::mutex& traceMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

Writer& writer() {
    static Writer* w = new Writer;
    return *w;
}

Controller g_controllers[kControllersMax];
GivenChannel g_given[kControllersMax];
int g_nThreads = 0;
int g_nControllers = 0;
unsigned long g_nRecords = 0;

std::string number(long long n) { return traceitem::numberText(n); }

// The whole content of a regular file, at most kStoredFileMax bytes; false
// when the name holds none.
bool readRegular(const char* path, std::string& bytes) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[4096];
    while (ok && bytes.size() < kStoredFileMax) {
        ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::string fileItem(const char* path, bool present, const std::string& bytes) {
    return "file " + traceitem::quote(path, strlen(path)) + " " + (present ? traceitem::quote(bytes) : "-");
}

int controllerIndex(const void* object) {
    for (size_t i = 0; i < kControllersMax; ++i)
        if (__atomic_load_n(&g_controllers[i].object, __ATOMIC_ACQUIRE) == object) return static_cast<int>(i);
    return -1;
}

std::string Writer::header() const {
    std::string text = "torvane-trace " + number(kVersion) +
                       "\n# libtorvane's trace of a camera's controllers; torvane retrace replays it"
                       " (format: diag/Trace.h)\nprocess " +
                       number(getpid()) + "\n";
    if (m_nDropped) text += "dropped " + number(static_cast<long long>(m_nDropped)) + "\n";
    return text;
}

bool Writer::writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Writer::start(const std::string& folder, size_t cap) {
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), kFolderMode) != 0) {
            stop("the trace folder cannot be made", folder);
            return false;
        }
    } else if (S_ISLNK(info.st_mode)) {
        stop("the trace folder is a link", folder);
        return false;
    } else if (!S_ISDIR(info.st_mode)) {
        stop("the trace folder is not a folder", folder);
        return false;
    }
    m_nDirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    m_strName = "torvane-" + number(getpid()) + ".trace";
    if (m_nDirFd >= 0)
        m_nFd = openat(m_nDirFd, m_strName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                       kFileMode);
    m_nCap = cap;
    const std::string text = header();
    if (m_nFd < 0 || fchmod(m_nFd, kFileMode) != 0 || text.size() > cap || !writeAll(m_nFd, text)) {
        stop("the trace file cannot be written", folder + "/" + m_strName);
        return false;
    }
    m_nBytes = text.size();
    return true;
}

// Takes the record's text (moved into what the trace holds).
void Writer::append(Kept& record) {
    if (m_nFd < 0) return;
    if (m_nBytes + record.text.size() > m_nCap && !makeRoom(record.text.size())) return;
    if (!writeAll(m_nFd, record.text)) {
        // Cut back to the last whole record.
        if (ftruncate(m_nFd, static_cast<off_t>(m_nBytes)) != 0) {}
        stop("the trace file cannot be written (disk full or failing)", m_strName);
        return;
    }
    m_nBytes += record.text.size();
    m_records.push_back(Kept());
    m_records.back().text.swap(record.text);
    m_records.back().pass = record.pass;
    m_records.back().changes = record.changes;
}

// Drops passes until the record fits with a quarter of the cap to spare
// (passes that changed nothing first, oldest first), then rewrites the file.
bool Writer::makeRoom(size_t size) {
    const size_t goal = m_nCap - m_nCap / 4;
    size_t kept = header().size() + 32;  // room for the dropped line
    for (size_t i = 0; i < m_records.size(); ++i) kept += m_records[i].text.size();
    for (int round = 0; round < 2 && kept + size > goal; ++round) {
        for (std::deque<Kept>::iterator it = m_records.begin(); it != m_records.end() && kept + size > goal;) {
            if (it->pass && (round == 1 || !it->changes)) {
                kept -= it->text.size();
                ++m_nDropped;
                it = m_records.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (kept + size > m_nCap) {
        stop("the trace reached its cap with start-up and host calls alone", m_strName);
        return false;
    }
    return rewrite();
}

// The kept records as a new file, renamed over the old one.
bool Writer::rewrite() {
    const std::string temp = m_strName + ".tmp";
    unlinkat(m_nDirFd, temp.c_str(), 0);
    int fd = openat(m_nDirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                    kFileMode);
    std::string text = header();
    for (size_t i = 0; i < m_records.size(); ++i) text += m_records[i].text;
    bool ok = fd >= 0 && fchmod(fd, kFileMode) == 0 && writeAll(fd, text) && fsync(fd) == 0 &&
              renameat(m_nDirFd, temp.c_str(), m_nDirFd, m_strName.c_str()) == 0;
    if (!ok) {
        if (fd >= 0) ::close(fd);
        unlinkat(m_nDirFd, temp.c_str(), 0);
        stop("the trace file cannot be rewritten within its cap (disk full or failing)", m_strName);
        return false;
    }
    fsync(m_nDirFd);
    ::close(m_nFd);
    m_nFd = fd;
    m_nBytes = text.size();
    return true;
}

void Writer::stop(const char* reason, const std::string& detail) {
    if (m_bStopped) return;
    m_bStopped = true;
    __atomic_store_n(&g_bOn, false, __ATOMIC_RELAXED);
    for (size_t i = 0; i < kControllersMax; ++i) __atomic_store_n(&g_controllers[i].object, (const void*)NULL, __ATOMIC_RELEASE);
    if (m_nFd >= 0) ::close(m_nFd);
    if (m_nDirFd >= 0) ::close(m_nDirFd);
    m_nFd = m_nDirFd = -1;
    m_records.clear();
    // Reported, never fatal: the trace stops, the controller goes on.
    sensorTracePrint(SNS_TRACE_ASSERT, 0, 31, __FILE__, __FUNCTION__, __LINE__, "trace stopped: %s: %s\n",
                     reason, detail.c_str());
}

// The switch file's two lines; false when it is missing or not a regular file.
bool readSwitch(std::string& folder, size_t& cap) {
    std::string bytes;
    if (!readRegular(traceitem::kTraceSwitchFile, bytes)) return false;
    if (bytes.size() > kSwitchFileMax) bytes.resize(kSwitchFileMax);
    size_t end = bytes.find('\n');
    folder = bytes.substr(0, end);
    std::string second = end == std::string::npos ? "" : bytes.substr(end + 1);
    second = second.substr(0, second.find('\n'));
    if (!folder.empty() && folder[folder.size() - 1] == '\r') folder.erase(folder.size() - 1);
    if (folder.empty()) folder = kDefaultFolder;
    long kib = atol(second.c_str());
    cap = static_cast<size_t>(kib > 0 ? kib : kDefaultCapKiB) * 1024;
    return true;
}

void addItem(const std::string& text, bool changes) {
    RecordText* record = tl_pRecord;
    if (record == NULL) return;
    record->body += text;
    record->body += '\n';
    if (changes) record->changes = true;
    ++record->boundaryItems;
}

// A file item, unless the record holds the same content of the path already.
void recordFile(const char* path, bool present, const std::string& bytes) {
    RecordText* record = tl_pRecord;
    if (record == NULL) return;
    const std::string content = (present ? "+" : "-") + bytes;
    std::map<std::string, std::string>::iterator it = record->files.find(path);
    if (it != record->files.end() && it->second == content) return;
    record->files[path] = content;
    addItem(fileItem(path, present, bytes), false);
}

}  // namespace

void startController(const void* controller, int channel, bool hasVideo) {
    std::string folder;
    size_t cap = 0;
    const bool bSwitch = readSwitch(folder, cap);
    std::lock_guard<std::mutex> lock(traceMutex());
    int index = controllerIndex(controller);
    if (!bSwitch) {
        if (index >= 0) __atomic_store_n(&g_controllers[index].object, (const void*)NULL, __ATOMIC_RELEASE);
        return;
    }
    Writer& w = writer();
    if (w.stopped() || (!w.ready() && !w.start(folder, cap))) return;
    if (index < 0) {
        index = controllerIndex(NULL);
        if (index < 0) return;
        g_controllers[index].id = ++g_nControllers;
    }
    Controller& c = g_controllers[index];
    __atomic_store_n(&c.object, controller, __ATOMIC_RELEASE);
    __atomic_store_n(&g_bOn, true, __ATOMIC_RELAXED);
    // The items go to the record of init (made by the call's hook, which
    // runs init again inside it), or of the host call whose start-up this
    // is (the factory reset's).
    if (tl_pRecord == NULL) return;
    std::string debugBytes;
    bool bDebug = readRegular(kDebugSwitchFile, debugBytes);
    int given = channel;
    for (size_t i = 0; i < kControllersMax; ++i)
        if (g_given[i].object == controller) given = g_given[i].channel;
    tl_pRecord->body += "start " + number(given) + " " + (hasVideo ? "1" : "0") + "\n";
    recordFile(kDebugSwitchFile, bDebug, debugBytes);
}

void controllerGone(const void* controller) {
    std::lock_guard<std::mutex> lock(traceMutex());
    int index = controllerIndex(controller);
    if (index >= 0) __atomic_store_n(&g_controllers[index].object, (const void*)NULL, __ATOMIC_RELEASE);
    for (size_t i = 0; i < kControllersMax; ++i)
        if (g_given[i].object == controller) g_given[i].object = NULL;
}

void channelGiven(const void* controller, int channel) {
    std::lock_guard<std::mutex> lock(traceMutex());
    size_t free = kControllersMax;
    for (size_t i = 0; i < kControllersMax; ++i) {
        if (g_given[i].object == controller) {
            g_given[i].channel = channel;
            return;
        }
        if (g_given[i].object == NULL && free == kControllersMax) free = i;
    }
    if (free == kControllersMax) return;
    g_given[free].object = controller;
    g_given[free].channel = channel;
}

bool inRecord() { return tl_pRecord != NULL; }

bool callStarts(const void* controller) { return tl_pRecord == NULL && controllerIndex(controller) >= 0; }

Record::Record(const void* controller, RecordKind kind, const char* name) : m_bOpen(false) {
    if (tl_pRecord != NULL) return;
    std::lock_guard<std::mutex> lock(traceMutex());
    int index = controllerIndex(controller);
    if (index < 0) return;
    if (tl_nThread == 0) tl_nThread = ++g_nThreads;
    RecordText* record = new RecordText;
    record->controller = g_controllers[index].id;
    record->pass = kind == RECORD_PASS;
    record->changes = false;
    record->boundaryItems = 0;
    record->number = ++g_nRecords;
    if (!record->pass) record->name = name;
    tl_pRecord = record;
    m_bOpen = true;
}

Record::~Record() {
    if (!m_bOpen) return;
    RecordText* record = tl_pRecord;
    tl_pRecord = NULL;
    // A pass that met no boundary after its sleep (a fixed scheme, a
    // shut-down under way) holds nothing to retrace.
    if (record->pass && record->boundaryItems == 0) {
        delete record;
        return;
    }
    std::lock_guard<std::mutex> lock(traceMutex());
    Kept kept;
    kept.text = std::string(record->pass ? "pass " : "call ") + number(static_cast<long long>(record->number)) +
                " c" + number(record->controller) + " t" + number(tl_nThread) +
                (record->pass ? "" : " " + record->name) + record->head + "\n" + record->body + "end " +
                number(static_cast<long long>(++g_nRecords)) + "\n";
    kept.pass = record->pass;
    kept.changes = record->changes;
    delete record;
    writer().append(kept);
}

void Record::arguments(const std::string& text) {
    if (m_bOpen) tl_pRecord->head += text;
}

void Record::result(const std::string& text) {
    if (!m_bOpen) return;
    addItem("result" + text, false);
    if (tl_pRecord->pass) --tl_pRecord->boundaryItems;
}

void item(const std::string& text, bool changes) { addItem(text, changes); }

void fileRead(const char* path, int fd) {
    if (tl_pRecord == NULL || path == NULL) return;
    std::string bytes;
    if (fd >= 0) {
        char buffer[4096];
        off_t at = 0;
        while (bytes.size() < kStoredFileMax) {
            ssize_t n = pread(fd, buffer, sizeof(buffer), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            at += n;
        }
    }
    recordFile(path, fd >= 0, bytes);
}

void fileSaved(const std::string& path, const std::string& bytes, bool ok) {
    RecordText* record = tl_pRecord;
    if (record == NULL) return;
    record->files[path] = "+" + bytes;
    addItem("save " + traceitem::quote(path) + " " + traceitem::quote(bytes) + (ok ? " ok" : " failed"), true);
}

int ispCall(int32_t channel, ia_cmd_e cmd, ia_cmd_opt_e opt, void* data) {
    if (tl_pRecord == NULL) return (ia_ioctrl_v2)(channel, cmd, opt, data);
    traceitem::IspItem item;
    item.channel = channel;
    item.cmd = cmd;
    item.opt = opt;
    item.hasBefore = true;
    item.before = traceitem::ispWords(cmd, opt, data);
    item.status = (ia_ioctrl_v2)(channel, cmd, opt, data);
    item.after = traceitem::ispWords(cmd, opt, data);
    const bool changes = opt != IA_CMD_OPT_GET && opt != IA_CMD_OPT_GET_PARAM_RNAGE && opt != IA_CMD_OPT_GET_EXEC_STATUS;
    addItem("isp " + traceitem::ispText(item), changes);
    return item.status;
}

void videoNotified(int channel, int key, int value, int result) {
    addItem("video " + number(channel) + " " + number(key) + " " + number(value) + " -> " + number(result), true);
}

void videoThrew(bool streamQuery, int channel, int key, int value) {
    addItem(streamQuery ? std::string("streams threw")
                        : "video " + number(channel) + " " + number(key) + " " + number(value) + " threw",
            true);
}

void streams(int result, const std::vector<AVStreamParam>& list) {
    std::string text = "streams " + number(result) + " " + number(static_cast<long long>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        text += " " + number(list[i].getFrameRate()) + "," + number(list[i].getVideoEncoderType()) + "," +
                number(list[i].getVideoHeight());
    addItem(text, false);
}

void clock(const KyTime& now) {
    const int fields[] = {now.year, now.month, now.day, now.dayOfWeek, now.hour, now.minute, now.second, now.millisecond};
    std::string text = "clock";
    for (size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) text += " " + number(fields[i]);
    addItem(text, false);
}

// A pass begins, in the order of records, when its sleep ends: what it does
// follows the host calls made while it slept.
void wait(long seconds, long microseconds) {
    RecordText* record = tl_pRecord;
    if (record == NULL) return;
    addItem("wait " + number(seconds) + " " + number(microseconds), false);
    if (!record->pass) return;
    --record->boundaryItems;
    std::lock_guard<std::mutex> lock(traceMutex());
    record->number = ++g_nRecords;
}

void machine(const char* path, const MachineInfo& info, bool ok) {
    if (tl_pRecord == NULL) return;
    std::string bytes;
    bool present = readRegular(path, bytes);
    recordFile(path, present, bytes);
    addItem("machine " + number(info.getDeviceType()) + " " + traceitem::quote(info.getHardwareModel()) + " " +
                traceitem::quote(info.getHardwareCode()) + " -> " + (ok ? "1" : "0"),
            false);
}

void modules(const char* path, const std::vector<ModuleConfigure>& list, bool ok) {
    if (tl_pRecord == NULL) return;
    std::string bytes;
    bool present = readRegular(path, bytes);
    recordFile(path, present, bytes);
    std::string text = "modules " + number(static_cast<long long>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        text += " " + number(list[i].getModuleId()) + " " + traceitem::quote(list[i].getParameters()) + " " +
                traceitem::quote(list[i].getDetail());
    addItem(text + " -> " + (ok ? "1" : "0"), false);
}

void shell(const char* command, int result) {
    addItem("system " + traceitem::quote(command, strlen(command)) + " -> " + number(result), true);
}

void assertion(const char* condition, const char* file, int line) {
    const char* slash = strrchr(file, '/');
    addItem("assert " + traceitem::quote(condition, strlen(condition)) + " " + (slash ? slash + 1 : file) + ":" +
                number(line),
            true);
}

}  // namespace sensortrace

namespace sensortrace {

std::string token(int value) { return number(value); }
std::string token(unsigned value) { return number(value); }
std::string token(bool value) { return value ? "1" : "0"; }
std::string token(const std::string& text) { return traceitem::quote(text); }

std::string token(const std::vector<std::string>& texts) {
    std::string text;
    for (size_t i = 0; i < texts.size(); ++i) text += (i ? "," : "") + traceitem::quote(texts[i]);
    return "[" + text + "]";
}

std::string token(const KeyVal& entry) { return number(entry.key) + "=" + number(entry.value); }
std::string token(const SensorZoomFocusParam& param) { return param.getLockZoomFocusEnable() ? "lock=1" : "lock=0"; }

std::string token(const ModuleConfigure& configure) {
    return number(configure.getModuleId()) + " " + traceitem::quote(configure.getParameters()) + " " +
           traceitem::quote(configure.getDetail());
}

std::string listToken(const KeyVal* list, u32 count) {
    if (list == NULL) return "null";
    std::string text;
    for (u32 i = 0; i < count; ++i) text += (i ? "," : "") + token(list[i]);
    return text.empty() ? "-" : text;
}

}  // namespace sensortrace
