// ClockText: a daily window's time as the tools show it.
#include "common/ClockText.h"

#include <stdio.h>

std::string clockText(unsigned time) {
    char text[16];
    if (time % 100 < 60 && time <= 2400) snprintf(text, sizeof(text), "%02u:%02u", time / 100, time % 100);
    else snprintf(text, sizeof(text), "%u", time);
    return text;
}
