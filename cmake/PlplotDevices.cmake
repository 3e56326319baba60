# The plotting library's devices that the figures are drawn with: svg for
# .svg, and the cairo driver's pngcairo and pdfcairo for .png and .pdf. The
# library can be installed without the cairo driver (Debian ships it apart,
# in plplot-driver-cairo); a plot subcommand built there could only fail, so
# it is left out, and the configure output says what is missing.
#
# Include after pkg_check_modules(PLPLOT ... IMPORTED_TARGET plplot) has
# found the library. Sets
#   SOLTRAN_PLPLOT_DEVICES_FOUND  true when every device is present
#   SOLTRAN_PLPLOT_DRIVER_DIR     the library's drivers directory (may be empty)
# and adds the test PlotDeviceCheck, which runs this check against a drivers
# directory without the cairo driver.

set(SOLTRAN_PLOT_DEVICES svg pngcairo pdfcairo)
# The Debian package that brings each device.
set(SOLTRAN_PLOT_DEVICE_PACKAGE_svg libplplot17)
set(SOLTRAN_PLOT_DEVICE_PACKAGE_pngcairo plplot-driver-cairo)
set(SOLTRAN_PLOT_DEVICE_PACKAGE_pdfcairo plplot-driver-cairo)

pkg_get_variable(SOLTRAN_PLPLOT_DRIVER_DIR plplot drvdir)

# The library reads its device list at run time, so the list is taken from a
# small program linked against it, run now (every configure: the result
# follows what is installed, not what was cached). A cross build cannot run
# it; there the plot subcommand is built and its own check at run time remains.
if(CMAKE_CROSSCOMPILING)
  set(SOLTRAN_PLPLOT_DEVICES_FOUND TRUE)
  message(STATUS "Cross build: PLplot's devices are not checked at configure time")
  return()
endif()
try_run(soltran_plplot_probe_run soltran_plplot_probe_compiled
  ${CMAKE_BINARY_DIR}/plplot_devices_probe
  ${CMAKE_CURRENT_LIST_DIR}/plplot_devices_probe.cc
  CXX_STANDARD 20
  LINK_LIBRARIES PkgConfig::PLPLOT
  COMPILE_OUTPUT_VARIABLE soltran_plplot_probe_compile_output
  RUN_OUTPUT_VARIABLE soltran_plplot_probe_output)

set(SOLTRAN_PLPLOT_DEVICES_FOUND FALSE)
set(soltran_plplot_missing "")
set(soltran_plplot_packages "")
if(NOT soltran_plplot_probe_compiled)
  message(WARNING "Cannot build a program against PLplot to list its devices; "
    "soltran-kit is built without its plot subcommand.\n${soltran_plplot_probe_compile_output}")
else()
  string(REGEX MATCHALL "device: [^\n]+" soltran_plplot_lines "${soltran_plplot_probe_output}")
  set(soltran_plplot_devices "")
  foreach(line ${soltran_plplot_lines})
    string(REPLACE "device: " "" name "${line}")
    list(APPEND soltran_plplot_devices "${name}")
  endforeach()
  foreach(device ${SOLTRAN_PLOT_DEVICES})
    if(NOT device IN_LIST soltran_plplot_devices)
      list(APPEND soltran_plplot_missing ${device})
      list(APPEND soltran_plplot_packages ${SOLTRAN_PLOT_DEVICE_PACKAGE_${device}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES soltran_plplot_packages)
  if(soltran_plplot_missing)
    list(JOIN soltran_plplot_missing ", " missing_text)
    list(JOIN soltran_plplot_packages ", " package_text)
    message(WARNING "PLplot lacks the device(s) ${missing_text} "
      "(install the Debian package(s) ${package_text}): "
      "soltran-kit is built without its plot subcommand.")
  else()
    set(SOLTRAN_PLPLOT_DEVICES_FOUND TRUE)
    message(STATUS "PLplot devices for soltran-kit plot: ${SOLTRAN_PLOT_DEVICES}")
  endif()
endif()

# The check itself, on a drivers directory that holds every driver but the
# cairo one, and on the library's own.
if(SOLTRAN_PLPLOT_DRIVER_DIR)
  add_test(NAME PlotDeviceCheck
    COMMAND ${CMAKE_COMMAND}
      -DCHECK_PROJECT=${CMAKE_CURRENT_LIST_DIR}/plplot_devices_check
      -DDRIVER_DIR=${SOLTRAN_PLPLOT_DRIVER_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/plplot_devices_check
      -P ${CMAKE_CURRENT_LIST_DIR}/plplot_devices_check/run_check.cmake)
endif()
