// Schemes: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::switch_to(int, bool) { return -1; }
bool ISensorController::setParamScheme(int) { return false; }
bool ISensorController::getParamScheme(int&) { return false; }
bool ISensorController::setParamMode(int) { return false; }
bool ISensorController::getParamMode(int&) { return false; }
int ISensorController::judgeCurScheme(int&, int&) { return -1; }
int ISensorController::LPR_switch_to(int) { return -1; }
