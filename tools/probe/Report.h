// ProbeReport: the results of torvane probe, one per check: "ok", "warn" or
// "FAIL" with the reason, written as text lines or as one JSON document,
// with the summary and the exit status.
#ifndef TORVANE_TOOLS_PROBE_REPORT_H
#define TORVANE_TOOLS_PROBE_REPORT_H

#include <ostream>
#include <string>
#include <vector>

enum class ProbeStatus { Ok, Warn, Fail };

struct ProbeResult {
    ProbeStatus status;
    int camera;                          // 0: not about one camera
    std::string check;                   // "isp.range", "files.scheme", ...
    std::string message;
    std::vector<std::string> details;    // shown indented below the line
};

class ProbeReport {
public:
    void add(ProbeStatus status, int camera, const std::string& check, const std::string& message,
             const std::vector<std::string>& details = std::vector<std::string>());
    const std::vector<ProbeResult>& results() const { return m_results; }
    int count(ProbeStatus status) const;

    // "ok   camera 1 isp.list: ..." then the details, indented.
    static std::string line(const ProbeResult& result);
    void writeText(std::ostream& out) const;      // every line and the summary
    void writeJson(std::ostream& out) const;
    std::string summary() const;                  // "probe: 30 ok, 1 warn, 0 FAIL"

private:
    std::vector<ProbeResult> m_results;
};

#endif
