// Restore and reset: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::restore(int) { return -1; }
bool ISensorController::restoreAeMode() { return false; }
bool ISensorController::resetToLastParameters() { return false; }
bool ISensorController::resetParameters() { return false; }
int ISensorController::paramCheck() { return -1; }
