// The runtime symbols that the compiler's headers refer to and that are newer
// than the floor of the camera build (GLIBCXX_3.4.21 and CXXABI_1.3.9, the
// gcc4 kit's GLIBCXX_3.4.19 and CXXABI_1.3.7; the C library's GLIBC_2.17),
// defined here so that the library and the kit's programs carry their own
// copy instead of asking the camera's runtime for it. Camera build only
// (cmake/CameraBuild.cmake); the library's version script keeps them local
// to it.
#include <pthread.h>

#include <sstream>

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace std {

// GLIBCXX_3.4.29 (GCC 11): new[] of a length that cannot be.
void __throw_bad_array_new_length() {
#if _GLIBCXX_USE_CXX11_ABI
    throw std::bad_array_new_length();
#else
    // bad_array_new_length is CXXABI_1.3.8, above the gcc4 floor: the
    // bad_alloc it derives from.
    throw std::bad_alloc();
#endif
}

// GLIBCXX_3.4.20 (GCC 4.9), above the gcc4 floor: the range errors of
// at() and substr() with a formatted message.
void __throw_out_of_range_fmt(const char* format, ...) {
    char message[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    // From a string: the constructor from a text is GLIBCXX_3.4.21.
    throw std::out_of_range(std::string(message));
}

// GLIBCXX_3.4.26 (GCC 9): the move of a runtime_error (CLI11's errors), a
// copy of its message as before.
runtime_error::runtime_error(runtime_error&& other) noexcept : runtime_error(std::string(other.what())) {}

#if !_GLIBCXX_USE_CXX11_ABI
// GLIBCXX_3.4.21 (GCC 5), above the gcc4 floor: an invalid_argument made
// from a text (CLI11's reading of a flag's value), made from a string.
invalid_argument::invalid_argument(const char* what) : invalid_argument(std::string(what)) {}
#endif

#if _GLIBCXX_RELEASE >= 11
// GLIBCXX_3.4.26: GCC 11's headers give a string stream's default
// constructor a symbol of its own.
template basic_stringstream<char>::basic_stringstream();
#endif

// GLIBCXX_3.4.30 (GCC 12 gave the same wait a new version).
void condition_variable::wait(unique_lock<mutex>& lock) {
    pthread_cond_wait(native_handle(), lock.mutex()->native_handle());
}

}  // namespace std

// GLIBC_2.32: the headers of glibc 2.32 and later let shared_ptr and the
// reference counts skip their atomic operations while the process has one
// thread. Kept at 0, every count is atomic, as with an older glibc.
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}
