# Debian's packages: TinyXML, inih (the machine information stand-in),
# GoogleTest. Nothing is vendored.
find_package(PkgConfig REQUIRED)
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
if(TORVANE_CAMERA)
  # The camera build links TinyXML in: Debian's static archive of the same
  # release as the shared library of the PC build, position-independent on
  # armhf and armel and placed in a shared object only with its symbols
  # made local (cmake/CameraBuild.cmake).
  find_library(TINYXML_LIBRARY NAMES libtinyxml.a REQUIRED)
  add_library(tinyxml::tinyxml STATIC IMPORTED)
else()
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(tinyxml::tinyxml UNKNOWN IMPORTED)
endif()
set_target_properties(tinyxml::tinyxml PROPERTIES
  IMPORTED_LOCATION ${TINYXML_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
if(TORVANE_CAMERA)
  # The stand-ins of the load test, static like everything its host links;
  # a sysroot without inih builds the library alone.
  find_library(INIH_LIBRARY NAMES libinih.a)
  find_path(INIH_INCLUDE_DIR ini.h)
  if(INIH_LIBRARY AND INIH_INCLUDE_DIR)
    add_library(PkgConfig::INIH STATIC IMPORTED)
    set_target_properties(PkgConfig::INIH PROPERTIES
      IMPORTED_LOCATION ${INIH_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${INIH_INCLUDE_DIR})
  endif()
else()
  pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
endif()
find_package(Threads REQUIRED)
