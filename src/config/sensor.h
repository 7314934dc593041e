/// @file
/// Configuration records of a controller (module configuration in fixed
/// buffers, scheme count, UI resources, merged style, device type) and their
/// loading at start-up.
///
/// Locking: no controller lock; init and uinit call these on the host's
/// thread. initSysConf merges the style under the process-wide merge lock
/// (mergeStyle).
#ifndef TORVANE_CONFIG_SENSOR_H
#define TORVANE_CONFIG_SENSOR_H

#include "diag/export.h"
#include "platform/MachineInfo.h"
#include "platform/ModuleConfigure.h"
#include "platform/types.h"

/// The host's module configuration, copied into fixed buffers. Texts longer
/// than a buffer are cut and always NUL-terminated.
struct ModuleConfig {
    int nModuleId;            ///< the module id (getSensorType)
    char szReserved1[32];     ///< reserved, a fixed text
    char szReserved2[10];     ///< reserved, a fixed text
    char szParameters[256];   ///< the module's parameter text
    char szDetail[512];       ///< the detail fields, "(name=value)" groups
};

/// UI resource texts of one language.
struct UIResource {
    int nLanguageId;          ///< the language
    char szReserved[32];      ///< reserved, a fixed text
    char* szLanguageFile;     ///< language text (heap, owned)
    char* szCommonFile;       ///< common text (heap, owned)
};

/// The configuration record of one controller, filled by initSysConf.
struct SysConfig {
    ModuleConfig moduleConfig; ///< the host's module configuration, copied
    u32 nSchemeSum;            ///< user schemes: detail field "max_scheme", else 4
    u32 nUIResourceSum;        ///< entries of pUIResource (0)
    UIResource* pUIResource;   ///< left empty; only its texts are released
    char* szUIStyle;           ///< merged style document (owned, heap)
    int nDeviceType;           ///< device type of the machine information
};

/// Fills the record from the module configuration (texts longer than their
/// buffers are cut), the machine information file and the style and
/// diversity documents of the device family, merged. cameraId is the
/// controller's 1-based camera id: camera 2 of a thermal device takes the
/// thermal documents. Failures are reported by assertions; SNS_SUCCESS.
TORVANE_API int initSysConf(int cameraId, const ModuleConfigure& configure,
                            SysConfig* p_stSysConf);

/// The style and diversity documents that initSysConf reads for camera
/// cameraId of a device of type nDeviceType (device paths). False when the
/// type is not an accepted one; the dome documents are then given.
TORVANE_API bool getStyleDocuments(int cameraId, int nDeviceType, const char** szStyle,
                                   const char** szDiversity);

/// Parses the machine information file
/// "/mnt/mtd/code/factory_setting/machineinfo.ini" into info with the host's
/// parser (SystemInfoParser::parseMachineInfo); its result.
bool parseMachineInfoFile(MachineInfo& info);

/// Releases the record's heap texts and clears their pointers.
TORVANE_API void uinitSysConf(SysConfig* p_stSysConf);

#endif
