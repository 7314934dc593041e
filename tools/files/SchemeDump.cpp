// torvane scheme-dump: scheme files decoded record by record, named with the
// library's key table, and checked with the library's daily-window rule.
#include "files/SchemeDump.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <iomanip>
#include <sstream>

#include <CLI/CLI.hpp>

#include "common/ClockText.h"
#include "common/CommandRegistry.h"
#include "common/KeyNames.h"
#include "files/StateExplain.h"
#include "controller/DailyWindow.h"
#include "controller/keycmd.h"
#include "keyval/SensorKeyVal.h"

namespace {

// Over a run the graver status wins: an unreadable file sets 2 whatever came before it, while
// flags set 1 only as long as the status is still 0.
enum { kExitFlags = 1, kExitUnreadable = 2 };
// A minimum width only: setw pads a shorter name but never cuts a longer one, which would push the
// value column to the right.
const int kNameWidth = KEY_NAME_LEN - 1;

// Two lower-case digits per byte with a blank between bytes, so 0x22 0xff gives "22 ff". The cast
// to unsigned char matters: a byte from 0x80 up would otherwise be sign-extended, print as
// ffffff.., and be cut by the four-character buffer (blank, two digits, terminator).
std::string hexBytes(const std::string& bytes) {
    std::ostringstream text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[4];
        snprintf(hex, sizeof(hex), "%s%02x", i ? " " : "", static_cast<unsigned char>(bytes[i]));
        text << hex;
    }
    return text.str();
}

// Words for a result of checkDailyWindow other than WINDOW_VALID. The default keeps the message
// complete for a code that has no text of its own here.
std::string windowFault(int check) {
    switch (check) {
    case WINDOW_START_INVALID: return "start after 24:00";
    case WINDOW_END_INVALID: return "end after 24:00";
    case WINDOW_EMPTY: return "start not before end";
    default: return "refused";
    }
}

// The alignment set by left and right stays on the stream until changed, while setw holds for the
// next item only, so both are given again for each column. The position counts from zero, as the
// records are indexed.
void printTable(const std::string& file, const std::vector<KeyVal>& records, std::ostream& out) {
    out << file << ": " << records.size() << " records\n";
    out << std::right << std::setw(5) << "pos" << std::setw(7) << "key" << "  " << std::left
        << std::setw(kNameWidth) << "name" << std::right << std::setw(12) << "value" << '\n';
    for (size_t i = 0; i < records.size(); ++i)
        out << std::right << std::setw(5) << i << std::setw(7) << records[i].key << "  " << std::left
            << std::setw(kNameWidth) << keyName(records[i].key) << std::right << std::setw(12)
            << records[i].value << '\n';
}

}  // namespace

// The bytes are appended to what the caller's string already holds, so it must come in empty.
// After a failed read it keeps the part read so far.
bool readSchemeBytes(const std::string& path, std::string& bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL) return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    // fread also returns 0 at the end of the file, so only ferror tells a failed read from a
    // complete one.
    bool ok = !ferror(file);
    // fclose may overwrite errno, and the caller puts strerror(errno) in its message, so the value
    // is saved across the close.
    int error = errno;
    fclose(file);
    errno = error;
    return ok;
}

// Splits the bytes without judging them; schemeFaults reports a tail later. With 8-byte records,
// 20 bytes give 2 records and a tail of 4 bytes. The fields are copied in the host's byte order.
SchemeRecords decodeScheme(const std::string& bytes) {
    SchemeRecords scheme;
    scheme.records.resize(bytes.size() / sizeof(KeyVal));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!scheme.records.empty())
        memcpy(scheme.records.data(), bytes.data(), scheme.records.size() * sizeof(KeyVal));
    // The start is at most bytes.size(), where substr is still valid and returns an empty tail.
    scheme.tail = bytes.substr(scheme.records.size() * sizeof(KeyVal));
    return scheme;
}

// The three checks are independent, so one file can collect several messages: the size first, then
// the unknown keys in record order, then the daily window.
std::vector<std::string> schemeFaults(const SchemeRecords& scheme) {
    const std::vector<KeyVal>& records = scheme.records;
    const std::string& tail = scheme.tail;
    std::vector<std::string> faults;
    std::ostringstream text;
    if (!tail.empty()) {
        // The file size is put together again from its two parts: 2 records of 8 bytes and a tail
        // of 4 give "size 20 is not a multiple of 8".
        text << "size " << records.size() * sizeof(KeyVal) + tail.size() << " is not a multiple of "
             << sizeof(KeyVal) << ": " << records.size() << " whole records and a tail of "
             << tail.size() << " bytes (" << hexBytes(tail) << ")";
        faults.push_back(text.str());
    }
    // Each record is judged by itself, so an unknown key that occurs twice is reported twice, each
    // time with its own position.
    for (size_t i = 0; i < records.size(); ++i) {
        if (findKey(records[i].key) != NULL) continue;
        faults.push_back("record " + std::to_string(i) + ": key " + std::to_string(records[i].key) +
                         " is not in the key table");
    }
    const u32 count = static_cast<u32>(records.size());
    // The window is checked by position in the whole records, so it is tested even when the keys
    // at those positions were flagged above.
    int check = checkDailyWindow(records.data(), count);
    if (check != WINDOW_VALID) {
        u32 start = 0, end = 0;
        // The stream may still hold the message about the size, which would otherwise come out
        // again in front of this one.
        text.str("");
        // The row is read again for its two times. When that fails there are no times to show, and
        // the message gives the record count against the count the window needs.
        if (getRowDailyWindow(records.data(), count, start, end))
            text << "invalid daily window " << clockText(start) << " to " << clockText(end)
                 << " (positions " << WINDOW_START_HOUR_POS << " to " << WINDOW_END_MIN_POS
                 << "): " << windowFault(check) << "; flush refuses it (" << check << ")";
        else
            text << "no daily window: " << records.size() << " records, the window needs "
                 << WINDOW_RECORDS;
        faults.push_back(text.str());
    }
    return faults;
}

// The decoded text goes to out and the faults to err, so redirected output holds records only. A
// file that cannot be read is reported and skipped, and the files after it are still decoded.
int runSchemeDump(const SchemeDumpOptions& options, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : options.files) {
        std::string bytes;
        if (!readSchemeBytes(file, bytes)) {
            err << file << ": error: cannot read: " << strerror(errno) << '\n';
            status = kExitUnreadable;
            continue;
        }
        SchemeRecords scheme = decodeScheme(bytes);
        std::vector<KeyVal>& records = scheme.records;
        if (options.pairs) {
            std::string text;
            keyval_st2str(text, records.data(), static_cast<u32>(records.size()));
            // The file name is needed only to tell several lines apart; with a single file the
            // output is the bare pair text.
            if (options.files.size() > 1) out << file << ": ";
            out << text << '\n';
        } else {
            printTable(file, records, out);
        }
        const std::vector<std::string> faults = schemeFaults(scheme);
        for (const std::string& fault : faults) err << file << ": error: " << fault << '\n';
        // Keeps an earlier status 2 from being lowered to 1 by the flags of a later file.
        if (!faults.empty() && status == 0) status = kExitFlags;
    }
    return status;
}

void addSchemeDumpCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("scheme-dump", "decode scheme files into a table or pair text");
    sub->footer(
        "The table shows position, key, key name and value of each record. Flags, one\n"
        "line each on standard error: a size that is not a multiple of 8 (the whole\n"
        "records are decoded, the tail shown), keys not in the key table, a daily\n"
        "window that flush would refuse. Exit status: 0 clean, 1 flags, 2 a file\n"
        "cannot be read.\n"
        "With --explain FOLDER: a copy of the device is started in the sandbox with its\n"
        "sensor threads held, at --clock and --daynight, and each channel's scheme in\n"
        "force, parameter and scheme mode, daily window or day/night state and scheme\n"
        "due are printed. Exit status 2 when the folder cannot be used.");
    // Static because CLI11 keeps references to these variables and fills them while parsing, after
    // this function has returned. The callback reads them later still.
    static SchemeDumpOptions options;
    static StateExplainOptions explain;
    CLI::Option* files = sub->add_option("FILE", options.files, "scheme files, such as sensor0.cfg");
    sub->add_flag("--pairs", options.pairs, "print the pair text the library reads, one line per file");
    CLI::Option* folder = sub->add_option(
        "--explain", explain.folder,
        "instead: the scheme due on the device whose flash is FOLDER (a state folder of torvane emu "
        "or a sample device, left untouched) and the rule that chose it, for every channel");
    // The two modes cannot be mixed: scheme files together with --explain are refused by the
    // parser, before the callback runs. The needs() calls below likewise refuse --clock or
    // --daynight without --explain.
    folder->excludes(files);
    sub->add_option("--clock", explain.clock, "with --explain: the device clock, HH:MM (default now)")
        ->needs(folder);
    sub->add_option("--daynight", explain.dayNight, "with --explain: the ISP's day/night state, day (default), "
                    "night or a number")->needs(folder);
    // A callback has no return value, so a status other than 0 leaves as CLI::RuntimeError, which
    // carries it as the exit code. Success simply returns.
    sub->callback([]() {
        int status = 0;
        if (!explain.folder.empty()) status = runStateExplain(explain, std::cout, std::cerr);
        else if (options.files.empty()) {
            std::cerr << "torvane scheme-dump: give scheme files, or --explain FOLDER\n";
            status = 2;
        } else status = runSchemeDump(options, std::cout, std::cerr);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
