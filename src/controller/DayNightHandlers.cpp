// Day/night: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::doDNThr(u32, u32, void*) { return -1; }
int ISensorController::doDNTime(u32, u32, void*) { return -1; }
bool ISensorController::getDNMode(int&) { return false; }
bool ISensorController::setDNMode(int) { return false; }
bool ISensorController::getDNState(int&) { return false; }
