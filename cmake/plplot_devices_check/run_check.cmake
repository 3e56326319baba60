# Test PlotDeviceCheck: configures the small project beside this script
# twice, once with the library's drivers directory and once with a copy that
# lacks the cairo driver (as on a system with libplplot-dev but without
# plplot-driver-cairo), and checks the verdict and the message of each.
foreach(var CHECK_PROJECT DRIVER_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(no_cairo ${WORK_DIR}/drivers_without_cairo)
file(MAKE_DIRECTORY ${no_cairo})
file(GLOB drivers ${DRIVER_DIR}/*)
foreach(driver ${drivers})
  get_filename_component(name ${driver} NAME)
  if(NOT name MATCHES "^cairo\\.")
    file(CREATE_LINK ${driver} ${no_cairo}/${name} SYMBOLIC)
  endif()
endforeach()

function(configure_with driver_dir build out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PLPLOT_DRV_DIR=${driver_dir}
      ${CMAKE_COMMAND} -S ${CHECK_PROJECT} -B ${WORK_DIR}/${build}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configure with ${driver_dir} failed:\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

configure_with(${DRIVER_DIR} with_cairo full)
if(NOT full MATCHES "SOLTRAN_PLPLOT_DEVICES_FOUND=TRUE")
  message(FATAL_ERROR "the complete drivers directory was not accepted:\n${full}")
endif()

configure_with(${no_cairo} without_cairo partial)
if(NOT partial MATCHES "SOLTRAN_PLPLOT_DEVICES_FOUND=FALSE")
  message(FATAL_ERROR "a drivers directory without cairo was accepted:\n${partial}")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${partial}")
if(NOT flat MATCHES "PLplot lacks the device\\(s\\) pngcairo, pdfcairo \\(install the Debian package\\(s\\) plplot-driver-cairo\\): soltran-kit is built without its plot subcommand")
  message(FATAL_ERROR "the message does not name the missing devices and package:\n${partial}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
