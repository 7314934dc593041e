// sandbox_probe: enters a sandbox of its own and runs a command in it, so a
// test (itself inside the sandbox, whose private /tmp stands for the real one
// here) can see what a process that enters the sandbox reaches.
//   sandbox_probe [--keep FOLDER]... [--clean] -- COMMAND [ARG]...
// --keep names a folder to keep at its own path; --clean runs sandbox::clean()
// before the command. Exit status 3 when the sandbox cannot be entered (the
// reason on standard error), 2 on a bad command line, else the command's.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "sandbox.h"

int main(int argc, char** argv) {
    sandbox::Options options;
    bool clean = false;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (strcmp(argv[i], "--keep") == 0 && i + 1 < argc) options.keep.push_back(argv[++i]);
        else if (strcmp(argv[i], "--clean") == 0) clean = true;
        else {
            fprintf(stderr, "usage: sandbox_probe [--keep FOLDER]... [--clean] -- COMMAND [ARG]...\n");
            return 2;
        }
    }
    if (i + 1 >= argc) {
        fprintf(stderr, "sandbox_probe: no command after --\n");
        return 2;
    }
    std::string error;
    if (!sandbox::enter(options, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 3;
    }
    if (clean) sandbox::clean();
    execvp(argv[i + 1], argv + i + 1);
    perror(argv[i + 1]);
    return 127;
}
