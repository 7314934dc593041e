cmake_minimum_required(VERSION 3.16)
# The include rule between the folders of tools/ (cmake -DTOOLS=<tools> -P):
#   common/  includes nothing else of tools/;
#   camera/  only common/;
#   the commands (emu/ web/ replay/ retrace/ probe/ files/) camera/ and common/, never
#   another command, but for probe/ and web/, which use files/.
# A file of tools/ is included by its folder ("camera/Session.h"), so an
# include without one is refused as well. torvane.cpp, the dispatcher, may
# include any folder.
set(allowed_common common)
set(allowed_camera camera common)
foreach(command emu replay retrace files)
  set(allowed_${command} ${command} camera common)
endforeach()
set(allowed_probe probe files camera common)
set(allowed_web web files camera common)
set(folders common camera emu web replay retrace probe files)

set(faults "")
file(GLOB_RECURSE sources RELATIVE ${TOOLS} ${TOOLS}/*.h ${TOOLS}/*.cpp)
foreach(source ${sources})
  string(REGEX MATCH "^[^/]+" folder "${source}")
  get_filename_component(here ${TOOLS}/${source} DIRECTORY)
  if(source STREQUAL folder)
    set(folder "")  # torvane.cpp
  endif()
  file(STRINGS ${TOOLS}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" first "${included}")
    list(FIND folders "${first}" known)
    if(known GREATER -1 AND NOT included STREQUAL first)
      if(folder AND NOT first IN_LIST allowed_${folder})
        string(REPLACE ";" "/, " may "${allowed_${folder}}/")
        list(APPEND faults "${source}: includes ${included}: ${folder}/ may use only ${may}")
      endif()
    elseif(EXISTS ${here}/${included} AND NOT included MATCHES "/")
      list(APPEND faults "${source}: includes ${included} without its folder")
    endif()
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "tools/ include rule broken:\n${faults}")
endif()
list(LENGTH sources n)
message(STATUS "tools/ include rule holds in ${n} files")
