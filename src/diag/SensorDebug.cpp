// Diagnostics: switch-file reading, trace emission, assertion reports and the
// error log.
#include "diag/SensorDebug.h"

// The C library declares __assert_fail only without NDEBUG; the fatal
// assertion stops the process through it in every build type.
#undef NDEBUG
#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "diag/KyMutexManager.h"
#include "diag/Trace.h"
#include "platform/KyFile.h"
#include "platform/KyLogger.h"

int g_nDebugLevel = 1;
bool g_bEnAssert = false;

const char* const KyMutexManager::kGuardFile = "KyMutexManager.h";

namespace {

const char kSwitchFile[] = "/mnt/mtd/sign/Debug.sign";
const char kErrorLog[] = "/mnt/mtd/log/SensorError.log";
const int kErrorLogSize = 10240;
const int kErrorLogFiles = 3;
// Every text the library logs is far shorter; longer ones are cut.
const size_t kLogTextMax = 512;

struct TraceStyle {
    const char* tag;    // NULL: no header line
    bool toErrorLog;
};

// Indexed by SensorTraceKind, like kSensorTraceMinLevel.
const TraceStyle kTraceStyles[] = {
    {"[sensor assert]", true},
    {"[sensor warn]", true},
    {"[sensor err]", false},
    {"[sensor dbg]", false},
    {NULL, false},
    {"[sensor info]", false},
};

const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void formatText(char* buffer, size_t size, const char* fmt, va_list args) {
    int n = vsnprintf(buffer, size, fmt, args);
    if (n < 0) buffer[0] = '\0';
}

// Prints the message whole on the console and formats the error log's copy,
// cut to its buffer, from the same arguments.
void printWithLogCopy(char* copy, size_t size, const char* fmt, va_list args) {
    va_list logArgs;
    va_copy(logArgs, args);
    vfprintf(stdout, fmt, args);
    formatText(copy, size, fmt, logArgs);
    va_end(logArgs);
}

// The error log's name must hold a regular file or nothing: a link or a
// FIFO planted there is removed first, so a record never goes through a link
// to another file and never waits for a reader.
void removeForeignErrorLog() {
    struct stat info;
    if (lstat(kErrorLog, &info) == 0 && !S_ISREG(info.st_mode)) unlink(kErrorLog);
}

void logRecords(const char* tag, const char* first, const char* second) {
    removeForeignErrorLog();
    KyLogger logger;
    logger.init(kErrorLog, kErrorLogSize, kErrorLogFiles);
    logger.writeLog(tag, first);
    if (second) logger.writeLog(tag, second);
}

// The switches are shared by every thread without a lock; single-word atomic
// stores and loads keep each read whole.
void setSwitches(int level, bool enAssert) {
    __atomic_store_n(&g_nDebugLevel, level, __ATOMIC_RELAXED);
    __atomic_store_n(&g_bEnAssert, enAssert, __ATOMIC_RELAXED);
}

bool assertEnabled() { return __atomic_load_n(&g_bEnAssert, __ATOMIC_RELAXED); }

}  // namespace

namespace {

// Reads the two lines of the switch file from fd, an open descriptor of its
// name; out of line, so that the open before it, made before every trace,
// stays a short call. Only a regular file (through a link too) is read: its
// type is checked on the descriptor that is read, so nothing put at the name
// after the check is read, and a device could give an endless line. Anything
// else leaves both switches as they are. Closes fd.
__attribute__((noinline)) void readSwitchFile(int fd) {
    struct stat info;
    FILE* stream = NULL;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (stream = fdopen(fd, "r")) == NULL) {
        close(fd);
        return;
    }
    std::string line = KyFile::ReadOneLine(stream);
    int level = line.empty() ? 1 : atoi(line.c_str());
    line = KyFile::ReadOneLine(stream);
    bool enAssert = line.empty() ? false : (atoi(line.c_str()) != 0);
    fclose(stream);
    setSwitches(level, enAssert);
}

}  // namespace

// One open is both the existence test and the descriptor that is checked and
// read. It never waits: a FIFO at the name (put there at any moment) would
// block an open in blocking mode until a writer came. A name that leads to no
// file sets the defaults; one that cannot be opened keeps the switches.
void updateDebugLevel() {
    int fd = open(kSwitchFile, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        readSwitchFile(fd);
    } else if (errno == ENOENT || errno == ENOTDIR) {
        setSwitches(1, false);
    }
}

void sensorErrorLog(const char* tag, const char* text) { logRecords(tag, text, NULL); }

namespace {

void printTrace(SensorTraceKind kind, int attr, int colour, const char* file, const char* func,
                int line, const char* fmt, va_list args) {
    const TraceStyle& style = kTraceStyles[kind];
    const char* name = baseName(file);
    // The console gets the whole message (an info trace may print a whole
    // style document); only the error log's copy is cut to its buffer.
    fprintf(stdout, "\033[%dm\033[%dm", attr, colour);
    if (style.tag) fprintf(stdout, "%s file:%s fun:%s line:%d\n", style.tag, name, func, line);
    if (style.toErrorLog) {
        char message[kLogTextMax];
        char header[kLogTextMax];
        printWithLogCopy(message, sizeof(message), fmt, args);
        fputs("\033[0m", stdout);
        snprintf(header, sizeof(header), "file:%s fun:%s line:%d\n", name, func, line);
        logRecords(style.tag, header, message);
    } else {
        vfprintf(stdout, fmt, args);
        fputs("\033[0m", stdout);
    }
}

}  // namespace

void sensorTracePrint(SensorTraceKind kind, int attr, int colour, const char* file,
                      const char* func, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    printTrace(kind, attr, colour, file, func, line, fmt, args);
    va_end(args);
}

void sensorTrace(SensorTraceKind kind, int attr, int colour, const char* file,
                 const char* func, int line, const char* fmt, ...) {
    if (!sensorTraceOn(kind)) return;
    va_list args;
    va_start(args, fmt);
    printTrace(kind, attr, colour, file, func, line, fmt, args);
    va_end(args);
}

void sensorAssertFail(const char* condition, const char* file, const char* func,
                      const char* signature, int line, const char* fmt, ...) {
    const char* tag = kTraceStyles[SNS_TRACE_ASSERT].tag;
    const char* name = baseName(file);
    SNS_TRACE(assertion(condition, file, line));

    updateDebugLevel();
    if (debugLevel() >= 0) {
        fprintf(stdout, "\033[0m\033[31m%s file:%s fun:%s line:%d\n", tag, name, func, line);
        fprintf(stdout, "%s   ~~~Assertion failed.\n", condition);
        fputs("\033[0m", stdout);
        char header[kLogTextMax];
        char failed[kLogTextMax];
        snprintf(header, sizeof(header), "file:%s fun:%s line:%d\n", name, func, line);
        snprintf(failed, sizeof(failed), "%s   ~~~Assertion failed.\n", condition);
        logRecords(tag, header, failed);
    }

    // The console gets the whole detail (a long file name, say); only the
    // error log's copy is cut to its buffer.
    updateDebugLevel();
    if (debugLevel() >= 0) {
        char detail[kLogTextMax];
        va_list args;
        va_start(args, fmt);
        fputs("\033[0m\033[31m", stdout);
        printWithLogCopy(detail, sizeof(detail), fmt, args);
        fputs("\033[0m", stdout);
        va_end(args);
        logRecords(tag, detail, NULL);
    }

    if (assertEnabled()) __assert_fail("bRet", name, line, signature);
}
