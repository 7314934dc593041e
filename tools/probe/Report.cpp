// ProbeReport: text and JSON forms of the probe's results.
#include "probe/Report.h"

#include "common/JsonText.h"

namespace {

// Collects check results in the order they are added and renders them as text lines or as one JSON
// document. Both forms take their status words from one table and their totals from count, so they
// can't disagree. Nothing is printed until a write method is called.
const char* const kStatusWords[] = {"ok", "warn", "FAIL"};

// The enum's value is the index, so a new status needs its word at the same position or this reads
// past the table.
const char* word(ProbeStatus status) { return kStatusWords[static_cast<int>(status)]; }

}  // namespace

void ProbeReport::add(ProbeStatus status, int camera, const std::string& check, const std::string& message,
                      const std::vector<std::string>& details) {
    m_results.push_back({status, camera, check, message, details});
}

int ProbeReport::count(ProbeStatus status) const {
    int n = 0;
    for (const ProbeResult& result : m_results) n += result.status == status;
    return n;
}

// The word is padded to five characters, so "ok" and "FAIL" lines align. Camera 0 is left out
// here, while the JSON form writes it.
std::string ProbeReport::line(const ProbeResult& result) {
    std::string text = word(result.status);
    text.resize(5, ' ');
    if (result.camera > 0) text += "camera " + std::to_string(result.camera) + " ";
    text += result.check + ": " + result.message;
    for (const std::string& detail : result.details) text += "\n       " + detail;
    return text;
}

std::string ProbeReport::summary() const {
    return "probe: " + std::to_string(count(ProbeStatus::Ok)) + " ok, " + std::to_string(count(ProbeStatus::Warn)) +
           " warn, " + std::to_string(count(ProbeStatus::Fail)) + " FAIL";
}

void ProbeReport::writeText(std::ostream& out) const {
    for (const ProbeResult& result : m_results) out << line(result) << '\n';
    out << summary() << '\n';
}

// Quotes around values must come from jsonText, as none are added here. With no results the array
// stays empty but valid.
void ProbeReport::writeJson(std::ostream& out) const {
    out << "{\n  \"checks\": [";
    for (size_t i = 0; i < m_results.size(); ++i) {
        const ProbeResult& r = m_results[i];
        out << (i ? ",\n" : "\n") << "    {\"status\": " << jsonText(word(r.status)) << ", \"camera\": " << r.camera
            << ", \"check\": " << jsonText(r.check) << ", \"message\": " << jsonText(r.message) << ", \"details\": [";
        for (size_t d = 0; d < r.details.size(); ++d) out << (d ? ", " : "") << jsonText(r.details[d]);
        out << "]}";
    }
    out << "\n  ],\n  \"summary\": {\"ok\": " << count(ProbeStatus::Ok) << ", \"warn\": " << count(ProbeStatus::Warn)
        << ", \"fail\": " << count(ProbeStatus::Fail) << "}\n}\n";
}
