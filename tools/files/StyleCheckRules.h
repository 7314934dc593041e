// StyleCheckRules: what torvane style-check finds in a style document and a
// diversity document for one module. The library does the work (mergeStyle,
// getDnaStyle, getFctData, getDetailFieldToStr, checked against the ISP
// stand-in as configured); the checks look at what it produced.
//
// To report findings at the line of the document that caused them, every
// element of the style and every element of the diversity document's new
// tabs carries an origin attribute through the merge and the adjustment,
// which neither of them reads.
#ifndef TORVANE_TOOLS_FILES_STYLECHECKRULES_H
#define TORVANE_TOOLS_FILES_STYLECHECKRULES_H

#include <string>
#include <vector>

#include "keyval/KeyVal.h"

enum class Severity { Error, Warning, Note };

struct Finding {
    std::string file;
    int line;
    Severity severity;
    std::string message;
};

// "error", "warning" or "note"
const char* severityName(Severity severity);
// "<file>:<line>: error: <message>"
std::string formatFinding(const Finding& finding);

struct StyleInputs {
    std::string stylePath, styleText;          // both parsed well (checked by the caller)
    std::string diversityPath, diversityText;
    std::string detail;                        // the module's detail text
    int camera = 1;                            // camera id; the ISP channel is one less
    bool showWdr = true;                       // WDR offered (the controller's start-up value)
    bool showBeaway = true;                    // beaway offered (the library's start-up value)
};

struct StyleResult {
    std::vector<Finding> findings;             // by file, then line
    std::string adjusted;                      // merged and adjusted, as the library makes it
    std::vector<KeyVal> factory;               // the factory set the library derives from it, uncut
};

// A warning at the first line of `text` (the document at `path`) that holds
// bytes that are not UTF-8, naming the byte and its column; false when the
// text is UTF-8 throughout.
bool nonUtf8Finding(const std::string& path, const std::string& text, Finding& finding);

// Runs the merge and the adjustment. Must run inside the filesystem sandbox
// (the merge writes its scratch file), with the ISP stand-in configured.
StyleResult checkStyle(const StyleInputs& inputs);

// A rule of a diversity document and whether it fires for a detail text.
struct RuleFiring {
    std::string name;   // the rule's element name
    int line;           // its line in the document
    bool fires;         // one of its conditions holds: the merge applies its operations
};

// The rules of diversityText in document order, each told whether the
// library's merge applies it for a module with detail text `detail` (the
// probe style-check uses). Must run inside the filesystem sandbox.
std::vector<RuleFiring> firedRules(const std::string& diversityText, const std::string& detail);

#endif
