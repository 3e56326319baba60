# cmake -DREADELF=<readelf> -DPROGRAM=<program> -P run_check.cmake
# Fails when the program records a dependency on the C++ runtime library, on
# libgcc_s or on the math library: the calculator's code uses none of them,
# and a new use (a virtual destructor, a throw, a typeid, an operator new; a
# call of sqrtl, powl or a <cfenv> function) would bring one back, and its
# cost at every start, without any other sign.
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM}
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
list(JOIN needed "\n" needed_text)
message(STATUS "${PROGRAM}:\n${needed_text}")
# A program without the C library among its dependencies means the listing
# was not read as expected.
if(NOT needed_text MATCHES "\\[libc\\.so")
  message(FATAL_ERROR "no dependency on the C library found in ${PROGRAM}")
endif()
if(needed_text MATCHES "libstdc\\+\\+|libgcc_s")
  message(FATAL_ERROR "${PROGRAM} depends on the C++ runtime at run time:\n${needed_text}\n"
    "nm -uC shows the symbols it takes from it.")
endif()
if(needed_text MATCHES "libm\\.so")
  message(FATAL_ERROR "${PROGRAM} depends on the math library at run time:\n${needed_text}\n"
    "nm -u shows the functions it takes from it (solutions/float_env.h and "
    "solutions::extended_sqrt do the program's own).")
endif()
