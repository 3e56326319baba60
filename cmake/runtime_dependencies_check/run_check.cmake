# cmake -DREADELF=<readelf> -DPROGRAM=<program> -P run_check.cmake
# Fails when the program records a dependency on the C++ runtime library or
# on libgcc_s: the calculator's code uses neither, and a new use (a virtual
# destructor, a throw, a typeid, an operator new) would bring them back
# without any other sign.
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
