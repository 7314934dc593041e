// Factory defaults: not built yet.
#include "config/FactoryDefaults.h"

int getFctData(int, char*, KeyVal*, u32* count, bool) { *count = 0; return 0; }
int style2KeyVal(TiXmlElement*, KeyVal*, u32*) { return 0; }
