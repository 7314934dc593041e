// Probe: torvane probe, the check of an ISP and of a device's files before
// the library meets them (ProbeIsp, ProbeFiles), reported one line per check
// (ProbeReport).
//
// On the PC, --device runs it against the simulated ISP configured from a
// sample device's isp.conf, with the device's files bound onto the device
// paths; on a camera (the armhf build linked with the camera's ISP control
// library) it asks that ISP and reads the real device paths (--root /).
// Either way it runs in the filesystem sandbox with the device's folders
// bound read-only, so it writes no file; it changes ISP values only with
// --write, and puts each back.
#ifndef TORVANE_TOOLS_PROBE_PROBE_H
#define TORVANE_TOOLS_PROBE_PROBE_H

#include <ostream>
#include <string>
#include <vector>

struct ProbeOptions {
    std::string device;          // sample device name or folder: the simulated ISP
    std::string root;            // folder of the device's files (mnt/, hd1/), default /
    std::vector<int> cameras;    // camera ids (1-based); default host.ini's channels, else 1
    bool write = false;
    bool json = false;
    bool verbose = false;        // let the library's console output through
    double slowMs = 100;
};

// Exit statuses: 0 no FAIL, 1 a FAIL, 2 unusable input; 128 + the signal when
// SIGINT or SIGTERM ended the run (after every touched value was put back).
enum { PROBE_EXIT_FAIL = 1, PROBE_EXIT_INPUT = 2, PROBE_EXIT_SIGNAL = 128 };

// The checks, on the device paths as they stand and the ISP as it is
// configured (the caller is inside the sandbox). Writes the report on out.
int runProbeChecks(const ProbeOptions& options, std::ostream& out);

// The command: picks the device, configures the simulated ISP for --device,
// enters the sandbox and runs the checks. A line on err for unusable input.
int runProbe(const ProbeOptions& options, std::ostream& out, std::ostream& err);

#endif
