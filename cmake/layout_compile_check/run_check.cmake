# Test LayoutCompileCheck: a layout text is parsed by the compiler, so a
# malformed one must stop the build. Compiles one small source per text with
# the project's compiler: the well-formed texts must compile (so a failure
# below is the layout's, not the set-up's), the malformed ones must fail with
# the layout's own message.
foreach(var CXX SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(well_formed [=[" ", 5X, 8F12.4]=] [=["0", 25X, "C0 =", 1P, E13.6, 1X, A10]=] "20I4")
set(malformed "F12." "3F12" [=[" ", 16X, 68("*"]=] [=["open]=] "Q5" "0I2")

set(count 0)
function(compile_layout text out_status out_output)
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
  set(source ${WORK_DIR}/probe_${n}.cc)
  file(WRITE ${source}
    "#include \"records/layout.h\"\n"
    "constexpr records::Layout kProbe = records::compiled_layout<R\"~~(${text})~~\">;\n"
    "int main() { return kProbe.size(); }\n")
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_status} ${status} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

foreach(text IN LISTS well_formed)
  compile_layout("${text}" status output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the well-formed layout ${text} did not compile:\n${output}")
  endif()
endforeach()

foreach(text IN LISTS malformed)
  compile_layout("${text}" status output)
  if(status EQUAL 0)
    message(FATAL_ERROR "the malformed layout ${text} compiled")
  endif()
  if(NOT output MATCHES "malformed layout")
    message(FATAL_ERROR "the malformed layout ${text} failed for another reason:\n${output}")
  endif()
endforeach()
