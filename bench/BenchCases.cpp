// The benchmark cases' registry and preparation.
#include "BenchCases.h"

// Keeps the one list of cases in a function-local static, so registrations made during static
// initialisation find it built whatever order the files run in.
std::vector<BenchCase>& benchCases() {
    static std::vector<BenchCase> cases;
    return cases;
}

bool addBenchCase(const BenchCase& benchCase) {
    benchCases().push_back(benchCase);
    return true;
}

void BenchCase::prepare() {
    if (ready) return;
    if (setUp) setUp();
    if (target > 0) {
        // Recording runs op for real, so setUp must come before it and reset must follow before
        // the first measured run.
        work = recordMandatedWork(op);
        if (reset) reset();
    }
    ready = true;
}

void BenchCase::floor() {
    work.replay();
    if (floorExtra) floorExtra();
}

BenchCase makeCase(const std::string& name, double target, std::function<void()> op,
                   int instructionRuns, const std::string& floorWhat) {
    BenchCase c;
    c.name = name;
    c.target = target;
    c.op = op;
    c.instructionRuns = instructionRuns;
    c.floorWhat = floorWhat;
    return c;
}
