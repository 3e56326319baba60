# The CMake package of the installed library: find_package(soltran) gives
# soltran::solutions (the calculator's routines) and soltran::engine (the
# portable double-precision engine, engine/concentration.h).
include(CMakePackageConfigHelpers)

# The engine's scalar library and its one public header; its vector rows
# need Highway and stay in the build tree.
set_target_properties(soltran_engine PROPERTIES EXPORT_NAME engine)
target_include_directories(soltran_engine PUBLIC
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/soltran>)
install(TARGETS soltran_engine EXPORT soltranTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/engine/concentration.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/soltran/engine COMPONENT development)

set(SOLTRAN_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/soltran)

configure_package_config_file(cmake/soltranConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/soltranConfig.cmake
  INSTALL_DESTINATION ${SOLTRAN_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/soltranConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)

install(EXPORT soltranTargets
  NAMESPACE soltran::
  FILE soltranTargets.cmake
  DESTINATION ${SOLTRAN_PACKAGE_DIR}
  COMPONENT development)
install(FILES
  ${PROJECT_BINARY_DIR}/package/soltranConfig.cmake
  ${PROJECT_BINARY_DIR}/package/soltranConfigVersion.cmake
  DESTINATION ${SOLTRAN_PACKAGE_DIR}
  COMPONENT development)
