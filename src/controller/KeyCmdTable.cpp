// Key-command table: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::findFromKeyCmdMap(const keycmd*, u32, keycmd&) { return -1; }
void ISensorController::buildKeyCmdMap() {}
