// The floor of an operation: the work every implementation must do for it
// and nothing else. Every trace re-reads the debug switch file first (an
// existence test when it is absent; open, two line reads and close when it
// is present), every applied key makes its ISP call, and some operations
// write a fixed text to standard output. The floor of an operation is
// recorded once from a run of the real operation (switch-file checks
// counted, ISP calls taken from the stand-in's call log, standard output
// captured) and replayed with the same primitives.
#ifndef TORVANE_BENCH_MANDATEDWORK_H
#define TORVANE_BENCH_MANDATEDWORK_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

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

// One parse of text by TinyXML, and a print of the document when asked.
void parseXml(const std::string& text, bool print);

// Keeps the compiler from dropping a result that is not used.
inline void keepValue(size_t value) { asm volatile("" : : "r"(value) : "memory"); }

// The switch-file check counter (SwitchFileCount.cpp): counts the existence
// tests of "/mnt/mtd/sign/Debug.sign" while counting is on.
void countSwitchFileChecks(bool on);
unsigned long switchFileChecks();

#endif
