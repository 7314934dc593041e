// Sensor thread: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::sensorThread() { return -1; }
