# armel (arm-linux-gnueabi: ARMv5TE, soft float), the ABI of many older
# camera SoCs, with Debian's cross compiler (g++-arm-linux-gnueabi). Its C
# library and runtime are the compiler's own (/usr/arm-linux-gnueabi); the
# Debian armel libraries that scripts/deps unpacks (TinyXML, inih) are found
# below TORVANE_ARMEL_ROOT, like a camera SDK's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
if(NOT TORVANE_ARMEL_ROOT)
  set(TORVANE_ARMEL_ROOT /opt/torvane/armel)
endif()
set(CMAKE_FIND_ROOT_PATH ${TORVANE_ARMEL_ROOT} /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${TORVANE_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TORVANE_ARMEL_ROOT}")
# The armel loader and run-time libraries are not at /lib on this machine
# but in the compiler's folder and below TORVANE_ARMEL_ROOT: the programs of
# the tests' build name them (TORVANE_RUN_LOADER, TORVANE_RUN_PATH; the camera
# build leaves them out, as a camera has its own), so qemu-arm runs them
# without -L, which would hide /bin/sh inside the test sandbox.
set(TORVANE_RUN_LOADER /usr/arm-linux-gnueabi/lib/ld-linux.so.3)
set(TORVANE_RUN_PATH /usr/arm-linux-gnueabi/lib ${TORVANE_ARMEL_ROOT}/usr/lib/arm-linux-gnueabi
    ${TORVANE_ARMEL_ROOT}/lib/arm-linux-gnueabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
