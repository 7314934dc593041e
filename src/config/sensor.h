// Configuration records of a controller (module configuration in fixed
// buffers, scheme count, UI resources, merged style, device type) and their
// loading at start-up.
#ifndef TORVANE_CONFIG_SENSOR_H
#define TORVANE_CONFIG_SENSOR_H

#include "diag/export.h"
#include "platform/ModuleConfigure.h"
#include "platform/types.h"

// The host's module configuration, copied into fixed buffers. Texts longer
// than a buffer are cut and always NUL-terminated.
struct ModuleConfig {
    int nModuleId;
    char szReserved1[32];
    char szReserved2[10];
    char szParameters[256];
    char szDetail[512];
};

// UI resource texts of one language.
struct UIResource {
    int nLanguageId;
    char szReserved[32];
    char* szLanguageFile;
    char* szCommonFile;
};

struct SysConfig {
    ModuleConfig moduleConfig;
    u32 nSchemeSum;            // user schemes: detail field "max_scheme", else 4
    u32 nUIResourceSum;
    UIResource* pUIResource;   // left empty; only its texts are released
    char* szUIStyle;           // merged style document (owned, heap)
    int nDeviceType;
};

// Fills the record from the module configuration (texts longer than their
// buffers are cut), the machine information file and the style and
// diversity documents of the device family, merged. cameraId is the
// controller's 1-based camera id: camera 2 of a thermal device takes the
// thermal documents. Failures are reported by assertions; SNS_SUCCESS.
TORVANE_API int initSysConf(int cameraId, const ModuleConfigure& configure,
                            SysConfig* p_stSysConf);

// The style and diversity documents that initSysConf reads for camera
// cameraId of a device of type nDeviceType (device paths). False when the
// type is not an accepted one; the dome documents are then given.
TORVANE_API bool getStyleDocuments(int cameraId, int nDeviceType, const char** szStyle,
                                   const char** szDiversity);

// Releases the record's heap texts and clears their pointers.
TORVANE_API void uinitSysConf(SysConfig* p_stSysConf);

#endif
