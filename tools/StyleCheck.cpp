// torvane style-check: check a style document, a diversity document, a detail text and an ISP configuration.
#include <stdio.h>

#include <CLI/CLI.hpp>

#include "Commands.h"

void addStyleCheckCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("style-check", "check a style document, a diversity document, a detail text and an ISP configuration");
    sub->callback([]() {
        fprintf(stderr, "torvane style-check: not available yet\n");
        throw CLI::RuntimeError(2);
    });
}
