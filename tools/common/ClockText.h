// ClockText: a daily window's time (hour * 100 + minute, as the scheme rows
// hold it) as the tools show it.
#ifndef TORVANE_TOOLS_COMMON_CLOCKTEXT_H
#define TORVANE_TOOLS_COMMON_CLOCKTEXT_H

#include <string>

// "HH:MM", or the plain number when it is no time of day.
std::string clockText(unsigned time);

#endif
