// StyleCheck: torvane style-check, the check of a style document, a diversity
// document, a detail text and an ISP configuration as one module would use
// them (see StyleCheckRules.h for the findings).
#ifndef TORVANE_TOOLS_FILES_STYLECHECK_H
#define TORVANE_TOOLS_FILES_STYLECHECK_H

#include <ostream>
#include <string>

#include "files/StyleCheckRules.h"

struct StyleCheckOptions {
    // A sample device (its name or its folder, as emudevice::find takes
    // them; readInputs looks it up): the documents its camera reads,
    // the detail text of its module configuration and its isp.conf. The
    // options below replace the parts they name.
    std::string device;
    int camera = 1;
    std::string style;
    std::string diversity;
    std::string detail;
    bool detailGiven = false;    // detail holds a text given on the command line
    std::string detailFile;
    std::string isp;
    bool print = false;          // show the merged and adjusted document
    bool hideWdr = false;        // as on a module whose streams exclude WDR
    bool hideBeaway = false;     // as on a module whose streams exclude beaway
    bool verbose = false;        // let the library's console output through
};

// Exit status: 0 no error (warnings and notes allowed), 1 errors found,
// 2 missing, unreadable or malformed input (one line on err naming it).
int runStyleCheck(const StyleCheckOptions& options, std::ostream& out, std::ostream& err);

// The device's machine information and module configuration (device paths;
// below a sample device's folder there).
extern const char kMachineInfoFile[];
extern const char kModuleConfigFile[];

// A fault of style-check's input: the file (or option) at fault, its line
// (0: the file as a whole) and what is wrong.
struct StyleInputFault {
    std::string file;
    int line = 0;
    std::string message;
    // "<file>:<line>: <message>", "<file>: <message>", or the message alone.
    std::string text() const;
};

// The input checks style-check makes before it runs the rules; each returns
// the reason for the fault, or an empty text when there is none.
// A detail text is a run of "(name=value)" groups.
std::string detailSyntaxFault(const std::string& detail);
// The document is nested no deeper than the library accepts, parses, and
// has a root element when needsRoot is set; the reason starts with "<path>".
std::string xmlFault(const std::string& path, const std::string& text, bool needsRoot);
// The same check, true with the fault at its line in `fault` when there is one.
bool xmlInputFault(const std::string& path, const std::string& text, bool needsRoot, StyleInputFault& fault);

// What style-check reads for camera `camera` of the device tree below `root`
// ("": the device paths themselves, inside the sandbox), as --device does:
// the documents that start-up chooses for it, read and checked, and its
// module's detail text. False with the fault in `fault` when one of them
// (or the machine information or module configuration) is missing,
// unreadable or malformed.
bool readDeviceStyleInputs(const std::string& root, int camera, StyleInputs& inputs, StyleInputFault& fault);

#endif
