// Configuration loading: not built yet.
#include "config/sensor.h"

#include <string.h>

int initSysConf(int, const ModuleConfigure&, SysConfig* conf) {
    memset(conf, 0, sizeof(*conf));
    conf->nSchemeSum = 4;
    return 0;
}
void uinitSysConf(SysConfig*) {}
