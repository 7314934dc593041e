# cmake -DVERSION=x.y.z -DCHANGELOG=debian/changelog -P CheckPackageVersion.cmake
# Fails unless the newest entry of the Debian changelog carries the project
# version (the one of the top CMakeLists.txt), so the packages, the
# pkg-config file and `torvane --version` never disagree.
file(STRINGS "${CHANGELOG}" first LIMIT_COUNT 1)
if(NOT first MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
  message(FATAL_ERROR "${CHANGELOG}: the first line names no version: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at version ${CMAKE_MATCH_1}, the project (CMakeLists.txt) at ${VERSION}: give both the same version")
endif()
message(STATUS "debian/changelog and CMakeLists.txt agree on ${VERSION}")
