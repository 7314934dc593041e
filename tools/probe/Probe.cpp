// torvane probe: the command around the ISP's and the files' checks.
#include "probe/Probe.h"

#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"
#include "common/Paths.h"
#include "camera/Device.h"
#include "probe/Files.h"
#include "probe/Isp.h"
#include "probe/Report.h"
#if !TORVANE_PROBE_CAMERA
#include "ispsim.h"
#endif
#include "platform/ia_ioctrl.h"
#include "sandbox.h"

namespace {

// The simulated ISP's library, told apart from a camera's by its file name.
const char kSimulatedIsp[] = "libispsim";
// Bounds the ids given with --camera only; runProbe makes that check before a sample device's own
// channels are filled in.
const int kCameraMax = 8;

// The file of the library whose ia_ioctrl_v2 this process calls.
std::string ispLibrary() {
    Dl_info info;
    // dladdr returns 0 when no loaded library holds the address. The "?" given then does not
    // contain kSimulatedIsp, so runProbe refuses --device when the library cannot be told.
    if (dladdr(reinterpret_cast<void*>(&ia_ioctrl_v2), &info) == 0 || info.dli_fname == NULL) return "?";
    return info.dli_fname;
}

// The file of the C++ runtime this process uses (the one that defines
// std::terminate), its links followed to the versioned name.
std::string cxxRuntime() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&std::terminate), &info) == 0 || info.dli_fname == NULL) return "?";
    char path[PATH_MAX];
    // The result becomes a std::string before path goes out of scope. When realpath fails, the
    // name the loader knows is given with its links not followed.
    return realpath(info.dli_fname, path) != NULL ? path : info.dli_fname;
}

// Gives back the status as well as writing the line, so each refusal in runProbe is a single
// return.
int unusable(std::ostream& err, const std::string& text) {
    err << "torvane probe: " << text << '\n';
    return PROBE_EXIT_INPUT;
}

}  // namespace

// Nothing reaches out until the checks have ended: they add to one report, which is written once
// as text or JSON. An interrupted run therefore still gives a whole report of what was done.
int runProbeChecks(const ProbeOptions& options, std::ostream& out) {
    ProbeReport report;
    IspProbeOptions ispOptions;
    ispOptions.write = options.write;
    ispOptions.slowMs = options.slowMs;
    // One element of value 1, so camera 1 is probed when neither the options nor the device named
    // a camera.
    std::vector<int> cameras = options.cameras.empty() ? std::vector<int>(1, 1) : options.cameras;

    report.add(ProbeStatus::Ok, 0, "setup",
               "ISP: ia_ioctrl_v2 of " + ispLibrary() + (options.write ? ", writes allowed" : ", read only") +
                   "; cameras:" + [&cameras]() {
                       std::string text;
                       for (int c : cameras) text += " " + std::to_string(c);
                       return text;
                   }() + "; C library: glibc " + gnu_get_libc_version() + "; C++ runtime: " + cxxRuntime() +
                   (_GLIBCXX_USE_CXX11_ABI ? " (string ABI cxx11)" : " (string ABI gcc4)"));
    {
        // Set up before the first ISP call, so no signal finds a value changed
        // without being put back.
        std::unique_ptr<InterruptGuard> guard(options.write ? new InterruptGuard : NULL);
        // Both probes are declared after the guard and so destroyed before it; the previous signal
        // handlers come back last.
        IspProbe isp(report, ispOptions);
        FilesProbe files(report, options.verbose);
        isp.checkLayout();
        files.checkDevice();
        for (int camera : cameras) {
            // The signal is looked at before each half of a camera's checks, so an interrupted run
            // starts no further half. Without writes no guard exists here, and a signal is not
            // held back for these tests.
            if (InterruptGuard::signal() != 0) break;
            const IspAnswers answers = isp.checkCamera(camera);
            if (InterruptGuard::signal() != 0) break;
            files.checkCamera(camera, answers);
        }
        if (InterruptGuard::signal() == 0) files.checkVersionFile();
        // Outside the signal test, so the calls made before an interruption are still timed in the
        // report.
        isp.checkTiming();
        // Taken while the guard lives, because the status is needed after the report is written.
        const int signal = options.write ? InterruptGuard::signal() : 0;
        if (options.json) report.writeJson(out);
        else report.writeText(out);
        out.flush();
        // The signal takes precedence over failed checks: SIGINT (2) gives 128 + 2 = 130 and
        // SIGTERM (15) gives 143, even when the report holds a FAIL.
        if (signal != 0) return PROBE_EXIT_SIGNAL + signal;
    }
    // Warnings leave the status at 0; one FAIL or twenty give the same 1.
    return report.count(ProbeStatus::Fail) > 0 ? PROBE_EXIT_FAIL : 0;
}

// Refusals come in order of cost: the options first, then the device and its ISP configuration,
// then the folder, and the sandbox last. A mistake in the options is thus reported before any ISP
// state is touched.
int runProbe(const ProbeOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.device.empty() && !options.root.empty()) return unusable(err, "give --device or --root, not both");
    for (int camera : options.cameras)
        if (camera < 1 || camera > kCameraMax)
            return unusable(err, "--camera " + std::to_string(camera) + ": camera ids are 1 to " +
                                     std::to_string(kCameraMax));
    if (options.slowMs <= 0) return unusable(err, "--slow-ms must be above 0");
    // A copy, because the device's channels may be filled into cameras below while the caller's
    // options stay as given.
    ProbeOptions run = options;
    std::string root = options.root.empty() ? "/" : options.root;
    std::string error;
    if (!options.device.empty()) {
#if TORVANE_PROBE_CAMERA
        // The camera's probe has no simulated ISP to configure.
        return unusable(err, "--device needs the simulated ISP of the PC build; this probe calls the ia_ioctrl_v2 of " +
                                 ispLibrary() + " (use --root)");
#else
        // The configuration below goes to ispsim, so it would have no bearing on the answers if
        // another library's ia_ioctrl_v2 were the one called.
        if (ispLibrary().find(kSimulatedIsp) == std::string::npos)
            return unusable(err, "--device needs the simulated ISP; this binary calls the ia_ioctrl_v2 of " +
                                     ispLibrary() + " (use --root)");
        // On success root becomes the sample device's folder, and everything below uses it as if
        // it had been given with --root.
        if (!emudevice::find(options.device, emudevice::executablePath(), root, &error)) return unusable(err, error);
        const std::string config = paths::join(root, emudevice::kIspConfig);
        // The reset comes before the configuration is loaded, so nothing set earlier in the
        // process remains. A device without the configuration file is probed with the simulator as
        // reset leaves it.
        ispsim::reset();
        if (paths::exists(config) && !ispsim::loadConfig(config, &error)) return unusable(err, error);
        // Cameras given with --camera win over the device's channels. With --root this step is not
        // reached, and an empty list ends as camera 1 in runProbeChecks.
        if (run.cameras.empty() && !emudevice::channels(root, run.cameras, &error)) return unusable(err, error);
#endif
    }
    if (!paths::isFolder(root)) return unusable(err, "no device folder at " + root);
    // Made absolute before it is compared with "/" and used for the binds, so a relative --root is
    // taken from the folder the command was started in.
    root = paths::absoluteNormal(root);
    if (sandbox::active()) {
        // No binds are made on this path, so another root could not be put at the device paths,
        // and the checks would read files other than those asked for.
        if (root != "/") return unusable(err, "already in a sandbox: only the device paths as they stand can be read");
    } else {
        sandbox::Options box;
        box.binds = emudevice::binds(root);
        // Keeps the checks, and the library code they run, from changing the device's own files
        // through the device paths.
        box.readOnlyBinds = true;
        if (!sandbox::enter(box, &error)) return unusable(err, error);
    }
    return runProbeChecks(run, out);
}

void addProbeCommand(CLI::App& app) {
    // Static because CLI11 keeps references to these fields and fills them at parse time, after
    // this function has returned. The callback reads the same object, which is why it captures
    // nothing.
    static ProbeOptions options;
    CLI::App* sub = app.add_subcommand(
        "probe", "check an ISP and a device's files the way the library will use them");
    sub->add_option("--device", options.device,
                    std::string("sample device (") + emudevice::kDeviceChoices +
                        "): its files and the simulated ISP configured from its isp.conf");
    sub->add_option("--root", options.root, "folder holding the device's mnt/ and hd1/ (default /, a camera's own)");
    sub->add_flag("--write", options.write,
                  "also SET each value to what was read and CORRECT a value outside each list; "
                  "every value touched is put back, also on SIGINT or SIGTERM");
    sub->add_flag("--json", options.json, "one JSON document instead of the lines");
    sub->add_option("--camera", options.cameras,
                    "camera ids to probe, 1-based (the ISP channel is one less); default the device's "
                    "host.ini channels, else 1");
    sub->add_option("--slow-ms", options.slowMs, "a call slower than this many milliseconds fails")
        ->capture_default_str();
    sub->add_flag("--verbose", options.verbose, "show the library's console output");
    sub->footer(
        "One line per check, \"ok\", \"warn\" or \"FAIL\" and the reason, then a summary:\n"
        "  setup           the library whose ia_ioctrl_v2 answers, the cameras, the C\n"
        "                  library's version and the C++ runtime's file\n"
        "  layout          the ISP records' sizes and offsets as this build sees them\n"
        "  isp.list        the dynamic command list: count within 16, every command a key\n"
        "  isp.range       each listed command's range: item count within 64, the default\n"
        "                  among the items of a type-0 list, no item twice\n"
        "  isp.get         a GET of every command of the key table (values, the day/night\n"
        "                  records in their sizes) and of the sensor check; a one-shot\n"
        "                  action's failing GET is a warning\n"
        "  isp.version     the version text terminated within its 50 bytes\n"
        "  isp.daynight    the day/night state 0 or 1\n"
        "  isp.set, isp.correct, isp.restore   with --write only\n"
        "  isp.timing      calls slower than --slow-ms; the ten slowest calls\n"
        "  files.machine   the device type accepted by the style table\n"
        "  files.module    the module configuration and its detail text\n"
        "  files.style     style-check's errors and warnings for the camera's documents\n"
        "  files.factory   the factory set's size against the table's capacity (138)\n"
        "  files.keys      every factory key's command answers the ISP\n"
        "  files.scheme    scheme-dump's faults; size and key order against the factory set\n"
        "  files.version   the parameter version file\n"
        "It writes no file (the device's folders are bound read-only in the sandbox).\n"
        "Exit status: 0 no FAIL, 1 a FAIL, 2 unusable input, 128+N ended by signal N\n"
        "(after putting back every value it changed).");
    // Runs inside app.parse, which has no return value for a status. A non-zero one leaves as
    // CLI::RuntimeError and becomes the program's exit status; 0 simply returns.
    sub->callback([]() {
        int status = runProbe(options, std::cout, std::cerr);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
