// torvane emu: for now a first demo. It creates a controller for channel 1
// inside a private device filesystem, sends one command through doIaCmd and
// shows the call as the simulated ISP received it.
#include <stdio.h>
#include <string.h>

#include <string>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "controller/ISensorController.h"
#include "ispsim.h"
#include "sandbox.h"

namespace {

int runDemo() {
    std::string error;
    if (!sandbox::enter(sandbox::Options(), &error)) {
        fprintf(stderr, "torvane: %s\n", error.c_str());
        return 1;
    }
    ispsim::reset();
    ISensorController controller;
    controller.setChannelID(1);
    int brightness = 50;
    int status = controller.doIaCmd(34, 0, &brightness);
    printf("doIaCmd(34 brightness, set, 50) returned %d\n", status);
    int readBack = 0;
    controller.doIaCmd(34, 1, &readBack);
    printf("doIaCmd(34 brightness, get) read %d\n", readBack);
    printf("ISP call log:\n");
    std::vector<ispsim::Call> calls = ispsim::callLog();
    for (size_t i = 0; i < calls.size(); ++i) {
        const ispsim::Call& c = calls[i];
        printf("  channel %d  cmd %u  opt %d  data", c.channel, c.cmd, c.opt);
        for (size_t w = 0; w < c.words.size(); ++w) printf(" %d", c.words[w]);
        printf("  -> status %d\n", c.status);
    }
    return 0;
}

}  // namespace

void addEmuCommand(CLI::App& app) {
    CLI::App* emu = app.add_subcommand("emu", "run a sample device on the simulated ISP");
    emu->callback([]() {
        int status = runDemo();
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
