// StyleMatrix: torvane style-matrix, the style document of every module
// variant that a device's diversity rules tell apart, side by side.
//
// The variants are every combination of the values that the rules test for
// each detail field, the device's own value included (DiversityFields.h);
// each is started afresh in a process and a sandbox of its own
// (VariantStart.h), and the matrix compares what each channel's
// getUIStyleFile returned: one row per tab and control, one column per
// variant, each cell present, absent or changed (the attributes that differ
// from the device's own variant), and which rules fired in each.
#ifndef TORVANE_TOOLS_FILES_STYLEMATRIX_H
#define TORVANE_TOOLS_FILES_STYLEMATRIX_H

#include <ostream>
#include <string>
#include <vector>

struct StyleMatrixOptions {
    std::string device = "camera";    // a sample device's name or a device folder
    std::string html;                 // write the matrix as one page to this file
    bool json = false;                // the data as JSON on out instead of the text table
    std::vector<std::string> only;    // "FIELD=V,..." each: the values of FIELD kept
    int jobs = 0;                     // processes at once; 0: one per core, at most 8
    std::string tool;                 // the torvane command the variants run ("": this one)
    bool progress = true;             // a progress line on err when it is a terminal
    // Print this variant's style (a column's name, "c5", or "FIELD=V,...",
    // the device's own value for each field not named) instead of the matrix.
    std::string print;
    int channel = 0;                  // the channel whose style --print prints (0: the first)
};

// The most combinations the matrix runs.
enum { STYLE_MATRIX_MAX_COMBINATIONS = 64 };

// Exit status: 0 the matrix is whole (or the variant's style printed); 1 a variant did not start (its column
// says why); 2 unusable input (one line on err naming it; nothing run or
// written).
int runStyleMatrix(const StyleMatrixOptions& options, std::ostream& out, std::ostream& err);

#endif
