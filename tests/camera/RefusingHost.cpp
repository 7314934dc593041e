// The load test's refusing host: it has the host framework (the stand-in,
// linked in whole and exported) but no ISP control library, so it lacks one
// symbol the library imports, ia_ioctrl_v2. Loading the camera build of
// libtorvane must fail at once, the loader's error naming that symbol.
//
//   torvane-refusing-host LIBRARY
//
// Exit status 0 when dlopen(RTLD_NOW) failed naming ia_ioctrl_v2.
#include <dlfcn.h>
#include <stdio.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: torvane-refusing-host LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library != NULL) {
        printf("FAIL: %s loaded in a host without ia_ioctrl_v2\n", argv[1]);
        dlclose(library);
        return 1;
    }
    std::string error = dlerror();
    bool named = error.find("ia_ioctrl_v2") != std::string::npos;
    printf("%s: the load was refused: %s\n", named ? "ok" : "FAIL", error.c_str());
    return named ? 0 : 1;
}
