// Parameter application: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::setParameters(KeyVal*, u32, bool) { return -1; }
int ISensorController::setParameter(int, int, bool) { return -1; }
bool ISensorController::isKeyValSame(const KeyVal&) { return false; }
int ISensorController::setKeyValToCache(u32, u32, u32, bool) { return -1; }
int ISensorController::getKeyValFromCache(u32, u32, u32&) { return -1; }
int ISensorController::flush() { return -1; }
