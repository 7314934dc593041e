// The floor of an operation: the work every implementation must do for it
// and nothing else. Every trace re-reads the debug switch file first (an
// existence test when it is absent; a KyFile open, two KyFile::ReadOneLine
// reads converted with atoi, and the close when it is present), every applied
// key makes its ISP call, and some operations write a fixed text to standard
// output. The floor of an operation is recorded once from a run of the real
// operation (ISP calls taken from the stand-in's call log, standard output
// captured; the switch-file checks counted in a run of their own, so that
// nothing is interposed in the run that is measured) and replayed with the
// same primitives. What a case's definition adds (its locks, look-ups, texts,
// documents and files) each case does with the helpers below.
#ifndef TORVANE_BENCH_MANDATEDWORK_H
#define TORVANE_BENCH_MANDATEDWORK_H

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SwitchFileCheck.h"
#include "keyval/KeyVal.h"
#include "platform/types.h"

struct IspReplay {
    int channel;
    u32 cmd;
    int opt;
    // Large enough for every record of the ISP interface (the range record
    // is the largest, 69 words).
    int32_t data[80];
};

struct MandatedWork {
    unsigned long checks = 0;        // debug switch file checks
    std::vector<IspReplay> ispCalls;  // in call order
    std::string output;               // written on standard output

    // Does the recorded work once: the checks, the ISP calls on the
    // stand-in with the recorded data, the output.
    void replay();
    // "checks=.. isp=.. out=..B", for the reports.
    std::string summary() const;
};

// Runs op once and records its mandated work; the switch-file checks are
// those counted for the case `name` (setSwitchFileCheckCounts), or counted
// live in the counting program.
MandatedWork recordMandatedWork(const std::string& name, const std::function<void()>& op);


// One parse of text by TinyXML, and a print of the document when asked
// (kept in *printed when that is given).
void parseXml(const std::string& text, bool print, std::string* printed = NULL);

// The floors' own copy of the merged style's scratch file.
extern const char kFloorScratchFile[];

// Writes data as the whole file (created or truncated), as a save must.
void writeWholeFile(const char* path, const std::string& data);

// One lock and unlock of a host framework mutex, as an operation defined to
// hold the controller's mutex takes it.
void lockOnce();

// Appends the pair text of the records to text: "(%d,%d)" formatted for each
// record and appended, as the pair text's writer is defined.
void appendPairText(std::string& text, const KeyVal* records, size_t count);

// Reads the pairs of a pair text into records (at most max), as the pair
// text's reader is defined: the next "(" and the ")" after it found, the
// piece between them scanned with "(%d,%d)". Returns the number read.
size_t readPairText(const std::string& text, KeyVal* records, size_t max);

// Index of the first record of row with key, searched from the start as the
// scheme cache and the value correction find a key; -1 when there is none.
int findInRow(const KeyVal* row, size_t count, u32 key);

// The key-command table's look-up: the table's rows scanned in order for
// key and the row found copied out, names included. Returns its index or -1.
int findKeyCmd(u32 key);

// The key-table look-up of a key's application (findKeyCmd), for every key
// but the scheme keys and the two empty keys, which are treated before it.
void lookUpKeyCmd(u32 key);

// What an incremental application of a key must do beside its ISP call on
// the row in force: the comparison with the cached value, the key-table
// look-up and the recording in the row (the row searched through findInRow).
void applyKeyLookups(KeyVal* row, size_t count, const KeyVal& entry);

// A floor's text must be the operation's own, byte for byte: reports a
// difference on standard error (named by the case and the text) and returns
// whether they agree.
bool expectSameText(const std::string& caseName, const char* what, const std::string& floorText,
                    const std::string& opText);

// Keeps the compiler from dropping a result that is not used.
inline void keepValue(size_t value) { asm volatile("" : : "r"(value) : "memory"); }

// The switch-file check counter (SwitchFileCount.cpp, linked only into the
// counting program torvane_bench_checks): counts the existence tests of
// "/mnt/mtd/sign/Debug.sign" while counting is on. Weak, so the measuring
// program, which has no counter, sees them null.
void countSwitchFileChecks(bool on) __attribute__((weak));
unsigned long switchFileChecks() __attribute__((weak));

// The counts of the counting program, by case name, for the measuring
// program's recordings.
void setSwitchFileCheckCounts(const std::map<std::string, unsigned long>& counts);

#endif
