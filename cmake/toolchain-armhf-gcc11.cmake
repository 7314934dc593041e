# armhf with Debian's older GCC 11 cross compiler (g++-11-arm-linux-gnueabihf),
# as a camera SDK with an older compiler would build: the same multiarch
# libraries and qemu-arm as toolchain-armhf.cmake.
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc-11)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++-11)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-armhf.cmake)
