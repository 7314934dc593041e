// Configuration loading: the system configuration record of a controller,
// filled at start-up and released at shut-down.
#include "config/sensor.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "config/StyleMerge.h"
#include "config/ThermalChannel.h"
#include "diag/SensorDebug.h"
#include "diag/Trace.h"
#include "platform/DeviceType.h"
#include "platform/MachineInfo.h"
#include "storage/SensorFile.h"

// The machine information file, which start-up's configuration and the
// controller read through the host's parser. A macro, so that the report of
// a failed parse names the file: SNS_ASSERT_EXPANDED expands the macros of
// its condition before SNS_ASSERT quotes it.
#define MACHINE_INFO_FILE "/mnt/mtd/code/factory_setting/machineinfo.ini"
#define SNS_ASSERT_EXPANDED(cond) SNS_ASSERT(cond)

namespace {

const char kReserved[] = "xxx";
const char kMaxSchemeField[] = "max_scheme";
const u32 kDefaultSchemeSum = 4;
// More user schemes than this is a broken detail text, not a camera: the
// scheme cache holds one row per scheme and the count must not wrap.
const u32 kMaxSchemeSum = 64;

enum StyleFamily { FAMILY_COMMON, FAMILY_DOME, FAMILY_THERMAL };

struct StyleDocuments {
    const char* szStyle;
    const char* szDiversity;
};

// Indexed by StyleFamily.
const StyleDocuments kFamilyDocuments[] = {
    {"/hd1/moduleConfig/sensorConfig/style/Style.xml",
     "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity.xml"},
    {"/hd1/moduleConfig/sensorConfig/style/Style_dome.xml",
     "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_dome.xml"},
    {"/hd1/moduleConfig/sensorConfig/style/Style_Thermal.xml",
     "/hd1/moduleConfig/sensorConfig/styleDiversity/StyleDiversity_Thermal.xml"},
};

// The accepted device types, the family of their documents, and whether
// their camera 2 is a thermal sensor with documents of its own.
struct DeviceFamily {
    int nDeviceType;
    StyleFamily family;
    bool bThermalCamera2;
};

const DeviceFamily kDeviceFamilies[] = {
    {DeviceType::IPCAMERA, FAMILY_COMMON, false},
    {DeviceType::FACE_DETECT, FAMILY_COMMON, false},
    {DeviceType::VEHICLE_DETECT, FAMILY_COMMON, false},
    {DeviceType::AIMULTI_OBJECT_DETECT, FAMILY_COMMON, false},
    {DeviceType::IPDOME, FAMILY_DOME, false},
    {DeviceType::LPR, FAMILY_COMMON, false},
    {DeviceType::IPP, FAMILY_COMMON, false},
    {DeviceType::HUMAN_TEMPERATURE, FAMILY_COMMON, true},
    {DeviceType::THERMAL_DEVICE, FAMILY_COMMON, true},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DEVICE, FAMILY_COMMON, true},
    {DeviceType::FISHEYE, FAMILY_COMMON, false},
    {DeviceType::DOMECORE, FAMILY_DOME, false},
    {DeviceType::THERMAL_DOUBLE_SENSOR_DOME_DEVICE, FAMILY_DOME, true},
    {DeviceType::DOMECORE_THERMAL_DEVICE, FAMILY_DOME, false},
};

const DeviceFamily* findDeviceFamily(int nDeviceType) {
    for (size_t i = 0; i < sizeof(kDeviceFamilies) / sizeof(kDeviceFamilies[0]); ++i) {
        if (kDeviceFamilies[i].nDeviceType == nDeviceType) return &kDeviceFamilies[i];
    }
    return NULL;
}

// Copies text into a fixed buffer, cut to fit and always terminated; false
// when it was cut.
bool copyText(char* buffer, size_t size, const std::string& text) {
    size_t len = text.size() < size ? text.size() : size - 1;
    memcpy(buffer, text.data(), len);
    buffer[len] = '\0';
    return len == text.size();
}

// One text field of the module configuration and the host's text for it.
struct ModuleText {
    const char* name;
    char* buffer;
    size_t size;
    const std::string& text;
};

// The whole document as a terminated heap text, read into a zeroed buffer one
// byte longer than the length found once; the read is bounded by that
// length, so a file that grows meanwhile (an update writing it) is cut to
// the buffer, never read past it. *loaded tells whether the read succeeded;
// the text is empty when the file cannot be read at all.
char* loadFileText(const std::string& strFileName, bool* loaded) {
    INT64 nLen = getFileLen(strFileName.c_str());
    if (nLen < 0) nLen = 0;
    char* text = static_cast<char*>(calloc(static_cast<size_t>(nLen) + 1, 1));
    *loaded = text != NULL && loadFromFile(strFileName.c_str(), text, nLen) > 0;
    return text;
}

// A failed read of a document, reported under the check that names it.
#define SNS_ASSERT_LOADED(loaded, check)                                                  \
    do {                                                                                \
        if (!(loaded))                                                                  \
            sensorAssertFail(check, __FILE__, __FUNCTION__, __PRETTY_FUNCTION__, __LINE__, \
                             "%s", "");                                                 \
    } while (0)

}  // namespace

bool getStyleDocuments(int cameraId, int nDeviceType, const char** szStyle,
                       const char** szDiversity) {
    const DeviceFamily* pDeviceFamily = findDeviceFamily(nDeviceType);
    StyleFamily family = pDeviceFamily ? pDeviceFamily->family : FAMILY_DOME;
    if (pDeviceFamily && pDeviceFamily->bThermalCamera2 && isThermalChannel(cameraId))
        family = FAMILY_THERMAL;
    *szStyle = kFamilyDocuments[family].szStyle;
    *szDiversity = kFamilyDocuments[family].szDiversity;
    return pDeviceFamily != NULL;
}

int initSysConf(int cameraId, const ModuleConfigure& configure, SysConfig* p_stSysConf) {
    memset(p_stSysConf, 0, sizeof(*p_stSysConf));
    ModuleConfig& module = p_stSysConf->moduleConfig;
    memcpy(module.szReserved1, kReserved, sizeof(kReserved));
    memcpy(module.szReserved2, kReserved, sizeof(kReserved));
    module.nModuleId = configure.getModuleId();
    const ModuleText texts[] = {
        {"detail", module.szDetail, sizeof(module.szDetail), configure.getDetail()},
        {"parameters", module.szParameters, sizeof(module.szParameters), configure.getParameters()},
    };
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        if (!copyText(texts[i].buffer, texts[i].size, texts[i].text))
            SNS_WARN("%s cut: %u characters, %u kept\n", texts[i].name,
                     static_cast<unsigned>(texts[i].text.size()), static_cast<unsigned>(texts[i].size - 1));
    }

    if (0 != getDetailFieldTou32(module.szDetail, kMaxSchemeField, &p_stSysConf->nSchemeSum))
        p_stSysConf->nSchemeSum = kDefaultSchemeSum;
    if (p_stSysConf->nSchemeSum > kMaxSchemeSum) {
        SNS_WARN("max_scheme(%u) above %u, using %u\n", p_stSysConf->nSchemeSum, kMaxSchemeSum,
                 kDefaultSchemeSum);
        p_stSysConf->nSchemeSum = kDefaultSchemeSum;
    }

    MachineInfo objMachineInfo;
    SNS_ASSERT_EXPANDED(SystemInfoParser::parseMachineInfo(MACHINE_INFO_FILE, objMachineInfo));
    p_stSysConf->nDeviceType = objMachineInfo.getDeviceType();
    const char* szStyleFile = NULL;
    const char* szDiversityFile = NULL;
    SNS_ASSERT_MSG(getStyleDocuments(cameraId, p_stSysConf->nDeviceType, &szStyleFile, &szDiversityFile),
                   "nDeviceType(%d)\n", p_stSysConf->nDeviceType);

    bool bLoaded = false;
    std::string strStyleFileName = szStyleFile;
    p_stSysConf->szUIStyle = loadFileText(strStyleFileName, &bLoaded);
    SNS_ASSERT_LOADED(bLoaded, "loadFromFile(strStyleFileName.c_str(), p_stSysConf->szUIStyle, "
                               "getFileLen(strStyleFileName.c_str())) > 0");

    std::string strStyleDivFileName = szDiversityFile;
    char* ui_styleDiversity = loadFileText(strStyleDivFileName, &bLoaded);
    SNS_ASSERT_LOADED(bLoaded, "loadFromFile(strStyleDivFileName.c_str(), ui_styleDiversity, "
                               "getFileLen(strStyleDivFileName.c_str())) > 0");

    SNS_ASSERT(SNS_SUCCESS == mergeStyle(&p_stSysConf->moduleConfig, &p_stSysConf->szUIStyle, ui_styleDiversity));
    free(ui_styleDiversity);
    return SNS_SUCCESS;
}

bool parseMachineInfoFile(MachineInfo& info) {
    bool bParsed = SystemInfoParser::parseMachineInfo(MACHINE_INFO_FILE, info);
    SNS_TRACE(machine(MACHINE_INFO_FILE, info, bParsed));
    return bParsed;
}

void uinitSysConf(SysConfig* p_stSysConf) {
    if (p_stSysConf->pUIResource) {
        for (u32 i = 0; i < p_stSysConf->nUIResourceSum; ++i) {
            UIResource& resource = p_stSysConf->pUIResource[i];
            free(resource.szCommonFile);
            resource.szCommonFile = NULL;
            free(resource.szLanguageFile);
            resource.szLanguageFile = NULL;
        }
    }
    free(p_stSysConf->szUIStyle);
    p_stSysConf->szUIStyle = NULL;
}
