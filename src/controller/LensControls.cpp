// Lens and exposure: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

bool ISensorController::focusFar() { return false; }
bool ISensorController::focusNear() { return false; }
bool ISensorController::zoomIn() { return false; }
bool ISensorController::zoomOut() { return false; }
bool ISensorController::setZoomValue(int) { return false; }
bool ISensorController::getZoomValue(int&, int&) { return false; }
bool ISensorController::setFocusValue(int) { return false; }
bool ISensorController::getFocusValue(int&) { return false; }
bool ISensorController::setFocusMode(int) { return false; }
bool ISensorController::getFocusMode(int&) { return false; }
bool ISensorController::getAFStatistic(unsigned int&) { return false; }
bool ISensorController::setPTZRunState(int) { return false; }
bool ISensorController::getWDR(int&) { return false; }
bool ISensorController::getCameraVerInf(std::string&) { return false; }
bool ISensorController::irisUp() { return false; }
bool ISensorController::irisDown() { return false; }
bool ISensorController::getIrisValue(int&) { return false; }
bool ISensorController::setIrisValue(int) { return false; }
bool ISensorController::getIRSwitch(int&) { return false; }
bool ISensorController::getWhiteSwitch(int&) { return false; }
bool ISensorController::getWhiteMode(int&) { return false; }
bool ISensorController::setIRSwitch(int) { return false; }
bool ISensorController::setWhiteSwitch(int) { return false; }
bool ISensorController::setWhiteMode(int) { return false; }
bool ISensorController::getShutterValue(int&) { return false; }
bool ISensorController::setShutterValue(int) { return false; }
bool ISensorController::shutterUp() { return false; }
bool ISensorController::shutterDown() { return false; }
