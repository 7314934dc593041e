// Start-up and shut-down: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

bool ISensorController::init(const ModuleConfigure&) { return false; }
void ISensorController::uinit() {  }
