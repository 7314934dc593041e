// VariantStart: one module variant's fresh start-up, each in a process and
// a sandbox of its own, and many of them at once.
//
// A variant is the device folder with another detail text in its module
// configuration. Its process (torvane style-matrix --variant) enters a
// sandbox of its own, installs a fresh copy of the device there with that
// detail text, starts every channel as the emulator does, and writes for
// each channel the style document that its controller's getUIStyleFile
// returns and whether each rule of its diversity document fires. The
// device folder itself is never written.
#ifndef TORVANE_TOOLS_FILES_VARIANTSTART_H
#define TORVANE_TOOLS_FILES_VARIANTSTART_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "files/StyleCheckRules.h"

// What the lines of torvane style-matrix on standard error start with, a
// variant's own process's as well.
extern const char kStyleMatrixPrefix[];

struct VariantChannel {
    int channel = 0;                 // host channel
    int camera = 0;                  // camera id its controller runs as (ISP channel + 1)
    std::string diversity;           // device path of the diversity document the library read
    std::vector<RuleFiring> rules;   // that document's rules, in order
    std::string style;               // getUIStyleFile's answer
};

struct VariantOutcome {
    bool ok = false;
    std::string error;               // why not, when not ok
    std::vector<VariantChannel> channels;
};

// The variant's own process: the start-up above on device folder `folder`
// with detail text `detail`, written to out in the form readVariant reads.
// 0; 2 with one line on err when the device cannot be installed or started.
int runVariant(const std::string& folder, const std::string& detail, std::ostream& out, std::ostream& err);

// Parses what runVariant wrote. False when it is not that form.
bool readVariant(const std::string& text, VariantOutcome& outcome);

// Runs `tool style-matrix --device folder --variant <detail>` for each
// detail text, at most `jobs` processes at a time; progress(done, total)
// after each ends. Outcomes in the order of `details`.
std::vector<VariantOutcome> runVariants(const std::string& tool, const std::string& folder,
                                        const std::vector<std::string>& details, int jobs,
                                        const std::function<void(size_t, size_t)>& progress);

#endif
