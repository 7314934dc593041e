// torvane keys: list the key table.
#include <stdio.h>

#include <CLI/CLI.hpp>

#include "Commands.h"

// Registers the keys subcommand; its callback writes one line to standard error and exits with
// status 2.
void addKeysCommand(CLI::App& app) {
    CLI::App* sub = app.add_subcommand("keys", "list the key table");
    sub->callback([]() {
        fprintf(stderr, "torvane keys: not available yet\n");
        throw CLI::RuntimeError(2);
    });
}
