// torvane why --trace: each scheme switch of a camera's trace explained as
// the emulator's why explains the scheme due (the rule, the clock and the
// day/night state the pass read, the scheme due), with what the switch sent,
// from the controller as the retrace rebuilds it just before the switch.
#include <stdlib.h>

#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "camera/SchemeExplain.h"
#include "common/CommandRegistry.h"
#include "diag/TraceItem.h"
#include "retrace/Retrace.h"

namespace {

// A host call that chooses a scheme.
bool choosesScheme(const TraceRecord& r) { return !r.pass && (r.name == "setParamScheme" || r.name == "switch_to"); }

// The world the pass found: its clock and its day/night read.
SchemeWorld worldOf(const TraceRecord& r) {
    SchemeWorld world;
    for (const TraceItemLine& item : r.items) {
        traceitem::IspItem isp;
        if (item.tokens[0] == "clock") {
            world.hour = atoi(item.tokens[5].c_str());
            world.minute = atoi(item.tokens[6].c_str());
        } else if (item.tokens[0] == "isp" && traceitem::parseIsp(item.tokens, 1, isp) && isp.cmd == 153 &&
                   isp.opt == 1 && !isp.after.empty()) {
            world.dnState = isp.after[0];
        }
    }
    return world;
}

// What the switch sent: each ISP set as CMD=WORDS and each notification of
// the video module.
std::string sent(const TraceRecord& r) {
    std::string text;
    size_t count = 0;
    for (const TraceItemLine& item : r.items) {
        traceitem::IspItem isp;
        if (item.tokens[0] == "isp" && traceitem::parseIsp(item.tokens, 1, isp) && isp.opt == 0) {
            text += " " + std::to_string(isp.cmd) + "=" + traceitem::joinWords(isp.before);
            ++count;
        } else if (item.tokens[0] == "video") {
            text += " video:" + item.tokens[2] + "=" + item.tokens[3];
            ++count;
        }
    }
    return count ? std::to_string(count) + " sent:" + text : "nothing sent";
}

}  // namespace

void addWhyCommand(CLI::App& app) {
    static RetraceOptions options;
    CLI::App* sub = app.add_subcommand("why", "explain each scheme switch of a camera's trace");
    sub->add_option("--trace", options.file, "the trace (torvane-PID.trace from the camera's trace folder)")
        ->required();
    sub->add_option("--channel", options.channel, "only the controller of this channel")->check(CLI::PositiveNumber);
    sub->footer(
        "Retraces the trace as torvane retrace does and, before each switch of a scheme\n"
        "(a pass of the sensor thread with another scheme due, or the host's\n"
        "setParamScheme),\n"
        "says what the emulator's why says: the rule, the clock and day/night state the\n"
        "pass read, the scheme due; then what the switch sent. Exit status: 0, or 2 for\n"
        "a trace that cannot be used (file and line named; nothing started).");
    sub->callback([]() {
        std::string error;
        TraceFile trace;
        int status = startRetrace(options, trace, &error);
        if (status != 0) {
            std::cerr << "torvane why: " << error << "\n";
            throw CLI::RuntimeError(status);
        }
        std::ostringstream report, retrace;
        int switches = 0;
        runRetrace(options, trace, retrace, [&](const TraceRecord& r, ISensorController& c) {
            if (!r.pass && !choosesScheme(r)) return;
            SchemeExplanation e = explainScheme(c, worldOf(r));
            // A pass switches when a scheme other than the one in force is due.
            if (r.pass && !e.switchDue) return;
            ++switches;
            report << options.file << ":" << r.line << ": " << (r.pass ? "pass " : "call ") << r.number << " of c"
                   << r.controller << (r.pass ? "" : ": " + r.name) << "\n";
            std::istringstream facts(e.text());
            for (std::string line; std::getline(facts, line);) report << "  " << line << "\n";
            report << "  " << sent(r) << "\n";
        });
        std::cout << report.str() << switches << " scheme switches in " << options.file << "\n" << std::flush;
    });
}
