// torvane scheme-dump: decode scheme files.
#include <stdio.h>

#include <CLI/CLI.hpp>

#include "Commands.h"

// Registers the scheme-dump subcommand; its callback writes one line to standard error and exits
// with status 2.
void addSchemeDumpCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("scheme-dump", "decode scheme files");
    sub->callback([]() {
        fprintf(stderr, "torvane scheme-dump: not available yet\n");
        throw CLI::RuntimeError(2);
    });
}
