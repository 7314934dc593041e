// Text interface: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::setParameters(const std::string&, bool) { return -1; }
bool ISensorController::getParameters(const std::string&, std::string&) { return false; }
bool ISensorController::getParameter(int, int&) { return false; }
bool ISensorController::getAllParameters(std::string&) { return false; }
bool ISensorController::parseSensorParameter(const std::string&, std::vector<std::string>&) { return false; }
bool ISensorController::getCmdExecStatus(int, int&) { return false; }
int ISensorController::SensorCheck(std::string&) { return -1; }
