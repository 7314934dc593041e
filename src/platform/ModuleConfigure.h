// ModuleConfigure: one module's configuration as the host parsed it (id,
// parameter text, detail text), and the parser of the module configuration
// document.
#ifndef TORVANE_PLATFORM_MODULECONFIGURE_H
#define TORVANE_PLATFORM_MODULECONFIGURE_H

#include <string>
#include <vector>

class ModuleConfigure {
public:
    ModuleConfigure() : m_nModuleId(0) {}
    int getModuleId() const { return m_nModuleId; }
    const std::string& getParameters() const { return m_strParameters; }
    const std::string& getDetail() const { return m_strDetail; }
    void setModuleId(int id) { m_nModuleId = id; }
    void setParameters(const std::string& text) { m_strParameters = text; }
    void setDetail(const std::string& text) { m_strDetail = text; }

private:
    int m_nModuleId;
    std::string m_strParameters;
    std::string m_strDetail;
};

class ModuleConfigureParser {
public:
    // Reads the modules of the document that apply to the hardware model and
    // code (a module without model attributes applies to every machine) and
    // appends them to modules. True when the document was read.
    static bool parse(const std::string& file, const std::string& hardwareModel,
                      const std::string& hardwareCode, std::vector<ModuleConfigure>& modules);
};

#endif
