// Style merge: not built yet.
#include "config/StyleMerge.h"

int getDetailFieldTou32(const char*, const char*, u32*) { return -1; }
int getDetailFieldToStr(const char*, const char*, char*) { return -1; }
int mergeStyle(ModuleConfig*, char**, char*) { return 0; }
int updateStyleTab(TiXmlDocument*, const char*, const char*, const TiXmlElement*) { return 0; }
