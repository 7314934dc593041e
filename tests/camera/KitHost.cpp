// The kit test's host, built from the unpacked kit alone as its INSTALL.md
// says, by either of its two routes:
//   - linked with the library (-I<kit>/include -I<kit>/include/torvane
//     -L<kit>/lib -ltorvane, the ISP and framework library on the same line):
//     it creates a controller with new and deletes it;
//   - built with TORVANE_KIT_DLOPEN, not linked with the library: it loads
//     libtorvane.so.0 with dlopen(RTLD_NOW) and finds the constructor and
//     destructor with dlsym under their mangled names, calling them on
//     storage of its own.
//
//   torvane-kit-host
//
// Prints "ok: ..." per step, "FAIL: ..." and exit status 1 on a fault.
#include <stdio.h>

#include <torvane/controller/ISensorController.h>

#if TORVANE_KIT_DLOPEN
#include <dlfcn.h>
#include <string.h>

int main() {
    void* library = dlopen("libtorvane.so.0", RTLD_NOW);
    if (library == NULL) {
        printf("FAIL: dlopen: %s\n", dlerror());
        return 1;
    }
    void* construct = dlsym(library, "_ZN17ISensorControllerC1Ev");
    void* destroy = dlsym(library, "_ZN17ISensorControllerD1Ev");
    void* setChannel = dlsym(library, "_ZN17ISensorController12setChannelIDEi");
    if (construct == NULL || destroy == NULL || setChannel == NULL) {
        printf("FAIL: dlsym found no constructor, destructor or setChannelID\n");
        return 1;
    }
    // A non-virtual member function is a function of the object's address.
    void (*constructor)(void*), (*destructor)(void*), (*setChannelID)(void*, int);
    memcpy(&constructor, &construct, sizeof(construct));
    memcpy(&destructor, &destroy, sizeof(destroy));
    memcpy(&setChannelID, &setChannel, sizeof(setChannel));
    alignas(ISensorController) unsigned char storage[sizeof(ISensorController)];
    constructor(storage);
    setChannelID(storage, 1);
    destructor(storage);
    printf("ok: dlopen route: a controller constructed, given channel 1 and destroyed\n");
    dlclose(library);
    return 0;
}
#else
int main() {
    ISensorController* controller = new ISensorController;
    controller->setChannelID(1);
    delete controller;
    printf("ok: link route: a controller created with new, given channel 1 and deleted\n");
    return 0;
}
#endif
