// The switch-file check counter's program: prepares every benchmark case as
// the measuring program does (its one recorded run of the operation with the
// checks counted by the interposed stat() of SwitchFileCount.cpp) and prints
// "<case name> <checks>" a line. torvane_bench reads these counts, so that
// the run it measures has nothing interposed.
#include <iostream>

#include "BenchCases.h"

int main() {
    if (!startCaseProgram()) return 1;
    for (BenchCase& c : benchCases()) c.prepare();
    for (const BenchCase& c : benchCases())
        if (c.target > 0) std::cout << c.name << ' ' << c.work.checks << '\n';
    std::cout.flush();
    return 0;
}
