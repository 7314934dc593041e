# Debian's packages: TinyXML, inih (the machine information stand-in),
# GoogleTest. Nothing is vendored.
find_package(PkgConfig REQUIRED)
if(TORVANE_CAMERA AND TORVANE_CXX_ABI STREQUAL "gcc4")
  # The gcc4 ABI: Debian's archive is built with the newer std::string, so
  # TinyXML is built here from its Debian source package (the same release,
  # with Debian's patches), which scripts/deps unpacks.
  set(TORVANE_TINYXML_SOURCE /opt/torvane/src/tinyxml CACHE PATH
    "Camera build, gcc4 ABI: TinyXML's unpacked Debian source")
  if(NOT EXISTS ${TORVANE_TINYXML_SOURCE}/tinyxml.cpp)
    message(FATAL_ERROR "No TinyXML source in ${TORVANE_TINYXML_SOURCE}: run scripts/deps camera")
  endif()
  add_library(torvane_tinyxml STATIC ${TORVANE_TINYXML_SOURCE}/tinyxml.cpp
    ${TORVANE_TINYXML_SOURCE}/tinyxmlparser.cpp ${TORVANE_TINYXML_SOURCE}/tinyxmlerror.cpp
    ${TORVANE_TINYXML_SOURCE}/tinystr.cpp)
  target_include_directories(torvane_tinyxml SYSTEM PUBLIC ${TORVANE_TINYXML_SOURCE})
  target_compile_definitions(torvane_tinyxml PUBLIC TIXML_USE_STL)
  add_library(tinyxml::tinyxml ALIAS torvane_tinyxml)
  install(TARGETS torvane_tinyxml EXPORT torvaneTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
  set(TINYXML_INCLUDE_DIR ${TORVANE_TINYXML_SOURCE})
  set(tinyxml_built ON)
endif()
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
if(tinyxml_built)
elseif(TORVANE_CAMERA)
  # The camera build links TinyXML in: Debian's static archive of the same
  # release as the shared library of the PC build. It is position-independent
  # on armhf and armel; on x86-64 it is not, and links into the shared
  # library (without text relocations) only because its symbols are made
  # local there (cmake/CameraBuild.cmake).
  find_library(TINYXML_LIBRARY NAMES libtinyxml.a REQUIRED)
  add_library(tinyxml::tinyxml STATIC IMPORTED)
else()
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(tinyxml::tinyxml UNKNOWN IMPORTED)
endif()
if(NOT tinyxml_built)
  set_target_properties(tinyxml::tinyxml PROPERTIES
    IMPORTED_LOCATION ${TINYXML_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
endif()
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
