# The camera build (TORVANE_CAMERA=ON): the library as a camera image wants
# it, with any cross toolchain given by CMAKE_TOOLCHAIN_FILE (and
# CMAKE_SYSROOT):
# - optimised, stripped, its debug information in libtorvane.so.0.debug;
# - the host import model by default (cmake/Imports.cmake), no RUNPATH;
# - self-contained: TinyXML (Debian's static archive, the same release as
#   the PC build's shared one), the C++ runtime and libgcc linked in, every
#   symbol of those archives local, unused sections dropped; it needs the
#   C library alone;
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

# torvane_camera_library(target): the link and the post-link steps of the
# camera build's libtorvane.so.
function(torvane_camera_library target)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,ALL -Wl,--gc-sections -Wl,--as-needed -Wl,-z,relro
    -Wl,--build-id=sha1 -Wl,--hash-style=gnu
    # An abstract class's vtable names this weakly: taken from the runtime
    # inside rather than left to whatever the host has.
    -Wl,--undefined=__cxa_pure_virtual)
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
