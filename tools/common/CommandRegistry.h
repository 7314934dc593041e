// CommandRegistry: each subcommand of the torvane command registers itself on the
// command-line parser. A subcommand's callback ends the program's run with
// its exit status by throwing CLI::RuntimeError(status) when it is not 0.
#ifndef TORVANE_TOOLS_COMMON_COMMANDREGISTRY_H
#define TORVANE_TOOLS_COMMON_COMMANDREGISTRY_H

namespace CLI {
class App;
}

void addEmuCommand(CLI::App& app);          // torvane emu
void addStyleCheckCommand(CLI::App& app);   // torvane style-check
void addSchemeDumpCommand(CLI::App& app);   // torvane scheme-dump
void addStyleMatrixCommand(CLI::App& app);  // torvane style-matrix
void addKeysCommand(CLI::App& app);         // torvane keys
void addReplayCommand(CLI::App& app);       // torvane replay
void addRetraceCommand(CLI::App& app);      // torvane retrace
void addWhyCommand(CLI::App& app);          // torvane why --trace
void addWebCommand(CLI::App& app);          // torvane web (when built with the web page)
void addProbeCommand(CLI::App& app);        // torvane probe

#endif
