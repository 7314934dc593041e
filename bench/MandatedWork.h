// The floor of an operation: the work every implementation must do for it
// and nothing else. Every trace re-reads the debug switch file first (an
// existence test when it is absent; open, two line reads and close when it
// is present), every applied key makes its ISP call, and some operations
// write a fixed text to standard output. The floor of an operation is
// recorded once from a run of the real operation (switch-file checks
// counted, ISP calls taken from the stand-in's call log, standard output
// captured) and replayed with the same primitives. What a case's definition
// adds (its locks, its texts, its documents and files) each case does with
// the helpers below.
#ifndef TORVANE_BENCH_MANDATEDWORK_H
#define TORVANE_BENCH_MANDATEDWORK_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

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

// Runs op once and records its mandated work.
MandatedWork recordMandatedWork(const std::function<void()>& op);

// One check of the debug switch file, as every trace must make it.
void checkSwitchFile();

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

// Appends the pair text of the records to text: "(key,value)" for each, the
// numbers written by the standard library's own conversion (std::to_chars),
// the text appended in pieces of a buffer on the stack.
void appendPairText(std::string& text, const KeyVal* records, size_t count);

// Keeps the compiler from dropping a result that is not used.
inline void keepValue(size_t value) { asm volatile("" : : "r"(value) : "memory"); }

// The switch-file check counter (SwitchFileCount.cpp): counts the existence
// tests of "/mnt/mtd/sign/Debug.sign" while counting is on.
void countSwitchFileChecks(bool on);
unsigned long switchFileChecks();

#endif
