// The C library's functions whose newest version lies above the floor of the
// camera build (GLIBC_2.17), bound to the older version that glibc still
// exports and that a camera's older glibc has (32-bit ARM: GLIBC_2.4).
// Camera build only (cmake/CameraBuild.cmake): the library, the kit's probe
// and the load test's hosts link this file and the linker's --wrap=NAME for
// each NAME wrapped here (__wrap_NAME), so that every call of NAME in their objects
// (and in the C library's start file) comes here; the callers' sources stay
// as they are.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#if defined(__arm__)
#define TORVANE_OLD_GLIBC "GLIBC_2.4"
#else
#error "the camera build binds the C library's versions for 32-bit ARM only"
#endif

extern "C" {

// stat, fstat and lstat with 64-bit offsets: before glibc 2.33 (stat64@
// GLIBC_2.33) the headers turned them into calls of __xstat64 and its
// siblings, which take the layout's version first (3 on ARM).
int torvane_xstat64(int, const char*, struct stat64*);
int torvane_fxstat64(int, int, struct stat64*);
int torvane_lxstat64(int, const char*, struct stat64*);
__asm__(".symver torvane_xstat64,__xstat64@" TORVANE_OLD_GLIBC);
__asm__(".symver torvane_fxstat64,__fxstat64@" TORVANE_OLD_GLIBC);
__asm__(".symver torvane_lxstat64,__lxstat64@" TORVANE_OLD_GLIBC);
const int kStatVersion = 3;

int __wrap_stat64(const char* path, struct stat64* buf) { return torvane_xstat64(kStatVersion, path, buf); }
int __wrap_fstat64(int fd, struct stat64* buf) { return torvane_fxstat64(kStatVersion, fd, buf); }
int __wrap_lstat64(const char* path, struct stat64* buf) { return torvane_lxstat64(kStatVersion, path, buf); }

#if TORVANE_CAMERA_PROGRAM
// The rest serves the programs (the kit's probe, the test hosts and their
// stand-ins), compiled with TORVANE_CAMERA_PROGRAM; the library calls none
// of these functions, and an older glibc has them outside libc.so.6.
//
// Functions with the same arguments in both versions: NAME's calls go to
// NAME@VERSION. Those of the dynamic loader are in libdl.so.2 before glibc
// 2.34, those of threads in libpthread.so.0: the programs record both as
// needed (cmake/CameraBuild.cmake).
#define TORVANE_OLDER_VERSION(result, name, version, parameters, arguments) \
    result torvane_old_##name parameters;                                  \
    __asm__(".symver torvane_old_" #name "," #name "@" version);          \
    result __wrap_##name parameters { return torvane_old_##name arguments; }

TORVANE_OLDER_VERSION(int, dladdr, TORVANE_OLD_GLIBC, (const void* address, Dl_info* info), (address, info))
TORVANE_OLDER_VERSION(void*, dlopen, TORVANE_OLD_GLIBC, (const char* file, int mode), (file, mode))
TORVANE_OLDER_VERSION(void*, dlsym, TORVANE_OLD_GLIBC, (void* handle, const char* name), (handle, name))
TORVANE_OLDER_VERSION(int, dlclose, TORVANE_OLD_GLIBC, (void* handle), (handle))
TORVANE_OLDER_VERSION(char*, dlerror, TORVANE_OLD_GLIBC, (void), ())
TORVANE_OLDER_VERSION(int, pthread_create, TORVANE_OLD_GLIBC,
                      (pthread_t * thread, const pthread_attr_t* attr, void* (*body)(void*), void* arg),
                      (thread, attr, body, arg))
TORVANE_OLDER_VERSION(int, pthread_join, TORVANE_OLD_GLIBC, (pthread_t thread, void** result), (thread, result))
TORVANE_OLDER_VERSION(int, pthread_setname_np, "GLIBC_2.12", (pthread_t thread, const char* name), (thread, name))
TORVANE_OLDER_VERSION(int, pthread_mutexattr_init, TORVANE_OLD_GLIBC, (pthread_mutexattr_t * attr), (attr))
TORVANE_OLDER_VERSION(int, pthread_mutexattr_destroy, TORVANE_OLD_GLIBC, (pthread_mutexattr_t * attr), (attr))
TORVANE_OLDER_VERSION(int, pthread_mutexattr_settype, TORVANE_OLD_GLIBC, (pthread_mutexattr_t * attr, int kind),
                      (attr, kind))
TORVANE_OLDER_VERSION(int, pthread_once, TORVANE_OLD_GLIBC, (pthread_once_t * once, void (*function)(void)),
                      (once, function))

// A program's start (crt1.o of glibc 2.34 and later calls
// __libc_start_main@GLIBC_2.34 without an initialiser, leaving the program's
// constructors to it). The older version runs the initialiser it is given,
// and before glibc 2.34 nothing else runs them: given this one, the
// program's constructors run on every glibc.
// (Weak: a shared library that links this file has no such array.)
typedef void (*InitFunction)(int, char**, char**);
extern InitFunction __init_array_start[] __attribute__((weak, visibility("hidden")));
extern InitFunction __init_array_end[] __attribute__((weak, visibility("hidden")));
void _init(void);
int torvane_libc_start_main(int (*)(int, char**, char**), int, char**, void (*)(void), void (*)(void),
                            void (*)(void), void*);
__asm__(".symver torvane_libc_start_main,__libc_start_main@" TORVANE_OLD_GLIBC);

static void runConstructors(int argc, char** argv, char** envp) {
    _init();
    for (InitFunction* function = __init_array_start; function != __init_array_end; ++function)
        (*function)(argc, argv, envp);
}

int __wrap___libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void),
                             void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
    void (*initialiser)(void) = init;
    if (initialiser == 0) initialiser = reinterpret_cast<void (*)(void)>(&runConstructors);
    return torvane_libc_start_main(main, argc, argv, initialiser, fini, rtld_fini, stack_end);
}

#endif  // TORVANE_CAMERA_PROGRAM

}  // extern "C"
