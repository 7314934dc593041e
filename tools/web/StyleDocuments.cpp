// StyleDocuments: reading the files start-up reads, style-check's rules on
// them, and the place of each finding on the page.
#include "web/StyleDocuments.h"

#include <functional>

#include <tinyxml.h>

#include "common/QuietConsole.h"
#include "common/RegularFileRead.h"
#include "files/StyleCheck.h"

namespace {

void addFile(StyleDocuments& documents, const std::string& path) {
    if (path.empty()) return;
    for (const std::string& known : documents.files)
        if (known == path) return;
    documents.files.push_back(path);
}

const char* attribute(const TiXmlElement* e, const char* name) {
    const char* value = e ? e->Attribute(name) : NULL;
    return value ? value : "";
}

// The element that starts at `line`, with its ancestors (outermost first).
bool elementAt(const TiXmlElement* root, int line, std::vector<const TiXmlElement*>& path) {
    std::function<bool(const TiXmlElement*)> walk = [&](const TiXmlElement* e) {
        path.push_back(e);
        if (e->Row() == line) return true;
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement())
            if (walk(c)) return true;
        path.pop_back();
        return false;
    };
    for (const TiXmlElement* top = root; top; top = top->NextSiblingElement())
        if (walk(top)) return true;
    return false;
}

// The innermost element of path from `from` on that has an id.
std::string controlOf(const std::vector<const TiXmlElement*>& path, size_t from) {
    for (size_t i = path.size(); i-- > from;)
        if (path[i]->Attribute("id")) return path[i]->Attribute("id");
    return "";
}

// The tab and control of a finding of the style document (root, tabs below
// it) or of the diversity document (rules, their operations, the new tabs).
void place(WebFinding& finding, const std::string& text, bool style) {
    if (finding.finding.line <= 0) return;
    TiXmlDocument doc;
    doc.Parse(text.c_str(), 0, TIXML_ENCODING_UTF8);
    std::vector<const TiXmlElement*> path;
    if (doc.Error() || !elementAt(doc.RootElement(), finding.finding.line, path)) return;
    if (style) {
        if (path.size() >= 2) finding.tab = attribute(path[1], "key");
        finding.key = controlOf(path, 0);
    } else if (path.size() == 2) {
        finding.tab = attribute(path[1], "tab_key");
    } else if (path.size() > 2) {
        finding.tab = attribute(path[2], "key");
        finding.key = controlOf(path, 2);
    }
}

}  // namespace

bool StyleDocuments::usable() const {
    if (!readable) return false;
    for (const WebFinding& f : findings)
        if (f.finding.severity == Severity::Error) return false;
    return true;
}

StyleDocuments readStyleDocuments(const std::string& root, const std::vector<StyleChannel>& channels) {
    StyleDocuments documents;
    documents.channels = channels;
    addFile(documents, root + kMachineInfoFile);
    addFile(documents, root + kModuleConfigFile);
    documents.readable = true;
    for (const StyleChannel& channel : channels) {
        StyleInputs inputs;
        StyleInputFault fault;
        bool ok = readDeviceStyleInputs(root, channel.camera, inputs, fault);
        addFile(documents, inputs.stylePath);
        addFile(documents, inputs.diversityPath);
        documents.inputs.push_back(inputs);
        if (ok || !documents.readable) continue;
        documents.readable = false;
        WebFinding finding;   // it keeps every channel from starting: channel 0
        finding.finding = Finding{fault.file, fault.line, Severity::Error, fault.message};
        documents.findings.push_back(finding);
    }
    if (!documents.readable) documents.inputs.clear();
    for (const std::string& path : documents.files) {
        std::string text;
        documents.contents += path + '\n' + (readRegularFile(path, text, NULL) ? text : std::string("(unreadable)")) + '\0';
    }
    return documents;
}

void checkStyleDocuments(StyleDocuments& documents) {
    if (!documents.readable) return;
    documents.findings.clear();
    // The library's traces of the rules' merges stay out of the command's
    // lines, as they stay out of style-check's report.
    QuietConsole quiet(true);
    for (size_t i = 0; i < documents.inputs.size(); ++i) {
        const StyleInputs& inputs = documents.inputs[i];
        for (const Finding& f : checkStyle(inputs).findings) {
            WebFinding finding;
            finding.channel = documents.channels[i].id;
            finding.finding = f;
            const bool style = f.file == inputs.stylePath;
            place(finding, style ? inputs.styleText : inputs.diversityText, style);
            documents.findings.push_back(finding);
        }
    }
}
