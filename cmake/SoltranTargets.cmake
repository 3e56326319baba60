# Settings every target of the tree shares, and the helpers that add a room's
# tests and benchmarks.

# The arithmetic must be evaluated exactly as written: no fused or reordered
# operations, no fast-math (and never host-specific instruction selection).
# A usage requirement of every library whose code is arithmetic, since its
# inline functions compile in the code that includes its headers. The code
# stores through x87 instructions, so the compilers are GCC and Clang.
set(SOLTRAN_ARITHMETIC_FLAGS -ffp-contract=off -fno-fast-math)

# Warnings are the project's own business: never passed on to consumers.
set(SOLTRAN_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow)

# The include root: every header is named from it ("records/units.h").
set(SOLTRAN_SOURCE_ROOT ${PROJECT_SOURCE_DIR})

# Language level and warnings of one of the project's own targets.
function(soltran_target_defaults target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_features(${target} INTERFACE cxx_std_20)
  else()
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE ${SOLTRAN_WARNING_FLAGS})
  endif()
endfunction()

# soltran_calculator_code(<target>...)
# The calculator throws nothing and asks no object its type: its own code is
# compiled without exception handling and run-time type information, and so
# uses nothing of the C++ runtime library, which the program then does not
# load (the link drops a library it needs nothing from). PRIVATE: the
# installed headers compile either way, and code of others built on the
# libraries keeps its own choice; the x86-64 unwind tables stay, so an
# exception thrown by a caller's failure handler still passes through. The
# sanitizers' vptr check reads type information, so those builds keep it.
# No function of these libraries is ever replaced from outside them, which
# lets position-independent builds (made for the Python module) call and
# inline them as directly as the program's own.
function(soltran_calculator_code)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-semantic-interposition)
    if(NOT SOLTRAN_SANITIZE)
      target_compile_options(${target} PRIVATE -fno-rtti)
    endif()
  endforeach()
endfunction()

# soltran_add_tests(<name> SOURCES <file>... LIBRARIES <target>...)
# One test program for a room's *_test.cc files; every test case becomes a
# ctest test of its own.
function(soltran_add_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  soltran_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} soltran_testing)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# soltran_add_benchmarks(SOURCES <file>... LIBRARIES <target>...)
# One program per *_bench.cc, built only where Google Benchmark was found.
function(soltran_add_benchmarks)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "SOURCES;LIBRARIES")
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    soltran_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} benchmark::benchmark)
  endforeach()
endfunction()
