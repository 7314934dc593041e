/// @file
/// ThermalChannel: which channel is the thermal channel. Channel 2, and no
/// other, is driven as a thermal sensor: its scheme files are named
/// "sensor-thermal%d.cfg", some of its keys go to the video module instead of
/// the ISP, a thermal device takes its style documents for it from the
/// thermal family, and the dual-sensor thermal camera's controller always
/// drives it.
#ifndef TORVANE_CONFIG_THERMALCHANNEL_H
#define TORVANE_CONFIG_THERMALCHANNEL_H

/// The thermal channel's number (1-based, as the host's channel ids).
enum { THERMAL_CHANNEL = 2 };

/// True for the thermal channel.
inline bool isThermalChannel(int cameraId) { return cameraId == THERMAL_CHANNEL; }

#endif
