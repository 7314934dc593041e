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
    double target = 0;              // at most target x floor; 0: reported only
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

    bool ready = false;
    MandatedWork work;              // recorded from op at preparation

    // setUp, then records the mandated work of one op (once).
    void prepare();
    void floor();
};

// A case with a target (0: reported only), its operation, the number of
// operations counted under callgrind, and what its floor adds.
BenchCase makeCase(const std::string& name, double target, std::function<void()> op,
                   int instructionRuns = 200, const std::string& floorWhat = std::string());

std::vector<BenchCase>& benchCases();

// Registers a case; called at static initialisation by the *_bench.cpp files.
bool addBenchCase(const BenchCase& benchCase);

#endif
