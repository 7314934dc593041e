# How libtorvane meets what it imports: ia_ioctrl_v2 of the ISP's control
# library and the host framework classes, both declared in src/platform/.
# One of three ways, chosen when configuring (TORVANE_IMPORT):
#   sim   the project's stand-ins (sim/isp, sim/host), linked as shared
#         libraries: the PC build, the tools, tests, fuzzing, benchmarks;
#   host  nothing at link time: the symbols stay undefined in the library and
#         are resolved from the host process, which already has both
#         libraries loaded; no needed library is recorded for them (the
#         camera build's default);
#   sdk   a camera SDK's own libraries, TORVANE_SDK_ISP_LIBS and
#         TORVANE_SDK_HOST_LIBS (paths or names), linked by their own names.
# Whichever is chosen, the library is linked with immediate binding, so a
# missing symbol fails the load (dlopen names it) and never the first call.
if(TORVANE_CAMERA)
  set(TORVANE_IMPORT_DEFAULT host)
else()
  set(TORVANE_IMPORT_DEFAULT sim)
endif()
set(TORVANE_IMPORT ${TORVANE_IMPORT_DEFAULT} CACHE STRING
  "How the ISP and host framework imports are met: sim, host or sdk")
set_property(CACHE TORVANE_IMPORT PROPERTY STRINGS sim host sdk)
set(TORVANE_SDK_ISP_LIBS "" CACHE STRING
  "sdk import model: the camera SDK's ISP control library (a path or a name; a list)")
set(TORVANE_SDK_HOST_LIBS "" CACHE STRING
  "sdk import model: the camera SDK's host framework libraries (paths or names; a list)")

if(NOT TORVANE_IMPORT MATCHES "^(sim|host|sdk)$")
  message(FATAL_ERROR "TORVANE_IMPORT is \"${TORVANE_IMPORT}\"; use sim, host or sdk")
endif()
if(TORVANE_IMPORT STREQUAL "sdk" AND (NOT TORVANE_SDK_ISP_LIBS OR NOT TORVANE_SDK_HOST_LIBS))
  message(FATAL_ERROR "TORVANE_IMPORT=sdk needs TORVANE_SDK_ISP_LIBS and TORVANE_SDK_HOST_LIBS "
    "(the SDK's ISP control library and host framework libraries, by path or name)")
endif()

# torvane_link_imports(target): gives a shared library built from the
# library's objects the imports of the chosen model.
function(torvane_link_imports target)
  target_link_options(${target} PRIVATE -Wl,-z,now)
  if(TORVANE_IMPORT STREQUAL "sim")
    target_link_libraries(${target} PUBLIC ispsim hostsim)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  elseif(TORVANE_IMPORT STREQUAL "sdk")
    # Recorded even where the linker would drop a library named but unused.
    target_link_libraries(${target} PUBLIC "-Wl,--push-state,--no-as-needed"
      ${TORVANE_SDK_ISP_LIBS} ${TORVANE_SDK_HOST_LIBS} "-Wl,--pop-state")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  # host: the imports stay undefined. torvane_check_imports proves, where the
  # stand-ins are built, that they are all the library leaves undefined.
endfunction()

# torvane_check_imports(target objects): in the host model, links the same
# objects once more against the stand-ins with every symbol required, a link
# that fails on anything the library uses but neither it, the C library nor
# the stand-ins define. Nothing of that link is kept or installed.
function(torvane_check_imports target objects)
  if(TORVANE_IMPORT STREQUAL "host" AND TARGET ispsim AND TARGET hostsim)
    add_library(${target}_import_check SHARED $<TARGET_OBJECTS:${objects}>)
    get_target_property(options ${target} LINK_OPTIONS)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    target_link_options(${target}_import_check PRIVATE ${options} -Wl,--no-undefined)
    target_link_libraries(${target}_import_check PRIVATE ${libraries} ispsim hostsim)
    if(COMMAND torvane_camera_program)
      # The stand-ins call what only the camera build's programs bind.
      torvane_camera_program(${target}_import_check)
    endif()
  endif()
endfunction()
