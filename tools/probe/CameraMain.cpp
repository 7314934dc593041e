// torvane-probe: torvane probe on its own, as the camera kit carries it.
// Takes the options of torvane probe (torvane-probe --help).
#include <string.h>

#include <vector>

#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"

int main(int argc, char** argv) {
    CLI::App app("torvane-probe: check a camera's ISP and device files before libtorvane meets them");
    app.set_version_flag("--version", "torvane-probe " TORVANE_VERSION);
    addProbeCommand(app);
    // torvane-probe ARGS is torvane probe ARGS; --version stays the program's.
    std::vector<char*> args(argv, argv + argc);
    static char probe[] = "probe";
    if (argc < 2 || strcmp(argv[1], "--version") != 0) args.insert(args.begin() + 1, probe);
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();  // the probe's own exit status
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return e.get_exit_code() == 0 ? 0 : 2;
    }
    return 0;
}
