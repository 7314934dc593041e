// Parameter storage: not built yet beyond the beaway flag.
#include "storage/SensorFile.h"

bool g_bShoWBeawayFalg = true;

INT64 getFileLen(const char*) { return -1; }
int loadFromFile(const char*, char*, INT64) { return -1; }
int saveToFile(char*, char*, INT64) { return -1; }
int getVersion(u32*) { return -1; }
int setVersion(u32) { return -1; }
void setshowBeawayFalg(bool show) { __atomic_store_n(&g_bShoWBeawayFalg, show, __ATOMIC_RELAXED); }
bool getshowBeawayFalg() { return __atomic_load_n(&g_bShoWBeawayFalg, __ATOMIC_RELAXED); }
int keyValFromFile(char*, KeyVal*, u32) { return 0; }
int keyValToFile(char*, KeyVal*, u32) { return 0; }
