// Pair text and value correction: not built yet.
#include "keyval/SensorKeyVal.h"

void keyval_st2str(std::string&, KeyVal*, u32) {}
void keyval_str2st(const std::string&, KeyVal*, u32* count) { *count = 0; }
int keyval_correct(int, KeyVal*, u32) { return 0; }
