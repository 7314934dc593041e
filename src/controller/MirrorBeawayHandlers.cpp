// Mirror and beaway: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::doMirror(u32, u32, void*) { return -1; }
int ISensorController::doBeaway(u32, u32, void*) { return -1; }
bool ISensorController::getBeaway(int&) { return false; }
bool ISensorController::getMirrorValue(int&) { return false; }
bool ISensorController::setMirrorMode(int) { return false; }
