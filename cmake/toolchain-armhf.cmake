# Cross-compiling for 32-bit ARM (armhf) with Debian's cross compiler and
# multiarch libraries; tests run through qemu-arm (without -L: the multiarch
# packages provide /lib/ld-linux-armhf.so.3, and -L's path remapping would
# hide /bin/sh inside the test sandbox).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
# Debian's default cross compiler, unless a toolchain file that includes this
# one named another (toolchain-armhf-gcc11.cmake).
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
  set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
endif()
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
