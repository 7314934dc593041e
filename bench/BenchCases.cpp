// The benchmark cases' registry and preparation, and the start of the
// programs that run them.
#include "BenchCases.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <iostream>

#include "BenchDevice.h"

// Keeps the registered cases in a function-local static, so a case can be added during static
// initialisation whichever file is initialised first. Preparing a case records the work its floor
// later replays. startCaseProgram has to run before that, as it provides the sandbox, the device
// and the redirected output.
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
        // Recording is a real run of op, so reset follows it; with target 0 nothing is recorded
        // and work stays empty.
        work = recordMandatedWork(name, op);
        if (floorPrints) work.output.clear();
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

bool startCaseProgram() {
    std::string error;
    if (!bench::enterSandbox(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    bench::installDevice("camera");
    // Text still buffered here would otherwise be flushed to /dev/null after the switch.
    fflush(stdout);
    int reportFd = dup(STDOUT_FILENO);
    int devNull = open("/dev/null", O_WRONLY);
    if (reportFd < 0 || devNull < 0) {
        perror("standard output");
        return false;
    }
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
    // Static because std::cout keeps using this buffer after the function returns.
    static __gnu_cxx::stdio_filebuf<char> reportBuf(reportFd, std::ios::out);
    std::cout.rdbuf(&reportBuf);
    return true;
}
