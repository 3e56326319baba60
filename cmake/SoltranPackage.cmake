# The CMake package of the installed library: find_package(soltran) gives
# soltran::solutions.
include(CMakePackageConfigHelpers)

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
