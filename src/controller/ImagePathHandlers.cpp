// Image path: not built yet; every operation reports failure.
#include "controller/ISensorController.h"

int ISensorController::doHwdr(u32, u32, void*) { return -1; }
int ISensorController::doImageAdjust(u32, u32, void*) { return -1; }
int ISensorController::doDIS(u32, u32, void*) { return -1; }
int ISensorController::doIaCmd_PanoTuning(u32, u32, void*) { return -1; }
