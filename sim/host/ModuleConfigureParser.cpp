// ModuleConfigureParser: reads the module configuration XML document
//   <moduleConfig>
//     <module id="3" hardwareModel="..." hardwareCode="...">
//       <parameters>text</parameters>
//       <detail>(max_scheme=4)(isInfrared=1)</detail>
//     </module>
//   </moduleConfig>
// A module applies when its hardwareModel and hardwareCode attributes are
// absent or equal the machine's; a missing child element gives an empty text.
// A name that does not hold a regular file cannot be parsed.
#include <tinyxml.h>

#include "RegularFileOpen.h"
#include "platform/ModuleConfigure.h"

namespace {

const char* const kRoot = "moduleConfig";
const char* const kModule = "module";

// A model attribute that is present must equal the machine's value.
bool appliesTo(const TiXmlElement& module, const std::string& hardwareModel,
               const std::string& hardwareCode) {
    const char* model = module.Attribute("hardwareModel");
    const char* code = module.Attribute("hardwareCode");
    return (model == NULL || hardwareModel == model) && (code == NULL || hardwareCode == code);
}

std::string childText(const TiXmlElement& module, const char* name) {
    const TiXmlElement* child = module.FirstChildElement(name);
    const char* text = child ? child->GetText() : NULL;
    return text ? text : "";
}

}  // namespace

// Nothing is appended unless the whole document is valid.
bool ModuleConfigureParser::parse(const std::string& file, const std::string& hardwareModel,
                                  const std::string& hardwareCode,
                                  std::vector<ModuleConfigure>& modules) {
    TiXmlDocument document;
    FILE* stream = hostsim::openRegularStream(file.c_str());
    if (stream == NULL) return false;
    bool loaded = document.LoadFile(stream);
    fclose(stream);
    if (!loaded) return false;
    const TiXmlElement* root = document.RootElement();
    if (root == NULL || root->ValueStr() != kRoot) return false;

    std::vector<ModuleConfigure> found;
    for (const TiXmlElement* module = root->FirstChildElement(kModule); module != NULL;
         module = module->NextSiblingElement(kModule)) {
        int id = 0;
        if (module->QueryIntAttribute("id", &id) == TIXML_WRONG_TYPE) return false;
        if (!appliesTo(*module, hardwareModel, hardwareCode)) continue;
        ModuleConfigure configure;
        configure.setModuleId(id);
        configure.setParameters(childText(*module, "parameters"));
        configure.setDetail(childText(*module, "detail"));
        found.push_back(configure);
    }
    modules.insert(modules.end(), found.begin(), found.end());
    return true;
}
