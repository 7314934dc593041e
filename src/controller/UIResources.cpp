// Ranges and ui resources: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

bool ISensorController::getSensorParamRange(int, int&, std::string&) { return false; }
std::string ISensorController::getUIStyleFile() { return std::string(); }
std::string ISensorController::getUILanguageFile(int) { return std::string(); }
std::string ISensorController::getUICommonFile(int) { return std::string(); }
