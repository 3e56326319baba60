# The engine room and its tests alone (-DSOLTRAN_ENGINE_ONLY=ON): what a build
# for a processor without Debian's libraries needs (wasm32; cmake/toolchains/,
# scripts/cross-test.sh). The rest of the tree wants libraries (GSL, toml++)
# such a build has not got, while aarch64 takes them from Debian's multiarch
# packages and builds the whole tree. The engine needs only the standard
# library, and its tests only GoogleTest, built here from source for the
# target since the installed one is compiled for the host.
set(SOLTRAN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest's source tree, built for the target (Debian: libgtest-dev)")

if(SOLTRAN_TESTING)
  if(NOT EXISTS ${SOLTRAN_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's source was not found in ${SOLTRAN_GTEST_SOURCE_DIR} "
      "(Debian: scripts/install-deps.sh test); set SOLTRAN_GTEST_SOURCE_DIR or configure "
      "with -DBUILD_TESTING=OFF.")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  if(EMSCRIPTEN)
    # Node runs the tests without threads.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${SOLTRAN_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  add_subdirectory(testing)
endif()
add_subdirectory(engine)
