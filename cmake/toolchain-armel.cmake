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
# The armel loader is not at /lib on this machine: qemu-arm finds it, and
# the C library, in the compiler's folder.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)
