// The benchmark cases: each is one operation of the library and, where it
// has a target, its floor. The same cases are timed by Google Benchmark
// (BenchMain.cpp) and counted in instructions under callgrind.
#ifndef TORVANE_BENCH_BENCHCASES_H
#define TORVANE_BENCH_BENCHCASES_H

#include <functional>
#include <string>
#include <vector>

#include "MandatedWork.h"

struct BenchCase {
    std::string name;               // "setParameter/plain"
    double target = 0;              // at most target x floor, switch file absent; 0: reported only
    double targetPresent = 1.1;     // the same with the switch file present
    std::string floorWhat;          // what the floor does beyond the recorded work
    int instructionRuns = 200;      // operations counted under callgrind
    std::function<void()> setUp;    // once, before the first run (untimed)
    std::function<void()> op;       // one operation
    std::function<void()> reset;    // untimed, after every operation (may be empty)
    // Work of the floor beside the recorded mandated work (may be empty):
    // the locks the operation is defined to take, the texts it reads and
    // writes, the parses, prints and file accesses of the XML and start-up
    // cases.
    std::function<void()> floorExtra;
    std::function<void()> floorReset;  // untimed, after every floor (may be empty)
    // The floor writes the operation's output itself (formatted as the
    // operation is defined to), so the recorded output is not replayed.
    bool floorPrints = false;

    bool ready = false;
    MandatedWork work;              // recorded from op at preparation

    // setUp, then records the mandated work of one op (once).
    void prepare();
    void floor();
    // The target for the switch file absent (state 0) or present (1).
    double targetFor(int state) const { return state == 1 ? targetPresent : target; }
};

// A case with a target (0: reported only), its operation, the number of
// operations counted under callgrind, and what its floor adds.
BenchCase makeCase(const std::string& name, double target, std::function<void()> op,
                   int instructionRuns = 200, const std::string& floorWhat = std::string());

std::vector<BenchCase>& benchCases();

// Registers a case; called at static initialisation by the *_bench.cpp files.
bool addBenchCase(const BenchCase& benchCase);

// The start of a program that runs the cases: enters the sandbox, lays the
// camera sample device down, and sends standard output (the library's and
// the floors') to /dev/null while std::cout keeps the original standard
// output for the reports. False, with a message on standard error, when the
// sandbox cannot be entered.
bool startCaseProgram();

#endif
