// torvane web: the emulated camera with its settings page in a browser. The
// same start-up as torvane emu (sample device, state folder, sandbox, one
// controller per channel), then an HTTP server instead of the prompt, until
// Ctrl-C or SIGTERM; every controller's uinit runs before the command ends.
// With --watch, a change of the device files start-up reads restarts the
// camera on them once style-check's rules find them usable.
#include <pthread.h>
#include <signal.h>
#include <stdio.h>

#include <iostream>

#include <CLI/CLI.hpp>

#include "common/CommandRegistry.h"
#include "camera/Start.h"
#include "web/Camera.h"
#include "web/FileWatch.h"
#include "web/Server.h"

namespace {

const char kLoopback[] = "127.0.0.1";

struct WebOptions : EmuStartOptions {
    int port = 8080;
    std::string listen = kLoopback;
    bool watch = false;
};

int problem(const std::string& text) {
    fprintf(stderr, "torvane web: %s\n", text.c_str());
    return 1;
}

int runWeb(const WebOptions& options) {
    EmuStart start;
    std::string error;
    if (!prepareEmuStart(options, start, &error)) return problem(error);
    if (!enterEmuSandbox(start, &error)) return problem(error);

    // Ctrl-C and SIGTERM are taken by sigwait below; every thread started
    // from here on inherits the mask, so none of them is interrupted.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, NULL);

    std::cout << emuStartLine(start) << std::flush;
    // The address is taken first: when it cannot be, nothing has started.
    WebCamera camera(start.setup, start.state);
    camera.setLog(&std::cout);
    camera.setShownRoot(start.shownState);
    camera.setWatching(options.watch);
    WebServer server(camera);
    if (!server.bind(options.listen, options.port, &error)) return problem(error);
    if (!camera.start(&error)) return problem(error);
    FileWatch watch;
    if (options.watch &&
        !watch.start(camera.documents().files, [&camera] { return camera.reloadDocuments(); }, &error))
        return problem(error);
    server.start();
    std::string host = options.listen.find(':') != std::string::npos ? "[" + options.listen + "]"
                                                                      : options.listen;
    std::cout << "[web] open http://" << host << ":" << server.port() << "/ (Ctrl-C stops)\n";
    if (options.watch)
        std::cout << "[web] watching " << camera.documents().files.size()
                  << " device files of " << start.shownState << "; a usable change restarts the camera\n";
    if (options.listen != kLoopback && options.listen != "localhost" && options.listen != "::1")
        std::cout << "[web] warning: the page has no login; whoever reaches " << host
                  << " can change the camera\n";
    std::cout << std::flush;

    int signal = 0;
    sigwait(&stops, &signal);
    std::cout << "[web] stopping (" << (signal == SIGINT ? "Ctrl-C" : "SIGTERM") << ")\n" << std::flush;
    server.stop();
    watch.stop();
    camera.stop();
    std::cout << "[web] every controller stopped\n";
    endEmuTrace(start, std::cout);
    std::cout << std::flush;
    return 0;
}

}  // namespace

void addWebCommand(CLI::App& app) {
    static WebOptions options;
    CLI::App* web = app.add_subcommand("web", "run a sample device with its settings page in a browser");
    addEmuStartOptions(*web, options);
    web->add_option("--port", options.port, "TCP port of the page (0: any free port)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    web->add_option("--listen", options.listen,
                    "address to listen on; another than 127.0.0.1 opens the page (which has no "
                    "login) to the network")
        ->capture_default_str();
    web->add_flag("--watch", options.watch,
                  "restart the camera when the state folder's style or diversity documents, module "
                  "configuration or machine information change (after style-check's rules find them "
                  "usable); the pages redraw on their own");
    web->footer(
        "Prints the address to open; Ctrl-C or SIGTERM stops every controller and ends.\n"
        "The page's findings panel shows what style-check finds in the documents in force, each\n"
        "linked to its tab and control. With --watch, a change of the state folder's device files is\n"
        "checked first: usable, the camera restarts on it (uinit and init of every channel, scheme\n"
        "files kept) and every open page redraws on the tab it showed; not usable (a parse error, a\n"
        "rule that cannot apply), the camera runs on as it was and the page shows the finding with\n"
        "its file and line. A burst of writes gives one restart.\n"
        "The variant panel offers, for each detail field the diversity rules test, the values they\n"
        "test: a choice is checked the same way, written into the state folder's module\n"
        "configuration (never into the sample device) and the camera restarts as that variant, on a\n"
        "flash of its own: each variant keeps its scheme files (mnt/mtd/torvane-variants in the state\n"
        "folder while another runs), and one new to the camera starts on its factory values.");
    web->callback([]() {
        int status = runWeb(options);
        if (status != 0) throw CLI::RuntimeError(status);
    });
}
