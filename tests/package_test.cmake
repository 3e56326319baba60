# Installs the build tree into a scratch prefix, checks what arrived, runs
# the installed calculator on a shipped example, then configures, builds and
# runs tests/consumer against the installed package.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [...] -P package_test.cmake

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

set(expected
  ${BINDIR}/soltran
  ${MANDIR}/man1/soltran.1
  ${INCLUDEDIR}/soltran/solutions/first_type_solution.h
  ${INCLUDEDIR}/soltran/solutions/third_type_solution.h
  ${INCLUDEDIR}/soltran/solutions/exp_erfc_product.h
  ${INCLUDEDIR}/soltran/engine/concentration.h
  ${LIBDIR}/cmake/soltran/soltranConfig.cmake
  ${LIBDIR}/cmake/soltran/soltranConfigVersion.cmake
  ${LIBDIR}/cmake/soltran/soltranTargets.cmake)
if(WITH_KIT)
  list(APPEND expected ${BINDIR}/soltran-kit ${MANDIR}/man1/soltran-kit.1)
  if(WITH_PLOT)
    # The drawing, opened by the kit from its own directory only to draw.
    list(APPEND expected ${LIBDIR}/soltran/soltran-kit-figures.so)
  endif()
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The plot companion of earlier versions is the kit's plot subcommand now.
foreach(file ${BINDIR}/soltran_plot ${MANDIR}/man1/soltran_plot.1)
  if(EXISTS ${prefix}/${file})
    message(FATAL_ERROR "installed, though replaced by soltran-kit plot: ${file}")
  endif()
endforeach()
# The test's own headers and the rooms' internals stay out of the prefix.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/${INCLUDEDIR} ${prefix}/${INCLUDEDIR}/*)
foreach(header IN LISTS installed_headers)
  if(NOT header MATCHES "^soltran/(solutions/[a-z_]+|engine/concentration)\\.h$" OR
     header MATCHES "solution_cases")
    message(FATAL_ERROR "installed but not public: ${INCLUDEDIR}/${header}")
  endif()
endforeach()

# The installed calculator, started from another directory, writes the
# shipped example's report byte for byte.
set(run_dir ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${run_dir})
file(COPY ${SOURCE_DIR}/examples/first_type.dat DESTINATION ${run_dir})
file(WRITE ${run_dir}/answers "first_type.dat\nfirst_type.out\n")
execute_process(COMMAND ${prefix}/${BINDIR}/soltran
  WORKING_DIRECTORY ${run_dir} INPUT_FILE ${run_dir}/answers
  RESULT_VARIABLE status OUTPUT_VARIABLE console)
if(NOT status EQUAL 0 OR NOT console MATCHES "Stop - Program terminated\\.")
  message(FATAL_ERROR "installed soltran: status ${status}, console:\n${console}")
endif()
# The installed toolkit reads the same deck.
if(WITH_KIT)
  execute_process(COMMAND ${prefix}/${BINDIR}/soltran-kit table first_type.dat --x 10 --t 30
    WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE status OUTPUT_VARIABLE table)
  if(NOT status EQUAL 0 OR NOT table MATCHES "^x,t,c_rel,c\n10,30,0\\.81076")
    message(FATAL_ERROR "installed soltran-kit: status ${status}, output:\n${table}")
  endif()
  # Its figure of the deck, where the plot subcommand is built.
  execute_process(COMMAND ${prefix}/${BINDIR}/soltran-kit plot first_type.dat -o figure.svg
    WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(WITH_PLOT)
    file(READ ${run_dir}/figure.svg svg LIMIT 64)
    if(NOT status EQUAL 0 OR NOT svg MATCHES "^<\\?xml")
      message(FATAL_ERROR "installed soltran-kit plot: status ${status}: ${err}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "installed soltran-kit has a plot subcommand without PLplot")
  endif()
endif()
# The installed Python module, found through the prefix's site-packages,
# reads the same deck.
if(WITH_PYTHON)
  foreach(file soltran.pyi)
    if(NOT EXISTS ${prefix}/${PYTHON_DIR}/${file})
      message(FATAL_ERROR "not installed: ${PYTHON_DIR}/${file}")
    endif()
  endforeach()
  file(GLOB module ${prefix}/${PYTHON_DIR}/soltran.*.so)
  if(NOT module)
    message(FATAL_ERROR "not installed: ${PYTHON_DIR}/soltran.*.so")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_DIR}
      ${PYTHON} -c "import soltran; case, x, t = soltran.read_deck('first_type.dat'); \
print(soltran.__file__); print(float(soltran.concentration(10, 30, **dict(case, c0=1))))"
    WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^${prefix}/${PYTHON_DIR}/soltran\\.[^\n]*\n0\\.81076")
    message(FATAL_ERROR "installed Python module: status ${status}, output:\n${out}${err}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${run_dir}/first_type.out ${SOURCE_DIR}/examples/first_type.out RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "installed soltran: the report differs from examples/first_type.out")
endif()

# Someone else's project against the installed package.
run_step("consumer configure" ${CMAKE_COMMAND}
  -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/consumer -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${CONFIG}
  -DSOLTRAN_EXPECTED_VERSION=${VERSION})
run_step("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer ${config_args})
find_program(consumer consumer PATHS ${WORK_DIR}/consumer ${WORK_DIR}/consumer/${CONFIG}
  NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${consumer} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "consumer failed (${status})")
endif()
