# The camera build (TORVANE_CAMERA=ON): the library as a camera image wants
# it, with any cross toolchain given by CMAKE_TOOLCHAIN_FILE (and
# CMAKE_SYSROOT):
# - optimised for size (-Os in a Release build: flash and memory are what a
#   camera lacks), stripped, its debug information in libtorvane.so.0.debug;
# - the host import model by default (cmake/Imports.cmake), no RUNPATH;
# - TinyXML built in (Debian's static archive, the same release as the PC
#   build's shared one; for the gcc4 ABI built from its Debian source), its
#   symbols local, unused sections dropped;
# - the C++ runtime and libgcc taken from the host process (libstdc++.so.6
#   and libgcc_s.so.1, which a camera's C++ host has loaded), so that one
#   allocator and one exception runtime serve every object that crosses the
#   interface;
# - symbol versions held to a floor that old cameras meet (TORVANE_FLOORS,
#   checked by scripts/camera-kit and the load test): on 32-bit ARM the C
#   library's newer functions are bound to their older versions
#   (src/runtime/OlderGlibcVersions.cpp) and the few newer runtime symbols
#   that the compiler's headers ask for are defined locally
#   (src/runtime/NewerRuntimeSymbols.cpp);
# - the library's sources held to C++11 (-pedantic-errors);
# - reproducible: no build folder or time in the output, so two builds of one
#   revision from different folders give the same bytes.
# The stand-ins are built as static archives, for the load test's host
# (tests/camera), which must run where only the C library is installed.
if(NOT TORVANE_CAMERA)
  return()
endif()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
# Debug information for the separate file; sections per function and datum
# so that the link can drop what nothing uses.
add_compile_options(-g -ffunction-sections -fdata-sections)
# Optimised for size: after the Release flags' -O3, so it is the one that
# counts. The trace of the controllers, built in, would otherwise take the
# library past what a camera's flash is given for it.
add_compile_options($<$<CONFIG:Release>:-Os>)
# ARMv5TE (armel) has no Thumb-2: its ARM-state code is half again the size
# of armhf's Thumb-2, so the camera build compiles to Thumb there too (the
# EABI interworks with the ARM-state C library and runtime).
if(CMAKE_LIBRARY_ARCHITECTURE STREQUAL "arm-linux-gnueabi")
  add_compile_options(-mthumb)
endif()
# Paths in __FILE__ (the traces' "file:") and in the debug information
# (-ffile-prefix-map is the debug and the macro map at once) are relative to
# the source folder; the build folder, the more specific, is "build". GCC
# takes the last matching map.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
  -ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/ -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
# Archives without time stamps, owners or modes.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
set(CMAKE_SKIP_RPATH ON)
set(TORVANE_SIM_LIBRARY_TYPE STATIC)

# The string ABI of the interface: cxx11 (GCC 5 and later, the default) or
# gcc4 (_GLIBCXX_USE_CXX11_ABI=0, for hosts built before GCC 5).
set(TORVANE_CXX_ABI cxx11 CACHE STRING "Camera build: the host's string ABI, cxx11 or gcc4")
set_property(CACHE TORVANE_CXX_ABI PROPERTY STRINGS cxx11 gcc4)
if(TORVANE_CXX_ABI STREQUAL "gcc4")
  add_compile_definitions(_GLIBCXX_USE_CXX11_ABI=0)
  # The sized operator delete is CXXABI_1.3.9 (GCC 5).
  add_compile_options(-fno-sized-deallocation)
  # The highest symbol version of each kind that the library and the kit's
  # programs may need.
  set(TORVANE_FLOORS GLIBC_2.17 GLIBCXX_3.4.19 CXXABI_1.3.7)
elseif(TORVANE_CXX_ABI STREQUAL "cxx11")
  set(TORVANE_FLOORS GLIBC_2.17 GLIBCXX_3.4.21 CXXABI_1.3.9)
else()
  message(FATAL_ERROR "TORVANE_CXX_ABI is \"${TORVANE_CXX_ABI}\"; use cxx11 or gcc4")
endif()
string(REPLACE ";" " " floors "${TORVANE_FLOORS}")
set(TORVANE_FLOORS_TEXT "${floors}" CACHE INTERNAL "The library's and the probe's floors, for scripts/camera-kit")

# An SDK's sysroot (CMAKE_SYSROOT) that holds its own GCC's C++ headers and
# libraries (usr/include/c++/N, usr/lib/gcc/TRIPLET/N): the compiler is kept
# to it, as a cross compiler that searches its own folders first (Debian's
# searches /usr/TRIPLET before the sysroot) would otherwise take its own C
# library's headers and its own runtime. The sysroot's path is mapped out of
# the debug information.
if(CMAKE_SYSROOT)
  set(triplet ${CMAKE_LIBRARY_ARCHITECTURE})
  file(GLOB sysroot_cxx LIST_DIRECTORIES true ${CMAKE_SYSROOT}/usr/include/c++/*)
  file(GLOB sysroot_gcc LIST_DIRECTORIES true ${CMAKE_SYSROOT}/usr/lib/gcc/${triplet}/*)
  list(LENGTH sysroot_cxx cxx_count)
  list(LENGTH sysroot_gcc gcc_count)
  if(cxx_count EQUAL 1 AND gcc_count EQUAL 1)
    get_filename_component(gcc_version ${sysroot_cxx} NAME)
    add_compile_options(-nostdinc
      "SHELL:-isystem ${sysroot_cxx}" "SHELL:-isystem ${CMAKE_SYSROOT}/usr/include/${triplet}/c++/${gcc_version}"
      "SHELL:-isystem ${sysroot_cxx}/backward" "SHELL:-isystem ${sysroot_gcc}/include"
      "SHELL:-isystem ${CMAKE_SYSROOT}/usr/include/${triplet}" "SHELL:-isystem ${CMAKE_SYSROOT}/usr/include")
    add_link_options(-B${CMAKE_SYSROOT}/usr/lib/${triplet} -B${sysroot_gcc}
      -L${sysroot_gcc} -L${CMAKE_SYSROOT}/usr/lib/${triplet})
    set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
    set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_SYSROOT}/usr/lib/${triplet}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig)
  endif()
  add_compile_options(-ffile-prefix-map=${CMAKE_SYSROOT}=)
endif()

# The floors on 32-bit ARM (the kits' architectures): the objects of
# src/runtime/ and a --wrap for each C library function that
# OlderGlibcVersions.cpp binds to an older version.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  file(GLOB camera_runtime_sources ${PROJECT_SOURCE_DIR}/src/runtime/*.cpp)
  # Once for the library, once for the programs (TORVANE_CAMERA_PROGRAM: the
  # functions only they call, and their start).
  add_library(torvane_camera_runtime OBJECT ${camera_runtime_sources})
  add_library(torvane_camera_program_runtime OBJECT ${camera_runtime_sources})
  target_compile_definitions(torvane_camera_program_runtime PRIVATE TORVANE_CAMERA_PROGRAM=1)
  set_target_properties(torvane_camera_runtime torvane_camera_program_runtime PROPERTIES
    CXX_VISIBILITY_PRESET hidden)
  file(STRINGS ${PROJECT_SOURCE_DIR}/src/runtime/OlderGlibcVersions.cpp wrapped
    REGEX "^(int __wrap_|TORVANE_OLDER_VERSION\\()")
  set(TORVANE_CAMERA_WRAPS "")
  foreach(line ${wrapped})
    string(REGEX REPLACE "^(int __wrap_|TORVANE_OLDER_VERSION\\([^,]*, )([A-Za-z0-9_]+).*" "\\2" name "${line}")
    list(APPEND TORVANE_CAMERA_WRAPS -Wl,--wrap=${name})
  endforeach()
endif()

# torvane_camera_runtime_link(target [program]): the floors' objects (the
# programs' with "program") and wraps, where the architecture has them.
function(torvane_camera_runtime_link target)
  if(TARGET torvane_camera_runtime)
    if(ARGV1 STREQUAL "program")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:torvane_camera_program_runtime>)
    else()
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:torvane_camera_runtime>)
    endif()
    target_link_options(${target} PRIVATE ${TORVANE_CAMERA_WRAPS})
  endif()
endfunction()

# torvane_camera_program(target): a program of the camera build (the kit's
# probe, the load test's hosts) built as a camera application is: the C++
# runtime shared, the floors held. The threads' and the dynamic loader's
# libraries are recorded as needed, where an older glibc has those functions.
function(torvane_camera_program target)
  torvane_camera_runtime_link(${target} program)
  if(TARGET torvane_camera_runtime)
    target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed"
      -l:libpthread.so.0 -l:libdl.so.2 "-Wl,--pop-state")
  endif()
endfunction()

# torvane_camera_library(target): the link and the post-link steps of the
# camera build's libtorvane.so.
function(torvane_camera_library target)
  target_link_options(${target} PRIVATE
    -Wl,--exclude-libs,ALL -Wl,--gc-sections -Wl,--as-needed -Wl,-z,relro
    -Wl,--build-id=sha1 -Wl,--hash-style=gnu)
  torvane_camera_runtime_link(${target})
  # Older ABIs (armel) reach some atomics through libatomic: its archive is
  # linked in too where the compiler has one (members only as needed).
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libatomic.a
    OUTPUT_VARIABLE libatomic OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${libatomic}")
    target_link_libraries(${target} PRIVATE ${libatomic})
  endif()
  set(file libtorvane.so.${PROJECT_VERSION})
  set(debug libtorvane.so.${PROJECT_VERSION_MAJOR}.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${debug}
    COMMAND ${CMAKE_STRIP} --strip-all ${file}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${debug} ${file}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Splitting the debug information of ${file} into ${debug}" VERBATIM)
endfunction()
