# wasm32 with Debian's emscripten; the programs run under node, which ctest
# and the test discovery call for them (Emscripten's platform file finds it).
# Use with -DSOLTRAN_ENGINE_ONLY=ON (scripts/cross-test.sh).
set(SOLTRAN_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "emscripten's installation")
include(${SOLTRAN_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emcc runs node scripts that need the system's node modules (acorn)
# on NODE_PATH; set it for every compile and link when the caller has not.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs)
  set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_C_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()

# Programs for node alone, compiled at start-up (no fetch() of the .wasm);
# the host's files through node's own (the tests read their tables from the
# source tree); the exit status of main passed to the shell; memory that grows
# with the tables.
string(JOIN " " CMAKE_EXE_LINKER_FLAGS_INIT -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
  -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# C++20's std::bit_cast, missing from this emscripten's libc++.
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/emscripten_bit_cast.h")
