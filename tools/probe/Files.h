// Files: the device-file half of torvane probe. Reads the device's
// files at their device paths the way start-up does: the machine
// information (its device type accepted by the style table), the module
// configuration and its detail text, the style and diversity documents of
// each camera (through style-check's rules), the factory set they give
// against the table's capacity and against the commands the ISP answers, the
// scheme files (scheme-dump's faults, then size and key order against the
// factory set) and the version file. Must run inside the sandbox, with the
// ISP reachable (the style adjustment asks it).
#ifndef TORVANE_TOOLS_PROBE_FILES_H
#define TORVANE_TOOLS_PROBE_FILES_H

#include <string>
#include <vector>

#include "probe/Isp.h"
#include "probe/Report.h"
#include "keyval/KeyVal.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/types.h"

class FilesProbe {
public:
    FilesProbe(ProbeReport& report, bool verbose) : m_report(report), m_verbose(verbose) {}

    // The machine information and the module configuration.
    void checkDevice();
    // The documents, factory set and scheme files of one camera.
    void checkCamera(int camera, const IspAnswers& answers);
    // The version file (once: every camera shares it).
    void checkVersionFile();

private:
    void checkFactory(int camera, const std::vector<KeyVal>& factory, const IspAnswers& answers);
    void checkSchemes(int camera, const std::vector<KeyVal>& factory);

    ProbeReport& m_report;
    bool m_verbose;
    bool m_machineRead = false;
    MachineInfo m_info;
    bool m_moduleRead = false;
    ModuleConfigure m_module;
    u32 m_schemes = 0;             // user schemes, as start-up counts them
    int m_schemeFiles = 0;         // scheme files found, over every camera
};

#endif
