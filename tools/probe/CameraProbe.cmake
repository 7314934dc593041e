# The camera build's probe, bin/torvane-probe of the kit (scripts/camera-kit):
# torvane probe alone, for the camera, linked with the camera build of
# libtorvane and the same import model. In the host model its imports (the
# ISP's ia_ioctrl_v2 and the host framework) stay undefined as the library's
# do and come from the camera's libraries, preloaded when it runs; in the sdk
# model it links the SDK's libraries. Immediate binding: a missing one stops
# it at start, named. It has no simulated device (--device): it reads the
# device paths under --root, / by default. TinyXML and the sandbox are linked
# in, the C++ runtime is the camera's (as the library's, with the same floors:
# cmake/CameraBuild.cmake), so it needs the C library, the C++ runtime and
# libtorvane.so.0 alone; unused sections are dropped (the tools' archives hold more than the probe
# uses, such as the simulated ISP's configuration). scripts/camera-kit checks
# that it needs no other symbol. Its sources use no std::filesystem and no
# std::error_code (the paths of common/Paths, the state folder's copy left
# out), as GCC 5's error categories lie above the gcc4 kit's floor; CLI11's
# validators look at files with stat (CLI11_HAS_FILESYSTEM=0) for the same
# reason.
option(TORVANE_CAMERA_PROBE "Camera build: build the probe for the camera (bin/torvane-probe)" OFF)
if(NOT TORVANE_CAMERA_PROBE)
  return()
endif()

set(sim_headers ${PROJECT_SOURCE_DIR}/sim/isp)
# common/ whole; of files/ and camera/ only the sources the probe's checks
# use (their other sources run the emulated camera on the stand-ins).
add_subdirectory(common)
torvane_tool_library(torvane_files files/DiversityFields.cpp files/SchemeDump.cpp files/StyleCheck.cpp
  files/StyleCheckRules.cpp)
torvane_tool_library(torvane_camera camera/Device.cpp)
torvane_tool_library(torvane_probe probe/Files.cpp probe/Isp.cpp probe/Probe.cpp probe/Report.cpp)
foreach(archive torvane_common torvane_files torvane_camera torvane_probe)
  target_include_directories(${archive} PRIVATE ${sim_headers} $<TARGET_PROPERTY:tinyxml::tinyxml,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${archive} PRIVATE CLI11_HAS_FILESYSTEM=0)
endforeach()
target_include_directories(torvane_camera PRIVATE $<TARGET_PROPERTY:PkgConfig::INIH,INTERFACE_INCLUDE_DIRECTORIES>)
# The sample devices are the PC's: no folder of the build in the probe.
target_compile_definitions(torvane_camera PRIVATE TORVANE_DEVICE_FROM_BIN="" TORVANE_SOURCE_DEVICES="")
# The probe without the simulated device.
target_compile_definitions(torvane_probe PRIVATE TORVANE_PROBE_CAMERA=1)

add_executable(torvane_camera_probe probe/CameraMain.cpp)
set_target_properties(torvane_camera_probe PROPERTIES OUTPUT_NAME torvane-probe CXX_STANDARD 17)
target_compile_definitions(torvane_camera_probe PRIVATE TORVANE_VERSION="${PROJECT_VERSION}" CLI11_HAS_FILESYSTEM=0)
target_link_libraries(torvane_camera_probe PRIVATE torvane_probe torvane_files torvane_camera torvane_common
  torvane torvane_sandbox tinyxml::tinyxml Threads::Threads)
target_link_options(torvane_camera_probe PRIVATE -Wl,--gc-sections -Wl,-z,now -Wl,--build-id=sha1)
torvane_camera_program(torvane_camera_probe)
if(TORVANE_IMPORT STREQUAL "host")
  target_link_options(torvane_camera_probe PRIVATE
    -Wl,--unresolved-symbols=ignore-in-object-files -Wl,--allow-shlib-undefined)
endif()
# The host model's link ignores what the objects leave undefined, so a
# function missing from the archives above would not stop it:
# probe/LinkedReferences.cmake refuses the probe then, before the strip.
add_custom_command(TARGET torvane_camera_probe POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DPROGRAM=$<TARGET_FILE:torvane_camera_probe>
    -P ${CMAKE_CURRENT_LIST_DIR}/LinkedReferences.cmake
  COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:torvane_camera_probe> VERBATIM)
