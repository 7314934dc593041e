// torvane: the library on a PC. Runs a sample device on the simulated ISP and
// offers the tools an integrator needs around it.
#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"

int main(int argc, char** argv) {
    CLI::App app("torvane: try libtorvane on a PC and check the files it reads");
    app.require_subcommand(1);
    app.set_version_flag("--version", "torvane " TORVANE_VERSION);
    addEmuCommand(app);
    addStyleCheckCommand(app);
    addSchemeDumpCommand(app);
    addStyleMatrixCommand(app);
    addKeysCommand(app);
    addReplayCommand(app);
    addRetraceCommand(app);
    addWhyCommand(app);
    addProbeCommand(app);
#ifdef TORVANE_WITH_WEB
    addWebCommand(app);
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();  // a subcommand's own exit status
    } catch (const CLI::ParseError& e) {
        // Help and version exit 0; a wrong command line is a usage error (2),
        // whatever kind of parse error it was.
        app.exit(e);
        return e.get_exit_code() == 0 ? 0 : 2;
    }
    return 0;
}
