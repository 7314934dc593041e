// The benchmark program: enters the sandbox, lays the camera sample device
// down, sends the library's standard output (and the floors') to /dev/null,
// and runs every case beside its floor with the debug switch file absent and
// present at level 1. At the end it prints the ratio of each case to its
// floor from the medians of the repetitions.
//
//   torvane_bench [Google Benchmark flags] [--torvane_table=FILE] [--torvane_checks=FILE]
//   torvane_bench --torvane_targets        (each case's targets, for scripts/bench)
//   torvane_bench --torvane_instructions   (under valgrind --tool=callgrind
//                                           --collect-atstart=no; see scripts/bench)
//
// The floors' switch-file checks come from torvane_bench_checks, which counts
// them with an interposed stat(); this program has nothing interposed. Without
// --torvane_checks=FILE (that program's output) it runs the program beside it.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#if TORVANE_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

#include "BenchCases.h"
#include "BenchDevice.h"
#include "MandatedWork.h"

namespace {

const char* const kStateNames[] = {"absent", "present"};

std::string runName(const BenchCase& c, int state, bool floor) {
    return c.name + "/" + kStateNames[state] + (floor ? "/floor" : "");
}

void runCase(benchmark::State& st, BenchCase* c, int state, bool floor) {
    c->prepare();
    bench::setSwitchFile(state == 1);
    if (floor) {
        for (auto _ : st) {
            c->floor();
            if (c->floorReset) {
                st.PauseTiming();
                c->floorReset();
                st.ResumeTiming();
            }
        }
    } else {
        for (auto _ : st) {
            c->op();
            if (c->reset) {
                st.PauseTiming();
                c->reset();
                st.ResumeTiming();
            }
        }
    }
    if (c->target > 0) {
        st.counters["checks"] = static_cast<double>(c->work.checks);
        st.counters["isp"] = static_cast<double>(c->work.ispCalls.size());
    }
}

// Console report plus the ratio table, from the medians of the repetitions
// (or the single run without repetitions). Times are CPU times per operation.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::string& tableFile) : m_strTableFile(tableFile) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            double us = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") m_median[name] = us;
            } else if (!m_single.count(name)) {
                m_single[name] = us;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostringstream table;
        table << "| Benchmark | switch file | CPU us/op | floor us/op | ratio | target | mandated work |\n"
              << "|---|---|---:|---:|---:|---|---|\n";
        for (const BenchCase& c : benchCases()) {
            for (int state = 0; state < 2; ++state) {
                double op = 0;
                if (!find(runName(c, state, false), op)) continue;
                table << "| " << c.name << " | " << kStateNames[state] << " | " << fixed(op) << " | ";
                double floor = 0;
                if (c.target > 0 && find(runName(c, state, true), floor) && floor > 0) {
                    double ratio = op / floor;
                    double target = c.targetFor(state);
                    table << fixed(floor) << " | " << fixed(ratio, 2) << " | <= " << target
                          << (ratio <= target ? " met" : " MISSED") << " | " << c.work.summary();
                    if (!c.floorWhat.empty()) table << " + " << c.floorWhat;
                    table << " |\n";
                } else {
                    table << "- | - | reported | - |\n";
                }
            }
        }
        GetOutputStream() << "\nRatios to the floor (medians, CPU time):\n" << table.str();
        if (!m_strTableFile.empty()) {
            std::ofstream out(m_strTableFile);
            out << table.str();
        }
    }

private:
    bool find(const std::string& name, double& us) const {
        std::map<std::string, double>::const_iterator it = m_median.find(name);
        if (it == m_median.end()) {
            it = m_single.find(name);
            if (it == m_single.end()) return false;
        }
        us = it->second;
        return true;
    }
    static std::string fixed(double value, int digits = 3) {
        char text[32];
        snprintf(text, sizeof(text), "%.*f", digits, value);
        return text;
    }

    std::string m_strTableFile;
    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
};

// Instruction counts: each case and floor runs instructionRuns times with
// callgrind collecting only inside the operations; one dump per run set,
// labelled "<name>/<state>[/floor] runs=<n>".
int countInstructions() {
#if TORVANE_HAVE_CALLGRIND
    // Every case is prepared before any is counted, so that what the
    // preparations keep on the heap lies below all the counted work alike.
    for (BenchCase& c : benchCases()) c.prepare();
    for (BenchCase& c : benchCases()) {
        for (int state = 0; state < 2; ++state) {
            bench::setSwitchFile(state == 1);
            for (int floor = 0; floor < (c.target > 0 ? 2 : 1); ++floor) {
                const std::function<void()>& reset = floor ? c.floorReset : c.reset;
                if (floor) c.floor();
                else c.op();
                if (reset) reset();
                for (int i = 0; i < c.instructionRuns; ++i) {
                    CALLGRIND_TOGGLE_COLLECT;
                    if (floor) c.floor();
                    else c.op();
                    CALLGRIND_TOGGLE_COLLECT;
                    if (reset) reset();
                }
                std::string label = runName(c, state, floor != 0) + " runs=" +
                                    std::to_string(c.instructionRuns);
                CALLGRIND_DUMP_STATS_AT(label.c_str());
            }
        }
    }
    return 0;
#else
    std::cerr << "built without valgrind/callgrind.h: no instruction counts\n";
    return 1;
#endif
}

// "<case>/<state> <target>" a line, for the instruction table of scripts/bench.
int printTargets() {
    for (const BenchCase& c : benchCases())
        for (int state = 0; state < 2 && c.target > 0; ++state)
            printf("%s/%s %g\n", c.name.c_str(), kStateNames[state], c.targetFor(state));
    return 0;
}

// The switch-file check counts, "<case name> <count>" a line: from the file
// given, or from a run of torvane_bench_checks beside this program.
bool readCheckCounts(const std::string& file, const char* self,
                     std::map<std::string, unsigned long>& counts) {
    FILE* in = NULL;
    std::string source = file;
    if (!file.empty()) {
        in = fopen(file.c_str(), "r");
    } else {
        std::string dir = self;
        size_t slash = dir.rfind('/');
        dir = slash == std::string::npos ? "." : dir.substr(0, slash);
        source = dir + "/torvane_bench_checks";
        in = popen(("'" + source + "'").c_str(), "r");
    }
    if (in == NULL) {
        perror(source.c_str());
        return false;
    }
    char name[256];
    unsigned long count = 0;
    while (fscanf(in, "%255s %lu", name, &count) == 2) counts[name] = count;
    int status = file.empty() ? pclose(in) : fclose(in);
    if (status != 0 || counts.empty()) {
        fprintf(stderr, "%s: no switch-file check counts\n", source.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tableFile;
    std::string checksFile;
    bool instructions = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (0 == strncmp(argv[i], "--torvane_table=", 16)) tableFile = argv[i] + 16;
        else if (0 == strncmp(argv[i], "--torvane_checks=", 17)) checksFile = argv[i] + 17;
        else if (0 == strcmp(argv[i], "--torvane_instructions")) instructions = true;
        else if (0 == strcmp(argv[i], "--torvane_targets")) return printTargets();
        else args.push_back(argv[i]);
    }
    int nArgs = static_cast<int>(args.size());

    // The switch-file checks are counted by a program of their own, before
    // the sandbox is entered (it enters its own).
    std::map<std::string, unsigned long> counts;
    if (!readCheckCounts(checksFile, argv[0], counts)) return 1;
    setSwitchFileCheckCounts(counts);

    if (!startCaseProgram()) return 1;

    if (instructions) return countInstructions();

    for (BenchCase& c : benchCases()) {
        for (int state = 0; state < 2; ++state) {
            for (int floor = 0; floor < (c.target > 0 ? 2 : 1); ++floor) {
                benchmark::RegisterBenchmark(runName(c, state, floor != 0).c_str(), runCase, &c,
                                             state, floor != 0)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    for (BenchCase& c : benchCases()) c.prepare();
    benchmark::Initialize(&nArgs, args.data());
    RatioReporter reporter(tableFile);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::cout.flush();
    return 0;
}
