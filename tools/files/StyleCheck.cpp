// torvane style-check: reads the documents, the detail text and the ISP
// configuration (all before the sandbox, which hides /tmp), enters the
// filesystem sandbox, configures the ISP stand-in and reports what
// StyleCheckRules finds.
#include "files/StyleCheck.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <CLI/CLI.hpp>
#include <tinyxml.h>

#include "camera/Device.h"
#include "common/CommandRegistry.h"
#include "common/RegularFileRead.h"
#include "common/QuietConsole.h"
#include "files/StyleCheckRules.h"
#include "config/XmlDocument.h"
#include "config/sensor.h"
#include "ispsim.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "sandbox.h"

namespace {

enum { kExitErrors = 1, kExitInput = 2 };

// The ISP configuration of a sample device, below its folder.
const char kIspConfig[] = "/isp.conf";

// Failure of the input stage: one line for err, exit status 2.
struct InputError {
    // An empty file name inside the fault makes text() print the message alone, which suits faults
    // that belong to no single file.
    StyleInputFault fault;
};

InputError inputError(const std::string& file, const std::string& message, int line = 0) {
    return InputError{StyleInputFault{file, line, message}};
}

std::string readFile(const std::string& path) {
    std::string text, reason;
    if (!readRegularFile(path, text, &reason)) throw inputError(path, "cannot read: " + reason);
    return text;
}

// A file a parser of the host framework reads by its name: a name that is
// not a regular file (a FIFO would block the parser's open) is refused first.
void checkRegular(const std::string& path) {
    // A failing stat is let through on purpose: a missing file then fails in the parser, and the
    // caller reports it with its own message.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw inputError(path, std::string("cannot read: ") + kNotRegularFile);
}

// Text made of blanks alone gives an empty string; blanks between other characters stay.
std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// The source is used only to name the origin of the text in the message, so it may be an option
// such as --detail as well as a path.
void checkDetailSyntax(const std::string& detail, const std::string& source) {
    const std::string fault = detailSyntaxFault(detail);
    if (!fault.empty()) throw inputError(source, fault);
}

void checkXml(const std::string& path, const std::string& text, bool needsRoot) {
    StyleInputFault fault;
    if (xmlInputFault(path, text, needsRoot, fault)) throw InputError{fault};
}

// True for a folder or any other kind of file, and false whenever stat fails, whatever the reason.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The documents, detail text and ISP configuration a device's camera uses,
// for the parts the options leave open.
void fromDevice(const StyleCheckOptions& options, StyleInputs& inputs, std::string& isp) {
    // An empty folder means the device paths themselves: the constants begin with a slash, so
    // plain concatenation works both with and without a folder in front.
    const std::string& dir = options.device;
    if (!dir.empty() && !exists(dir)) throw inputError(dir, "no such device folder");
    MachineInfo info;
    const std::string infoPath = dir + kMachineInfoFile;
    checkRegular(infoPath);
    if (!SystemInfoParser::parseMachineInfo(infoPath, info)) throw inputError(infoPath, "cannot read machine information");
    const char* style = NULL;
    const char* diversity = NULL;
    // The device type from the machine information and the camera together choose the two
    // documents, so that file has to be parsed first, even when both documents are given as
    // options.
    if (!getStyleDocuments(options.camera, info.getDeviceType(), &style, &diversity))
        throw inputError(infoPath, "device type " + std::to_string(info.getDeviceType()) + " is not an accepted one");
    if (options.style.empty()) inputs.stylePath = dir + style;
    if (options.diversity.empty()) inputs.diversityPath = dir + diversity;
    // With a detail text from the options the module configuration is not opened at all, so a
    // missing or broken one does not matter then.
    if (!options.detailGiven && options.detailFile.empty()) {
        const std::string modulePath = dir + kModuleConfigFile;
        checkRegular(modulePath);
        std::vector<ModuleConfigure> modules;
        if (!ModuleConfigureParser::parse(modulePath, info.getHardwareModel(), info.getHardwareCode(), modules) ||
            modules.empty())
            throw inputError(modulePath, "no module configuration for " + info.getHardwareModel());
        inputs.detail = modules[0].getDetail();
    }
    // The ISP configuration is optional: without the file, isp keeps the value the caller gave it.
    if (options.isp.empty() && exists(dir + kIspConfig)) isp = dir + kIspConfig;
}

// Reads the two documents and checks them and the detail text (which came
// from detailSource).
void readDocuments(StyleInputs& inputs, const std::string& detailSource) {
    inputs.styleText = readFile(inputs.stylePath);
    inputs.diversityText = readFile(inputs.diversityPath);
    // The style must have a root element, while a diversity document that holds, say, only a
    // comment passes here and is left to the rules to report.
    checkXml(inputs.stylePath, inputs.styleText, true);
    checkXml(inputs.diversityPath, inputs.diversityText, false);
    checkDetailSyntax(inputs.detail, detailSource);
}

StyleInputs readInputs(const StyleCheckOptions& given, std::string& isp) {
    // --device names a device as every command's --device does.
    StyleCheckOptions options = given;
    // The lookup writes the folder it finds into the copy, so from here on options.device is a
    // path and no longer the name the user typed.
    std::string reason;
    if (!given.device.empty() && !emudevice::find(given.device, emudevice::executablePath(), options.device, &reason))
        throw inputError("", reason);
    if (options.camera < 1) throw inputError("--camera", "camera ids start at 1");
    if (options.detailGiven && !options.detailFile.empty())
        throw inputError("", "give --detail or --detail-file, not both");
    StyleInputs inputs;
    inputs.camera = options.camera;
    inputs.showWdr = !options.hideWdr;
    inputs.showBeaway = !options.hideBeaway;
    inputs.stylePath = options.style;
    inputs.diversityPath = options.diversity;
    isp = options.isp;
    // Tested by the flag and not by the text, so an empty --detail counts as given and overrides
    // the device's module configuration.
    if (options.detailGiven) inputs.detail = options.detail;
    // Trimmed because the syntax check allows nothing outside the groups: "(a=1)" followed by a
    // newline would be refused at character 6.
    if (!options.detailFile.empty()) inputs.detail = trim(readFile(options.detailFile));
    if (!options.device.empty()) fromDevice(options, inputs, isp);
    // Without a device all three parts must come from the options; with one, fromDevice has filled
    // whatever was open.
    if (inputs.stylePath.empty() || inputs.diversityPath.empty() ||
        (!options.detailGiven && options.detailFile.empty() && options.device.empty()))
        throw inputError("", "give --device, or --style, --diversity and --detail or --detail-file");

    // True only when a device was given, since the check above has thrown otherwise; the path
    // built from options.device is therefore a real one.
    const bool fromModule = !options.detailGiven && options.detailFile.empty();
    readDocuments(inputs, fromModule ? options.device + kModuleConfigFile
                          : options.detailFile.empty() ? "--detail" : options.detailFile);
    return inputs;
}

// "1 error", "2 errors"
std::string counted(int n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

// The header's extern declarations give these constants external linkage and let fromDevice use
// them above their definition, so they must stay outside the unnamed namespace.
const char kMachineInfoFile[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const char kModuleConfigFile[] = "/hd1/moduleConfig/moduleConfig.xml";

// Walks the text group by group, each starting right after the last one's closing parenthesis. For
// "(a=1)(b=2)" the first pass finds '=' at 2 and ')' at 4, and the second starts at 5. A name
// needs at least one character, so "(=1)" is refused, but "(a=)" passes. In the last group the
// search for another '(' yields npos, which is larger than any position. An empty text has no
// fault.
std::string detailSyntaxFault(const std::string& detail) {
    size_t at = 0;
    while (at < detail.size()) {
        size_t close = detail.find(')', at);
        size_t equals = detail.find('=', at);
        bool ok = detail[at] == '(' && close != std::string::npos && equals != std::string::npos &&
                  equals > at + 1 && equals < close && detail.find('(', at + 1) > close;
        if (!ok)
            return "malformed detail text \"" + detail + "\" at character " + std::to_string(at + 1) +
                   ": expected (name=value) groups such as (max_scheme=4)";
        at = close + 1;
    }
    return "";
}

std::string StyleInputFault::text() const {
    if (file.empty()) return message;
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

bool xmlInputFault(const std::string& path, const std::string& text, bool needsRoot, StyleInputFault& fault) {
    fault = StyleInputFault{path, 0, ""};
    // TinyXML recurses once per level: the library's limit is checked first.
    std::string padded = text;
    // The padding goes on a copy for the depth scan only; Parse below gets the text as it was
    // read.
    padded.append(XmlDocument::XML_TEXT_PADDING, '\0');
    const unsigned depth = XmlDocument::nestingDepth(padded.c_str(), TIXML_ENCODING_UTF8);
    TiXmlDocument doc;
    // The order of the branches matters: a document that is too deep never reaches Parse. The next
    // branch uses the comma operator to parse first and then test for an error, and the root is
    // looked up only in a document that parsed.
    if (depth > XML_NESTING_MAX) {
        fault.message = "nested " + std::to_string(depth) + " elements deep; the library refuses documents "
                        "nested deeper than " + std::to_string(XML_NESTING_MAX);
    } else if (doc.Parse(text.c_str(), 0, TIXML_ENCODING_UTF8), doc.Error()) {
        fault.line = doc.ErrorRow();
        fault.message = std::string("malformed XML: ") + doc.ErrorDesc();
    } else if (needsRoot && doc.RootElement() == NULL) {
        fault.message = "no root element";
    }
    // The message doubles as the result, so every fault branch has to set one. The fault's file is
    // filled in even when true is not returned.
    return !fault.message.empty();
}

std::string xmlFault(const std::string& path, const std::string& text, bool needsRoot) {
    StyleInputFault fault;
    return xmlInputFault(path, text, needsRoot, fault) ? fault.text() : "";
}

// Leaves all document and detail options empty so that fromDevice takes each part from the tree.
// The root is used as it stands, without the device lookup of readInputs, and the ISP path found
// on the way is dropped. On false, inputs may be partly filled.
bool readDeviceStyleInputs(const std::string& root, int camera, StyleInputs& inputs, StyleInputFault& fault) {
    StyleCheckOptions options;
    options.device = root;
    options.camera = camera;
    inputs = StyleInputs();
    inputs.camera = camera;
    try {
        std::string isp;
        fromDevice(options, inputs, isp);
        readDocuments(inputs, root + kModuleConfigFile);
    } catch (const InputError& e) {
        fault = e.fault;
        return false;
    }
    return true;
}

int runStyleCheck(const StyleCheckOptions& options, std::ostream& out, std::ostream& err) {
    StyleInputs inputs;
    try {
        std::string isp;
        inputs = readInputs(options, isp);
        // Clears settings left by an earlier run in the same process, so a check without an ISP
        // configuration does not depend on what ran before.
        ispsim::reset();
        std::string error;
        if (!isp.empty() && !ispsim::loadConfig(isp, &error)) throw inputError("", error);
        // An already active sandbox is kept rather than entered a second time.
        if (!sandbox::active() && !sandbox::enter(sandbox::Options(), &error)) throw inputError("", error);
    } catch (const InputError& e) {
        err << "torvane style-check: " << e.fault.text() << '\n';
        return kExitInput;
    }

    StyleResult result;
    {
        // The guard lives only for this block, so it is gone before the report is written to out.
        QuietConsole quiet(!options.verbose);
        result = checkStyle(inputs);
    }
    if (options.print) out << result.adjusted;

    // Each document's own counts, the style's first.
    int counts[2][3] = {{0, 0, 0}, {0, 0, 0}};
    for (const Finding& finding : result.findings) {
        out << formatFinding(finding) << '\n';
        // The column is the severity's number: error 0, warning 1, note 2. Two errors in the style
        // and one note in the diversity document give counts[0][0] = 2 and counts[1][2] = 1. If
        // both paths are the same, everything is counted in the first row.
        ++counts[finding.file == inputs.stylePath ? 0 : 1][static_cast<int>(finding.severity)];
    }
    const std::string* paths[2] = {&inputs.stylePath, &inputs.diversityPath};
    for (int f = 0; f < 2; ++f)
        out << *paths[f] << ": " << counted(counts[f][0], "error") << ", " << counted(counts[f][1], "warning") << ", "
            << counted(counts[f][2], "note") << '\n';
    // Only errors affect the status; warnings and notes leave it at 0.
    return counts[0][0] + counts[1][0] > 0 ? kExitErrors : 0;
}

void addStyleCheckCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand(
        "style-check", "check a style document, a diversity document, a detail text and an ISP configuration");
    sub->footer(
        "Runs the library's merge and dynamic adjustment for one camera and reports, one\n"
        "line each, <file>:<line>: <severity>: <message>:\n"
        "  errors (the library will misbehave or ignore part of the documents):\n"
        "    duplicate id, id that is not a key of the key table, value without id,\n"
        "    schedule keys 8001-8004 not at positions 1 to 4 of the factory order,\n"
        "    more elements with id and value than the 138 a restarted controller holds,\n"
        "    combo item without index under an id the ISP lists, operation other than\n"
        "    Modify, AddAfter, Delete, operation without tab_key or new tab, tab_key that\n"
        "    names no tab of the style, of an earlier rule or of another module's rule;\n"
        "  warnings (works, but likely not what was meant): id without value (except\n"
        "    type=\"button\" controls), combo item without index under an id the ISP does\n"
        "    not list, rule without condition or operation, operation on a tab that an\n"
        "    earlier operation removed (the merge passes over it), a second tab with\n"
        "    the key of another (rules change only the first), a condition found inside\n"
        "    a longer name of the detail text (num inside sensor_num: the library reads\n"
        "    that field's value), bytes that are not UTF-8;\n"
        "  notes: rule whose conditions name no field of the detail text (it serves\n"
        "    other modules).\n"
        "Element checks apply to the document as merged and adjusted for this module\n"
        "and to the new tabs of the rules that do not apply to it.\n"
        "Exit status: 0 no error, 1 errors, 2 missing, unreadable or malformed input.");
    // Static because CLI11 keeps references to these fields and fills them when the command line
    // is parsed, after this function has returned. The callback can also use it without capturing
    // it.
    static StyleCheckOptions options;
    sub->add_option("--device", options.device, std::string("sample device: ") + emudevice::kDeviceChoices);
    sub->add_option("--camera", options.camera, "camera id, 1-based (default 1; the ISP channel is one less)");
    sub->add_option("--style", options.style, "style document");
    sub->add_option("--diversity", options.diversity, "diversity document");
    CLI::Option* detail = sub->add_option("--detail", options.detail, "detail text, e.g. \"(max_scheme=4)(isInfrared=1)\"");
    sub->add_option("--detail-file", options.detailFile, "file holding the detail text");
    sub->add_option("--isp", options.isp, "ISP stand-in configuration (isp.conf)");
    sub->add_flag("--print", options.print, "print the merged and adjusted document");
    sub->add_flag("--no-wdr", options.hideWdr, "as on a module whose streams exclude WDR");
    sub->add_flag("--no-beaway", options.hideBeaway, "as on a module whose streams exclude beaway");
    sub->add_flag("--verbose", options.verbose, "show the library's console output");
    sub->callback([detail]() {
        // The option's count tells an empty --detail from one that was not given, which the string
        // alone cannot.
        options.detailGiven = detail->count() > 0;
        int status = runStyleCheck(options, std::cout, std::cerr);
        // The callback returns nothing, so a nonzero status leaves as CLI11's RuntimeError, which
        // carries it as the exit code.
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
