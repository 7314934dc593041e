// torvane: the library on a PC. Runs a sample device on the simulated ISP and
// offers the tools an integrator needs around it.
#include <CLI/CLI.hpp>

#include "Commands.h"

int main(int argc, char** argv) {
    CLI::App app("torvane: try libtorvane on a PC and check the files it reads");
    app.require_subcommand(1);
    addEmuCommand(app);
    addStyleCheckCommand(app);
    addSchemeDumpCommand(app);
    addKeysCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
