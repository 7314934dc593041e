// Files: the device's files checked as start-up reads them, with
// style-check's and scheme-dump's own checks where they apply.
#include "probe/Files.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/KeyNames.h"
#include "common/QuietConsole.h"
#include "files/SchemeDump.h"
#include "files/StyleCheck.h"
#include "files/StyleCheckRules.h"
#include "config/FactoryDefaults.h"
#include "config/sensor.h"
#include "storage/SensorFile.h"

namespace {

const size_t kSchemeFileNameMax = 128;

// The whole file; false with the reason in *error.
bool readText(const std::string& path, std::string& text, std::string* error) {
    // Read into a local string first, so text keeps its old value when the read fails.
    std::string bytes;
    if (!readSchemeBytes(path, bytes)) {
        *error = path + ": cannot read: " + strerror(errno);
        return false;
    }
    text = bytes;
    return true;
}

// For messages: a key the table does not know prints as its bare number.
std::string keyText(u32 key) {
    const KeyInfo* info = findKey(key);
    return std::to_string(key) + (info ? " (" + info->name + ")" : "");
}

}  // namespace

// The module is looked up by the hardware model and code, so the machine information is read
// first. Each fault in the module configuration ends the method with one report line, as the later
// steps need the result of the earlier ones. checkCamera works from the m_info, m_module,
// m_schemes and read flags left here, so this has to run before it.
void FilesProbe::checkDevice() {
    // The file is tested for reading before the parser gets it. The flag is true when both
    // succeed, and checkCamera refuses to work without it.
    m_machineRead = access(kMachineInfoFile, R_OK) == 0 && SystemInfoParser::parseMachineInfo(kMachineInfoFile, m_info);
    if (!m_machineRead) {
        m_report.add(ProbeStatus::Fail, 0, "files.machine",
                     std::string(kMachineInfoFile) + ": missing or not a machine information file: start-up "
                     "cannot tell the device type");
    } else {
        const char* style = NULL;
        const char* diversity = NULL;
        const std::string what = "device type " + std::to_string(m_info.getDeviceType()) + ", hardware model \"" +
                                 m_info.getHardwareModel() + "\"";
        // Asked for camera 1 just to learn whether the device type is accepted; checkCamera asks
        // again for the camera it checks. The refusal message prints style, so the call has to set
        // it in that case too.
        if (getStyleDocuments(1, m_info.getDeviceType(), &style, &diversity))
            m_report.add(ProbeStatus::Ok, 0, "files.machine", what);
        else
            m_report.add(ProbeStatus::Fail, 0, "files.machine",
                         what + ": the type is not accepted by the style table (start-up asserts and reads " + style +
                             ")");
    }

    std::vector<ModuleConfigure> modules;
    std::string text, error;
    if (!readText(kModuleConfigFile, text, &error)) {
        m_report.add(ProbeStatus::Fail, 0, "files.module", error);
        return;
    }
    // Tested before ModuleConfigureParser opens the same file, so a malformed one is reported by
    // its XML fault and does not reach the parser.
    const std::string xml = xmlFault(kModuleConfigFile, text, true);
    if (!xml.empty()) {
        m_report.add(ProbeStatus::Fail, 0, "files.module", xml);
        return;
    }
    ModuleConfigureParser::parse(kModuleConfigFile, m_info.getHardwareModel(), m_info.getHardwareCode(), modules);
    if (modules.empty()) {
        m_report.add(ProbeStatus::Fail, 0, "files.module",
                     std::string(kModuleConfigFile) + ": no module for hardware model \"" + m_info.getHardwareModel() +
                         "\", code \"" + m_info.getHardwareCode() + "\"");
        return;
    }
    m_module = modules[0];
    m_moduleRead = true;
    const std::string detail = m_module.getDetail();
    const std::string fault = detailSyntaxFault(detail);
    if (!fault.empty()) {
        m_report.add(ProbeStatus::Fail, 0, "files.module", std::string(kModuleConfigFile) + ": " + fault);
        return;
    }
    // The scheme count as start-up takes it from the detail text.
    SysConfig config;
    {
        QuietConsole quiet(!m_verbose);
        // The library does the counting, so the number follows its own reading of the detail text.
        // nSchemeSum is copied out before uinitSysConf gives the configuration back.
        initSysConf(1, m_module, &config);
    }
    m_schemes = config.nSchemeSum;
    uinitSysConf(&config);
    const std::string module = "module " + std::to_string(m_module.getModuleId()) + ", detail \"" + detail + "\"";
    if (m_schemes == 0)
        m_report.add(ProbeStatus::Warn, 0, "files.module", module + ": no user scheme");
    else
        m_report.add(ProbeStatus::Ok, 0, "files.module", module + ": " + std::to_string(m_schemes) + " schemes");
}

// Both documents must be readable and well formed before style-check runs. Its factory set then
// feeds checkFactory and checkSchemes, so an early return also leaves this camera without lines on
// factory set, keys and schemes. answers must come from the ISP probe of the same camera, as its
// commands are compared with that camera's set.
void FilesProbe::checkCamera(int camera, const IspAnswers& answers) {
    if (!m_machineRead || !m_moduleRead) {
        m_report.add(ProbeStatus::Fail, camera, "files.style",
                     "not checked: the machine information or the module configuration cannot be used");
        return;
    }
    const char* stylePath = NULL;
    const char* diversityPath = NULL;
    getStyleDocuments(camera, m_info.getDeviceType(), &stylePath, &diversityPath);
    StyleInputs inputs;
    inputs.camera = camera;
    inputs.stylePath = stylePath;
    inputs.diversityPath = diversityPath;
    inputs.detail = m_module.getDetail();
    std::string error;
    if (!readText(stylePath, inputs.styleText, &error) || !readText(diversityPath, inputs.diversityText, &error)) {
        m_report.add(ProbeStatus::Fail, camera, "files.style", error);
        return;
    }
    std::string fault = xmlFault(inputs.stylePath, inputs.styleText, true);
    if (fault.empty()) fault = xmlFault(inputs.diversityPath, inputs.diversityText, false);
    if (!fault.empty()) {
        m_report.add(ProbeStatus::Fail, camera, "files.style", fault);
        return;
    }
    StyleResult result;
    {
        QuietConsole quiet(!m_verbose);
        result = checkStyle(inputs);
    }
    int notes = 0, problems = 0;
    for (const Finding& finding : result.findings) {
        // Notes are counted for the closing line but are no problem: a camera with notes alone
        // still gets its Ok.
        if (finding.severity == Severity::Note) {
            ++notes;
            continue;
        }
        ++problems;
        m_report.add(finding.severity == Severity::Error ? ProbeStatus::Fail : ProbeStatus::Warn, camera,
                     "files.style", formatFinding(finding));
    }
    if (problems == 0)
        m_report.add(ProbeStatus::Ok, camera, "files.style",
                     std::string(stylePath) + " with " + diversityPath + ": no error or warning (" +
                         std::to_string(notes) + " rules serve other modules)");
    checkFactory(camera, result.factory, answers);
    checkSchemes(camera, result.factory);
}

// The capacity is inclusive: a set of exactly that many keys passes, one key more fails. The key
// check that follows runs either way, so a set that is too large still has its commands looked at.
void FilesProbe::checkFactory(int camera, const std::vector<KeyVal>& factory, const IspAnswers& answers) {
    const size_t capacity = FCT_KEYVAL_CAPACITY_DEFAULT;
    m_report.add(factory.size() <= capacity ? ProbeStatus::Ok : ProbeStatus::Fail, camera, "files.factory",
                 std::to_string(factory.size()) + " keys in the factory set, a restarted controller holds " +
                     std::to_string(capacity));
    bool clean = true;
    for (const KeyVal& entry : factory) {
        const KeyInfo* key = findKey(entry.key);
        if (key == NULL) continue;     // style-check's finding names it
        // A command is held against the set if checkGets asked it and got no usable answer. One
        // that is not in asked, such as a one-shot action or a row whose handler the probe does
        // not use, is passed over, since nothing is known about its GET.
        if (!answers.asked.count(key->ia_cmd) || answers.answered.count(key->ia_cmd)) continue;
        clean = false;
        m_report.add(ProbeStatus::Fail, camera, "files.keys",
                     "key " + keyText(entry.key) + " of the factory set: its command " + std::to_string(key->ia_cmd) +
                         " does not answer a GET");
    }
    if (clean)
        m_report.add(ProbeStatus::Ok, camera, "files.keys",
                     "every key of the factory set is in the key table, its command answers");
}

// Records are compared with the factory set by position, not looked up by key, so a file with the
// right keys in another order is a fault. The number of files to look for is the scheme count
// checkDevice took from the detail text; with none, the loop does nothing.
void FilesProbe::checkSchemes(int camera, const std::vector<KeyVal>& factory) {
    const u32 schemes = m_schemes;
    int present = 0;
    bool clean = true;
    for (u32 s = 0; s < schemes; ++s) {
        char name[kSchemeFileNameMax];
        formatSchemeFile(camera, static_cast<int>(s), name, sizeof(name));
        // A missing file is no fault, since start-up creates it; the closing line says so when
        // some are absent.
        if (access(name, F_OK) != 0) continue;
        ++present;
        std::string bytes;
        if (!readSchemeBytes(name, bytes)) {
            clean = false;
            m_report.add(ProbeStatus::Fail, camera, "files.scheme", std::string(name) + ": cannot read: " + strerror(errno));
            continue;
        }
        const SchemeRecords scheme = decodeScheme(bytes);
        std::vector<std::string> faults = schemeFaults(scheme);
        if (scheme.records.size() != factory.size())
            faults.push_back(std::to_string(scheme.records.size()) + " records, the factory set has " +
                             std::to_string(factory.size()) + " (start-up reads " + std::to_string(factory.size()) +
                             " records from it)");
        const size_t common = std::min(scheme.records.size(), factory.size());
        for (size_t i = 0; i < common; ++i) {
            // One line per file is enough, because one displaced key usually shifts others. With
            // factory keys 5, 7, 9 and a file holding 5, 9, 7, record 1 is reported and record 2
            // is not.
            if (scheme.records[i].key == factory[i].key) continue;
            faults.push_back("record " + std::to_string(i) + " holds key " + keyText(scheme.records[i].key) +
                             ", the factory set has " + keyText(factory[i].key) + " there: keys out of the factory order");
            break;
        }
        for (const std::string& fault : faults)
            m_report.add(ProbeStatus::Fail, camera, "files.scheme", std::string(name) + ": " + fault);
        if (!faults.empty()) clean = false;
    }
    // Summed over the cameras for checkVersionFile, so every checkCamera has to come before it.
    m_schemeFiles += present;
    if (clean)
        m_report.add(ProbeStatus::Ok, camera, "files.scheme",
                     std::to_string(present) + " of " + std::to_string(schemes) + " scheme files present and in the "
                     "factory order" + (present < static_cast<int>(schemes) ? "; start-up creates the others" : ""));
}

// A missing version file weighs differently by what start-up would then remove: with scheme files
// found on some camera it is a warning, as those settings would go; with none there is nothing to
// lose and it is Ok. A version that differs is a warning either way.
void FilesProbe::checkVersionFile() {
    u32 version = 0;
    const u32 expected = SENSOR_PARAM_VERSION;
    if (getVersion(&version) != 0)
        m_report.add(m_schemeFiles > 0 ? ProbeStatus::Warn : ProbeStatus::Ok, 0, "files.version",
                     std::string("no version file") +
                         (m_schemeFiles > 0 ? ": start-up removes every scheme file and writes version "
                                            : ": start-up writes version ") + std::to_string(expected));
    else if (version != expected)
        m_report.add(ProbeStatus::Warn, 0, "files.version",
                     "version " + std::to_string(version) + ", this library's is " + std::to_string(expected) +
                         ": start-up removes every scheme file (the user's settings are lost)");
    else
        m_report.add(ProbeStatus::Ok, 0, "files.version", "version " + std::to_string(version));
}
